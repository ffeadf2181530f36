// The stand-in of the OS/2 control program services: return codes, handle types, file
// information, memory, exception handlers, the end of the process and the argument string.
#include "platform/os2/host/services.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/host_calls.h"
#include "platform/posix/image.h"
#include "tests/support/host_faults.h"
#include "tests/support/program_child.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/time_zone.h"

namespace os2 {
namespace {

constexpr ULONG kOpenExisting = kOpenActionOpenIfExists | kOpenActionFailIfNew;
constexpr ULONG kReplaceOrCreate = kOpenActionReplaceIfExists | kOpenActionCreateIfNew;
constexpr ULONG kCreateOnly = kOpenActionFailIfExists | kOpenActionCreateIfNew;
constexpr ULONG kReadOnly = kOpenAccessReadOnly | kOpenShareDenyNone;
constexpr ULONG kReadWrite = kOpenAccessReadWrite | kOpenShareDenyNone;

APIRET Open(const std::string& name, ULONG flags, ULONG mode, HFILE& file, ULONG& action) {
  return DosOpen(name.c_str(), &file, &action, 0, kFileNormal, flags, mode, nullptr);
}

TEST(ArgumentString, ProgramNameThenArgumentsJoinedByBlanks) {
  struct Case {
    std::vector<std::string> argv;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{"talvek"}, std::string("talvek\0\0\0", 9)},
      {{"talvek", "ADD"}, std::string("talvek\0ADD\0\0", 12)},
      {{"t", "ADD", "a b", "", "c"}, std::string("t\0ADD a b  c\0\0", 14)},
  };
  for (const auto& c : cases) {
    std::vector<std::string> copies = c.argv;
    std::vector<char*> argv;
    for (auto& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    LoadProgram(static_cast<int>(copies.size()), argv.data());
    EXPECT_EQ(std::string(ArgumentString(), c.expected.size()), c.expected) << c.expected;
  }
}

// Files in the current directory: a writable one, a read-only one, a directory, and a directory
// with a name of 200 characters for names near the system's limit.
class OpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileBytes("plain", "keep");
    WriteFileBytes("replaced", "old");
    WriteFileBytes("locked", "keep");
    chmod("locked", 0444);
    mkdir("folder", 0755);
    mkdir(longDirectory.c_str(), 0755);
  }

  ScratchDir dir{true};
  const std::string longDirectory = std::string(200, 'd');
};

