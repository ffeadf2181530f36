// The console prompt that gives a variable its value when the command line has none left for it.
#pragma once

#include "config/tables.h"

// Writes the variable's description and ":" on standard output, visible before the answer is
// awaited, and makes the next line of standard input (its first 255 characters, exactly as read)
// the value. An empty answer, or the end of the input, ends the program with 1 and no message.
void PromptValue(VariableEntry& entry);
