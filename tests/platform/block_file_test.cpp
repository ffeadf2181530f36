// Block files: whole records, short reads, the stamp of an open file, the removal of a file.
#include "platform/block_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "platform/io_failure.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/time_zone.h"

namespace {

class BlockFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ioFailure = 0; }
  void TearDown() override { ioFailure = 0; }
  ScopedTimeZone zone{"UTC"};
  ScratchDir dir;
};

TEST_F(BlockFileTest, CountsWholeRecords) {
  BlockFile file;
  CreateBlockFile(file, dir.File("data").c_str(), 4);
  std::uint32_t done = 0;
  WriteBlock(file, "0123456789", 2, done);
  EXPECT_EQ(done, 2u);
  WriteBlock(file, "ab", 0, done);
  EXPECT_EQ(done, 0u);
  CloseBlockFile(file);
  EXPECT_EQ(ioFailure, 0);
  EXPECT_EQ(ReadFileBytes(dir.File("data")), "01234567");

  WriteFileBytes(dir.File("data"), "0123456789");
  OpenBlockFile(file, dir.File("data").c_str(), 4);
  char buffer[16] = {};
  ReadBlock(file, buffer, 4, done);
  EXPECT_EQ(done, 2u) << "ten bytes are two whole records of four";
  EXPECT_EQ(std::memcmp(buffer, "01234567", 8), 0);
  ReadBlock(file, buffer, 4, done);
  EXPECT_EQ(done, 0u) << "nothing is left";
  CloseBlockFile(file);
  EXPECT_EQ(ioFailure, 0);
}

TEST_F(BlockFileTest, OpenFailures) {
  BlockFile file;
  OpenBlockFile(file, dir.File("missing").c_str(), 1);
  EXPECT_EQ(TakeIoFailure(), 2);
  EXPECT_FALSE(file.open);

  WriteFileBytes(dir.File("ro"), "keep");
  ASSERT_EQ(chmod(dir.File("ro").c_str(), 0444), 0);
  OpenBlockFile(file, dir.File("ro").c_str(), 1);
  EXPECT_EQ(TakeIoFailure(), 5) << "a read-only file cannot be opened for reading and writing";
  CreateBlockFile(file, dir.File("ro").c_str(), 1);
  EXPECT_EQ(TakeIoFailure(), 5) << "a read-only file cannot be replaced";
  EXPECT_EQ(ReadFileBytes(dir.File("ro")), "keep");

  CloseBlockFile(file);
  EXPECT_EQ(TakeIoFailure(), 103);
}

TEST_F(BlockFileTest, StampOfAnOpenFile) {
  // 15 March 1996, 10:20:30.
  const FileStamp stamp = 0x206F528F;
  WriteFileBytes(dir.File("data"), "x");
  BlockFile file;
  OpenBlockFile(file, dir.File("data").c_str(), 128);
  WriteFileStamp(file, stamp);
  CloseBlockFile(file);

  struct stat status {};
  ASSERT_EQ(stat(dir.File("data").c_str(), &status), 0);
  std::tm expected{};
  expected.tm_year = 96;
  expected.tm_mon = 2;
  expected.tm_mday = 15;
  expected.tm_hour = 10;
  expected.tm_min = 20;
  expected.tm_sec = 30;
  EXPECT_EQ(status.st_mtime, timegm(&expected));

  OpenBlockFile(file, dir.File("data").c_str(), 1);
  EXPECT_EQ(ReadFileStamp(file), stamp);
  CloseBlockFile(file);
  EXPECT_EQ(ReadFileStamp(file), 0u) << "a closed file has no stamp";
  EXPECT_EQ(ioFailure, 0);
}

// A file goes, a link goes without its file; what the system will not remove stays, with the
// code of both systems.
TEST_F(BlockFileTest, RemoveFile) {
  namespace fs = std::filesystem;
  WriteFileBytes(dir.File("file"), "data");
  WriteFileBytes(dir.File("linked"), "data");
  fs::create_symlink(dir.File("linked"), dir.File("link"));
  WriteFileBytes(dir.File("read-only"), "data");
  fs::permissions(dir.File("read-only"), fs::perms::owner_read);
  fs::create_directory(dir.File("folder"));
  struct Case {
    const char* name;
    IoCode code;
    bool stays;
  };
  for (Case c :
       {Case{"file", 0, false}, Case{"link", 0, false}, Case{"missing", 2, false},
        Case{"nodir/file", 3, false}, Case{"read-only", 5, true}, Case{"folder", 5, true}}) {
    RemoveFile(dir.File(c.name).c_str());
    EXPECT_EQ(TakeIoFailure(), c.code) << c.name;
    EXPECT_EQ(fs::exists(fs::symlink_status(dir.File(c.name))), c.stays) << c.name;
  }
  EXPECT_EQ(ReadFileBytes(dir.File("linked")), "data");
}

}  // namespace
