// The OS/2 build's layer: stored failure codes, handle kinds, stamps, heap
// regions, the run-time error report on standard error, processor exceptions
// and the break, left to the system or held.
#include "platform/layer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os2/host/services.h"
#include "platform/process.h"
#include "platform/text_stream.h"
#include "tests/support/host_faults.h"
#include "tests/support/program_child.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/terminal.h"
#include "tests/support/time_zone.h"

namespace {

void StartUpHere() {
  char name[] = "talvek";
  char *argv[] = {name, nullptr};
  StartUp(1, argv);
}

TEST(StoredCodes, OpenAndCreate) {
  ScratchDir dir(true);
  WriteFileBytes("locked", "keep");
  chmod("locked", 0444);
  const std::string longDirectory(200, 'd');
  mkdir(longDirectory.c_str(), 0755);
  struct Case {
    const char *label;
    std::string name;
    bool create;
    IoCode code;
  };
  const std::vector<Case> cases = {
      {"missing file", "missing", false, 2},
      {"missing directory", "nowhere/file", false, 3},
      {"read-only file opened for read-write", "locked", false, 5},
      {"read-only file replaced", "locked", true, 5},
      {"260 characters", longDirectory + "/" + std::string(59, 'f'), true, -206},
      {"259 characters", longDirectory + "/" + std::string(58, 'f'), true, 0},
  };
  for (const auto &c : cases) {
    FileHandle handle = 0;
    IoCode code = c.create
                      ? SystemCreate(c.name.c_str(), LinkRule::Follow, handle)
                      : SystemOpen(c.name.c_str(), OpenAccess::ReadWrite, LinkRule::Follow, handle);
    EXPECT_EQ(code, c.code) << c.label;
    if (code == 0) {
      EXPECT_EQ(SystemClose(handle), 0) << c.label;
    }
  }
  EXPECT_EQ(ReadFileBytes("locked"), "keep");
  FileHandle handle = 0;
  EXPECT_EQ(SystemOpen("locked", OpenAccess::ReadOnly, LinkRule::Follow, handle), 0);
  EXPECT_EQ(SystemClose(handle), 0);
}

TEST(StoredCodes, HostFailures) {
  ScratchDir dir(true);
  struct Case {
    int error;
    IoCode code;
  };
  const std::vector<Case> cases = {{EMFILE, 4}, {ENOSPC, -112}, {ENAMETOOLONG, -206}};
  for (const auto &c : cases) {
    ScopedHostFaults faults;
    faults.open().failAt = 1;
    faults.open().error = c.error;
    FileHandle handle = 0;
    EXPECT_EQ(SystemCreate("new", LinkRule::Follow, handle), c.code) << "errno " << c.error;
  }
  FileHandle handle = 0;
  ASSERT_EQ(SystemCreate("new", LinkRule::Follow, handle), 0);
  ASSERT_EQ(SystemClose(handle), 0);
  std::uint32_t done = 7;
  char buffer[4];
  EXPECT_EQ(SystemRead(handle, buffer, sizeof buffer, done), 6);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(SystemClose(handle), 6);
}

TEST(Handles, StandardAndWriteThrough) {
  EXPECT_TRUE(SystemIsStandardHandle(0));
  EXPECT_TRUE(SystemIsStandardHandle(2));
  EXPECT_FALSE(SystemIsStandardHandle(3));

  ScratchDir dir;
  FileHandle file = 0;
  ASSERT_EQ(SystemCreate(dir.File("data").c_str(), LinkRule::Follow, file), 0);
  int master = -1;
  int terminal = -1;
  ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  EXPECT_FALSE(SystemIsWriteThrough(file)) << "disk file";
  EXPECT_TRUE(SystemIsWriteThrough(static_cast<FileHandle>(terminal))) << "terminal";
  EXPECT_TRUE(SystemIsWriteThrough(static_cast<FileHandle>(pipeEnds[1]))) << "pipe";
  SystemClose(file);
  for (int fd : {master, terminal, pipeEnds[0], pipeEnds[1]}) close(fd);
  EXPECT_FALSE(SystemIsWriteThrough(file)) << "closed handle";
}

// Stamps in a zone with an offset and summer time, so that local time matters.
class StampTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileBytes(path_, "data");
    ASSERT_EQ(SystemOpen(path_.c_str(), OpenAccess::ReadWrite, LinkRule::Follow, handle_), 0);
  }
  void TearDown() override { SystemClose(handle_); }

  void SetHostTimes(std::time_t access, std::time_t write) {
    struct timespec times[2] = {{access, 0}, {write, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path_.c_str(), times, 0), 0);
  }
  struct stat HostStatus() {
    struct stat status {};
    EXPECT_EQ(stat(path_.c_str(), &status), 0);
    return status;
  }

  ScopedTimeZone zone_{"CET-1CEST,M3.5.0,M10.5.0/3"};
  ScratchDir dir_;
  std::string path_ = dir_.File("data");
  FileHandle handle_ = 0;
};

