// The reader of the configuration file: its line kinds, keywords, operands and escapes, and the
// report of a configuration error.
#pragma once

#include "platform/process.h"

// The name of the configuration file, set by the command line before reading; empty for standard
// input.
extern char configFileName[kTextSize];
// The number of configuration lines read so far.
extern long lineNumber;

// Creates the tables and fills them from the file named by configFileName.
void ReadConfig();
// Builds a file edit from the rest of a FILE line at cursor and appends it to files; the entry
// keeps the number of its line and the line as it was read, for a later report.
void AddFileEntry(char*& cursor);
// Replaces the escapes of text in place; a backslash that starts no escape is a configuration
// error in the line under reading.
void ExpandEscapes(char* text);
// Reports a configuration error in the line of that number, shown as given (null for an empty
// line), and ends the program with 1.
[[noreturn]] void ConfigError(long number, const char* line);
