// The table form of end-to-end cases: what one run is given and what it must show and leave.
// Each test file holds one table and instantiates ProgramTest-style suites over it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

// The banner that opens every run.
inline const std::string kBanner = "\r\n\r\nTalvek - Kelvarin v1.1.0\r\n\r\n";

// What one build shows and how it ends.
// Every member has a default, so that a case names only what it needs.
struct Outcome {
  std::string out = {};
  std::string err = {};
  int exitCode = 0;
};

// Where the Windows program, run under Wine, does not do what the OS/2 build does in a case:
// either Windows itself differs (an outcome is given, and the files left when they differ too) or
// Wine cannot set the case up (no outcome: the case is skipped). The README lists the reasons.
struct WindowsDifference {
  std::string why;
  std::optional<Outcome> outcome = {};
  std::optional<std::map<std::string, std::string>> filesAfter = {};
};

struct ProgramCase {
  const char* name = "";
  std::vector<std::string> arguments = {};
  std::map<std::string, ScratchFile> files = {};
  Input input = Input::Bytes;
  std::string inputBytes = {};
  Output output = Output::Pipe;
  std::vector<TerminalStep> script = {};
  std::function<void(const std::string& directory)> setup = {};
  std::function<void(const std::string& directory)> inspect = {};
  rlim_t fileSizeLimit = 0;      // see RunSpec
  rlim_t addressSpaceLimit = 0;  // see RunSpec; the case is skipped for a sanitized program
  Outcome expect = {};           // for every build, unless the build has its own below
  std::optional<Outcome> dos = {};
  std::optional<Outcome> os2 = {};  // also the Windows program's (see RunCase)
  // The files left afterwards; when not given, exactly the files given, unchanged.
  std::optional<std::map<std::string, std::string>> filesAfter = {};
  std::optional<WindowsDifference> windows = {};  // only where the Windows program differs
};

// The expected end by a run-time error with the given number after outBefore on standard output,
// in each build's form: the DOS build's report on standard output, the OS/2 build's on standard
// error. A case names both: .dos = DosRunTimeError(...), .os2 = Os2RunTimeError(...).
Outcome DosRunTimeError(const std::string& outBefore, int number);
Outcome Os2RunTimeError(const std::string& outBefore, int number);

// Runs the case against the program under test and checks everything it names. The Windows
// program (--build=win32) is held to the OS/2 build's expectations but where the case names a
// Windows difference; cases that need what Wine cannot give (a file-size or address-space limit)
// are skipped for it.
void RunCase(const ProgramCase& c);

// A test name made of the case's name.
std::string CaseName(const ::testing::TestParamInfo<ProgramCase>& info);

inline void PrintTo(const ProgramCase& c, std::ostream* out) { *out << c.name; }