TEST_F(OpenTest, ResultsAndCodes) {
  struct Case {
    const char* label;
    std::string name;
    ULONG flags;
    ULONG mode;
    APIRET code;
    ULONG action;         // when the open succeeds
    const char* content;  // the file's content afterwards; null: the file must not exist
  };
  const std::string name259 = longDirectory + "/" + std::string(58, 'f');
  const std::string name260 = longDirectory + "/" + std::string(59, 'f');
  const std::vector<Case> cases = {
      {"existing file", "plain", kOpenExisting, kReadWrite, kNoError, kFileExisted, "keep"},
      {"missing file", "missing", kOpenExisting, kReadOnly, kErrorOpenFailed, 0, nullptr},
      {"missing directory", "nowhere/file", kOpenExisting, kReadOnly, kErrorPathNotFound, 0,
       nullptr},
      {"create in a missing directory", "nowhere/file", kReplaceOrCreate, kReadWrite,
       kErrorPathNotFound, 0, nullptr},
      {"file on the way", "plain/file", kOpenExisting, kReadOnly, kErrorPathNotFound, 0, nullptr},
      {"read-only file, read-write", "locked", kOpenExisting, kReadWrite, kErrorAccessDenied, 0,
       "keep"},
      {"read-only file, replaced", "locked", kReplaceOrCreate, kReadWrite, kErrorAccessDenied, 0,
       "keep"},
      {"read-only file, read-only", "locked", kOpenExisting, kReadOnly, kNoError, kFileExisted,
       "keep"},
      {"existing file, fail if exists", "plain", kCreateOnly, kReadWrite, kErrorOpenFailed, 0,
       "keep"},
      {"read-only file, fail if exists", "locked", kCreateOnly, kReadWrite, kErrorOpenFailed, 0,
       "keep"},
      {"new file, fail if exists", "made", kCreateOnly, kReadWrite, kNoError, kFileCreated, ""},
      {"create only in a missing directory", "nowhere/file", kCreateOnly, kReadWrite,
       kErrorPathNotFound, 0, nullptr},
      {"new file", "new", kReplaceOrCreate, kReadWrite, kNoError, kFileCreated, ""},
      {"replaced file", "replaced", kReplaceOrCreate, kReadWrite, kNoError, kFileTruncated, ""},
      {"259 characters", name259, kReplaceOrCreate, kReadWrite, kNoError, kFileCreated, ""},
      {"260 characters", name260, kReplaceOrCreate, kReadWrite, kErrorFilenameExceedRange, 0,
       nullptr},
      {"a part of 256 characters", std::string(256, 'p'), kReplaceOrCreate, kReadWrite,
       kErrorFilenameExceedRange, 0, nullptr},
  };
  for (const auto& c : cases) {
    HFILE file = 0;
    ULONG action = 0;
    EXPECT_EQ(Open(c.name, c.flags, c.mode, file, action), c.code) << c.label;
    if (c.code == kNoError) {
      EXPECT_EQ(action, c.action) << c.label;
      EXPECT_EQ(DosClose(file), kNoError) << c.label;
    }
    if (c.content == nullptr) {
      EXPECT_FALSE(FileExists(c.name)) << c.label;
    } else {
      EXPECT_EQ(ReadFileBytes(c.name), c.content) << c.label;
    }
  }
  HFILE file = 0;
  ULONG action = 0;
  EXPECT_EQ(Open("folder", kOpenExisting, kReadOnly, file, action), kErrorAccessDenied);
}

TEST_F(OpenTest, HostErrorsBecomeSystemCodes) {
  struct Case {
    int error;
    APIRET code;
  };
  const std::vector<Case> cases = {
      {ENOENT, kErrorOpenFailed},       {ENOTDIR, kErrorPathNotFound},
      {EMFILE, kErrorTooManyOpenFiles}, {ENFILE, kErrorTooManyOpenFiles},
      {EACCES, kErrorAccessDenied},     {EPERM, kErrorAccessDenied},
      {EISDIR, kErrorAccessDenied},     {ETXTBSY, kErrorAccessDenied},
      {EROFS, kErrorAccessDenied},      {ENOMEM, kErrorNotEnoughMemory},
      {ENOSPC, kErrorDiskFull},         {ENAMETOOLONG, kErrorFilenameExceedRange},
      {EIO, kErrorAccessDenied},
  };
  for (const auto& c : cases) {
    ScopedHostFaults faults;
    faults.open().failAt = 1;
    faults.open().error = c.error;
    HFILE file = 0;
    ULONG action = 0;
    EXPECT_EQ(Open("plain", kOpenExisting, kReadOnly, file, action), c.code) << "errno " << c.error;
  }
}

// The lowest descriptor number that is free.
int LowestFreeDescriptor() {
  int fd = dup(0);
  close(fd);
  return fd;
}

// A host call that fails once the host has opened the file: the open gives the handle back and
// answers with the system's code, and a file that was to be replaced keeps its content.
TEST_F(OpenTest, FailureAfterTheHostOpenGivesTheHandleBack) {
  struct Case {
    const char* label;
    const char* name;
    ULONG flags;
    ULONG fileSize;
    void (*arm)(ScopedHostFaults& faults);
    APIRET code;
  };
  const std::vector<Case> cases = {
      {"status of an existing file", "plain", kOpenExisting, 0,
       [](ScopedHostFaults& faults) { faults.fstat().failAt = 1; }, kErrorAccessDenied},
      {"status of a replaced file", "replaced", kReplaceOrCreate, 0,
       [](ScopedHostFaults& faults) { faults.fstat().failAt = 1; }, kErrorAccessDenied},
      {"size of a created file", "sized", kReplaceOrCreate, 100,
       [](ScopedHostFaults& faults) { faults.ftruncate().failAt = 1; }, kErrorAccessDenied},
  };
  for (const auto& c : cases) {
    int lowest = LowestFreeDescriptor();
    HFILE file = 0;
    ULONG action = 0;
    APIRET code = 0;
    {
      ScopedHostFaults faults;
      c.arm(faults);
      code = DosOpen(c.name, &file, &action, c.fileSize, kFileNormal, c.flags, kReadWrite, nullptr);
      EXPECT_EQ(faults.close().calls, 1) << c.label;
    }
    EXPECT_EQ(code, c.code) << c.label;
    EXPECT_EQ(file, 0u) << c.label;
    EXPECT_EQ(LowestFreeDescriptor(), lowest) << c.label;
  }
  EXPECT_EQ(ReadFileBytes("replaced"), "old");
}

