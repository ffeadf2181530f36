// The reader of the configuration file: its line kinds, keywords, operands and escapes, and the
// report of a configuration error.
#pragma once

#include "platform/process.h"

// The name of the configuration file; empty for standard input.
extern char configFileName[kTextSize];
// The number of configuration lines read so far.
extern long lineNumber;
// The configuration line that a configuration error report shows, as it was read.
extern char configLine[kTextSize];

// Creates the tables and fills them from the file named by configFileName.
void ReadConfig();
// Builds a file edit from the rest of a FILE line at cursor and appends it to files.
void AddFileEntry(char*& cursor);
// Replaces the escapes of text in place; a backslash that starts no escape is a configuration
// error.
void ExpandEscapes(char* text);
// Reports a configuration error at lineNumber with configLine and ends the program.
[[noreturn]] void ConfigError();
