// The end-to-end harness: fork and exec of the program under test, its standard streams through
// pipes, a pseudo-terminal or files, and the collection of everything the run leaves behind.
#include "tests/e2e/harness.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "tests/support/scratch_dir.h"
#include "tests/support/terminal.h"

namespace {

TestedProgram tested;

// What a standard stream of the child becomes.
constexpr int kKeep = -1;   // stays as it is (the terminal, in a terminal run)
constexpr int kClose = -2;  // closed

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

struct Pipe {
  int read = -1;
  int write = -1;
};

Pipe MakePipe() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) Fail("pipe");
  return {ends[0], ends[1]};
}

int OpenOrFail(const std::string& path, int flags) {
  int fd = open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) Fail("open " + path);
  return fd;
}

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

void PlaceStream(int source, int target) {
  if (source == kClose) {
    close(target);
  } else if (source != kKeep) {
    dup2(source, target);
  }
}

std::vector<std::string> Environment(const std::vector<std::string>& added) {
  std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "LC_ALL=C",
                                          std::string("TZ=") + kTestTimeZone};
  for (const auto& entry : added) {
    std::string name = entry.substr(0, entry.find('=') + 1);
    std::erase_if(environment, [&](const std::string& old) { return old.starts_with(name); });
    environment.push_back(entry);
  }
  return environment;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// What the child does after the fork: its streams, its directory, its powers, then the program.
struct ChildPlan {
  int input = kKeep;
  int output = kKeep;
  int error = kKeep;
  const char* directory = nullptr;
  char** argv = nullptr;
  char** envp = nullptr;
  const std::string* failure = nullptr;  // written to standard error when the program cannot run
  rlim_t fileSizeLimit = 0;
  rlim_t addressSpaceLimit = 0;
};

void Limit(int resource, rlim_t limit) {
  if (limit == 0) return;
  rlimit value = {};
  value.rlim_cur = value.rlim_max = limit;
  if (setrlimit(resource, &value) != 0) _exit(126);
}

[[noreturn]] void RunChild(const ChildPlan& plan) {
  PlaceStream(plan.input, 0);
  PlaceStream(plan.output, 1);
  PlaceStream(plan.error, 2);
  signal(SIGPIPE, SIG_DFL);
  // The program must not die by the limit's signal: it is left at its default action.
  signal(SIGXFSZ, SIG_DFL);
  Limit(RLIMIT_FSIZE, plan.fileSizeLimit);
  Limit(RLIMIT_AS, plan.addressSpaceLimit);
  if (chdir(plan.directory) != 0) _exit(126);
  // Even as root, a read-only file must stay read-only for the program.
  prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
  prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
  execve(plan.argv[0], plan.argv, plan.envp);
  if (write(2, plan.failure->data(), plan.failure->size()) < 0) _exit(127);
  _exit(127);
}

// Switches off the terminal's output processing (no CR in front of LF), leaving input as it is.
void KeepOutputBytes(int terminal) {
  termios settings{};
  if (tcgetattr(terminal, &settings) != 0) return;
  settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  tcsetattr(terminal, TCSANOW, &settings);
}