// A replacing open empties the file as every call of the process sees it, though the host cuts
// it only where the writing ends: the close leaves what was written, shorter or longer than
// before; a handle opened before the replacement and one opened after it read only the new bytes;
// its size asked for is what was written; a date and time set through the replacing handle
// stays; the end of the process leaves the file as a close would.
TEST(Replace, OldBytesAreNeverSeen) {
  ScopedTimeZone zone("XYZ-2");
  ScratchDir dir;
  const std::string name = dir.File("file.txt");
  ULONG action = 0;
  ULONG done = 0;
  for (const auto& [old, written] : std::vector<std::pair<std::string, std::string>>{
           {"a longer old text", "new"}, {"old", "a longer new text"}, {"text", ""}}) {
    WriteFileBytes(name, old);
    HFILE file = 0;
    ASSERT_EQ(Open(name, kReplaceOrCreate, kReadWrite, file, action), kNoError);
    EXPECT_EQ(action, kFileTruncated);
    EXPECT_EQ(DosWrite(file, written.data(), static_cast<ULONG>(written.size()), &done), kNoError);
    EXPECT_EQ(DosClose(file), kNoError);
    EXPECT_EQ(ReadFileBytes(name), written) << old;
  }

  WriteFileBytes(name, "the old text of the file");
  HFILE before = 0;
  HFILE replaced = 0;
  HFILE after = 0;
  std::string read(64, '\0');
  ASSERT_EQ(Open(name, kOpenExisting, kReadOnly, before, action), kNoError);
  ASSERT_EQ(Open(name, kReplaceOrCreate, kReadWrite, replaced, action), kNoError);
  EXPECT_EQ(DosWrite(replaced, "new", 3, &done), kNoError);
  EXPECT_EQ(DosRead(before, read.data(), 64, &done), kNoError);
  EXPECT_EQ(read.substr(0, done), "new");
  EXPECT_EQ(DosWrite(replaced, " text", 5, &done), kNoError);
  ASSERT_EQ(Open(name, kOpenExisting, kReadOnly, after, action), kNoError);
  EXPECT_EQ(DosRead(after, read.data(), 64, &done), kNoError);
  EXPECT_EQ(read.substr(0, done), "new text");
  for (HFILE file : {before, replaced, after}) EXPECT_EQ(DosClose(file), kNoError);

  WriteFileBytes(name, "the old text of the file");
  ASSERT_EQ(Open(name, kReplaceOrCreate, kReadWrite, replaced, action), kNoError);
  EXPECT_EQ(DosWrite(replaced, "new", 3, &done), kNoError);
  FileStatus3 status{};
  ASSERT_EQ(DosQueryFileInfo(replaced, kFileInfoStandard, &status, sizeof status), kNoError);
  EXPECT_EQ(status.fileSize, 3u);
  EXPECT_EQ(DosClose(replaced), kNoError);

  WriteFileBytes(name, "the old text of the file");
  ASSERT_EQ(Open(name, kReplaceOrCreate, kReadWrite, replaced, action), kNoError);
  EXPECT_EQ(DosWrite(replaced, "new!", 4, &done), kNoError);
  status = {};
  status.lastWriteDate = 0x206F;  // 15 March 1996 10:20:30
  status.lastWriteTime = 0x528F;
  ASSERT_EQ(DosSetFileInfo(replaced, kFileInfoStandard, &status, sizeof status), kNoError);
  EXPECT_EQ(DosClose(replaced), kNoError);
  EXPECT_EQ(ReadFileBytes(name), "new!");
  struct stat host {};
  ASSERT_EQ(stat(name.c_str(), &host), 0);
  EXPECT_EQ(host.st_mtime, 826878030);  // 08:20:30 UTC

  WriteFileBytes(name, "the old text of the file");
  EXPECT_EXIT(
      {
        HFILE file = 0;
        ULONG taken = 0;
        ULONG put = 0;
        if (Open(name, kReplaceOrCreate, kReadWrite, file, taken) == kNoError &&
            DosWrite(file, "new", 3, &put) == kNoError) {
          DosExit(kExitProcess, 3);
        }
      },
      ::testing::ExitedWithCode(3), "");
  EXPECT_EQ(ReadFileBytes(name), "new");
}

