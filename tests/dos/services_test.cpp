// Tests of the DOS services over POSIX: handle numbering, DOS's error codes, device information,
// packed file dates, critical errors, full disks, Ctrl-Break and the command tail.
#include "platform/dos/host/services.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/host_faults.h"
#include "tests/support/program_child.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/time_zone.h"

namespace {

enum class Call { OpenRead, OpenReadWrite, Create, CreateNew };

dos::ErrorCode Perform(Call call, const std::string& name, dos::Handle& handle) {
  switch (call) {
    case Call::OpenRead:
      return dos::OpenFile(name.c_str(), dos::kAccessRead, handle);
    case Call::OpenReadWrite:
      return dos::OpenFile(name.c_str(), dos::kAccessReadWrite, handle);
    case Call::Create:
      return dos::CreateFile(name.c_str(), dos::kAttributeNormal, handle);
    case Call::CreateNew:
      return dos::CreateNewFile(name.c_str(), dos::kAttributeNormal, handle);
  }
  return 0xFFFF;
}

// Closes the handles a test opened, also when it stops early.
struct OpenHandles {
  std::vector<dos::Handle> list;
  ~OpenHandles() {
    for (dos::Handle handle : list) dos::CloseFile(handle);
  }
};

std::string Repeated(char character, std::size_t count) { return std::string(count, character); }

TEST(DosOpenAndCreate, GiveDosErrorCodes) {
  ScratchDir scratch(true);
  WriteFileBytes("present.txt", "x");
  WriteFileBytes("plain", "x");
  ASSERT_EQ(mkdir("sub", 0755), 0);
  std::string name79 = Repeated('n', 79);
  std::string name80 = name79 + "n";
  WriteFileBytes(name79, "79");
  WriteFileBytes(name80, "80");

  struct Case {
    const char* what;
    Call call;
    std::string name;
    dos::ErrorCode expected;
  } cases[] = {
      {"missing file", Call::OpenRead, "missing.txt", 2},
      {"missing file, read/write", Call::OpenReadWrite, "missing.txt", 2},
      {"missing directory", Call::OpenRead, "nodir/missing.txt", 3},
      {"missing directory, create", Call::Create, "nodir/new.txt", 3},
      {"file used as a directory", Call::OpenRead, "plain/x", 3},
      {"directory opened as a file", Call::OpenRead, "sub", 5},
      {"directory opened for read/write", Call::OpenReadWrite, "sub", 5},
      {"directory created as a file", Call::Create, "sub", 5},
      {"name of 80 characters", Call::OpenRead, name80, 3},
      {"name of 80 characters, create", Call::Create, name80, 3},
      {"name of 79 characters", Call::OpenRead, name79, 0},
      {"existing file", Call::OpenReadWrite, "present.txt", 0},
      {"existing file, created new", Call::CreateNew, "present.txt", 80},
      {"directory created new", Call::CreateNew, "sub", 80},
      {"missing directory, created new", Call::CreateNew, "nodir/new.txt", 3},
      {"name of 80 characters, created new", Call::CreateNew, name80, 3},
      {"missing file, created new", Call::CreateNew, "new.txt", 0},
  };
  for (const Case& c : cases) {
    dos::Handle handle = 0;
    dos::ErrorCode error = Perform(c.call, c.name, handle);
    EXPECT_EQ(error, c.expected) << c.what;
    if (error == 0) dos::CloseFile(handle);
  }
  EXPECT_EQ(ReadFileBytes(name80), "80");
  EXPECT_EQ(ReadFileBytes("present.txt"), "x");
}

TEST(DosOpenAndCreate, ReadOnlyFileIsRefusedForWritingAndLeftUnchanged) {
  ScratchDir scratch(true);
  WriteFileBytes("locked.txt", "keep");
  ASSERT_EQ(chmod("locked.txt", 0444), 0);
  struct Case {
    Call call;
    dos::ErrorCode expected;
  } cases[] = {
      {Call::OpenRead, 0}, {Call::OpenReadWrite, 5}, {Call::Create, 5}, {Call::CreateNew, 80}};
  for (const Case& c : cases) {
    dos::Handle handle = 0;
    dos::ErrorCode error = Perform(c.call, "locked.txt", handle);
    EXPECT_EQ(error, c.expected) << static_cast<int>(c.call);
    if (error == 0) dos::CloseFile(handle);
  }
  EXPECT_EQ(ReadFileBytes("locked.txt"), "keep");
}

TEST(DosOpenAndCreate, HostErrorsBecomeDosErrorCodes) {
  ScratchDir scratch(true);
  WriteFileBytes("present.txt", "x");
  struct Case {
    int hostError;
    dos::ErrorCode expected;
  } cases[] = {
      {EACCES, 5}, {EPERM, 5}, {EISDIR, 5},       {ETXTBSY, 5}, {EMFILE, 4},
      {ENFILE, 4}, {EBADF, 6}, {ENAMETOOLONG, 3}, {ENOTDIR, 3}, {ENOSPC, 5},
  };
  for (const Case& c : cases) {
    ScopedHostFaults faults;
    faults.open().failAt = 1;
    faults.open().error = c.hostError;
    dos::Handle handle = 0;
    EXPECT_EQ(dos::OpenFile("present.txt", dos::kAccessRead, handle), c.expected)
        << "errno " << c.hostError;
  }
}

TEST(DosHandles, AreNumberedFromFiveAndTwentyAtMost) {
  ScratchDir scratch(true);
  WriteFileBytes("file.txt", "x");
  OpenHandles open;
  for (dos::Handle expected = 5; expected < 20; ++expected) {
    dos::Handle handle = 0;
    ASSERT_EQ(dos::OpenFile("file.txt", dos::kAccessRead, handle), 0);
    open.list.push_back(handle);
    EXPECT_EQ(handle, expected);
  }
  dos::Handle handle = 0;
  EXPECT_EQ(dos::OpenFile("file.txt", dos::kAccessRead, handle), 4);
  EXPECT_EQ(dos::CreateFile("new.txt", dos::kAttributeNormal, handle), 4);
  EXPECT_FALSE(FileExists("new.txt"));

  // A closed handle is the next one given.
  ASSERT_EQ(dos::CloseFile(7), 0);
  ASSERT_EQ(dos::OpenFile("file.txt", dos::kAccessRead, handle), 0);
  EXPECT_EQ(handle, 7);
}

TEST(DosHandles, CallsOnHandlesNotOpenFailWithInvalidHandle) {
  char buffer[4];
  std::uint32_t done = 0;
  for (dos::Handle handle :
       {dos::Handle{3}, dos::Handle{4}, dos::Handle{19}, dos::Handle{20}, dos::Handle{0xFFFF}}) {
    EXPECT_EQ(dos::ReadFile(handle, buffer, sizeof buffer, done), 6) << handle;
    EXPECT_EQ(dos::CloseFile(handle), 6) << handle;
  }
  ScratchDir scratch(true);
  WriteFileBytes("file.txt", "x");
  dos::Handle handle = 0;
  ASSERT_EQ(dos::OpenFile("file.txt", dos::kAccessRead, handle), 0);
  EXPECT_EQ(dos::CloseFile(handle), 0);
  EXPECT_EQ(dos::CloseFile(handle), 6);
}

// Standard output closed by the caller: the host would give its descriptor to the next file
// opened, so that the program's output went into that file.
void WriteWithStandardOutputClosed(const std::string& path) {
  close(1);
  char name[] = "talvek";
  char* argv[] = {name, nullptr};
  dos::LoadProgram(1, argv);
  dos::Handle handle = 0;
  if (dos::CreateFile(path.c_str(), dos::kAttributeNormal, handle) != 0) _exit(100);
  std::uint32_t done = 99;
  dos::ErrorCode error = dos::WriteFile(dos::kStandardOutput, "text", 4, done);
  std::fprintf(stderr, "error %u, done %u", error, done);
  _exit(0);
}

TEST(DosHandles, StandardHandleClosedAtTheStartStaysInvalid) {
  ScratchDir scratch;
  std::string path = scratch.File("file.txt");
  EXPECT_EXIT(WriteWithStandardOutputClosed(path), ::testing::ExitedWithCode(0), "error 6, done 0");
  EXPECT_EQ(ReadFileBytes(path), "");
}

TEST(DosDeviceInformation, SetsTheCharacterDeviceBitForDevicesOnly) {
  ScratchDir scratch(true);
  WriteFileBytes("file.txt", "x");
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  int fifoWriter = open("fifo", O_RDWR);  // keeps the open for reading from waiting for a writer
  ASSERT_GE(fifoWriter, 0);
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  std::string terminal = ttyname(slave);

  struct Case {
    std::string name;
    std::uint16_t expected;
  } cases[] = {
      {"file.txt", 0},
      {"fifo", dos::kDeviceIsCharacter},  // DOS has no named pipes
      {"/dev/null", dos::kDeviceIsCharacter},
      {terminal, dos::kDeviceIsCharacter},
  };
  for (const Case& c : cases) {
    dos::Handle handle = 0;
    ASSERT_EQ(dos::OpenFile(c.name.c_str(), dos::kAccessRead, handle), 0) << c.name;
    std::uint16_t information = 0xFFFF;
    EXPECT_EQ(dos::GetDeviceInformation(handle, information), 0) << c.name;
    EXPECT_EQ(information & dos::kDeviceIsCharacter, c.expected) << c.name;
    EXPECT_EQ(dos::CloseFile(handle), 0);
  }
  close(slave);
  close(master);
  close(fifoWriter);
}

std::time_t UniversalTime(int year, int month, int day, int hours, int minutes, int seconds) {
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hours;
  parts.tm_min = minutes;
  parts.tm_sec = seconds;
  return timegm(&parts);
}

void SetHostTimes(const char* name, std::time_t access, std::time_t write) {
  struct timespec times[2] = {};
  times[0].tv_sec = access;
  times[1].tv_sec = write;
  ASSERT_EQ(utimensat(AT_FDCWD, name, times, 0), 0);
}

TEST(DosFileDateTime, IsTheLastWriteInPackedLocalTime) {
  ScopedTimeZone zone("XYZ-2");  // two hours ahead of universal time
  ScratchDir scratch(true);
  WriteFileBytes("file.txt", "x");
  // 15 March 1996 10:20:30 local time, and one second later (packed times have 2-second steps).
  for (int seconds : {30, 31}) {
    SetHostTimes("file.txt", 0, UniversalTime(1996, 3, 15, 8, 20, seconds));
    dos::Handle handle = 0;
    ASSERT_EQ(dos::OpenFile("file.txt", dos::kAccessRead, handle), 0);
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    EXPECT_EQ(dos::GetFileDateTime(handle, time, date), 0);
    EXPECT_EQ(date, 0x206F) << seconds;
    EXPECT_EQ(time, 0x528F) << seconds;
    EXPECT_EQ(dos::CloseFile(handle), 0);
  }
}

TEST(DosFileDateTime, SettingChangesTheLastWriteOnly) {
  ScopedTimeZone zone("XYZ-2");
  ScratchDir scratch(true);
  WriteFileBytes("file.txt", "x");
  std::time_t access = UniversalTime(2001, 6, 1, 12, 0, 0);
  SetHostTimes("file.txt", access, UniversalTime(2002, 1, 1, 0, 0, 0));
  dos::Handle handle = 0;
  ASSERT_EQ(dos::OpenFile("file.txt", dos::kAccessReadWrite, handle), 0);
  EXPECT_EQ(dos::SetFileDateTime(handle, 0x528F, 0x206F), 0);
  std::uint16_t time = 0;
  std::uint16_t date = 0;
  EXPECT_EQ(dos::GetFileDateTime(handle, time, date), 0);
  EXPECT_EQ(date, 0x206F);
  EXPECT_EQ(time, 0x528F);
  // A month 13 cannot be set.
  EXPECT_NE(dos::SetFileDateTime(handle, 0x528F, 0x21AF), 0);
  EXPECT_EQ(dos::CloseFile(handle), 0);

  struct stat status;
  ASSERT_EQ(stat("file.txt", &status), 0);
  EXPECT_EQ(status.st_mtime, UniversalTime(1996, 3, 15, 8, 20, 30));
  EXPECT_EQ(status.st_atime, access);
}

// A create over a file empties it as every call of the program sees it, though the host cuts it
// only where the writing ends: the close leaves what was written, shorter or longer than before.
TEST(DosCreateFile, OverAFileLeavesWhatWasWritten) {
  ScratchDir scratch(true);
  struct Case {
    std::string old;
    std::string written;
  };
  const std::vector<Case> cases = {
      {"a longer old text", "new"}, {"old", "a longer new text"}, {"same", "SAME"}, {"text", ""}};
  for (const auto& c : cases) {
    WriteFileBytes("file.txt", c.old);
    dos::Handle handle = 0;
    ASSERT_EQ(dos::CreateFile("file.txt", dos::kAttributeNormal, handle), 0);
    std::uint32_t done = 0;
    if (!c.written.empty()) {
      auto count = static_cast<std::uint16_t>(c.written.size());
      EXPECT_EQ(dos::WriteFile(handle, c.written.data(), count, done), 0);
    }
    EXPECT_EQ(dos::CloseFile(handle), 0);
    EXPECT_EQ(ReadFileBytes("file.txt"), c.written) << c.old;
  }
}

// Before the close: a handle opened before the create and one opened after it read only the new
// bytes, a date and time set through the created handle stays, and the end of the program leaves
// the file as a close would.
TEST(DosCreateFile, OldBytesAreNeverSeen) {
  ScopedTimeZone zone("XYZ-2");
  ScratchDir scratch(true);
  std::string read(64, '\0');
  std::uint32_t done = 0;

  WriteFileBytes("file.txt", "the old text of the file");
  dos::Handle before = 0;
  dos::Handle created = 0;
  dos::Handle after = 0;
  ASSERT_EQ(dos::OpenFile("file.txt", dos::kAccessRead, before), 0);
  ASSERT_EQ(dos::CreateFile("file.txt", dos::kAttributeNormal, created), 0);
  EXPECT_EQ(dos::WriteFile(created, "new", 3, done), 0);
  EXPECT_EQ(dos::ReadFile(before, read.data(), 64, done), 0);
  EXPECT_EQ(read.substr(0, done), "new");
  EXPECT_EQ(dos::WriteFile(created, " text", 5, done), 0);
  ASSERT_EQ(dos::OpenFile("file.txt", dos::kAccessRead, after), 0);
  EXPECT_EQ(dos::ReadFile(after, read.data(), 64, done), 0);
  EXPECT_EQ(read.substr(0, done), "new text");
  for (dos::Handle handle : {before, created, after}) EXPECT_EQ(dos::CloseFile(handle), 0);

  WriteFileBytes("file.txt", "the old text of the file");
  ASSERT_EQ(dos::CreateFile("file.txt", dos::kAttributeNormal, created), 0);
  EXPECT_EQ(dos::WriteFile(created, "new", 3, done), 0);
  EXPECT_EQ(dos::SetFileDateTime(created, 0x528F, 0x206F), 0);
  EXPECT_EQ(dos::CloseFile(created), 0);
  EXPECT_EQ(ReadFileBytes("file.txt"), "new");
  struct stat status;
  ASSERT_EQ(stat("file.txt", &status), 0);
  EXPECT_EQ(status.st_mtime, UniversalTime(1996, 3, 15, 8, 20, 30));

  WriteFileBytes("file.txt", "the old text of the file");
  EXPECT_EXIT(
      {
        dos::Handle handle = 0;
        std::uint32_t written = 0;
        if (dos::CreateFile("file.txt", dos::kAttributeNormal, handle) == 0 &&
            dos::WriteFile(handle, "new", 3, written) == 0) {
          dos::Terminate(3);
        }
      },
      ::testing::ExitedWithCode(3), "");
  EXPECT_EQ(ReadFileBytes("file.txt"), "new");
}

// A cut that the host refuses fails the close as the host's close would, and the handle is
// closed all the same.
TEST(DosCreateFile, CutThatFailsFailsTheClose) {
  ScratchDir scratch(true);
  WriteFileBytes("file.txt", "the old text of the file");
  dos::Handle handle = 0;
  ASSERT_EQ(dos::CreateFile("file.txt", dos::kAttributeNormal, handle), 0);
  std::uint32_t done = 0;
  EXPECT_EQ(dos::WriteFile(handle, "new", 3, done), 0);
  {
    ScopedHostFaults faults;
    faults.ftruncate().failAt = 1;
    faults.ftruncate().error = EIO;
    EXPECT_EQ(dos::CloseFile(handle), dos::kFailOnCriticalError);
  }
  EXPECT_EQ(dos::CloseFile(handle), dos::kInvalidHandle);
}

// The calls on names and modes go through the host call table as well: each one that fails
// gives the DOS error of its call, and the file is left as it was.
TEST(DosNamesAndModes, HostCallsThatFailGiveTheirErrors) {
  ScratchDir scratch(true);
  struct Case {
    const char* call;
    void (*arm)(ScopedHostFaults& faults);
    dos::ErrorCode (*make)();
    dos::ErrorCode expected;
  };
  const std::vector<Case> cases = {
      {"the name made whole when the current directory cannot be told",
       [](ScopedHostFaults& faults) { faults.getcwd().failAt = 1; },
       [] {
         char canonical[dos::kCanonicalNameSize];
         return dos::CanonicalName("missing.txt", canonical);
       },
       dos::kPathNotFound},
      {"the file of the program's own made its owner's alone",
       [](ScopedHostFaults& faults) { faults.fchmod().failAt = 1; },
       [] {
         dos::Handle handle = 0;
         dos::ErrorCode error =
             dos::CreateFile("file.txt", dos::kAttributeNormal, handle, dos::Links::Refuse);
         if (error == 0) dos::CloseFile(handle);
         return error;
       },
       dos::kFailOnCriticalError},
  };
  for (const Case& c : cases) {
    WriteFileBytes("file.txt", "old");
    chmod("file.txt", 0644);
    ScopedHostFaults faults;
    c.arm(faults);
    EXPECT_EQ(c.make(), c.expected) << c.call;
    EXPECT_EQ(ReadFileBytes("file.txt"), "old") << c.call;
  }
}

// Every name that reaches a file gives the file's one canonical name, links included; a name of
// no file gives its whole path.
TEST(DosCanonicalName, IsOneForEveryNameOfAFile) {
  ScratchDir scratch(true);
  WriteFileBytes("file.txt", "x");
  WriteFileBytes("other.txt", "y");
  ASSERT_EQ(mkdir("sub", 0755), 0);
  ASSERT_EQ(symlink("../file.txt", "sub/symbolic.txt"), 0);
  ASSERT_EQ(link("file.txt", "sub/hard.txt"), 0);
  char expected[dos::kCanonicalNameSize];
  ASSERT_EQ(dos::CanonicalName("file.txt", expected), 0);
  for (const std::string& name :
       std::vector<std::string>{"./file.txt", "sub/../file.txt", "sub/symbolic.txt", "sub/hard.txt",
                                scratch.File("file.txt")}) {
    char canonical[dos::kCanonicalNameSize];
    ASSERT_EQ(dos::CanonicalName(name.c_str(), canonical), 0) << name;
    EXPECT_STREQ(canonical, expected) << name;
  }
  char other[dos::kCanonicalNameSize];
  ASSERT_EQ(dos::CanonicalName("other.txt", other), 0);
  EXPECT_STRNE(other, expected);

  char missing[dos::kCanonicalNameSize];
  ASSERT_EQ(dos::CanonicalName("missing.txt", missing), 0);
  char directory[dos::kCanonicalNameSize];
  ASSERT_NE(getcwd(directory, sizeof directory), nullptr);
  EXPECT_EQ(std::string(missing), std::string(directory) + "/missing.txt");
  EXPECT_EQ(dos::CanonicalName(Repeated('n', 80).c_str(), missing), 3);
}

TEST(DosCommandTail, IsTheArgumentsJoinedAndCutAfter127Characters) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::uint8_t length;
    std::string text;
  } cases[] = {
      {"no arguments", {}, 0, ""},
      {"two words", {"ADD", "C:\\TOOLS"}, 12, "ADD C:\\TOOLS"},
      {"126 characters",
       {Repeated('a', 60), Repeated('b', 65)},
       126,
       Repeated('a', 60) + " " + Repeated('b', 65)},
      {"127 characters", {Repeated('c', 127)}, 0x7F, Repeated('c', 127)},
      {"200 characters",
       {Repeated('d', 100), Repeated('e', 99)},
       0x7F,
       Repeated('d', 100) + " " + Repeated('e', 26)},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv = {const_cast<char*>("talvek")};
    for (const std::string& argument : c.arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    dos::LoadProgram(static_cast<int>(argv.size() - 1), argv.data());
    const dos::ProgramSegmentPrefix& prefix = dos::GetProgramSegmentPrefix();
    EXPECT_EQ(prefix.tailLength, c.length) << c.what;
    std::size_t kept = c.length == 0x7F ? 127 : c.length;
    EXPECT_EQ(std::string(prefix.tail, kept), c.text) << c.what;
    if (c.length != 0x7F) {
      EXPECT_EQ(prefix.tail[c.length], '\r') << c.what;
    }
  }
  char program[] = "talvek";
  char* none[] = {program, nullptr};
  dos::LoadProgram(1, none);
}

