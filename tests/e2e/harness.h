// The end-to-end harness: runs a built program in a fresh scratch directory with chosen arguments,
// files and standard streams, and collects its output, its end and every file it leaves behind.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The program under test and its build, as the test program's command line names them.
enum class Build { Dos, Os2 };
struct TestedProgram {
  std::string path;  // empty when the command line named none
  Build build = Build::Dos;
  // The Windows console program (--build=win32, under Wine through tests/e2e/wine-run.sh). Its
  // build is Os2: it is held to the OS/2 build's expectations but where Windows differs.
  bool windows = false;
  // The DOS program TALVEK.COM (--build=dosbox, in DOSBox through tests/e2e/dosbox-run.sh). Its
  // build is Dos: it is held to the DOS build's expectations but where DOSBox or DOS differs.
  bool dosbox = false;
  bool sanitized = false;  // built with the sanitizers, which cannot run under a memory limit
  std::vector<std::string> environment;  // NAME=value entries added to every run's environment
};
const TestedProgram& Tested();
void SetTested(const TestedProgram& program);

// A file to create in the scratch directory before the run.
struct ScratchFile {
  ScratchFile(const char* content) : bytes(content) {}
  ScratchFile(std::string content, mode_t permissions = 0644)
      : bytes(std::move(content)), mode(permissions) {}
  std::string bytes;
  mode_t mode = 0644;  // for example 0444: read-only
};

// Where standard input comes from.
enum class Input { Bytes, DevNull, Closed, Terminal };
// Where standard output goes. File: a file outside the scratch directory, read back afterwards.
enum class Output { Pipe, File, Closed, DevFull, Terminal };

// One step of a terminal run: once waitFor has appeared on the terminal (after what the earlier
// steps waited for), type is typed.
struct TerminalStep {
  std::string waitFor;
  std::string type;
};

// The time zone of every run, so that host local times and the stamps derived from them are the
// same on every machine: one hour east of UTC, no daylight saving time.
constexpr char kTestTimeZone[] = "CET-1";

struct RunSpec {
  std::vector<std::string> arguments;        // argv[1...], each exactly as given
  std::map<std::string, ScratchFile> files;  // relative path -> content; folders are made
  std::function<void(const std::string& directory)> setup;    // after the files, before the run
  std::function<void(const std::string& directory)> inspect;  // after the run, before removal
  Input input = Input::Bytes;
  std::string inputBytes;  // for Input::Bytes, through a pipe that is closed after the last byte
  Output output = Output::Pipe;
  std::vector<TerminalStep> script;      // for a run on the terminal
  std::vector<std::string> environment;  // NAME=value entries added to the fixed ones
  // Limits of the program's process, 0 for none: the largest file it may write (a full disk; the
  // signal of the limit is ignored, so writes come back short) and its address space in bytes.
  rlim_t fileSizeLimit = 0;
  rlim_t addressSpaceLimit = 0;
  int timeoutMilliseconds = 10000;
};

struct RunResult {
  // Standard output as the pipe or the file received it; with Output::Terminal everything the
  // terminal showed (the echo of typed input included). The terminal does no output processing:
  // the bytes are the program's own.
  std::string out;
  std::string err;
  bool exited = false;  // ended by itself; then exitCode holds its code
  int exitCode = -1;
  int signal = 0;  // the signal that ended it, else 0
  bool timedOut = false;
  std::map<std::string, std::string> files;  // every regular file left, relative path -> bytes
};

// Runs program with the scratch directory as its current directory, the environment reduced to
// PATH, LC_ALL=C and TZ plus the tested program's entries and request.environment, and no power to
// write read-only files even as root.
// Kills it (with everything it started) after the timeout.
RunResult RunInScratchDir(const std::string& program, const RunSpec& request);

// Stand-ins for a run-time error report's location in an expected text, since the location varies
// with the program: the first matches four upper-case hexadecimal digits, a colon and four more,
// the second eight upper-case hexadecimal digits.
constexpr char kDosLocation[] = "SSSS:OOOO";
constexpr char kOs2Location[] = "XXXXXXXX";
// True when actual is expected byte for byte, with the location stand-ins matched by their form.
bool MatchesWithLocations(const std::string& expected, const std::string& actual);

// The bytes with control characters and bytes above 7Eh written as escapes, for messages.
std::string Visible(const std::string& bytes);