// A cut that the host refuses fails the close with the system's code for the host's error, and
// the handle is closed all the same.
TEST(Replace, CutThatFailsFailsTheClose) {
  ScratchDir dir;
  const std::string name = dir.File("file.txt");
  WriteFileBytes(name, "the old text of the file");
  HFILE file = 0;
  ULONG action = 0;
  ULONG done = 0;
  ASSERT_EQ(Open(name, kReplaceOrCreate, kReadWrite, file, action), kNoError);
  EXPECT_EQ(DosWrite(file, "new", 3, &done), kNoError);
  {
    ScopedHostFaults faults;
    faults.ftruncate().failAt = 1;
    faults.ftruncate().error = ENOSPC;
    EXPECT_EQ(DosClose(file), kErrorDiskFull);
    EXPECT_EQ(faults.close().calls, 1);
  }
  EXPECT_EQ(DosClose(file), kErrorInvalidHandle);
}

TEST(Write, FullDiskIsAShortWriteWithoutError) {
  struct Case {
    int error;
    std::size_t budget;
    APIRET code;
    ULONG actual;
  };
  const std::vector<Case> cases = {
      {ENOSPC, 0, kNoError, 0},        {ENOSPC, 5, kNoError, 5},           {EFBIG, 5, kNoError, 5},
      {EIO, 5, kErrorAccessDenied, 5}, {EBADF, 0, kErrorInvalidHandle, 0},
  };
  ScratchDir dir;
  for (const auto& c : cases) {
    HFILE file = 0;
    ULONG action = 0;
    ASSERT_EQ(Open(dir.File("data"), kReplaceOrCreate, kReadWrite, file, action), kNoError);
    APIRET code = 0;
    ULONG actual = 99;
    {
      // Host writes that take budget bytes in all, then fail with error.
      ScopedHostFaults faults;
      faults.write().budget = c.budget;
      faults.write().error = c.error;
      code = DosWrite(file, "twenty bytes of text", 20, &actual);
    }
    EXPECT_EQ(code, c.code) << "errno " << c.error << ", budget " << c.budget;
    EXPECT_EQ(actual, c.actual) << "errno " << c.error << ", budget " << c.budget;
    EXPECT_EQ(DosClose(file), kNoError);
    EXPECT_EQ(ReadFileBytes(dir.File("data")), std::string("twenty bytes of text", c.actual));
  }
}

TEST(Write, FileSizeLimitOfTheHost) {
  ScratchDir dir;
  std::string path = dir.File("limited");
  ChildEnd end = RunInChild([&] {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{10, 10};
    setrlimit(RLIMIT_FSIZE, &limit);
    HFILE file = 0;
    ULONG action = 0;
    if (Open(path, kReplaceOrCreate, kReadWrite, file, action) != kNoError) _exit(100);
    ULONG actual = 0;
    APIRET code = DosWrite(file, "twenty-five bytes of text", 25, &actual);
    std::fprintf(stderr, "%u %u", code, actual);
  });
  ASSERT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0) << end.status;
  EXPECT_EQ(end.errorOutput, "0 10");
  EXPECT_EQ(ReadFileBytes(path), "twenty-fiv");
}

