// Start and end of the process, the command-line parameters, the run-time error report and the
// check that ends a failed file or console operation with it (CheckIo).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/layer.h"

constexpr std::size_t kTextSize = 256;  // a text: at most 255 characters and the terminator

// Opens the standard streams and lets the layer take over breaks and faults.
void StartUp(int argc, char** argv);

// The number of words in the argument text.
int ParameterCount();
// Copies word index (from 1) into text; the empty text for an index above the count.
// Returns false when the word does not fit: it is longer than 255 characters (text then holds its
// first 255), or the system cut the command line inside or in front of it.
bool ParameterText(int index, char (&text)[kTextSize]);

// Closes the standard streams and ends the process with the exit code.
[[noreturn]] void EndProgram(int code);
// Ends the process with the run-time error report; the number (taken modulo 256) is the exit code.
[[noreturn]] void RunTimeError(int number, std::uint32_t location);
// The same, with the location of a code address (for example the return address of a check).
[[noreturn]] void RunTimeErrorAt(int number, const void* codeAddress);
// The same, for a processor exception with its code.
[[noreturn]] void RunTimeException(int number, std::uint32_t location, std::uint32_t exceptionCode);

// Ends the program with a run-time error when a failure is pending in ioFailure
// (platform/io_failure.h); the report names the place of this call.
void CheckIo();

// Writes value as exactly digits upper-case hexadecimal digits into out (no terminator).
void FormatHex(std::uint32_t value, int digits, char* out);
// Writes value in decimal into out, at least minimumDigits digits with leading zeros; returns the
// number of characters written (no terminator).
int FormatDecimal(std::uint32_t value, int minimumDigits, char* out);
