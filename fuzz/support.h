// What every fuzz target needs: the program's end turned into a return to the target, a private
// working directory, whole-file helpers, the line rules as a model, and checks that abort.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Once per process: a fresh working directory, standard output to the null device, the program's
// end caught, the argument text loaded and the standard streams opened.
void PrepareProgram();
// Before each input: no failure pending, the standard streams open (an earlier end closed them).
void ResetRuntime();
// Runs body; when the program ends inside it, gives the exit code it ended with, else nothing.
std::optional<int> RunUntilEnd(const std::function<void()>& body);

// The layer's part, in layer_<system>.cpp: loads the argument text from host arguments as the
// system's loader does, and closes the file handles that an ended run left open.
void LoadArguments(int argc, char** argv);
void CloseStrayHandles();

void WriteWholeFile(const char* name, const std::string& bytes);
std::string ReadWholeFile(const char* name);
std::string Bytes(const std::uint8_t* data, std::size_t size);

// The lines of a text under the line rules, each whole: everything before the first 1Ah, split
// after each CR or CR LF; a last line needs no line end.
std::vector<std::string> LinesByTheRules(const std::string& bytes);
// What the program sees of a line: at most its first 255 characters, up to its first NUL.
std::string SeenText(const std::string& line);
// Blanks are TAB, LF, CR and space; only a to z fold.
bool IsBlankCharacter(char character);
bool EqualIgnoringCase(const std::string& left, const std::string& right);

// A failed check: writes what failed and aborts, which the fuzzer reports as a finding.
void Require(bool holds, const char* what);
