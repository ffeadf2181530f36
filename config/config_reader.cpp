// The configuration reader: ReadConfig, TryReadConfig, AddFileEntry, ExpandEscapes, and the report
// of a configuration error, ConfigError.
#include "config/config_reader.h"

#include "config/tables.h"
#include "config/text_scan.h"
#include "platform/io_failure.h"
#include "platform/messages.h"
#include "platform/text_memory.h"
#include "platform/text_stream.h"

char configFileName[kTextSize] = "";
long lineNumber = 0;

namespace {

// The line under reading as it was read, before its blanks were trimmed.
char lineAsRead[kTextSize] = "";

constexpr std::size_t kRoom = 10;
constexpr std::size_t kGrowthStep = 2;
// A configuration error is a failure of the run.
constexpr int kExitConfigError = 1;

constexpr char kConst[] = "CONST";
constexpr char kVar[] = "VAR";
constexpr char kFile[] = "FILE";

}  // namespace

void ReadConfig() {
  if (TryReadConfig()) return;
  CheckIo();
  ConfigError(lineNumber, lineAsRead);
}

bool TryReadConfig() {
  files.Init(kRoom, kGrowthStep);
  variables.Init(kRoom, kGrowthStep);
  lineNumber = 0;
  // Read from standard input, the configuration shares its stream with the prompts, so that
  // nothing read ahead for one is lost to the other.
  TextStream fileStream;
  bool fromStandardInput = configFileName[0] == '\0';
  TextStream& stream = fromStandardInput ? standardInput : fileStream;
  if (!fromStandardInput) OpenText(stream, configFileName);
  if (ioFailure != 0) return false;
  bool good = true;
  while (good) {
    bool atEnd = AtEnd(stream);
    if (ioFailure != 0 || atEnd) break;
    char line[kTextSize];
    ReadLine(stream, line, kTextSize - 1);
    if (ioFailure != 0) break;
    ++lineNumber;
    std::memcpy(lineAsRead, line, kTextSize);
    char* cursor = line;
    if (IsCommentOrEmpty(line)) continue;
    if (KeywordMatch(line, kConst)) {
      cursor += sizeof kConst;
      variables.AddEntry(EntryKind::Const, cursor);
    } else if (KeywordMatch(line, kVar)) {
      cursor += sizeof kVar;
      variables.AddEntry(EntryKind::Var, cursor);
    } else if (KeywordMatch(line, kFile)) {
      cursor += sizeof kFile;
      good = AddFileEntry(cursor);
    }
  }
  // Closed also after a failure, which stays the one pending.
  if (!fromStandardInput) CloseText(stream);
  return good && ioFailure == 0;
}

bool AddFileEntry(char*& cursor) {
  char* fileName = nullptr;
  char* pattern = nullptr;
  NextWord(fileName, cursor);
  NextWord(pattern, cursor);
  if (!ExpandEscapes(pattern, EscapeUse::Pattern) || !ExpandEscapes(cursor, EscapeUse::Template)) {
    return false;
  }
  files.Append(NewFileEntry(fileName, pattern, cursor, lineNumber, lineAsRead));
  return true;
}

bool ExpandEscapes(char* text, EscapeUse use) {
  char output[kTextSize];
  std::size_t length = 0;
  const char* source = text;
  for (;;) {
    const char* backslash = std::strchr(source, '\\');
    std::size_t plain =
        backslash == nullptr ? std::strlen(source) : static_cast<std::size_t>(backslash - source);
    std::memcpy(output + length, source, plain);
    length += plain;
    if (backslash == nullptr) break;
    char escape = UpperCase(backslash[1]);
    switch (escape) {
      case 'N':
        output[length++] = '\r';
        output[length++] = '\n';
        break;
      case 'T':
        output[length++] = '\t';
        break;
      case 'E':
        output[length++] = '\x1A';
        break;
      case '\\':
      case '[':
        if (use == EscapeUse::Template) output[length++] = '\\';
        output[length++] = escape;
        break;
      default:
        return false;
    }
    source = backslash + 2;
  }
  output[length] = '\0';
  std::memcpy(text, output, length + 1);
  return true;
}

void ConfigError(long number, const char* line) {
  WriteText(standardOutput, message::kConfigError);
  WriteNumber(standardOutput, number);
  WriteText(standardOutput, message::kConfigErrorEnd);
  WriteLineEnd(standardOutput);
  CheckIo();
  WriteText(standardOutput, line);
  WriteLineEnd(standardOutput);
  CheckIo();
  EndProgram(kExitConfigError);
}