int MillisecondsLeft(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Appends what fd has to into; closes fd at its end (a pipe's end, or EIO of a terminal whose
// other side is gone).
void ReadAvailable(int& fd, std::string& into) {
  char chunk[4096];
  ssize_t got = read(fd, chunk, sizeof chunk);
  if (got > 0) {
    into.append(chunk, static_cast<std::size_t>(got));
  } else if (got == 0 || errno != EINTR) {
    CloseFd(fd);
  }
}

// The parent's side of a run: feeds standard input, collects the outputs, plays the terminal
// script and waits for the child, all within the timeout.
struct Streams {
  int input = -1;     // write end of the standard input pipe
  int output = -1;    // read end of the standard output pipe
  int error = -1;     // read end of the standard error pipe
  int terminal = -1;  // the terminal's master side
};

void Supervise(pid_t pid, Streams streams, const RunSpec& request, RunResult& result) {
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(request.timeoutMilliseconds);
  std::size_t written = 0;
  std::size_t step = 0;
  std::size_t scriptFrom = 0;  // where the next step's text is looked for
  std::string terminalText;
  bool reaped = false;
  int status = 0;
  if (streams.input >= 0 && request.inputBytes.empty()) CloseFd(streams.input);
  for (;;) {
    if (!reaped && waitpid(pid, &status, WNOHANG) == pid) {
      reaped = true;
      CloseFd(streams.input);
    }
    if (reaped && streams.output < 0 && streams.error < 0 && streams.terminal < 0) break;
    int left = MillisecondsLeft(deadline);
    if (left == 0) {
      result.timedOut = true;
      kill(-pid, SIGKILL);
      if (!reaped) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
      }
      break;
    }
    pollfd ready[4];
    int count = 0;
    for (int fd : {streams.output, streams.error, streams.terminal}) {
      if (fd >= 0) ready[count++] = {fd, POLLIN, 0};
    }
    if (streams.input >= 0) ready[count++] = {streams.input, POLLOUT, 0};
    poll(ready, static_cast<nfds_t>(count), left < 20 ? left : 20);
    for (int i = 0; i < count; ++i) {
      if (ready[i].revents == 0) continue;
      int fd = ready[i].fd;
      if (fd == streams.output) ReadAvailable(streams.output, result.out);
      if (fd == streams.error) ReadAvailable(streams.error, result.err);
      if (fd == streams.terminal) ReadAvailable(streams.terminal, terminalText);
      if (fd == streams.input) {
        ssize_t put =
            write(fd, request.inputBytes.data() + written, request.inputBytes.size() - written);
        if (put > 0) written += static_cast<std::size_t>(put);
        if ((put < 0 && errno != EINTR && errno != EAGAIN) ||
            written == request.inputBytes.size()) {
          CloseFd(streams.input);  // all given, or the program has closed its end
        }
      }
    }
    while (streams.terminal >= 0 && step < request.script.size()) {
      std::size_t at = terminalText.find(request.script[step].waitFor, scriptFrom);
      if (at == std::string::npos) break;
      scriptFrom = at + request.script[step].waitFor.size();
      TypeOnTerminal(streams.terminal, request.script[step].type);
      ++step;
    }
  }
  for (int* fd : {&streams.input, &streams.output, &streams.error, &streams.terminal}) CloseFd(*fd);
  if (request.output == Output::Terminal) result.out = terminalText;
  if (WIFEXITED(status)) {
    result.exited = true;
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
}

void CreateFiles(const std::string& directory, const std::map<std::string, ScratchFile>& files) {
  for (const auto& [name, file] : files) {
    std::filesystem::path path = std::filesystem::path(directory) / name;
    std::filesystem::create_directories(path.parent_path());
    WriteFileBytes(path.string(), file.bytes);
    if (chmod(path.c_str(), file.mode) != 0) Fail("chmod " + path.string());
  }
}

std::map<std::string, std::string> ListFiles(const std::string& directory) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
    if (!std::filesystem::is_regular_file(entry.symlink_status())) continue;
    std::string name = std::filesystem::relative(entry.path(), directory).generic_string();
    files[name] = ReadFileBytes(entry.path().string());
  }
  return files;
}

bool IsUpperHex(char character) {
  return (character >= '0' && character <= '9') || (character >= 'A' && character <= 'F');
}

// True when actual holds, at position at, a location in the form of the stand-in.
bool MatchesForm(const std::string& form, const std::string& actual, std::size_t at) {
  if (at > actual.size() || actual.size() - at < form.size()) return false;
  for (std::size_t i = 0; i < form.size(); ++i) {
    char character = actual[at + i];
    if (form[i] == ':' ? character != ':' : !IsUpperHex(character)) return false;
  }
  return true;
}

}  // namespace

const TestedProgram& Tested() { return tested; }

void SetTested(const TestedProgram& program) { tested = program; }

