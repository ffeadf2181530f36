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

// The line under reading as it was read, before its blanks were trimmed, and how far its blanks
// at the start reached: the columns of its escapes count from there.
char lineAsRead[kTextSize] = "";
std::size_t leadingBlanks = 0;
// The line under reading, trimmed: lineAsRead from its first character that is not blank on.
const char* trimmedLine = nullptr;
// What is wrong in the faulty line that ended the reading.
ConfigFault readFault{};

constexpr std::size_t kRoom = 10;
constexpr std::size_t kGrowthStep = 2;
// A configuration error is a failure of the run.
constexpr int kExitConfigError = 1;

constexpr char kConst[] = "CONST";
constexpr char kVar[] = "VAR";
constexpr char kFile[] = "FILE";
constexpr char kEndOfText = '\x1A';
// The most that an entry of either table takes from the heap: the record and four texts, each in
// a block with its header.
constexpr std::size_t kEntryBytes = 5 * (kTextSize + 4 * sizeof(void*));

// Reads the current line as ReadLine does, its first 255 characters into line; true when the line
// holds a LF, also one beyond those.
bool ReadConfigLine(TextStream& stream, char (&line)[kTextSize]) {
  std::size_t kept = 0;
  bool lineFeed = false;
  const unsigned char* run = nullptr;
  for (std::size_t count; (count = TakeLineRun(stream, run)) != 0;) {
    if (std::memchr(run, '\n', count) != nullptr) lineFeed = true;
    std::size_t keep = count < kTextSize - 1 - kept ? count : kTextSize - 1 - kept;
    std::memcpy(line + kept, run, keep);
    kept += keep;
  }
  TakeLineEnd(stream);
  line[kept] = '\0';
  return lineFeed;
}

// The fault of the escape at that place of the trimmed line, shown as it stands in the line as
// read.
ConfigFault EscapeFault(const char* at, const char* why) {
  std::size_t column = leadingBlanks + static_cast<std::size_t>(at - trimmedLine);
  const char* escape = lineAsRead + column;
  return {nullptr, escape, escape[1] == '\0' ? 1u : 2u, column + 1, why};
}

// The escape \E of a template, unexpanded, that gives a 1Ah which ends the text before the end of
// the new line, or null: any \E but one at the template's end behind the end marker.
const char* MisplacedEndOfText(const char* lineTemplate, bool endMarker) {
  for (const char* at = std::strchr(lineTemplate, '\\'); at != nullptr && at[1] != '\0';
       at = std::strchr(at + 2, '\\')) {
    if (UpperCase(at[1]) == 'E' && (at[2] != '\0' || !endMarker)) return at;
  }
  return nullptr;
}

}  // namespace

void ReadConfig() {
  if (TryReadConfig()) return;
  CheckIo();
  ConfigError(lineNumber, lineAsRead, readFault);
}

bool TryReadConfig(bool withinRoom) {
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
    bool lineFeed = ReadConfigLine(stream, line);
    if (ioFailure != 0) break;
    ++lineNumber;
    std::memcpy(lineAsRead, line, kTextSize);
    // A file with LF line ends is one line here, which would be read as something else entirely:
    // a comment, or a value that holds the rest of the file.
    if (lineFeed) {
      char* first = std::strchr(lineAsRead, '\n');
      if (first != nullptr) *first = '\0';
      readFault = {message::kConfigLfLineEnds, nullptr, 0, 0, nullptr};
      good = false;
      break;
    }
    for (leadingBlanks = 0; IsBlank(line[leadingBlanks]);) ++leadingBlanks;
    trimmedLine = line;
    char* cursor = line;
    if (IsCommentOrEmpty(line)) continue;
    bool definition = KeywordMatch(line, kConst) || KeywordMatch(line, kVar);
    if (withinRoom && (definition || KeywordMatch(line, kFile)) &&
        !(definition ? variables.RoomForOneMore(kEntryBytes) : files.RoomForOneMore(kEntryBytes))) {
      good = false;
      break;
    }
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
  // Both are expanded in place; a fault is found before anything of the text it is in changes.
  std::size_t faultAt = 0;
  if (!ExpandEscapes(pattern, EscapeUse::Pattern, &faultAt)) {
    readFault = EscapeFault(pattern + faultAt, message::kNotAnEscape);
    return false;
  }
  bool endMarker = pattern[0] == kEndOfText && pattern[1] == '\0';
  const char* endOfText = MisplacedEndOfText(cursor, endMarker);
  if (!ExpandEscapes(cursor, EscapeUse::Template, &faultAt)) {
    readFault = EscapeFault(cursor + faultAt, message::kNotAnEscape);
    return false;
  }
  if (endOfText != nullptr) {
    readFault = EscapeFault(endOfText, message::kEndsTheFile);
    return false;
  }
  files.Append(NewFileEntry(fileName, pattern, cursor, lineNumber, lineAsRead));
  return true;
}

bool ExpandEscapes(char* text, EscapeUse use, std::size_t* faultAt) {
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
        if (faultAt != nullptr) *faultAt = static_cast<std::size_t>(backslash - text);
        return false;
    }
    source = backslash + 2;
  }
  output[length] = '\0';
  std::memcpy(text, output, length + 1);
  return true;
}

void ConfigError(long number, const char* line, const ConfigFault& fault) {
  WriteText(standardOutput, message::kConfigError);
  WriteNumber(standardOutput, number);
  WriteText(standardOutput, message::kConfigErrorEnd);
  WriteLineEnd(standardOutput);
  CheckIo();
  WriteText(standardOutput, line);
  WriteLineEnd(standardOutput);
  CheckIo();
  WriteText(standardOutput, fault.what);
  for (std::size_t i = 0; i < fault.length; ++i) {
    bool lineBreak = fault.text[i] == '\r' && i + 1 < fault.length && fault.text[i + 1] == '\n';
    if (lineBreak) {
      WriteText(standardOutput, message::kLineBreakEscape);
      ++i;
    } else {
      WriteChar(standardOutput, fault.text[i]);
    }
  }
  if (fault.column != 0) {
    WriteText(standardOutput, message::kInColumn);
    WriteNumber(standardOutput, static_cast<long>(fault.column));
  }
  WriteText(standardOutput, fault.why);
  if (fault.column != 0) WriteText(standardOutput, message::kHowBackslashesGo);
  WriteLineEnd(standardOutput);
  CheckIo();
  EndProgram(kExitConfigError);
}