TEST_F(StampTest, LastWriteOf15March1996) {
  SetHostTimes(826881630, 826881630);  // 15 March 1996 10:20:30 local time
  FileStamp stamp = 0;
  ASSERT_TRUE(SystemGetStamp(handle_, stamp));
  EXPECT_EQ(stamp, 0x206F528Fu);
}

TEST_F(StampTest, SetChangesOnlyTheLastWrite) {
  SetHostTimes(900000000, 800000000);
  SystemSetStamp(handle_, 0x206F528F);
  struct stat status = HostStatus();
  EXPECT_EQ(status.st_mtime, 826881630);
  // The last access went back through its packed form; on an even second it
  // keeps its value.
  EXPECT_EQ(status.st_atime, 900000000);
  FileStamp stamp = 0;
  ASSERT_TRUE(SystemGetStamp(handle_, stamp));
  EXPECT_EQ(stamp, 0x206F528Fu);
}

TEST_F(StampTest, ClosedHandle) {
  SystemClose(handle_);
  FileStamp stamp = 0;
  EXPECT_FALSE(SystemGetStamp(handle_, stamp));
  SystemSetStamp(handle_, 0x206F528F);  // ignored
  ASSERT_EQ(SystemOpen(path_.c_str(), OpenAccess::ReadWrite, LinkRule::Follow, handle_), 0);
}

TEST(MoreMemory, RegionSizes) {
  struct Case {
    std::size_t minimum;
    std::size_t size;
  };
  const std::vector<Case> cases = {
      {1, 262144}, {131072, 262144}, {131073, 266240}, {262144, 524288}, {1000000, 2002944}};
  struct Region {
    unsigned char *bytes;
    std::size_t size;
  };
  std::vector<Region> regions;
  for (const auto &c : cases) {
    void *region = nullptr;
    std::size_t size = 0;
    ASSERT_TRUE(SystemMoreMemory(c.minimum, region, size)) << c.minimum;
    EXPECT_EQ(size, c.size) << c.minimum;
    regions.push_back({static_cast<unsigned char *>(region), size});
  }
  // Every byte of each region holds what was written there: the regions are writable, as large as
  // their sizes say, and apart. Memory that cannot be written faults: the writes run in a child.
  ChildEnd end = RunInChild([&] {
    for (std::size_t i = 0; i < regions.size(); ++i) {
      std::memset(regions[i].bytes, static_cast<int>(i + 1), regions[i].size);
    }
    for (std::size_t i = 0; i < regions.size(); ++i) {
      for (std::size_t at = 0; at < regions[i].size; ++at) {
        if (regions[i].bytes[at] != i + 1) _exit(static_cast<int>(10 + i));
      }
    }
  });
  EXPECT_TRUE(WIFEXITED(end.status)) << "killed: status " << end.status;
  EXPECT_EQ(WEXITSTATUS(end.status), 0) << "a byte that did not hold what was written";
  void *region = nullptr;
  std::size_t size = 0;
  EXPECT_FALSE(SystemMoreMemory(SIZE_MAX - 100, region, size));
}

TEST(MoreMemory, NoneLeft) {
  ChildEnd end = RunInChild([] {
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = 16 * 1024 * 1024;
    setrlimit(RLIMIT_AS, &limit);
    void *region = nullptr;
    std::size_t size = 0;
    _exit(SystemMoreMemory(64 * 1024 * 1024, region, size) ? 1 : 0);
  });
  ASSERT_TRUE(WIFEXITED(end.status)) << end.status;
  EXPECT_EQ(WEXITSTATUS(end.status), 0);
}

TEST(Report, Forms) {
  struct Case {
    int number;
    std::uint32_t location;
    bool exception;
    std::uint32_t exceptionCode;
    std::string text;
    int exitCode;
  };
  const std::vector<Case> cases = {
      {2, 0x1234, false, 0, "Runtime error 2 at 00001234.\r\n", 2},
      {203, 0xFFFFFFFF, false, 0, "Runtime error 203 at FFFFFFFF.\r\n", 203},
      {-206, 0xABCDEF, false, 0, "Runtime error 50 at 00ABCDEF.\r\n", 50},
      {216, 0x10, true, 0xC0000005, "Runtime error 216 at 00000010 (Exception C0000005).\r\n", 216},
  };
  for (const auto &c : cases) {
    ChildEnd end = RunInChild([&] {
      StartUpHere();
      if (c.exception) RunTimeException(c.number, c.location, c.exceptionCode);
      RunTimeError(c.number, c.location);
    });
    ASSERT_TRUE(WIFEXITED(end.status)) << c.text;
    EXPECT_EQ(WEXITSTATUS(end.status), c.exitCode) << c.text;
    EXPECT_EQ(end.errorOutput, c.text);
  }
}