// A critical-error handler that notes the error number and gives a chosen answer.
int criticalErrorSeen = -1;
dos::CriticalAction criticalAnswer = dos::CriticalAction::Fail;
dos::CriticalAction NoteCriticalError(std::uint8_t errorNumber) {
  criticalErrorSeen = errorNumber;
  return criticalAnswer;
}

class ScopedCriticalErrorHandler {
 public:
  explicit ScopedCriticalErrorHandler(dos::CriticalAction answer)
      : previous_(dos::GetCriticalErrorVector()) {
    criticalErrorSeen = -1;
    criticalAnswer = answer;
    dos::SetCriticalErrorVector(NoteCriticalError);
  }
  ~ScopedCriticalErrorHandler() { dos::SetCriticalErrorVector(previous_); }

 private:
  dos::CriticalErrorHandler previous_;
};

class DosCriticalError : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileBytes(scratch_.File("file.txt"), "data");
    ASSERT_EQ(dos::OpenFile(scratch_.File("file.txt").c_str(), dos::kAccessReadWrite, handle_), 0);
  }
  void TearDown() override { dos::CloseFile(handle_); }

  ScratchDir scratch_;
  dos::Handle handle_ = 0;
};

TEST_F(DosCriticalError, FailsTheCallWith83AfterAskingTheHandler) {
  struct Case {
    int hostError;
    int criticalError;
  } cases[] = {{EIO, 12}, {EROFS, 0}, {ENXIO, 2}, {ENODEV, 2}};
  for (const Case& c : cases) {
    ScopedCriticalErrorHandler handler(dos::CriticalAction::Fail);
    ScopedHostFaults faults;
    faults.read().failAt = 1;
    faults.read().error = c.hostError;
    char buffer[8];
    std::uint32_t done = 0;
    EXPECT_EQ(dos::ReadFile(handle_, buffer, sizeof buffer, done), 83) << c.hostError;
    EXPECT_EQ(criticalErrorSeen, c.criticalError) << c.hostError;
  }
}

