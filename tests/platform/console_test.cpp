// Standard output on a terminal is written through at the end of every output statement; on a
// disk file it waits for 128 characters or the end of the program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/process.h"
#include "platform/text_stream.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/terminal.h"

namespace {

void StartUpHere() {
  char name[] = "talvek";
  char* argv[] = {name, nullptr};
  StartUp(1, argv);
}

TEST(Console, PromptOnTerminalIsVisibleBeforeTheAnswer) {
  TerminalChild child = StartOnTerminal([] {
    StartUpHere();
    WriteText(standardOutput, "Name:");
    EndOutput(standardOutput);
    CheckIo();
    char answer[256];
    ReadLine(standardInput, answer, 255);
    CheckIo();
    WriteText(standardOutput, "<");
    WriteText(standardOutput, answer);
    WriteText(standardOutput, ">");
    WriteLineEnd(standardOutput);
    EndProgram(0);
  });
  std::string before = ReadTerminalUntil(child.master, "Name:", 5000);
  EXPECT_NE(before.find("Name:"), std::string::npos) << "the prompt must show before input";
  TypeOnTerminal(child.master, "abc\r");
  std::string rest;
  int status = WaitTerminalChild(child, 5000, &rest);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(rest.find("<abc>"), std::string::npos) << rest;
}

TEST(Console, OutputToFileWaitsForTheEnd) {
  ScratchDir dir;
  std::string path = dir.File("out");
  EXPECT_EXIT(
      {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        close(fd);
        StartUpHere();
        WriteText(standardOutput, "Name:");
        EndOutput(standardOutput);
        struct stat status {};
        fstat(1, &status);
        if (status.st_size != 0) _exit(1);
        EndProgram(3);
      },
      ::testing::ExitedWithCode(3), "");
  EXPECT_EQ(ReadFileBytes(path), "Name:");
}

}  // namespace
