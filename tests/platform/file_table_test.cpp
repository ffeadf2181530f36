// The table of open files of the POSIX hosts: after a create over a longer file, no call of the
// table sees the file's old bytes, its old size or a time that the late cut would set again.
#include "platform/posix/file_table.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace {

constexpr char kOld[] = "the old text of the file";
constexpr time_t kSetTime = 826878030;  // 15 March 1996 08:20:30 UTC

// The descriptors of one case: one opened on the file before the create (for reading and
// writing, its position after "the o"), the created one, which wrote "new" over the old text.
struct Files {
  std::string path;
  int before;
  int created;
};

// What a call sees through the descriptors.
std::string Read(int fd) {
  char bytes[64];
  ssize_t got = ReadHostFile(fd, bytes, sizeof bytes);
  return got < 0 ? "failed" : std::string(bytes, static_cast<std::size_t>(got));
}
std::string Size(int fd) {
  struct stat status {};
  return StatusOfHostFile(fd, status) != 0 ? "failed" : std::to_string(status.st_size);
}

struct Case {
  const char* call;
  // What the call sees, and what the file holds once every descriptor is closed.
  std::function<std::string(Files&)> see;
  std::string seen;
  std::string left;
  time_t lastWrite = 0;  // the file's last write at the end, where the call set it
};

TEST(FileTable, NoCallSeesWhatACreateOverALongerFileReplaced) {
  const std::string kNew = "new";
  const std::vector<Case> cases = {
      {"read through the created descriptor", [](Files& f) { return Read(f.created); }, "", "new"},
      {"read through a descriptor opened before",
       [](Files& f) {
         lseek(f.before, 0, SEEK_SET);
         return Read(f.before);
       },
       "new", "new"},
      {"open and read",
       [](Files& f) {
         struct stat status {};
         int after = OpenHostFile(f.path.c_str(), O_RDONLY, 0, status);
         std::string seen = std::to_string(status.st_size) + " " + Read(after);
         CloseHostFile(after);
         return seen;
       },
       "3 new", "new"},
      {"status through the created descriptor", [](Files& f) { return Size(f.created); }, "3",
       "new"},
      {"status through a descriptor opened before", [](Files& f) { return Size(f.before); }, "3",
       "new"},
      {"size set through a descriptor opened before",
       [](Files& f) { return std::to_string(SetHostFileSize(f.before, 5)); }, "0",
       std::string("new\0\0", 5)},
      {"date and time set through the created descriptor",
       [](Files& f) {
         struct timespec times[2] = {{0, UTIME_OMIT}, {kSetTime, 0}};
         return std::to_string(SetHostFileTimes(f.created, times));
       },
       "0", "new", kSetTime},
      {"emptied again",
       [](Files& f) {
         struct stat status {};
         int again = OpenHostFile(f.path.c_str(), O_RDWR, 0, status);
         std::string seen = std::to_string(status.st_size) + " ";
         seen += std::to_string(EmptyHostFile(again)) + " ";
         seen += Read(again);
         CloseHostFile(again);
         return seen;
       },
       "3 0 ", ""},
      {"close of the created descriptor",
       [](Files& f) {
         int closed = CloseHostFile(f.created);
         f.created = -1;
         return std::to_string(closed);
       },
       "0", "new"},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    Files files{dir.File("file.txt"), -1, -1};
    WriteFileBytes(files.path, kOld);
    struct stat status {};
    files.before = OpenHostFile(files.path.c_str(), O_RDWR, 0, status);
    ASSERT_GE(files.before, 0);
    ASSERT_EQ(Read(files.before).size(), sizeof kOld - 1);
    lseek(files.before, 5, SEEK_SET);
    files.created = OpenHostFile(files.path.c_str(), O_RDWR | O_CREAT, 0666, status);
    ASSERT_GE(files.created, 0);
    ASSERT_EQ(EmptyHostFile(files.created), 0);
    ASSERT_EQ(WriteHostFile(files.created, kNew.data(), kNew.size()), 3);

    EXPECT_EQ(c.see(files), c.seen) << c.call;
    if (files.created >= 0) {
      EXPECT_EQ(CloseHostFile(files.created), 0) << c.call;
    }
    EXPECT_EQ(CloseHostFile(files.before), 0) << c.call;
    EXPECT_EQ(ReadFileBytes(files.path), c.left) << c.call;
    if (c.lastWrite != 0) {
      ASSERT_EQ(stat(files.path.c_str(), &status), 0);
      EXPECT_EQ(status.st_mtime, c.lastWrite) << c.call;
    }
  }
}

// The end of the process makes the cut, as the system's closing of the process's files would.
TEST(FileTable, TheEndOfTheProcessMakesThePendingCut) {
  ScratchDir dir;
  const std::string path = dir.File("file.txt");
  WriteFileBytes(path, kOld);
  EXPECT_EXIT(
      {
        struct stat status {};
        int fd = OpenHostFile(path.c_str(), O_RDWR, 0, status);
        if (fd >= 0 && EmptyHostFile(fd) == 0 && WriteHostFile(fd, "new", 3) == 3) {
          EndHostProcess(3);
        }
      },
      ::testing::ExitedWithCode(3), "");
  EXPECT_EQ(ReadFileBytes(path), "new");
}

}  // namespace
