// The program's own files (LinkRule::Refuse) through the layer: only a regular file of one link is
// truncated, what is made or truncated is its owner's alone, a file made new is made only where
// nothing is there, and no open waits for a FIFO.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/layer.h"
#include "tests/support/program_child.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

mode_t Permissions(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// Every kind of name that the program's own file must not be: each is refused, nothing behind it
// changes, and none is waited for.
TEST(OwnFiles, AnythingButARegularFileOfOneLinkIsRefused) {
  ScratchDir scratch(true);
  WriteFileBytes("other.txt", "other");
  fs::create_symlink("other.txt", "symbolic");
  fs::create_symlink("missing.txt", "dangling");
  fs::create_hard_link("other.txt", "hard");
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  fs::create_directory("folder");
  fs::create_symlink("/dev/null", "device");
  ChildEnd end = RunInChild(
      [] {
        for (const char* name :
             {"symbolic", "dangling", "hard", "fifo", "folder", "device", "/dev/null"}) {
          FileHandle handle = 0;
          bool created = false;
          IoCode create = SystemCreate(name, LinkRule::Refuse, handle);
          IoCode lock = SystemOpenOrCreate(name, LinkRule::Refuse, handle, created);
          // A name of several links may be locked, but not truncated.
          bool hard = std::string(name) == "hard";
          if (lock == 0) SystemClose(handle);
          if (create != 5 || (lock != 5 && !(hard && lock == 0))) {
            std::fprintf(stderr, "%s: create %d, open or create %d\n", name, create, lock);
            _exit(1);
          }
        }
        _exit(0);
      },
      5000);
  ASSERT_TRUE(WIFEXITED(end.status)) << "an open waited";
  EXPECT_EQ(WEXITSTATUS(end.status), 0) << end.errorOutput;
  EXPECT_EQ(ReadFileBytes("other.txt"), "other");
  EXPECT_FALSE(fs::exists("missing.txt"));
  EXPECT_EQ(Permissions("other.txt"), 0644u);
}

TEST(OwnFiles, AreTheOwnersAloneFromTheStart) {
  ScratchDir scratch(true);
  umask(0022);
  FileHandle handle = 0;
  bool created = false;
  ASSERT_EQ(SystemOpenOrCreate("new.tmp", LinkRule::Refuse, handle, created), 0);
  EXPECT_TRUE(created);
  EXPECT_EQ(Permissions("new.tmp"), 0600u);
  EXPECT_EQ(SystemClose(handle), 0);

  // One that is there keeps its content when it is only opened, and is made its owner's alone
  // when it is truncated.
  WriteFileBytes("reused.tmp", "old text");
  ASSERT_EQ(chmod("reused.tmp", 0644), 0);
  ASSERT_EQ(SystemOpenOrCreate("reused.tmp", LinkRule::Refuse, handle, created), 0);
  EXPECT_FALSE(created);
  EXPECT_EQ(SystemClose(handle), 0);
  EXPECT_EQ(ReadFileBytes("reused.tmp"), "old text");
  ASSERT_EQ(SystemCreate("reused.tmp", LinkRule::Refuse, handle), 0);
  EXPECT_EQ(SystemClose(handle), 0);
  EXPECT_EQ(ReadFileBytes("reused.tmp"), "");
  EXPECT_EQ(Permissions("reused.tmp"), 0600u);

  // Another file keeps the mode it was given.
  ASSERT_EQ(SystemCreate("target.txt", LinkRule::Follow, handle), 0);
  EXPECT_EQ(SystemClose(handle), 0);
  EXPECT_EQ(Permissions("target.txt"), 0644u);
}

// A file made new is made only where nothing is there: whatever stands under the name, a file, a
// link, a FIFO or a folder, stays as it was, and nothing behind it changes.
TEST(OwnFiles, AreMadeNewOnlyWhereNothingIsThere) {
  ScratchDir scratch(true);
  umask(0022);
  WriteFileBytes("other.txt", "other");
  fs::create_symlink("other.txt", "symbolic");
  fs::create_symlink("missing.txt", "dangling");
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  fs::create_directory("folder");
  ChildEnd end = RunInChild(
      [] {
        for (const char* name : {"other.txt", "symbolic", "dangling", "fifo", "folder"}) {
          for (LinkRule links : {LinkRule::Refuse, LinkRule::Follow}) {
            FileHandle handle = 0;
            if (SystemCreateNew(name, links, handle) == 0) {
              std::fprintf(stderr, "%s: made new\n", name);
              _exit(1);
            }
          }
        }
        _exit(0);
      },
      5000);
  ASSERT_TRUE(WIFEXITED(end.status)) << "an open waited";
  EXPECT_EQ(WEXITSTATUS(end.status), 0) << end.errorOutput;
  EXPECT_EQ(ReadFileBytes("other.txt"), "other");
  EXPECT_FALSE(fs::exists("missing.txt"));
  EXPECT_TRUE(fs::is_fifo("fifo"));
  EXPECT_TRUE(fs::is_empty("folder"));

  struct Case {
    const char* name;
    LinkRule links;
    mode_t mode;
  };
  for (Case c :
       {Case{"own.tmp", LinkRule::Refuse, 0600}, Case{"new.txt", LinkRule::Follow, 0644}}) {
    FileHandle handle = 0;
    ASSERT_EQ(SystemCreateNew(c.name, c.links, handle), 0) << c.name;
    std::uint32_t done = 0;
    EXPECT_EQ(SystemWrite(handle, "text", 4, done), 0);
    EXPECT_EQ(SystemClose(handle), 0);
    EXPECT_EQ(ReadFileBytes(c.name), "text");
    EXPECT_EQ(Permissions(c.name), c.mode) << c.name;
  }
}

// A FIFO or a device is opened at once, as any name is, and is no disk file.
TEST(OwnFiles, OnlyAFileOnADiskIsOne) {
  ScratchDir scratch(true);
  WriteFileBytes("file.txt", "x");
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  ChildEnd end = RunInChild(
      [] {
        struct Case {
          const char* name;
          bool disk;
        };
        for (Case c : {Case{"file.txt", true}, Case{"fifo", false}, Case{"/dev/null", false}}) {
          FileHandle handle = 0;
          if (SystemOpen(c.name, OpenAccess::ReadOnly, LinkRule::Follow, handle) != 0 ||
              SystemIsDiskFile(handle) != c.disk) {
            std::fprintf(stderr, "%s\n", c.name);
            _exit(1);
          }
          SystemClose(handle);
        }
        _exit(0);
      },
      5000);
  ASSERT_TRUE(WIFEXITED(end.status)) << "an open waited";
  EXPECT_EQ(WEXITSTATUS(end.status), 0) << end.errorOutput;
}

}  // namespace