// The system has no signal for a pipe without reader: once loaded, a write there fails with
// broken pipe instead of ending the process.
TEST(Write, PipeWithoutReaderIsBrokenPipe) {
  ChildEnd end = RunInChild([] {
    signal(SIGPIPE, SIG_DFL);
    char name[] = "talvek";
    char* argv[] = {name, nullptr};
    LoadProgram(1, argv);
    int ends[2];
    if (pipe(ends) != 0) _exit(100);
    close(ends[0]);
    ULONG actual = 99;
    APIRET code = DosWrite(static_cast<HFILE>(ends[1]), "text", 4, &actual);
    std::fprintf(stderr, "%u %u", code, actual);
  });
  ASSERT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0) << end.status;
  EXPECT_EQ(end.errorOutput, std::to_string(kErrorBrokenPipe) + " 0");
}

TEST(ReadAndClose, ClosedHandleIsInvalid) {
  ScratchDir dir;
  WriteFileBytes(dir.File("data"), "abc");
  HFILE file = 0;
  ULONG action = 0;
  ASSERT_EQ(Open(dir.File("data"), kOpenExisting, kReadOnly, file, action), kNoError);
  char buffer[8];
  ULONG actual = 0;
  EXPECT_EQ(DosRead(file, buffer, sizeof buffer, &actual), kNoError);
  EXPECT_EQ(std::string(buffer, actual), "abc");
  EXPECT_EQ(DosRead(file, buffer, sizeof buffer, &actual), kNoError);
  EXPECT_EQ(actual, 0u);
  EXPECT_EQ(DosClose(file), kNoError);
  EXPECT_EQ(DosRead(file, buffer, sizeof buffer, &actual), kErrorInvalidHandle);
  EXPECT_EQ(DosClose(file), kErrorInvalidHandle);
}

// A host call on a disk file that the host interrupted is made again; one that fails gives
// nothing.
TEST(ReadAndWrite, HostCallInterruptedIsMadeAgain) {
  ScratchDir dir;
  enum class Call { Read, Write };
  struct Case {
    Call call;
    int error;
    APIRET code;
    ULONG actual;
    int calls;
  };
  const std::vector<Case> cases = {
      {Call::Write, EINTR, kNoError, 20, 2},
      {Call::Read, EINTR, kNoError, 20, 2},
      {Call::Read, EIO, kErrorAccessDenied, 0, 1},
  };
  for (const auto& c : cases) {
    HFILE file = 0;
    ULONG action = 0;
    if (c.call == Call::Write) {
      ASSERT_EQ(Open(dir.File("data"), kReplaceOrCreate, kReadWrite, file, action), kNoError);
    } else {
      WriteFileBytes(dir.File("data"), "twenty bytes of text");
      ASSERT_EQ(Open(dir.File("data"), kOpenExisting, kReadOnly, file, action), kNoError);
    }
    char buffer[32] = {};
    ULONG actual = 99;
    APIRET code = 0;
    int calls = 0;
    {
      ScopedHostFaults faults;
      host_faults::Plan& plan = c.call == Call::Write ? faults.write() : faults.read();
      plan.failAt = 1;
      plan.error = c.error;
      code = c.call == Call::Write ? DosWrite(file, "twenty bytes of text", 20, &actual)
                                   : DosRead(file, buffer, sizeof buffer, &actual);
      calls = plan.calls;
    }
    EXPECT_EQ(code, c.code) << "errno " << c.error;
    EXPECT_EQ(actual, c.actual) << "errno " << c.error;
    EXPECT_EQ(calls, c.calls) << "errno " << c.error;
    EXPECT_EQ(DosClose(file), kNoError);
    if (c.call == Call::Read) {
      EXPECT_EQ(std::string(buffer, actual), std::string("twenty bytes of text", c.actual));
    }
    EXPECT_EQ(ReadFileBytes(dir.File("data")), "twenty bytes of text");
  }
}

