// Template expansion: WriteExpandedLine. The references are all looked up before anything is
// written, and the line is then written piece by piece, so that it may grow beyond a text's 255
// characters.
#include "edit/line_template.h"

#include "config/tables.h"
#include "config/text_scan.h"
#include "platform/process.h"
#include "platform/text_memory.h"

namespace {

// The first entry whose name equals the reference name from start to end, a to z ignoring case.
const VariableEntry* FindReference(const char* start, const char* end) {
  auto length = static_cast<std::size_t>(end - start);
  return variables.FirstMatch([start, length](const VariableEntry& entry) {
    const char* name = entry.name == nullptr ? "" : entry.name;
    if (std::strlen(name) != length) return false;
    for (std::size_t i = 0; i < length; ++i) {
      if (UpperCase(name[i]) != UpperCase(start[i])) return false;
    }
    return true;
  });
}

// Goes through the template; with output, writes it expanded, without, only checks it. Stops at
// the first reference that fails.
TemplateResult Expand(const char* lineTemplate, TextStream* output) {
  const char* cursor = lineTemplate;
  for (const char* open = std::strchr(cursor, '['); open != nullptr;
       open = std::strchr(cursor, '[')) {
    const char* close = std::strchr(open + 1, ']');
    if (close == nullptr) return TemplateResult::NoClosingBracket;
    const VariableEntry* entry = FindReference(open + 1, close);
    if (entry == nullptr) return TemplateResult::UnknownReference;
    if (output != nullptr) {
      for (; cursor < open; ++cursor) WriteChar(*output, *cursor);
      WriteText(*output, entry->value);
    }
    cursor = close + 1;
  }
  if (output != nullptr) WriteText(*output, cursor);
  return TemplateResult::Done;
}

}  // namespace

TemplateResult WriteExpandedLine(TextStream& output, const char* lineTemplate) {
  if (lineTemplate == nullptr) lineTemplate = "";
  TemplateResult result = Expand(lineTemplate, nullptr);
  if (result != TemplateResult::Done) return result;
  Expand(lineTemplate, &output);
  WriteLineEnd(output);
  CheckIo();
  return TemplateResult::Done;
}
