// Tests of the DOS layer: stored failure codes, handle kinds, stamps, the
// argument text, the run-time error report and exit codes, Ctrl-Break at the
// console and while breaks are held, and the conventional memory.
#include "platform/layer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos/host/services.h"
#include "platform/heap.h"
#include "platform/process.h"
#include "platform/text_stream.h"
#include "tests/support/host_faults.h"
#include "tests/support/program_child.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/terminal.h"
#include "tests/support/time_zone.h"

namespace {

void LoadArguments(std::vector<std::string> arguments) {
  std::vector<char *> argv;
  std::string name = "talvek";
  argv.push_back(name.data());
  for (auto &argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  dos::LoadProgram(static_cast<int>(argv.size() - 1), argv.data());
}

void StartUpLayer() {
  char name[] = "talvek";
  char *argv[] = {name, nullptr};
  SystemStartUp(1, argv);
}

TEST(DosLayerFiles, OpenAndCreateStoreDosCodes) {
  ScratchDir scratch(true);
  WriteFileBytes("locked.txt", "keep");
  ASSERT_EQ(chmod("locked.txt", 0444), 0);
  enum class Call { OpenReadOnly, OpenReadWrite, Create };
  struct Case {
    Call call;
    const char *name;
    IoCode expected;
  } cases[] = {
      {Call::OpenReadOnly, "locked.txt", 0},    {Call::OpenReadWrite, "locked.txt", 5},
      {Call::Create, "locked.txt", 5},          {Call::OpenReadOnly, "missing.txt", 2},
      {Call::OpenReadOnly, "nodir/missing", 3}, {Call::Create, "new.txt", 0},
  };
  for (const Case &c : cases) {
    FileHandle handle = 0;
    IoCode code = c.call == Call::Create
                      ? SystemCreate(c.name, LinkRule::Follow, handle)
                      : SystemOpen(c.name,
                                   c.call == Call::OpenReadOnly ? OpenAccess::ReadOnly
                                                                : OpenAccess::ReadWrite,
                                   LinkRule::Follow, handle);
    EXPECT_EQ(code, c.expected) << c.name << " " << static_cast<int>(c.call);
    if (code == 0) {
      EXPECT_FALSE(SystemIsStandardHandle(handle)) << handle;
      EXPECT_EQ(SystemClose(handle), 0);
    }
  }
  EXPECT_EQ(ReadFileBytes("locked.txt"), "keep");
}

TEST(DosLayerFiles, CriticalErrorIsStoredAs150PlusItsNumber) {
  ScratchDir scratch;
  std::string path = scratch.File("file.txt");
  WriteFileBytes(path, "data");
  enum class Call { Open, Read, Write };
  struct Case {
    Call call;
    int hostError;
    int stored;
  } cases[] = {
      {Call::Open, EIO, 162}, {Call::Open, EROFS, 150},  {Call::Open, ENXIO, 152},
      {Call::Read, EIO, 162}, {Call::Write, EROFS, 150},
  };
  for (const Case &c : cases) {
    EXPECT_EXIT(
        {
          StartUpLayer();
          FileHandle handle = 0;
          if (c.call != Call::Open &&
              SystemOpen(path.c_str(), OpenAccess::ReadWrite, LinkRule::Follow, handle)) {
            _exit(1);
          }
          ScopedHostFaults faults;
          faults.open().failAt = 1;
          faults.read().failAt = 1;
          faults.write().failAt = 1;
          faults.open().error = faults.read().error = faults.write().error = c.hostError;
          char buffer[4] = {};
          std::uint32_t done = 0;
          IoCode code = c.call == Call::Open   ? SystemOpen(path.c_str(), OpenAccess::ReadOnly,
                                                            LinkRule::Follow, handle)
                        : c.call == Call::Read ? SystemRead(handle, buffer, sizeof buffer, done)
                                               : SystemWrite(handle, buffer, sizeof buffer, done);
          _exit(code);
        },
        ::testing::ExitedWithCode(c.stored), "")
        << "call " << static_cast<int>(c.call) << " errno " << c.hostError;
  }
}

// One DOS call moves at most FFFFh bytes: a longer transfer goes in pieces of that, and a short
// piece (the end of the file) ends it. A number beyond a word is no DOS handle, whatever its low
// word is.
TEST(DosLayerFiles, TransfersBeyondOneCallGoInPieces) {
  ScratchDir scratch(true);
  std::string bytes;
  for (std::size_t i = 0; i < 2 * 0xFFFF + 3; ++i) bytes.push_back(static_cast<char>('a' + i % 23));
  FileHandle handle = 0;
  ASSERT_EQ(SystemCreate("big.txt", LinkRule::Follow, handle), 0);
  std::uint32_t done = 0;
  {
    ScopedHostFaults faults;
    EXPECT_EQ(SystemWrite(handle, bytes.data(), static_cast<std::uint32_t>(bytes.size()), done), 0);
    EXPECT_EQ(faults.write().counts, (std::vector<std::size_t>{0xFFFF, 0xFFFF, 3}));
  }
  EXPECT_EQ(done, bytes.size());
  ASSERT_EQ(SystemClose(handle), 0);
  ASSERT_EQ(SystemOpen("big.txt", OpenAccess::ReadOnly, LinkRule::Follow, handle), 0);
  std::string back(bytes.size() + 100, '\0');
  {
    ScopedHostFaults faults;
    EXPECT_EQ(SystemRead(handle, back.data(), static_cast<std::uint32_t>(back.size()), done), 0);
    EXPECT_EQ(faults.read().counts, (std::vector<std::size_t>{0xFFFF, 0xFFFF, 103}));
  }
  back.resize(done);
  EXPECT_EQ(back, bytes);
  {
    ScopedHostFaults faults;
    char buffer[4] = {};
    for (FileHandle beyond : {handle + 0x10000, handle + 0xFFFF0000}) {
      done = 7;
      EXPECT_EQ(SystemRead(beyond, buffer, sizeof buffer, done), 6) << beyond;
      EXPECT_EQ(done, 0u) << beyond;
      done = 7;
      EXPECT_EQ(SystemWrite(beyond, buffer, sizeof buffer, done), 6) << beyond;
      EXPECT_EQ(done, 0u) << beyond;
    }
    EXPECT_EQ(faults.read().calls + faults.write().calls, 0);
  }
  EXPECT_EQ(SystemClose(handle), 0);
}

// Whether two open files are one is told by the canonical names of the names they were opened by.
TEST(DosLayerFiles, SameFileByTheCanonicalNames) {
  ScratchDir scratch(true);
  WriteFileBytes("one.txt", "1");
  WriteFileBytes("other.txt", "2");
  ASSERT_EQ(mkdir("sub", 0755), 0);
  ASSERT_EQ(symlink("../one.txt", "sub/link.txt"), 0);
  struct Case {
    const char *first;
    const char *second;
    bool same;
  } cases[] = {
      {"one.txt", "one.txt", true},        {"one.txt", "./one.txt", true},
      {"one.txt", "sub/../one.txt", true}, {"one.txt", "sub/link.txt", true},
      {"one.txt", "other.txt", false},
  };
  for (const Case &c : cases) {
    FileHandle first = 0;
    FileHandle second = 0;
    ASSERT_EQ(SystemOpen(c.first, OpenAccess::ReadOnly, LinkRule::Follow, first), 0);
    ASSERT_EQ(SystemOpen(c.second, OpenAccess::ReadOnly, LinkRule::Follow, second), 0);
    EXPECT_EQ(SystemSameFile(first, second), c.same) << c.first << " " << c.second;
    EXPECT_EQ(SystemClose(second), 0);
    // A closed handle's name is forgotten: the next file to take its number is another.
    ASSERT_EQ(SystemCreate("new.txt", LinkRule::Follow, second), 0);
    EXPECT_FALSE(SystemSameFile(first, second)) << c.first;
    EXPECT_EQ(SystemClose(second), 0);
    EXPECT_EQ(SystemClose(first), 0);
  }
  EXPECT_FALSE(SystemSameFile(kStandardOutputHandle, kStandardOutputHandle));
}

TEST(DosLayerFiles, StandardHandlesAreZeroToFour) {
  for (FileHandle handle : {0u, 1u, 2u, 3u, 4u}) EXPECT_TRUE(SystemIsStandardHandle(handle));
  EXPECT_FALSE(SystemIsStandardHandle(5));
}

TEST(DosLayerFiles, WriteThroughForCharacterDevicesOnly) {
  ScratchDir scratch(true);
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  int fifoWriter = open("fifo", O_RDWR);
  ASSERT_GE(fifoWriter, 0);
  struct Case {
    const char *name;
    bool writeThrough;
  } cases[] = {{"file.txt", false}, {"fifo", true}, {"/dev/null", true}};  // no named pipes in DOS
  for (const Case &c : cases) {
    FileHandle handle = 0;
    ASSERT_EQ(SystemCreate(c.name, LinkRule::Follow, handle), 0) << c.name;
    EXPECT_EQ(SystemIsWriteThrough(handle), c.writeThrough) << c.name;
    EXPECT_EQ(SystemClose(handle), 0);
  }
  EXPECT_FALSE(SystemIsWriteThrough(19));  // not open
  close(fifoWriter);
}

// A DOS without SHARE answers the lock call as an invalid function: it locks nothing and runs one
// program at a time, so the run goes on. A lock that another program holds is waited for, then
// given up as busy; any other failure is one.
TEST(DosLayerFiles, LockWhereDosLocksNothingIsHeld) {
  ScratchDir scratch(true);
  WriteFileBytes("file.txt", "x");
  FileHandle handle = 0;
  ASSERT_EQ(SystemOpen("file.txt", OpenAccess::ReadOnly, LinkRule::Follow, handle), 0);
  struct Case {
    int error;
    LockState state;
    IoCode code;
  };
  for (Case c : {Case{ENOLCK, LockState::Held, 0}, Case{EWOULDBLOCK, LockState::Busy, 0},
                 Case{EBADF, LockState::Failed, 6}}) {
    ScopedHostFaults faults;
    faults.flock().failAt = 1;
    faults.flock().repeat = true;
    faults.flock().error = c.error;
    IoCode code = -1;
    EXPECT_EQ(SystemLock(handle, 100, code), c.state) << c.error;
    EXPECT_EQ(code, c.code) << c.error;
  }
  EXPECT_EQ(SystemClose(handle), 0);
}

TEST(DosLayerFiles, StampHasTheDateInTheHighWord) {
  ScopedTimeZone zone("XYZ-2");  // two hours ahead of universal time
  ScratchDir scratch(true);
  FileHandle handle = 0;
  ASSERT_EQ(SystemCreate("file.txt", LinkRule::Follow, handle), 0);
  SystemSetStamp(handle, 0x206F528F);
  FileStamp stamp = 0;
  EXPECT_TRUE(SystemGetStamp(handle, stamp));
  EXPECT_EQ(stamp, 0x206F528Fu);
  EXPECT_EQ(SystemClose(handle), 0);
  EXPECT_FALSE(SystemGetStamp(handle, stamp));
  struct stat status;
  ASSERT_EQ(stat("file.txt", &status), 0);
  EXPECT_EQ(status.st_mtime,
            826878030);  // 15 March 1996 08:20:30 universal time
}

// DOS may take every byte of a write and lose some at the close: a committed file that is shorter,
// opened again, than what was written up to its commit is a failed write (101) at its close.
TEST(DosLayerFiles, CommittedFileFoundShortAfterItsCloseIs101) {
  ScratchDir scratch(true);
  const std::string text(3000, 'x');
  for (bool lost : {false, true}) {
    FileHandle handle = 0;
    ASSERT_EQ(SystemCreate("file.txt", LinkRule::Follow, handle), 0);
    std::uint32_t done = 0;
    ASSERT_EQ(SystemWrite(handle, text.data(), 3000, done), 0);
    EXPECT_EQ(SystemCommit(handle), 0);
    if (lost) {
      ASSERT_EQ(truncate("file.txt", 2994), 0);
    }
    EXPECT_EQ(SystemClose(handle), lost ? kIoDiskFull : 0) << lost;
  }
  FileHandle handle = 0;
  ASSERT_EQ(SystemCreate("file.txt", LinkRule::Follow, handle), 0);
  ASSERT_EQ(truncate("file.txt", 0), 0);
  EXPECT_EQ(SystemClose(handle), 0) << "not committed: not looked at";
  {
    ScopedHostFaults faults;
    faults.fsync().failAt = 1;
    faults.fsync().error = ENOSYS;
    ASSERT_EQ(SystemCreate("file.txt", LinkRule::Follow, handle), 0);
    EXPECT_NE(SystemCommit(handle), 0) << "a failed commit is a failure";
    SystemClose(handle);
  }
}

TEST(DosLayerProcess, ArgumentTextIsTheCommandTail) {
  struct Case {
    std::vector<std::string> arguments;
    std::string text;
    bool cut;
  } cases[] = {
      {{}, "", false},
      {{"ADD", "C:\\TOOLS"}, "ADD C:\\TOOLS", false},
      {{std::string(126, 'a')}, std::string(126, 'a'), false},
      {{std::string(100, 'b'), std::string(50, 'c')},
       std::string(100, 'b') + " " + std::string(26, 'c'),
       true},
  };
  for (const Case &c : cases) {
    LoadArguments(c.arguments);
    ArgumentText arguments = SystemArgumentText();
    EXPECT_EQ(std::string(arguments.text, arguments.length), c.text);
    EXPECT_EQ(arguments.cut, c.cut) << c.text;
  }
  LoadArguments({});
}

TEST(DosLayerProcess, RunTimeErrorReportFollowsTheWaitingOutput) {
  ScratchDir scratch;
  std::string path = scratch.File("out.txt");
  struct Case {
    const char *before;
    int number;
    std::uint32_t location;
    int exitCode;
    std::string report;
  } cases[] = {
      {"", 2, 0x1234, 2, "Runtime error 002 at 0000:1234.\r\n"},
      {"Wert: ", 203, 0x0001ABCD, 203, "Wert: Runtime error 203 at 0001:ABCD.\r\n"},
      {"", 300, 0xFFFF0000, 44, "Runtime error 044 at FFFF:0000.\r\n"},
  };
  for (const Case &c : cases) {
    EXPECT_EXIT(
        {
          StartUpWithOutputTo(path);
          WriteText(standardOutput, c.before);
          RunTimeError(c.number, c.location);
        },
        ::testing::ExitedWithCode(c.exitCode), "")
        << c.number;
    EXPECT_EQ(ReadFileBytes(path), c.report);
  }
}

TEST(DosLayerProcess, ExitCodeIsTheLowEightBits) {
  struct Case {
    int code;
    int exitCode;
  } cases[] = {{0, 0}, {1, 1}, {255, 255}, {256, 0}, {300, 44}};
  for (const Case &c : cases) {
    EXPECT_EXIT(SystemEnd(c.code, nullptr), ::testing::ExitedWithCode(c.exitCode), "") << c.code;
  }
}

TEST(DosLayerProcess, CodeLocationIsCountedFromTheStartOfTheImage) {
  // Whatever address the host loaded the program at, a place in it lies within
  // its first 16 MiB.
  auto place = reinterpret_cast<const void *>(&SystemCodeLocation);
  EXPECT_LT(SystemCodeLocation(place), 0x01000000u);
}

TEST(DosLayerProcess, CtrlBreakAtAConsoleReadEndsWith255AndNoReport) {
  TerminalChild child = StartOnTerminal([] {
    char name[] = "talvek";
    char *argv[] = {name, nullptr};
    StartUp(1, argv);
    WriteText(standardOutput, "Wert:");
    EndOutput(standardOutput);
    WriteText(standardOutput,
              "waiting");  // no end of the statement: stays in the buffer
    char answer[kTextSize];
    ReadLine(standardInput, answer, kTextSize - 1);
    _exit(1);
  });
  std::string before = ReadTerminalUntil(child.master, "Wert:", 5000);
  ASSERT_NE(before.find("Wert:"), std::string::npos) << before;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  TypeOnTerminal(child.master, "\x03");
  std::string rest;
  int status = WaitTerminalChild(child, 5000, &rest);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 255);
  EXPECT_NE(rest.find("waiting"), std::string::npos) << rest;
  EXPECT_EQ((before + rest).find("Runtime error"), std::string::npos) << rest;
}

// What the Ctrl-Break handler (vector 23h) decides while breaks are held: it only notes the break,
// and DOS goes on with its call; letting breaks through then ends the program with 255 after the
// ending steps. The host's SIGTERM waits as well and then ends the process by its default. A hold
// let go with no break in it leaves the next break to act at once.
TEST(DosLayerProcess, HeldBreakActsWhenBreaksAreLetThrough) {
  ScratchDir dir;
  std::string path = dir.File("out");
  EXPECT_EXIT(
      {
        StartUpWithOutputTo(path);
        SystemHoldBreaks();
        dos::GetBreakVector()();
        WriteText(standardOutput, "went on");
        SystemLetBreaksThrough();
        _exit(1);
      },
      ::testing::ExitedWithCode(255), "");
  EXPECT_EQ(ReadFileBytes(path), "went on");
  EXPECT_EXIT(
      {
        StartUpWithOutputTo(path);
        SystemHoldBreaks();
        raise(SIGTERM);
        if (write(2, "went on", 7) != 7) _exit(2);
        SystemLetBreaksThrough();
        _exit(1);
      },
      ::testing::KilledBySignal(SIGTERM), "^went on$");
  EXPECT_EXIT(
      {
        StartUpWithOutputTo(path);
        SystemHoldBreaks();
        SystemLetBreaksThrough();
        WriteText(standardOutput, "went on");
        dos::GetBreakVector()();
        _exit(1);
      },
      ::testing::ExitedWithCode(255), "");
  EXPECT_EQ(ReadFileBytes(path), "went on");
}

TEST(DosLayerProcess, EndPutsTheVectorsBack) {
  EXPECT_EXIT(
      {
        StartUpLayer();
        hostCalls.exit = [](int) {
          if (dos::GetBreakVector() != nullptr || dos::GetCriticalErrorVector() != nullptr) {
            _exit(1);
          }
          _exit(7);
        };
        SystemEnd(0, nullptr);
      },
      ::testing::ExitedWithCode(7), "");
}

// A fresh process for the memory tests: the conventional memory is handed out
// once per process.
class DosLayerMemory : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
  void TearDown() override { GTEST_FLAG_SET(death_test_style, "fast"); }
};