TEST(ReadFromTerminal, LineEndsAsTheConsoleGivesThem) {
  int master = -1;
  int terminal = -1;
  ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
  auto type = [&](const std::string& text) {
    ASSERT_EQ(write(master, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  };
  char buffer[128];
  ULONG actual = 0;
  type("abc\r");
  ASSERT_EQ(DosRead(static_cast<HFILE>(terminal), buffer, sizeof buffer, &actual), kNoError);
  EXPECT_EQ(std::string(buffer, actual), "abc\r\n");
  // One byte at a time: the LF that did not fit comes with the next read.
  type("x\r");
  std::string bytes;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(DosRead(static_cast<HFILE>(terminal), buffer, 1, &actual), kNoError);
    bytes.append(buffer, actual);
  }
  EXPECT_EQ(bytes, "x\r\n");
  close(master);
  close(terminal);
}

TEST(HandleType, FileDeviceAndPipe) {
  ScratchDir dir;
  WriteFileBytes(dir.File("data"), "");
  int file = open(dir.File("data").c_str(), O_RDONLY);
  int device = open("/dev/null", O_WRONLY);
  int master = -1;
  int terminal = -1;
  ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  int sockets[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  struct Case {
    const char* label;
    int fd;
    ULONG type;
  };
  const std::vector<Case> cases = {
      {"file", file, kHandleTypeFile},           {"null device", device, kHandleTypeDevice},
      {"terminal", terminal, kHandleTypeDevice}, {"pipe", pipeEnds[1], kHandleTypePipe},
      {"socket", sockets[0], kHandleTypePipe},
  };
  for (const auto& c : cases) {
    ULONG type = 99;
    ULONG attribute = 99;
    EXPECT_EQ(DosQueryHType(static_cast<HFILE>(c.fd), &type, &attribute), kNoError) << c.label;
    EXPECT_EQ(type, c.type) << c.label;
  }
  for (int fd :
       {file, device, master, terminal, pipeEnds[0], pipeEnds[1], sockets[0], sockets[1]}) {
    close(fd);
  }
  ULONG type = 0;
  ULONG attribute = 0;
  EXPECT_EQ(DosQueryHType(static_cast<HFILE>(file), &type, &attribute), kErrorInvalidHandle);
}

// File information in a zone with an offset and summer time, so that local time matters.
class FileInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileBytes(dir_.File("data"), "twelve bytes");
    ULONG action = 0;
    ASSERT_EQ(Open(dir_.File("data"), kOpenExisting, kReadWrite, file_, action), kNoError);
  }
  void TearDown() override { DosClose(file_); }

  FileStatus3 Query() {
    FileStatus3 status{};
    EXPECT_EQ(DosQueryFileInfo(file_, kFileInfoStandard, &status, sizeof status), kNoError);
    return status;
  }

  ScopedTimeZone zone_{"CET-1CEST,M3.5.0,M10.5.0/3"};
  ScratchDir dir_;
  HFILE file_ = 0;
};

TEST_F(FileInfoTest, PairsRoundTripAndZeroLeavesUnchanged) {
  FileStatus3 status = Query();
  EXPECT_EQ(status.fileSize, 12u);
  EXPECT_EQ(status.attributes, kFileNormal);
  // 15 March 1996 10:20:30 written, 16 March 1996 00:00:00 accessed; the creation pair is ignored.
  status.lastWriteDate = 0x206F;
  status.lastWriteTime = 0x528F;
  status.lastAccessDate = 0x2070;
  status.lastAccessTime = 0x0000;
  status.creationDate = 0x2061;
  status.creationTime = 0x0001;
  ASSERT_EQ(DosSetFileInfo(file_, kFileInfoStandard, &status, sizeof status), kNoError);
  struct stat host {};
  ASSERT_EQ(stat(dir_.File("data").c_str(), &host), 0);
  EXPECT_EQ(host.st_mtime, 826881630);  // 09:20:30 UTC
  FileStatus3 back = Query();
  EXPECT_EQ(back.lastWriteDate, 0x206F);
  EXPECT_EQ(back.lastWriteTime, 0x528F);
  EXPECT_EQ(back.lastAccessDate, 0x2070);
  EXPECT_EQ(back.lastAccessTime, 0x0000);
  EXPECT_EQ(back.creationDate, 0);
  EXPECT_EQ(back.creationTime, 0);

  FileStatus3 accessOnly{};
  accessOnly.lastAccessDate = 0x2071;  // 17 March 1996
  ASSERT_EQ(DosSetFileInfo(file_, kFileInfoStandard, &accessOnly, sizeof accessOnly), kNoError);
  back = Query();
  EXPECT_EQ(back.lastAccessDate, 0x2071);
  EXPECT_EQ(back.lastWriteDate, 0x206F);
  EXPECT_EQ(back.lastWriteTime, 0x528F);
}

