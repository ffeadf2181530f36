// Template expansion: WriteExpandedLine, ExpandTemplate. The references are all looked up before
// anything is written, and the line is then written piece by piece, so that it may grow beyond a
// text's 255 characters.
#include "edit/line_template.h"

#include "config/config_reader.h"
#include "config/tables.h"
#include "config/text_scan.h"
#include "platform/heap.h"
#include "platform/messages.h"
#include "platform/process.h"
#include "platform/text_memory.h"

namespace {

constexpr char kLiteral = '\\';

// Where the expansion goes: to a stream, into a text, or only counted; and the "[" of a reference
// that fails.
struct Sink {
  TextStream* output;
  char* text;
  std::size_t length;
  const char* failed = nullptr;
};

void Emit(Sink& sink, const char* characters, std::size_t count) {
  if (sink.output != nullptr) {
    for (std::size_t i = 0; i < count; ++i) WriteChar(*sink.output, characters[i]);
  }
  if (sink.text != nullptr) std::memcpy(sink.text + sink.length, characters, count);
  sink.length += count;
}

// The "]" that closes the reference name beginning at name, or null.
const char* NameEnd(const char* name) {
  for (; *name != ']'; ++name) {
    if (*name == '\0') return nullptr;
    if (*name == kLiteral && name[1] != '\0') ++name;
  }
  return name;
}

// The first entry whose name equals the reference name from start to end, a to z ignoring case.
const VariableEntry* FindReference(const char* start, const char* end) {
  return variables.FirstMatch([start, end](const VariableEntry& entry) {
    const char* name = entry.name == nullptr ? "" : entry.name;
    for (const char* at = start; at < end; ++at, ++name) {
      if (*at == kLiteral) ++at;
      if (*name == '\0' || UpperCase(*name) != UpperCase(*at)) return false;
    }
    return *name == '\0';
  });
}

// Goes through the template and gives the expansion to the sink. Stops at the first reference
// that fails.
TemplateResult Expand(const char* lineTemplate, Sink& sink) {
  for (const char* cursor = lineTemplate; *cursor != '\0'; ++cursor) {
    if (*cursor == kLiteral && cursor[1] != '\0') {
      Emit(sink, ++cursor, 1);
    } else if (*cursor != '[') {
      Emit(sink, cursor, 1);
    } else {
      sink.failed = cursor;
      const char* close = NameEnd(cursor + 1);
      if (close == nullptr) return TemplateResult::NoClosingBracket;
      const VariableEntry* entry = FindReference(cursor + 1, close);
      if (entry == nullptr) return TemplateResult::UnknownReference;
      if (entry->value != nullptr) Emit(sink, entry->value, std::strlen(entry->value));
      cursor = close;
    }
  }
  return TemplateResult::Done;
}

}  // namespace

TemplateResult WriteExpandedLine(TextStream& output, const char* lineTemplate) {
  if (lineTemplate == nullptr) lineTemplate = "";
  Sink check{nullptr, nullptr, 0};
  TemplateResult result = Expand(lineTemplate, check);
  if (result != TemplateResult::Done) return result;
  Sink write{&output, nullptr, 0};
  Expand(lineTemplate, write);
  WriteLineEnd(output);
  CheckIo();
  return TemplateResult::Done;
}

void CheckTemplate(const FileEntry& entry) {
  Sink check{nullptr, nullptr, 0};
  if (Expand(entry.lineTemplate == nullptr ? "" : entry.lineTemplate, check) !=
      TemplateResult::Done) {
    ReportFaultyTemplate(entry);
  }
}

void ReportFaultyTemplate(const FileEntry& entry) {
  Sink check{nullptr, nullptr, 0};
  TemplateResult result = Expand(entry.lineTemplate == nullptr ? "" : entry.lineTemplate, check);
  const char* reference = check.failed == nullptr ? "" : check.failed;
  ConfigFault fault{message::kNoClosingBracket, reference, std::strlen(reference), 0, nullptr};
  if (result == TemplateResult::UnknownReference) {
    fault.what = message::kUnknownReference;
    fault.length = static_cast<std::size_t>(NameEnd(reference + 1) + 1 - reference);
  }
  ConfigError(entry.lineNumber, entry.configLine, fault);
}

TemplateResult ExpandTemplate(const char* lineTemplate, char*& text, std::size_t& length) {
  if (lineTemplate == nullptr) lineTemplate = "";
  text = nullptr;
  Sink count{nullptr, nullptr, 0};
  TemplateResult result = Expand(lineTemplate, count);
  if (result != TemplateResult::Done) return result;
  Sink fill{nullptr, static_cast<char*>(GetMem(count.length + 1)), 0};
  Expand(lineTemplate, fill);
  fill.text[fill.length] = '\0';
  text = fill.text;
  length = fill.length;
  return TemplateResult::Done;
}
