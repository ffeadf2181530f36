// The reader of the configuration file: its line kinds, keywords, operands and escapes, and the
// report of a configuration error.
#pragma once

#include <cstdint>

#include "platform/process.h"

// The name of the configuration file, set by the command line before reading; empty for standard
// input.
extern char configFileName[kTextSize];
// The number of configuration lines read so far.
extern long lineNumber;

// Creates the tables and fills them from the file named by configFileName. A faulty line is
// reported as a configuration error, an I/O failure as a run-time error; both end the program.
void ReadConfig();
// The same without ending the program: false at the first faulty line (lineNumber is its number)
// or at an I/O failure (left pending in ioFailure); the tables then hold what came before.
bool TryReadConfig();
// Builds a file edit from the rest of a FILE line at cursor and appends it to files; the entry
// keeps the number of its line and the line as it was read, for a later report. False, and no
// entry, when its pattern or template holds a backslash that starts no escape.
bool AddFileEntry(char*& cursor);

// What the escapes of a text become. In a pattern each escape becomes the character it stands
// for ("\\" a backslash, "\[" a "["). A template keeps "\\" and "\[" as they are written and
// expands the rest: since no other backslash is left, each backslash of a stored template marks
// the character after it as a literal one, and only the template's writer decodes it. So a
// literal "[" takes no byte value of its own, and every byte keeps its meaning.
enum class EscapeUse : std::uint8_t { Pattern, Template };
// Replaces the escapes of text in place, for the given use; the text never grows. False at a
// backslash that starts no escape.
[[nodiscard]] bool ExpandEscapes(char* text, EscapeUse use);
// Reports a configuration error in the line of that number, shown as given (null for an empty
// line), and ends the program with 1.
[[noreturn]] void ConfigError(long number, const char* line);