TEST_F(DosLayerMemory, ConventionalMemoryIsHandedOutOnce) {
  EXPECT_EXIT(
      {
        void *region = nullptr;
        std::size_t size = 0;
        dos::MemoryArea memory = dos::FreeMemory();
        if (SystemMoreMemory(memory.size + 1, region, size)) _exit(1);
        if (!SystemMoreMemory(16, region, size)) _exit(2);
        if (size != memory.size) _exit(3);
        if (region != memory.start) _exit(4);
        std::memset(region, 0xA5, size);
        if (SystemMoreMemory(16, region, size)) _exit(5);
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(DosLayerMemory, HoldsAFullTableOfSmallEntries) {
  // Each entry with a short name, the item array growing by two from ten, as
  // the tables do.
  EXPECT_EXIT(
      {
        std::size_t room = 10;
        auto **items = static_cast<void **>(GetMem(room * sizeof(void *)));
        for (std::size_t count = 0; count < SystemTableLimit(); ++count) {
          void *entry = GetMem(4 * sizeof(void *));
          CopyText("V12345");
          if (count == room) {
            auto **grown = static_cast<void **>(GetMem((room + 2) * sizeof(void *)));
            std::memcpy(grown, items, room * sizeof(void *));
            FreeMem(items);
            items = grown;
            room += 2;
          }
          items[count] = entry;
        }
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(DosLayerMemory, ManyLongTextsRunOutWith203) {
  EXPECT_EXIT(
      {
        int fd = open("/dev/null", O_WRONLY);
        dup2(fd, 1);
        std::string text(255, 'x');
        for (int i = 0; i < 20000; ++i) CopyText(text.c_str());
        _exit(0);
      },
      ::testing::ExitedWithCode(203), "");
}

}  // namespace