TEST_F(DosCriticalError, WithoutHandlerFailsWith83) {
  dos::CriticalErrorHandler previous = dos::GetCriticalErrorVector();
  dos::SetCriticalErrorVector(nullptr);
  ScopedHostFaults faults;
  faults.write().failAt = 1;
  std::uint32_t done = 0;
  EXPECT_EQ(dos::WriteFile(handle_, "x", 1, done), 83);
  dos::SetCriticalErrorVector(previous);
}

TEST_F(DosCriticalError, RetryRepeatsTheCallAndIgnorePretendsSuccess) {
  char buffer[8];
  std::uint32_t done = 0;
  {
    ScopedCriticalErrorHandler handler(dos::CriticalAction::Retry);
    ScopedHostFaults faults;
    faults.read().failAt = 1;
    EXPECT_EQ(dos::ReadFile(handle_, buffer, sizeof buffer, done), 0);
    EXPECT_EQ(std::string(buffer, done), "data");
  }
  {
    ScopedCriticalErrorHandler handler(dos::CriticalAction::Ignore);
    ScopedHostFaults faults;
    faults.write().failAt = 1;
    EXPECT_EQ(dos::WriteFile(handle_, "xyz", 3, done), 0);
    EXPECT_EQ(done, 0);
    // An open has no handle to give when the error is ignored: it fails.
    faults.open().failAt = 1;
    dos::Handle other = 0;
    EXPECT_EQ(dos::OpenFile(scratch_.File("file.txt").c_str(), dos::kAccessRead, other), 83);
  }
}

