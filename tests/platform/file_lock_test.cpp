// Locks that keep other runs away from a file: another process waits for them, the run's own opens,
// reads, writes and closes of the file do not touch them, they end with the close of their handle
// or with the process, and their file is known by every name of it.
#include "platform/file_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/io_failure.h"
#include "platform/text_stream.h"
#include "tests/support/program_child.h"
#include "tests/support/scratch_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

// Whether another process takes the lock of the file within waitMilliseconds, as another run does.
bool AnotherRunTakes(const char* name, std::uint32_t waitMilliseconds) {
  ChildEnd end = RunInChild([&] {
    FileLock lock;
    OpenLock(lock, name);
    bool held = TakeLock(lock, waitMilliseconds);
    _exit(ioFailure != 0 ? 2 : held ? 0 : 1);
  });
  EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) != 2) << end.status;
  return WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0;
}

class FileLockTest : public ::testing::Test {
 protected:
  void SetUp() override { ioFailure = 0; }
  void TearDown() override { ioFailure = 0; }
  ScratchDir dir{true};
};

TEST_F(FileLockTest, KeepsAnotherRunAwayButNotTheRunsOwnHandles) {
  FileLock lock;
  bool created = false;
  OpenOrCreateLock(lock, "Talvek.TMP", LinkRule::Refuse, created);
  ASSERT_EQ(ioFailure, 0);
  EXPECT_TRUE(created);
  ASSERT_TRUE(TakeLock(lock, 0));
  EXPECT_FALSE(AnotherRunTakes("Talvek.TMP", 0));

  // The run's own handles of the file write and read it, and their closes leave the lock held.
  for (int round = 0; round < 2; ++round) {
    FileHandle handle = 0;
    ASSERT_EQ(SystemCreate("Talvek.TMP", LinkRule::Refuse, handle), 0);
    std::uint32_t done = 0;
    EXPECT_EQ(SystemWrite(handle, "text", 4, done), 0);
    EXPECT_EQ(done, 4u);
    EXPECT_EQ(SystemClose(handle), 0);
    ASSERT_EQ(SystemOpen("Talvek.TMP", OpenAccess::ReadOnly, LinkRule::Refuse, handle), 0);
    char text[8] = {};
    EXPECT_EQ(SystemRead(handle, text, sizeof text, done), 0);
    EXPECT_EQ(std::string(text, done), "text");
    EXPECT_EQ(SystemClose(handle), 0);
  }
  EXPECT_FALSE(AnotherRunTakes("Talvek.TMP", 0));

  ReleaseLock(lock);
  EXPECT_TRUE(AnotherRunTakes("Talvek.TMP", 0));
  EXPECT_EQ(ReadFileBytes("Talvek.TMP"), "text");
}

// A lock held through the handle that a text stream reads the file by: another run waits for it
// until the stream is closed.
TEST_F(FileLockTest, ThroughAStreamEndsWithTheStreamsClose) {
  WriteFileBytes("t.txt", "text");
  TextStream stream;
  OpenText(stream, "t.txt");
  ASSERT_EQ(ioFailure, 0);
  FileLock lock = LockThrough(stream);
  ASSERT_TRUE(TakeLock(lock, 0));
  EXPECT_FALSE(AnotherRunTakes("t.txt", 0));
  char line[8] = {};
  ReadLine(stream, line, sizeof line - 1);
  EXPECT_STREQ(line, "text");
  ReleaseLock(lock);
  EXPECT_FALSE(AnotherRunTakes("t.txt", 0)) << "the stream's handle is not the lock's to close";
  CloseText(stream);
  EXPECT_TRUE(AnotherRunTakes("t.txt", 0));
  EXPECT_EQ(ioFailure, 0);
}

// The file of a lock is recognised in a stream opened by any name or link of it.
TEST_F(FileLockTest, ItsFileIsKnownByEveryName) {
  WriteFileBytes("other.txt", "other");
  FileLock lock;
  bool created = false;
  OpenOrCreateLock(lock, "Talvek.TMP", LinkRule::Refuse, created);
  ASSERT_EQ(ioFailure, 0);
  std::filesystem::create_symlink("Talvek.TMP", "link");
  struct Case {
    const char* name;
    bool same;
  };
  for (Case c : {Case{"Talvek.TMP", true}, Case{"./Talvek.TMP", true}, Case{"link", true},
                 Case{"other.txt", false}}) {
    for (int round = 0; round < 2; ++round) {
      TextStream stream;
      OpenText(stream, c.name);
      ASSERT_EQ(ioFailure, 0) << c.name;
      EXPECT_EQ(IsLockedFile(lock, stream), c.same) << c.name << ", round " << round;
      CloseText(stream);
    }
  }
  ReleaseLock(lock);
  EXPECT_EQ(ioFailure, 0);
}

// A run that holds the lock is killed: the lock ends with it, and the run that waited takes it.
TEST_F(FileLockTest, WaitIsForTheGivenTimeAndEndsWithTheHolder) {
  WriteFileBytes("t.txt", "text");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  Child holder = StartChild([&] {
    FileLock lock;
    OpenLock(lock, "t.txt");
    if (!TakeLock(lock, 0)) _exit(1);
    char signal = 1;
    if (write(ready[1], &signal, 1) != 1) _exit(1);
    pause();
  });
  char signal = 0;
  ASSERT_EQ(read(ready[0], &signal, 1), 1);

  FileLock lock;
  OpenLock(lock, "t.txt");
  ASSERT_EQ(ioFailure, 0);
  Clock::time_point start = Clock::now();
  EXPECT_FALSE(TakeLock(lock, 300));
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(300));

  std::thread killer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(holder.pid, SIGKILL);
  });
  start = Clock::now();
  EXPECT_TRUE(TakeLock(lock, 10000));
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(5000));
  killer.join();
  WaitChild(holder);
  EXPECT_EQ(ioFailure, 0);
  ReleaseLock(lock);
  close(ready[0]);
  close(ready[1]);
}

}  // namespace