namespace {

RunResult RunOnce(const std::string& program, const RunSpec& request) {
  // A program that ends before it has read all of its input must not end the harness.
  signal(SIGPIPE, SIG_IGN);
  std::optional<ScratchDir> scratch;
  if (request.directory.empty()) scratch.emplace();
  const std::string& directory = request.directory.empty() ? scratch->path() : request.directory;
  ScratchDir outside;  // holds the standard output file, so that it is not among the files left
  CreateFiles(directory, request.files);
  if (request.setup) request.setup(directory);

  // The child runs in the scratch directory: a relative path must not change its meaning there.
  std::vector<std::string> arguments = {std::filesystem::absolute(program).string()};
  std::string failure = "harness: cannot run " + arguments[0] + "\n";
  arguments.insert(arguments.end(), request.arguments.begin(), request.arguments.end());
  std::vector<std::string> added = tested.environment;
  added.insert(added.end(), request.environment.begin(), request.environment.end());
  std::vector<std::string> environment = Environment(added);
  std::vector<char*> argv = Pointers(arguments);
  std::vector<char*> envp = Pointers(environment);

  ChildPlan plan;
  plan.directory = directory.c_str();
  plan.argv = argv.data();
  plan.envp = envp.data();
  plan.failure = &failure;
  plan.fileSizeLimit = request.fileSizeLimit;
  plan.addressSpaceLimit = request.addressSpaceLimit;
  Streams streams;
  std::vector<int> childEnds;  // the child's ends of pipes and files, closed in the parent

  if (request.input == Input::Bytes) {
    Pipe input = MakePipe();
    // Written only as far as the pipe has room, so that the harness never waits on the program.
    fcntl(input.write, F_SETFL, O_NONBLOCK);
    plan.input = input.read;
    streams.input = input.write;
    childEnds.push_back(input.read);
  } else if (request.input == Input::DevNull) {
    plan.input = OpenOrFail("/dev/null", O_RDONLY);
    childEnds.push_back(plan.input);
  } else if (request.input == Input::Closed) {
    plan.input = kClose;
  }

  std::string outputFile = outside.File("standard-output");
  if (request.output == Output::Pipe) {
    Pipe output = MakePipe();
    plan.output = output.write;
    streams.output = output.read;
    childEnds.push_back(output.write);
  } else if (request.output == Output::File || request.output == Output::DevFull) {
    std::string path = request.output == Output::File ? outputFile : "/dev/full";
    plan.output = OpenOrFail(path, O_WRONLY | O_CREAT | O_TRUNC);
    childEnds.push_back(plan.output);
  } else if (request.output == Output::Closed) {
    plan.output = kClose;
  } else if (request.output == Output::BrokenPipe) {
    Pipe output = MakePipe();
    CloseFd(output.read);
    plan.output = output.write;
    childEnds.push_back(output.write);
  }

  Pipe error = MakePipe();
  plan.error = error.write;
  streams.error = error.read;
  childEnds.push_back(error.write);

  pid_t pid = -1;
  if (request.input == Input::Terminal || request.output == Output::Terminal) {
    TerminalChild child = StartOnTerminal([&plan] {
      KeepOutputBytes(0);
      RunChild(plan);
    });
    pid = child.pid;
    streams.terminal = child.master;
  } else {
    pid = fork();
    if (pid < 0) Fail("fork");
    if (pid == 0) {
      setsid();  // its own group, to be killed as a whole, and no controlling terminal
      RunChild(plan);
    }
  }
  for (int& fd : childEnds) CloseFd(fd);

  RunResult result;
  Supervise(pid, streams, request, result);
  if (request.output == Output::File) result.out = ReadFileBytes(outputFile);
  result.files = ListFiles(directory);
  if (request.inspect) request.inspect(directory);
  return result;
}

}  // namespace

RunResult RunInScratchDir(const std::string& program, const RunSpec& request) {
  RunResult result = RunOnce(program, request);
  // Wine now and then ends a start with exit code 1 before the program has run: not a byte on
  // either stream, where every run of the program writes its banner first. Such a start is made
  // once more in a new scratch directory; a program that really ends so ends so again.
  if (tested.host == Host::Wine && request.directory.empty() && result.exited &&
      result.exitCode == 1 && result.out.empty() && result.err.empty()) {
    result = RunOnce(program, request);
  }
  return result;
}

bool MatchesWithLocations(const std::string& expected, const std::string& actual) {
  const std::string forms[] = {kDosLocation, kOs2Location};
  std::size_t e = 0;
  std::size_t a = 0;
  while (e < expected.size()) {
    bool placed = false;
    for (const auto& form : forms) {
      if (expected.compare(e, form.size(), form) != 0) continue;
      if (!MatchesForm(form, actual, a)) return false;
      e += form.size();
      a += form.size();
      placed = true;
      break;
    }
    if (placed) continue;
    if (a >= actual.size() || actual[a] != expected[e]) return false;
    ++e;
    ++a;
  }
  return a == actual.size();
}

std::string Visible(const std::string& bytes) {
  static const char kHexDigits[] = "0123456789ABCDEF";
  std::string text;
  for (char character : bytes) {
    auto code = static_cast<unsigned char>(character);
    if (character == '\r') {
      text += "\\r";
    } else if (character == '\n') {
      text += "\\n";
    } else if (character == '\\') {
      text += "\\\\";
    } else if (code < 0x20 || code > 0x7E) {
      text += "\\x";
      text += kHexDigits[code >> 4];
      text += kHexDigits[code & 0xF];
    } else {
      text += character;
    }
  }
  return text;
}