TEST(DosWriteFile, FullDiskIsNoErrorAndTellsTheCountWritten) {
  ScratchDir scratch(true);
  struct Case {
    int hostError;
    std::size_t room;
  } cases[] = {{ENOSPC, 0}, {ENOSPC, 3}, {EFBIG, 0}, {EFBIG, 3}};
  for (const Case& c : cases) {
    dos::Handle handle = 0;
    ASSERT_EQ(dos::CreateFile("file.txt", dos::kAttributeNormal, handle), 0);
    std::uint32_t done = 0xFFFF;
    {
      // Host writes that take the first bytes of the room and then find the disk full.
      ScopedHostFaults faults;
      faults.write().budget = c.room;
      faults.write().error = c.hostError;
      EXPECT_EQ(dos::WriteFile(handle, "0123456789", 10, done), 0) << c.hostError;
    }
    EXPECT_EQ(done, c.room) << c.hostError;
    EXPECT_EQ(dos::CloseFile(handle), 0);
    EXPECT_EQ(ReadFileBytes("file.txt"), std::string("0123456789", c.room)) << c.hostError;
  }
}

TEST(DosWriteFile, CountOfZeroWritesNothing) {
  ScratchDir scratch(true);
  WriteFileBytes("file.txt", "abc");
  dos::Handle handle = 0;
  ASSERT_EQ(dos::OpenFile("file.txt", dos::kAccessReadWrite, handle), 0);
  ScopedHostFaults faults;
  std::uint32_t done = 0xFFFF;
  EXPECT_EQ(dos::WriteFile(handle, "xyz", 0, done), 0);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(faults.write().calls, 0);
  EXPECT_EQ(dos::CloseFile(handle), 0);
  EXPECT_EQ(ReadFileBytes("file.txt"), "abc");
}

