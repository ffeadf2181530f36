// Fuzz target of ReadConfig: a configuration file of any bytes. The reader must either fill the
// tables or end with a configuration error (exit code 1), never with anything else; and the
// format, read as a whole, must agree: the lines under the line rules, each seen as its first 255
// characters up to a NUL; CONST, VAR and FILE lines by their keyword; a configuration error at the
// first line that holds a LF anywhere, or the first FILE line whose pattern or template holds a
// backslash that is not one of \N, \T, \E, \\, \[, or whose template holds a \E but at its end
// behind the pattern \E; a stored template holds a backslash only before a backslash or a "[".
// Input: the configuration file.
#include <cstring>

#include "config/config_reader.h"
#include "config/tables.h"
#include "fuzz/support.h"
#include "platform/io_failure.h"

namespace {

constexpr int kExitConfigError = 1;

std::string Trimmed(const std::string& text) {
  std::size_t start = 0;
  std::size_t end = text.size();
  while (start < end && IsBlankCharacter(text[start])) ++start;
  while (end > start && IsBlankCharacter(text[end - 1])) --end;
  return text.substr(start, end - start);
}

// The keyword that a trimmed line begins with, followed by a blank, or the empty text.
std::string Keyword(const std::string& line) {
  for (const char* keyword : {"CONST", "VAR", "FILE"}) {
    std::size_t length = std::strlen(keyword);
    if (line.size() > length && EqualIgnoringCase(line.substr(0, length), keyword) &&
        IsBlankCharacter(line[length])) {
      return keyword;
    }
  }
  return "";
}

// True when the text after the file name of a FILE line holds a backslash that starts no escape.
bool HasBadEscape(const std::string& line) {
  std::size_t at = 5;
  while (at < line.size() && IsBlankCharacter(line[at])) ++at;
  while (at < line.size() && !IsBlankCharacter(line[at])) ++at;
  for (; at < line.size(); ++at) {
    if (line[at] != '\\') continue;
    if (at + 1 == line.size() || std::strchr("NnTtEe\\[", line[at + 1]) == nullptr) return true;
    ++at;
  }
  return false;
}

// True when the template of a FILE line holds an escape \E anywhere but at its end, or at its end
// while the pattern is not the end marker \E.
bool HasMisplacedEndOfText(const std::string& line) {
  std::size_t at = 5;
  while (at < line.size() && IsBlankCharacter(line[at])) ++at;
  while (at < line.size() && !IsBlankCharacter(line[at])) ++at;
  while (at < line.size() && IsBlankCharacter(line[at])) ++at;
  std::size_t patternStart = at;
  while (at < line.size() && !IsBlankCharacter(line[at])) ++at;
  std::string pattern = line.substr(patternStart, at - patternStart);
  bool endMarker = pattern == "\\E" || pattern == "\\e";
  for (; at + 1 < line.size(); ++at) {
    if (line[at] != '\\') continue;
    if ((line[at + 1] == 'E' || line[at + 1] == 'e') && (at + 2 != line.size() || !endMarker)) {
      return true;
    }
    ++at;
  }
  return false;
}

bool HoldsBlank(const char* text) {
  for (; text != nullptr && *text != '\0'; ++text) {
    if (IsBlankCharacter(*text)) return true;
  }
  return false;
}

// True when every backslash of a stored template marks a backslash or a "[" after it.
bool KeepsOnlyLiterals(const char* text) {
  for (; text != nullptr && *text != '\0'; ++text) {
    if (*text != '\\') continue;
    if (text[1] != '\\' && text[1] != '[') return false;
    ++text;
  }
  return true;
}

std::size_t Length(const char* text) { return text == nullptr ? 0 : std::strlen(text); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  PrepareProgram();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string file = Bytes(data, size);
  WriteWholeFile("Talvek.CFG", file);
  ResetRuntime();
  std::strcpy(configFileName, "Talvek.CFG");

  std::vector<std::string> lines = LinesByTheRules(file);
  std::size_t definitions = 0;
  std::size_t fileEdits = 0;
  std::size_t badLine = 0;  // the number of the first faulty line, 0 for none
  for (std::size_t i = 0; i < lines.size() && badLine == 0; ++i) {
    if (lines[i].find('\n') != std::string::npos) {
      badLine = i + 1;
      break;
    }
    std::string line = Trimmed(SeenText(lines[i]));
    if (line.empty() || line[0] == ';') continue;
    std::string keyword = Keyword(line);
    if (keyword == "FILE") {
      ++fileEdits;
      if (HasBadEscape(line) || HasMisplacedEndOfText(line)) badLine = i + 1;
    } else if (!keyword.empty()) {
      ++definitions;
    }
  }

  std::optional<int> end = RunUntilEnd([] { ReadConfig(); });
  if (end) {
    Require(*end == kExitConfigError, "only a configuration error ends the reading");
    Require(badLine != 0, "a configuration error without a faulty line");
    Require(lineNumber == static_cast<long>(badLine), "the line of the configuration error");
    CloseStrayHandles();
  } else {
    Require(badLine == 0, "a faulty line read without a configuration error");
    Require(ioFailure == 0, "a failure left pending");
    Require(lineNumber == static_cast<long>(lines.size()), "the number of lines read");
    Require(variables.Count() == definitions, "the number of constants and variables");
    Require(files.Count() == fileEdits, "the number of file edits");
    for (std::size_t i = 0; i < variables.Count(); ++i) {
      const VariableEntry& entry = *variables.At(i);
      Require(Length(entry.name) > 0 && !HoldsBlank(entry.name), "a name is one word");
      Require(Length(entry.value) <= 255 && Length(entry.description) <= 255, "a text's length");
    }
    for (std::size_t i = 0; i < files.Count(); ++i) {
      const FileEntry& entry = *files.At(i);
      Require(Length(entry.fileName) > 0 && !HoldsBlank(entry.fileName), "a file name is a word");
      Require(Length(entry.pattern) <= 255 && Length(entry.lineTemplate) <= 255, "a text's length");
      Require(KeepsOnlyLiterals(entry.lineTemplate),
              "a template's backslash that marks no literal");
    }
  }
  variables.Release();
  files.Release();
  return 0;
}
