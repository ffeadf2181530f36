// The fuzz targets' common part: the program's end through hostCalls.exit becomes a C++ throw
// that RunUntilEnd catches, so that a configuration error or a run-time error is an outcome, not a
// crash.
#include "fuzz/support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/io_failure.h"
#include "platform/posix/host_calls.h"
#include "platform/text_stream.h"

namespace {

struct ProgramEnded {
  int code;
};

[[noreturn]] void ThrowEnd(int status) { throw ProgramEnded{status}; }

// The working directory, in memory where the host has such a file system: files are written and
// read for every input.
char workingDirectory[64] = "";

void RemoveWorkingDirectory() { std::filesystem::remove_all(workingDirectory); }

}  // namespace

void PrepareProgram() {
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::snprintf(workingDirectory, sizeof workingDirectory, "%s/talvek-fuzz-XXXXXX", base);
  char* directory = mkdtemp(workingDirectory);
  if (directory == nullptr || chdir(directory) != 0) Require(false, "working directory");
  std::atexit(RemoveWorkingDirectory);
  int null = open("/dev/null", O_WRONLY);
  if (null < 0 || dup2(null, 1) != 1) Require(false, "standard output to the null device");
  close(null);
  hostCalls.exit = ThrowEnd;
  char name[] = "talvek";
  char* argv[] = {name, nullptr};
  LoadArguments(1, argv);
  ResetRuntime();
}

void ResetRuntime() {
  ioFailure = 0;
  if (standardInput.mode != StreamMode::Reading) OpenText(standardInput, "");
  if (standardOutput.mode != StreamMode::Writing) CreateText(standardOutput, "");
  ioFailure = 0;
}

std::optional<int> RunUntilEnd(const std::function<void()>& body) {
  try {
    body();
  } catch (const ProgramEnded& end) {
    return end.code;
  }
  return std::nullopt;
}

void WriteWholeFile(const char* name, const std::string& bytes) {
  std::ofstream file(name, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  Require(file.good(), "writing the input file");
}

std::string ReadWholeFile(const char* name) {
  std::ifstream file(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string Bytes(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

std::vector<std::string> LinesByTheRules(const std::string& bytes) {
  std::string text = bytes.substr(0, bytes.find('\x1A'));
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\r', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end;
    if (at < text.size()) {  // the CR, and an LF right after it
      ++at;
      if (at < text.size() && text[at] == '\n') ++at;
    }
  }
  return lines;
}

std::string SeenText(const std::string& line) {
  std::string seen = line.substr(0, 255);
  return seen.substr(0, seen.find('\0'));
}

bool IsBlankCharacter(char character) {
  return character == '\t' || character == '\n' || character == '\r' || character == ' ';
}

namespace {

char Folded(char character) {
  return character >= 'a' && character <= 'z' ? static_cast<char>(character - 'a' + 'A')
                                              : character;
}

}  // namespace

bool EqualIgnoringCase(const std::string& left, const std::string& right) {
  if (left.size() != right.size()) return false;
  for (std::size_t i = 0; i < left.size(); ++i) {
    if (Folded(left[i]) != Folded(right[i])) return false;
  }
  return true;
}

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "check failed: %s\n", what);
  std::abort();
}
