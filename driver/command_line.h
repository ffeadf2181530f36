// The command line: the switch for another configuration file, the command word and the values
// of the variables.
#pragma once

#include <cstdint>

#include "config/tables.h"
#include "platform/process.h"

// What the first parameter asks for: a run, the help screen or the version.
enum class Request : std::uint8_t { Run, Help, Version };
Request FirstParameterAsks();

// Reads the configuration, takes the switches -n, -u and -b among the parameters before the command
// word (into editOptions), accepts the command word (ADD, or DEL into editOptions), binds every
// variable and derives the constants of the underscore names. Returns only on success.
void ParseCommandLine();

// Looks for a parameter "-x..." or "/x..." with the switch letter x in either case; copies what
// follows the letter into destination and returns true for the first one found. whole, when given,
// tells whether that parameter fit its text, so that nothing of it was cut.
bool FindOption(char letter, char (&destination)[kTextSize], bool* whole = nullptr);

// Takes the parameter at index into destination and advances index; false when none is left.
// A parameter that begins with "-" is refused.
bool NextParam(int& index, char (&destination)[kTextSize]);

// Reports a refused parameter, shows the usage screen and ends the program.
[[noreturn]] void BadParameter(const char* text);

// Gives a variable its value from the next parameter or from a prompt; constants are left alone.
void BindVariable(VariableEntry& entry, int& index);

// Appends the constant derived from an entry whose name begins with "_".
void DeriveUnderscoreConstant(const VariableEntry& entry);
