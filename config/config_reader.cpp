// The configuration reader: ReadConfig, AddFileEntry, ExpandEscapes, and the report of a
// configuration error, ConfigError.
#include "config/config_reader.h"

#include "config/tables.h"
#include "config/text_scan.h"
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
  files.Init(kRoom, kGrowthStep);
  variables.Init(kRoom, kGrowthStep);
  lineNumber = 0;
  // Read from standard input, the configuration shares its stream with the prompts, so that
  // nothing read ahead for one is lost to the other.
  TextStream fileStream;
  bool fromStandardInput = configFileName[0] == '\0';
  TextStream& stream = fromStandardInput ? standardInput : fileStream;
  if (!fromStandardInput) OpenText(stream, configFileName);
  CheckIo();
  for (;;) {
    bool atEnd = AtEnd(stream);
    CheckIo();
    if (atEnd) break;
    char line[kTextSize];
    ReadLine(stream, line, kTextSize - 1);
    CheckIo();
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
      AddFileEntry(cursor);
    }
  }
  if (!fromStandardInput) {
    CloseText(stream);
    CheckIo();
  }
}

void AddFileEntry(char*& cursor) {
  char* fileName = nullptr;
  char* pattern = nullptr;
  NextWord(fileName, cursor);
  NextWord(pattern, cursor);
  ExpandEscapes(pattern);
  ExpandEscapes(cursor);
  files.Append(NewFileEntry(fileName, pattern, cursor, lineNumber, lineAsRead));
}

void ExpandEscapes(char* text) {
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
    switch (UpperCase(backslash[1])) {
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
      default:
        ConfigError(lineNumber, lineAsRead);
    }
    source = backslash + 2;
  }
  output[length] = '\0';
  std::memcpy(text, output, length + 1);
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