TEST_F(FileInfoTest, RefusedRequests) {
  FileStatus3 status = Query();
  FileStatus3 badMonth = status;
  badMonth.lastWriteDate = static_cast<USHORT>((16 << 9) | (13 << 5) | 1);
  EXPECT_EQ(DosSetFileInfo(file_, kFileInfoStandard, &badMonth, sizeof badMonth),
            kErrorInvalidParameter);
  EXPECT_EQ(Query().lastWriteDate, status.lastWriteDate);
  EXPECT_EQ(DosQueryFileInfo(file_, 2, &status, sizeof status), kErrorInvalidLevel);
  EXPECT_EQ(DosQueryFileInfo(file_, kFileInfoStandard, &status, sizeof status - 1),
            kErrorBufferOverflow);
  EXPECT_EQ(DosQueryFileInfo(9999, kFileInfoStandard, &status, sizeof status), kErrorInvalidHandle);
}

TEST_F(FileInfoTest, ReadOnlyAttribute) {
  fchmod(static_cast<int>(file_), 0444);
  EXPECT_EQ(Query().attributes, kFileReadOnly);
}

// Memory that cannot be written faults: the writes run in a child, whose end tells.
TEST(AllocMem, CommittedMemoryIsWritable) {
  constexpr ULONG kSize = 10000;
  void* first = nullptr;
  void* second = nullptr;
  ASSERT_EQ(DosAllocMem(&first, kSize, kPageCommit | kPageRead | kPageWrite), kNoError);
  ASSERT_EQ(DosAllocMem(&second, kSize, kPageCommit | kPageRead | kPageWrite), kNoError);
  // Every byte of each block holds what was written there: the blocks are writable, as large as
  // asked, and apart.
  ChildEnd end = RunInChild([&] {
    std::memset(first, 1, kSize);
    std::memset(second, 2, kSize);
    auto* bytes = static_cast<unsigned char*>(first);
    auto* others = static_cast<unsigned char*>(second);
    for (ULONG i = 0; i < kSize; ++i) {
      if (bytes[i] != 1 || others[i] != 2) _exit(1);
    }
  });
  EXPECT_TRUE(WIFEXITED(end.status)) << "killed: status " << end.status;
  EXPECT_EQ(WEXITSTATUS(end.status), 0) << "a byte that did not hold what was written";
  void* base = nullptr;
  EXPECT_EQ(DosAllocMem(&base, 0, kPageCommit | kPageRead | kPageWrite), kErrorInvalidParameter);
  EXPECT_EQ(base, nullptr);
}

TEST(AllocMem, RefusedUnderAnAddressSpaceLimit) {
  ChildEnd end = RunInChild([] {
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = 16 * 1024 * 1024;
    setrlimit(RLIMIT_AS, &limit);
    void* base = nullptr;
    APIRET code = DosAllocMem(&base, 64 * 1024 * 1024, kPageCommit | kPageRead | kPageWrite);
    _exit(static_cast<int>(code));
  });
  ASSERT_TRUE(WIFEXITED(end.status)) << end.status;
  EXPECT_EQ(WEXITSTATUS(end.status), static_cast<int>(kErrorNotEnoughMemory));
}

TEST(Exit, EndsTheProcessThroughTheHostTable) {
  EXPECT_EXIT(DosExit(kExitProcess, 77), ::testing::ExitedWithCode(77), "");
  EXPECT_EXIT(
      {
        hostCalls.exit = [](int status) { _exit(status + 1); };
        DosExit(kExitThread, 7);
      },
      ::testing::ExitedWithCode(8), "");
}

TEST(ImageOffset, AgreesWithTheHostForCodeOfTheProgram) {
  const void* code = reinterpret_cast<const void*>(&DosOpen);
  EXPECT_EQ(ImageOffset(code), static_cast<ULONG>(HostImageOffset(code)));
}