TEST(Report, FollowsTheWaitingOutput) {
  ChildEnd end = RunInChild([] {
    dup2(2, 1);  // a pipe: written through at the end of each output statement
    StartUpHere();
    WriteText(standardOutput, "Bearbeite ");
    EndOutput(standardOutput);
    WriteText(standardOutput, "waiting");
    RunTimeError(5, 0x20);
  });
  EXPECT_EQ(end.errorOutput, "Bearbeite waitingRuntime error 5 at 00000020.\r\n");
}

// Faults. Each is a function of its own so that the faulting instruction lies
// inside it.
volatile int stopAt = -1;
int *volatile nowhere = nullptr;
volatile int zero = 0;
volatile int seven = 7;

[[gnu::noinline, gnu::no_sanitize("undefined")]] void WriteThroughNull() { *nowhere = 1; }

[[gnu::noinline]] int Recurse(int depth) {
  volatile char frame[256];
  frame[0] = static_cast<char>(depth);
  if (depth == stopAt) return 0;
  return Recurse(depth + 1) + frame[0];
}
void OverflowStack() { Recurse(0); }

[[gnu::noinline, gnu::no_sanitize("undefined")]] void DivideByZero() {
  volatile int quotient = seven / zero;
  (void)quotient;
}

TEST(Exceptions, EndWithTheirRunTimeErrors) {
  struct Case {
    const char *label;
    void (*fault)();
    int number;
    const char *exceptionCode;
    bool locatedInFault;  // the location is the faulting instruction's, inside
                          // the function
  };
  std::vector<Case> cases = {
      {"access violation", WriteThroughNull, 216, "C0000005", true},
      {"stack overflow", OverflowStack, 202, "80010001", false},
  };
#if defined(__x86_64__) || defined(__i386__)
  cases.push_back({"integer division by zero", DivideByZero, 200, "C000009B", true});
#endif
  for (const auto &c : cases) {
    ChildEnd end = RunInChild([&] {
      StartUpHere();
      c.fault();
      _exit(99);
    });
    ASSERT_TRUE(WIFEXITED(end.status)) << c.label << ": status " << end.status;
    EXPECT_EQ(WEXITSTATUS(end.status), c.number) << c.label;
    std::string prefix = "Runtime error " + std::to_string(c.number) + " at ";
    std::string suffix = std::string(" (Exception ") + c.exceptionCode + ").\r\n";
    const std::string &text = end.errorOutput;
    ASSERT_EQ(text.size(), prefix.size() + 8 + suffix.size()) << c.label << ": " << text;
    EXPECT_EQ(text.substr(0, prefix.size()), prefix) << c.label;
    EXPECT_EQ(text.substr(prefix.size() + 8), suffix) << c.label;
    std::string hex = text.substr(prefix.size(), 8);
    EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos) << c.label;
    if (c.locatedInFault) {
      auto location = static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16));
      std::uint32_t start = SystemCodeLocation(reinterpret_cast<const void *>(c.fault));
      EXPECT_GE(location, start) << c.label;
      EXPECT_LT(location, start + 256) << c.label;
    }
  }
}

// A break while breaks are held waits; letting them through ends the process by the signal, as
// the system's default does. A hold let go with no break in it leaves the next to act at once.
TEST(Break, HeldActsWhenBreaksAreLetThrough) {
  EXPECT_EXIT(
      {
        StartUpHere();
        SystemHoldBreaks();
        raise(SIGINT);
        if (write(2, "went on", 7) != 7) _exit(2);
        SystemLetBreaksThrough();
        _exit(1);
      },
      ::testing::KilledBySignal(SIGINT), "^went on$");
  EXPECT_EXIT(
      {
        StartUpHere();
        SystemHoldBreaks();
        raise(SIGHUP);
        SystemLetBreaksThrough();
        _exit(1);
      },
      ::testing::KilledBySignal(SIGHUP), "");
  EXPECT_EXIT(
      {
        StartUpHere();
        SystemHoldBreaks();
        SystemLetBreaksThrough();
        raise(SIGTERM);
        if (write(2, "went on", 7) != 7) _exit(2);
        _exit(1);
      },
      ::testing::KilledBySignal(SIGTERM), "^$");
}

TEST(Break, EndsTheProcessWithoutTheEndingSteps) {
  TerminalChild child = StartOnTerminal([] {
    StartUpHere();
    WriteText(standardOutput, "ready");
    EndOutput(standardOutput);
    WriteText(standardOutput, "pending");
    char answer[256];
    ReadLine(standardInput, answer, 255);
    EndProgram(0);
  });
  std::string before = ReadTerminalUntil(child.master, "ready", 5000);
  ASSERT_NE(before.find("ready"), std::string::npos);
  TypeOnTerminal(child.master, "\x03");
  std::string rest;
  int status = WaitTerminalChild(child, 5000, &rest);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGINT);
  EXPECT_EQ((before + rest).find("pending"), std::string::npos);
}

}  // namespace
