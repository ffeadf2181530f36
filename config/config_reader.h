// The reader of the configuration file: its line kinds, keywords, operands and escapes, and the
// report of a configuration error.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/process.h"

// The name of the configuration file, set by the command line before reading; empty for standard
// input.
extern char configFileName[kTextSize];
// The number of configuration lines read so far.
extern long lineNumber;

// What is wrong in a faulty configuration line, for the line that follows its report: what, then
// length characters of the configuration at text (a line break of a template written as \N), then,
// when column is not 0, the column of an escape with a reminder of how backslashes are written,
// then why. Null texts are left out.
struct ConfigFault {
  const char* what;
  const char* text;
  std::size_t length;
  std::size_t column;
  const char* why;
};

// Creates the tables and fills them from the file named by configFileName. A faulty line is
// reported as a configuration error, an I/O failure as a run-time error; both end the program.
void ReadConfig();
// The same without ending the program: false at the first faulty line (lineNumber is its number)
// or at an I/O failure (left pending in ioFailure); the tables then hold what came before. A line
// is faulty when it holds a LF anywhere (the file has LF line ends), or when it is a FILE line
// whose pattern or template holds a backslash that starts no escape, or whose template holds a
// 1Ah anywhere but at its end behind the end marker as pattern. withinRoom: false also at a line
// whose entry the tables or the heap could not take, where the reading would otherwise end the
// program with a run-time error (a configuration larger than the build can hold).
bool TryReadConfig(bool withinRoom = false);
// Builds a file edit from the rest of a FILE line at cursor and appends it to files; the entry
// keeps the number of its line and the line as it was read, for a later report. False, and no
// entry, when the line is faulty as TryReadConfig says.
bool AddFileEntry(char*& cursor);

// What the escapes of a text become. In a pattern each escape becomes the character it stands
// for ("\\" a backslash, "\[" a "["). A template keeps "\\" and "\[" as they are written and
// expands the rest: since no other backslash is left, each backslash of a stored template marks
// the character after it as a literal one, and only the template's writer decodes it. So a
// literal "[" takes no byte value of its own, and every byte keeps its meaning.
enum class EscapeUse : std::uint8_t { Pattern, Template };
// Replaces the escapes of text in place, for the given use; the text never grows. False at a
// backslash that starts no escape, whose offset in text is then put into faultAt when given.
[[nodiscard]] bool ExpandEscapes(char* text, EscapeUse use, std::size_t* faultAt = nullptr);
// Reports a configuration error in the line of that number, shown as given (null for an empty
// line), then the line that names the fault, and ends the program with 1.
[[noreturn]] void ConfigError(long number, const char* line, const ConfigFault& fault);