// DOS has no pipes of its own: once the program is loaded, a pipe whose reader is gone is a device
// that takes nothing more, a critical error (write fault, 10) instead of the host's signal.
void WriteToPipeWithoutReader() {
  signal(SIGPIPE, SIG_DFL);
  char name[] = "talvek";
  char* argv[] = {name, nullptr};
  dos::LoadProgram(1, argv);
  ScopedCriticalErrorHandler handler(dos::CriticalAction::Fail);
  int ends[2];
  if (pipe(ends) != 0 || dup2(ends[1], 1) != 1) _exit(100);
  close(ends[0]);
  std::uint32_t done = 99;
  dos::ErrorCode error = dos::WriteFile(dos::kStandardOutput, "text", 4, done);
  std::fprintf(stderr, "error %u, critical error %d, done %u", error, criticalErrorSeen, done);
  _exit(0);
}

TEST(DosWriteFile, PipeWithoutReaderIsAWriteFault) {
  EXPECT_EXIT(WriteToPipeWithoutReader(), ::testing::ExitedWithCode(0),
              "error 83, critical error 10, done 0");
}

TEST(DosReadFile, InterruptedReadWithoutBreakIsRestarted) {
  ScratchDir scratch(true);
  WriteFileBytes("file.txt", "data");
  dos::Handle handle = 0;
  ASSERT_EQ(dos::OpenFile("file.txt", dos::kAccessRead, handle), 0);
  char buffer[8];
  std::uint32_t done = 0;
  {
    ScopedHostFaults faults;
    faults.read().failAt = 1;
    faults.read().error = EINTR;
    EXPECT_EQ(dos::ReadFile(handle, buffer, sizeof buffer, done), 0);
    EXPECT_EQ(faults.read().calls, 2);
  }
  EXPECT_EQ(std::string(buffer, done), "data");
  EXPECT_EQ(dos::CloseFile(handle), 0);
}