// Faults. Each is a function of its own so that the faulting instruction lies inside it.
volatile int stopAt = -1;
int* volatile nowhere = nullptr;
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

[[gnu::noinline]] void IllegalInstruction() { __builtin_trap(); }

bool handlerBelowCalled = false;
const void* faultFunction = nullptr;

// Writes what it got and ends the child.
ULONG ReportAndExit(ExceptionReportRecord* report, ExceptionRegistrationRecord*, void*, void*) {
  auto at = reinterpret_cast<std::uintptr_t>(report->exceptionAddress);
  auto start = reinterpret_cast<std::uintptr_t>(faultFunction);
  bool inside = at >= start && at < start + 256;
  std::fprintf(stderr, "%08X %s %s", report->exceptionNumber, inside ? "inside" : "outside",
               handlerBelowCalled ? "passed" : "first");
  _exit(0);
}

ULONG PassOn(ExceptionReportRecord*, ExceptionRegistrationRecord*, void*, void*) {
  handlerBelowCalled = true;
  return kXcptContinueSearch;
}

TEST(Exceptions, NumberAndFaultingInstruction) {
  struct Case {
    const char* label;
    void (*fault)();
    const char* expected;
  };
  std::vector<Case> cases = {
      {"access violation", WriteThroughNull, "C0000005 inside passed"},
      {"stack overflow", OverflowStack, "80010001"},
  };
#if defined(__x86_64__) || defined(__i386__)
  // Only where the processor traps them.
  cases.push_back({"integer division by zero", DivideByZero, "C000009B inside passed"});
  cases.push_back({"illegal instruction", IllegalInstruction, "C000001C inside passed"});
#endif
  for (const auto& c : cases) {
    ChildEnd end = RunInChild([&] {
      faultFunction = reinterpret_cast<const void*>(c.fault);
      static ExceptionRegistrationRecord first = {nullptr, ReportAndExit};
      static ExceptionRegistrationRecord second = {nullptr, PassOn};
      DosSetExceptionHandler(&first);
      DosSetExceptionHandler(&second);
      c.fault();
      _exit(99);
    });
    ASSERT_TRUE(WIFEXITED(end.status)) << c.label << ": status " << end.status;
    EXPECT_EQ(WEXITSTATUS(end.status), 0) << c.label;
    EXPECT_EQ(end.errorOutput.substr(0, std::string(c.expected).size()), c.expected) << c.label;
  }
}

void PassOnlyOnAFault() {
  static ExceptionRegistrationRecord only = {nullptr, PassOn};
  DosSetExceptionHandler(&only);
  WriteThroughNull();
}

TEST(Exceptions, NoHandlerTakesIt) {
  // A fresh process: no handler of an earlier test may be in the chain.
  std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(PassOnlyOnAFault(), ::testing::KilledBySignal(SIGSEGV), "");
  GTEST_FLAG_SET(death_test_style, style);
}

// Reserved memory faults; the handler commits it and the write goes on.
void* reserved = nullptr;

ULONG CommitReserved(ExceptionReportRecord* report, ExceptionRegistrationRecord*, void*, void*) {
  if (report->exceptionNumber != kXcptAccessViolation) return kXcptContinueSearch;
  mprotect(reserved, kPageSize, PROT_READ | PROT_WRITE);
  return kXcptContinueExecution;
}

TEST(Exceptions, ContinueExecution) {
  ChildEnd end = RunInChild([] {
    static ExceptionRegistrationRecord only = {nullptr, CommitReserved};
    DosSetExceptionHandler(&only);
    if (DosAllocMem(&reserved, kPageSize, kPageRead | kPageWrite) != kNoError) _exit(1);
    static_cast<volatile char*>(reserved)[0] = 'x';
    _exit(static_cast<volatile char*>(reserved)[0] == 'x' ? 0 : 2);
  });
  ASSERT_TRUE(WIFEXITED(end.status)) << end.status;
  EXPECT_EQ(WEXITSTATUS(end.status), 0);
}

}  // namespace
}  // namespace os2
