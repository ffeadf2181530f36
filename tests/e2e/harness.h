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

// The builds: the system whose layer a program has, and whose expected bytes and files hold for it.
enum class Build { Dos, Os2 };
// Where a build's program runs. A program on another host is held to its build's expectations but
// where a case names a difference of that host.
enum class Host {
  Native,  // the program itself, here (talvek-dos, talvek-os2)
  Wine,    // the Windows program talvek.exe (build Os2), through tests/e2e/wine-run.sh
  DosBox,  // the DOS program TALVEK.COM (build Dos), through a wrapper that runs it in DOSBox
};

// The program under test, as the test program's command line names it.
struct TestedProgram {
  std::string path;  // empty when the command line named none; may be a host's wrapper script
  Build build = Build::Dos;
  Host host = Host::Native;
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
// BrokenPipe: a pipe whose reading end is closed before the program starts.
enum class Output { Pipe, File, Closed, DevFull, Terminal, BrokenPipe };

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
  // Empty: a fresh scratch directory, removed after the run. Otherwise that existing directory,
  // which the run leaves in place: for runs one after another in one directory, or at once.
  std::string directory = {};
  std::vector<std::string> arguments = {};        // argv[1...], each exactly as given
  std::map<std::string, ScratchFile> files = {};  // relative path -> content; folders are made
  Input input = Input::Bytes;
  // For Input::Bytes, through a pipe that is closed after the last byte.
  std::string inputBytes = {};
  Output output = Output::Pipe;
  std::vector<TerminalStep> script = {};  // for a run on the terminal
  // After the files, before the run; after the run, before the directory's removal.
  std::function<void(const std::string& directory)> setup = {};
  std::function<void(const std::string& directory)> inspect = {};
  std::vector<std::string> environment = {};  // NAME=value entries added to the fixed ones
  // Limits of the program's process, 0 for none: the largest file it may write (a full disk; the
  // limit's signal keeps its default action, which the program must not meet) and its address
  // space in bytes.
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

// Runs program with the scratch directory (or request.directory) as its current directory, the
// environment reduced to PATH, LC_ALL=C and TZ plus the tested program's entries and
// request.environment, and no power to write read-only files even as root. Kills it (with
// everything it started) after the timeout.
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