TEST(DosReadFile, ConsoleLineEndsWithCarriageReturnAndLineFeed) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  dos::Handle handle = 0;
  ASSERT_EQ(dos::OpenFile(ttyname(slave), dos::kAccessRead, handle), 0);
  char buffer[8];
  std::uint32_t done = 0;
  struct Case {
    std::uint16_t count;
    std::vector<std::string> reads;
  } cases[] = {{8, {"abc\r\n"}},
               {4, {"abc\r", "\n"}},
               {3, {"abc", "\r\n"}},
               {1, {"a", "b", "c", "\r", "\n"}}};
  // One line for each case, typed with the Enter key, and more, so that no read can wait.
  for (int line = 0; line < 10; ++line) ASSERT_EQ(write(master, "abc\r", 4), 4);
  for (const Case& c : cases) {
    for (const std::string& expected : c.reads) {
      EXPECT_EQ(dos::ReadFile(handle, buffer, c.count, done), 0);
      EXPECT_EQ(std::string(buffer, done), expected) << "count " << c.count;
    }
  }
  EXPECT_EQ(dos::CloseFile(handle), 0);
  close(slave);
  close(master);
}

int breaksSeen = 0;
void CountBreak() { ++breaksSeen; }
void EndOnBreak() { _exit(23); }

