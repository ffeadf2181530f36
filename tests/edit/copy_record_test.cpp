// The record of a copy-back under way: what is written is read back, and nothing but a whole
// record is ever taken for one.
#include "edit/copy_record.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/io_failure.h"
#include "tests/support/host_faults.h"
#include "tests/support/program_child.h"
#include "tests/support/scratch_dir.h"

namespace {

class CopyRecordTest : public ::testing::Test {
 protected:
  void SetUp() override { ioFailure = 0; }
  void TearDown() override { ioFailure = 0; }
  // Whether a record is read, and the name it gives.
  std::string Read() {
    char target[kTextSize] = "unchanged";
    if (!ReadCopyRecord(target)) return "none";
    return target;
  }
  ScratchDir dir{true};
};

TEST_F(CopyRecordTest, WrittenIsReadUntilRemoved) {
  EXPECT_EQ(Read(), "none");
  for (std::string name : {std::string("t.txt"), std::string("sub/C:\\AUTOEXEC.BAT"),
                           std::string("\x81\x94\xE1"), std::string(255, 'n')}) {
    WriteCopyRecord(name.c_str());
    EXPECT_EQ(Read(), name);
  }
  RemoveCopyRecord();
  EXPECT_EQ(ioFailure, 0);
  EXPECT_FALSE(FileExists(dir.File(kCopyRecordFile)));
  EXPECT_EQ(Read(), "none");
}

// A run ended while it wrote the record leaves a beginning of it: no beginning is a record. Nor is
// a record with any byte changed, or with anything behind it.
TEST_F(CopyRecordTest, OnlyAWholeRecordIsOne) {
  WriteCopyRecord("AUTOEXEC.BAT");
  const std::string whole = ReadFileBytes(dir.File(kCopyRecordFile));
  for (std::size_t length = 0; length < whole.size(); ++length) {
    WriteFileBytes(dir.File(kCopyRecordFile), whole.substr(0, length));
    EXPECT_EQ(Read(), "none") << length << " bytes";
  }
  for (std::size_t at = 0; at < whole.size(); ++at) {
    for (unsigned char flip : {0x01, 0x20, 0x80}) {
      std::string changed = whole;
      changed[at] = static_cast<char>(changed[at] ^ flip);
      WriteFileBytes(dir.File(kCopyRecordFile), changed);
      EXPECT_EQ(Read(), "none") << "byte " << at << " changed by " << int{flip};
    }
  }
  WriteFileBytes(dir.File(kCopyRecordFile), whole + "x");
  EXPECT_EQ(Read(), "none");
  WriteFileBytes(dir.File(kCopyRecordFile), whole);
  EXPECT_EQ(Read(), "AUTOEXEC.BAT");
  EXPECT_EQ(ioFailure, 0);
}

// A disk without room for the whole record ends the run as a full disk does, before any copy-back
// could begin without it.
TEST_F(CopyRecordTest, NoRoomForTheRecordIsRunTimeError101) {
  EXPECT_EXIT(
      {
        ScopedHostFaults faults;
        faults.write().failAt = 1;
        faults.write().error = ENOSPC;
        WriteCopyRecord("t.txt");
        _exit(0);
      },
      ::testing::ExitedWithCode(101), "");
}

// A sync of the record that fails ends the run as a failed write of the record does. (The folder's
// sync after it cannot fail in every build: DOS's disk reset has no failure.)
TEST_F(CopyRecordTest, FailedSyncEndsTheRunAsAFailedWrite) {
  auto end = [](bool sync, int failAt) {
    return RunInChild([sync, failAt] {
             ScopedHostFaults faults;
             (sync ? faults.fsync() : faults.write()).failAt = failAt;
             WriteCopyRecord("t.txt");
             _exit(0);
           })
        .status;
  };
  int failedWrite = end(false, 1);
  ASSERT_TRUE(WIFEXITED(failedWrite) && WEXITSTATUS(failedWrite) != 0) << failedWrite;
  EXPECT_EQ(end(true, 1), failedWrite);
}

}  // namespace
