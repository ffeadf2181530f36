// The copy-back: its five results and the date and time it carries over.
#include "edit/copy_back.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/io_failure.h"
#include "tests/support/scratch_dir.h"

namespace {

class CopyBackTest : public ::testing::Test {
 protected:
  void SetUp() override { ioFailure = 0; }
  time_t ModificationTime(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0);
    return status.st_mtime;
  }
  std::string source() const { return dir.File("Talvek.TMP"); }
  std::string target() const { return dir.File("target"); }
  ScratchDir dir;
};

TEST_F(CopyBackTest, CopiesBytesAndTakesTheSourceDateAndTime) {
  for (std::size_t size : {0u, 1u, 2047u, 2048u, 2049u, 10000u}) {
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i) bytes += static_cast<char>(i * 7);
    WriteFileBytes(source(), bytes);
    WriteFileBytes(target(), std::string(20000, 'o'));
    timespec times[2] = {{0, UTIME_OMIT}, {826885230, 0}};  // 15 March 1996, 10:20:30 UTC
    ASSERT_EQ(utimensat(AT_FDCWD, source().c_str(), times, 0), 0);
    EXPECT_EQ(CopyFile(source().c_str(), target().c_str()), kCopyDone) << size;
    EXPECT_EQ(ReadFileBytes(target()), bytes) << size;
    EXPECT_EQ(ModificationTime(target()), ModificationTime(source())) << size;
    EXPECT_EQ(ioFailure, 0);
  }
}

TEST_F(CopyBackTest, KeepsTheTargetsIdentityAndPermissions) {
  WriteFileBytes(source(), "new");
  WriteFileBytes(target(), "old");
  ASSERT_EQ(chmod(target().c_str(), 0640), 0);
  ASSERT_EQ(link(target().c_str(), dir.File("other-name").c_str()), 0);
  EXPECT_EQ(CopyFile(source().c_str(), target().c_str()), kCopyDone);
  EXPECT_EQ(ReadFileBytes(dir.File("other-name")), "new");
  struct stat status {};
  ASSERT_EQ(stat(target().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
}

TEST_F(CopyBackTest, RefusalsChangeNothing) {
  WriteFileBytes(target(), "keep");
  EXPECT_EQ(CopyFile("same", "same"), kCopySameName) << "equal names, even of no file";
  EXPECT_EQ(CopyFile(source().c_str(), target().c_str()), kCopySourceNotOpened);

  WriteFileBytes(source(), "new");
  ASSERT_EQ(chmod(target().c_str(), 0444), 0);
  EXPECT_EQ(CopyFile(source().c_str(), target().c_str()), kCopyDestinationNotCreated);
  EXPECT_EQ(ReadFileBytes(target()), "keep");

  ASSERT_EQ(chmod(source().c_str(), 0444), 0);
  ASSERT_EQ(chmod(target().c_str(), 0644), 0);
  EXPECT_EQ(CopyFile(source().c_str(), target().c_str()), kCopySourceNotOpened)
      << "a read-only source cannot be opened for reading and writing";
  EXPECT_EQ(ReadFileBytes(target()), "keep");
  EXPECT_EQ(ioFailure, 0);
}

TEST_F(CopyBackTest, FullDiskLeavesTheFirstPartAndTheSourceComplete) {
  std::string bytes(5000, 'f');
  WriteFileBytes(source(), bytes);
  WriteFileBytes(target(), "old");
  std::string from = source();
  std::string to = target();
  EXPECT_EXIT(
      {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = {};
        limit.rlim_cur = limit.rlim_max = 3000;
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(CopyFile(from.c_str(), to.c_str()));
      },
      ::testing::ExitedWithCode(kCopyDiskFull), "");
  EXPECT_EQ(ReadFileBytes(target()), bytes.substr(0, 3000));
  EXPECT_EQ(ReadFileBytes(source()), bytes);
}

}  // namespace