TEST(DosBreak, PendingBreakIsHandledOnceAtTheNextCall) {
  EXPECT_EXIT(
      {
        dos::SetBreakVector(CountBreak);
        raise(SIGINT);
        int before = breaksSeen;
        std::uint16_t information = 0;
        dos::ErrorCode first = dos::GetDeviceInformation(dos::kStandardInput, information);
        dos::GetDeviceInformation(dos::kStandardInput, information);
        _exit(before == 0 && first == 0 ? breaksSeen : 100);
      },
      ::testing::ExitedWithCode(1), "");
}

TEST(DosBreak, OriginalVectorGivesTheInterruptItsDefaultAction) {
  EXPECT_EXIT(
      {
        dos::SetBreakVector(CountBreak);
        dos::SetBreakVector(nullptr);  // the system's own handler
        raise(SIGINT);
        _exit(0);
      },
      ::testing::KilledBySignal(SIGINT), "");
}

TEST(DosBreak, BreakDuringABlockedReadReachesTheHandler) {
  int ready[2];
  int input[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(input), 0);
  Child child = StartChild([&] {
    dos::SetBreakVector(EndOnBreak);
    dup2(input[0], 0);
    if (write(ready[1], "r", 1) != 1) _exit(101);
    char buffer[8];
    std::uint32_t done = 0;
    dos::ReadFile(dos::kStandardInput, buffer, sizeof buffer, done);
    _exit(102);
  });
  char signal = 0;
  EXPECT_EQ(read(ready[0], &signal, 1), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  kill(child.pid, SIGINT);
  ChildEnd end = WaitChild(child, 5000);
  for (int fd : {ready[0], ready[1], input[0], input[1]}) close(fd);
  ASSERT_TRUE(WIFEXITED(end.status)) << "status " << end.status;
  EXPECT_EQ(WEXITSTATUS(end.status), 23);
}

// A break noted by another thread leaves the read waiting, as one that comes in just before the
// read begins does: the handler must be reached all the same.
void ReadWithBreakNotedElsewhere() {
  dos::SetBreakVector(EndOnBreak);
  int input[2];
  if (pipe(input) != 0 || dup2(input[0], 0) != 0) _exit(101);
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  pthread_sigmask(SIG_BLOCK, &interrupt, nullptr);
  std::thread breaker([interrupt] {
    pthread_sigmask(SIG_UNBLOCK, &interrupt, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the read waits by then
    kill(getpid(), SIGINT);  // taken by this thread, the only one that does not block it
  });
  breaker.detach();
  char buffer[8];
  std::uint32_t done = 0;
  dos::ReadFile(dos::kStandardInput, buffer, sizeof buffer, done);
  _exit(102);
}

TEST(DosBreak, BreakNotedWhileAReadWaitsReachesTheHandler) {
  ChildEnd end = RunInChild(ReadWithBreakNotedElsewhere, 5000);
  ASSERT_TRUE(WIFEXITED(end.status)) << "status " << end.status;
  EXPECT_EQ(WEXITSTATUS(end.status), 23);
}

TEST(DosConsoleOutput, FollowsTheRedirectionOfStandardOutput) {
  ScratchDir scratch;
  std::string path = scratch.File("out.txt");
  EXPECT_EXIT(
      {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        for (char c : std::string("Hi\r\n")) dos::DirectConsoleOutput(c);
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadFileBytes(path), "Hi\r\n");
}

}  // namespace
