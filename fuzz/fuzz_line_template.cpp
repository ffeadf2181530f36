// Fuzz target of WriteExpandedLine and ExpandTemplate: any template over a table of any names and
// values. The line written must be the template with each [NAME] replaced by the value of the
// first entry of that name (a to z ignoring case), and a backslash taking the character after it
// as a literal one (a "[" that opens no reference, or one inside a name), one at the end standing
// for itself; a reference that nothing answers, or a "[" without a "]", must be returned as a
// failure with nothing of the line written. ExpandTemplate must give the same without the line end.
// Input: texts separated by NUL, each at most 255 characters: name, value, name, value, ..., and
// last the template.
#include "config/tables.h"
#include "edit/line_template.h"
#include "fuzz/support.h"
#include "platform/heap.h"
#include "platform/io_failure.h"
#include "platform/text_stream.h"

namespace {

struct Entry {
  std::string name;
  std::string value;
};

// The expanded template, or nothing when a reference finds no entry or has no "]".
std::optional<std::string> Expanded(const std::string& lineTemplate,
                                    const std::vector<Entry>& entries) {
  std::string line;
  for (std::size_t at = 0; at < lineTemplate.size(); ++at) {
    if (lineTemplate[at] == '\\' && at + 1 < lineTemplate.size()) {
      line += lineTemplate[++at];
      continue;
    }
    if (lineTemplate[at] != '[') {
      line += lineTemplate[at];
      continue;
    }
    std::string name;
    for (++at; at < lineTemplate.size() && lineTemplate[at] != ']'; ++at) {
      if (lineTemplate[at] == '\\' && at + 1 < lineTemplate.size()) ++at;
      name += lineTemplate[at];
    }
    if (at == lineTemplate.size()) return std::nullopt;
    const Entry* found = nullptr;
    for (const Entry& entry : entries) {
      if (EqualIgnoringCase(entry.name, name)) {
        found = &entry;
        break;
      }
    }
    if (found == nullptr) return std::nullopt;
    line += found->value;
  }
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  PrepareProgram();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> texts(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      texts.emplace_back();
    } else if (texts.back().size() < 255) {
      texts.back() += static_cast<char>(data[i]);
    }
  }
  std::string lineTemplate = texts.back();
  texts.pop_back();
  std::vector<Entry> entries;
  for (std::size_t i = 0; i + 1 < texts.size(); i += 2) entries.push_back({texts[i], texts[i + 1]});

  ResetRuntime();
  variables.Init(10, 2);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EntryKind kind = i % 2 == 0 ? EntryKind::Const : EntryKind::Var;
    variables.Append(
        NewVariableEntry(entries[i].name.c_str(), entries[i].value.c_str(), kind, nullptr));
  }
  std::optional<std::string> expected = Expanded(lineTemplate, entries);

  TextStream out;
  CreateText(out, "out.txt");
  Require(ioFailure == 0, "creating the output");
  TemplateResult result = WriteExpandedLine(out, lineTemplate.c_str());
  CloseText(out);
  Require(ioFailure == 0, "closing the output");
  if (result != TemplateResult::Done) {
    Require(!expected, "a failure for a template that expands");
    Require(ReadWholeFile("out.txt").empty(), "a line written for a failing reference");
  } else {
    Require(expected.has_value(), "a line for a template that cannot expand");
    Require(ReadWholeFile("out.txt") == *expected + "\r\n", "the expanded line");
  }
  char* text = nullptr;
  std::size_t length = 0;
  Require(ExpandTemplate(lineTemplate.c_str(), text, length) == result, "the same result");
  Require(result != TemplateResult::Done || std::string(text, length) == *expected,
          "the expansion into a text");
  FreeMem(text);
  variables.Release();
  return 0;
}
