// The console prompt for a variable's value.
#include "driver/prompt.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

#include "platform/text_stream.h"
#include "tests/support/program_child.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/terminal.h"

namespace {

// What a prompt wrote, and the value it gave (empty when it gave none).
struct PromptResult {
  std::string output;
  std::string value;
};

class PromptTest : public ::testing::Test {
 protected:
  // Prompts for a variable with the given description in a child whose standard input is a file of
  // the given bytes; the child ends with 99 after a value.
  PromptResult Prompt(const char* description, const std::string& input, int exitCode) {
    WriteFileBytes(dir.File("in"), input);
    std::string in = dir.File("in");
    std::string out = dir.File("out");
    std::string valueFile = dir.File("value");
    EXPECT_EXIT(
        {
          int fd = open(in.c_str(), O_RDONLY);
          dup2(fd, 0);
          close(fd);
          StartUpWithOutputTo(out);
          variables.Init(10, 2);
          variables.Append(NewVariableEntry("V", nullptr, EntryKind::Var, description));
          PromptValue(*variables.At(0));
          WriteFileBytes(valueFile, variables.At(0)->value);
          EndProgram(99);
        },
        ::testing::ExitedWithCode(exitCode), "");
    PromptResult result{ReadFileBytes(out), ""};
    if (FileExists(valueFile)) result.value = ReadFileBytes(valueFile);
    return result;
  }
  ScratchDir dir;
};

TEST_F(PromptTest, AnswerBecomesTheValueExactlyAsRead) {
  PromptResult result = Prompt("Zielverzeichnis", "  C:\\TOOLS [x] \r\nrest\r\n", 99);
  EXPECT_EQ(result.output, "Zielverzeichnis:");
  EXPECT_EQ(result.value, "  C:\\TOOLS [x] ");
}

TEST_F(PromptTest, LongAnswerGivesItsFirst255Characters) {
  EXPECT_EQ(Prompt("D", std::string(300, 'v') + "\r\n", 99).value, std::string(255, 'v'));
}

TEST_F(PromptTest, EmptyDescriptionPromptsWithColonAlone) {
  EXPECT_EQ(Prompt(nullptr, "x\r\n", 99).output, ":");
}

TEST_F(PromptTest, EmptyAnswerOrEndOfInputEndsWithOne) {
  EXPECT_EQ(Prompt("D", "\r\nlater\r\n", 1).output, "D:");
  EXPECT_EQ(Prompt("D", "", 1).output, "D:");
  EXPECT_EQ(Prompt("D", "\x1Avalue\r\n", 1).output, "D:");
}

// On a terminal the prompt ends its output statement, so it shows before the answer is awaited.
TEST(PromptOnTerminal, IsVisibleBeforeTheAnswer) {
  TerminalChild child = StartOnTerminal([] {
    char name[] = "talvek";
    char* argv[] = {name, nullptr};
    StartUp(1, argv);
    variables.Init(10, 2);
    variables.Append(NewVariableEntry("V", nullptr, EntryKind::Var, "Laufwerk"));
    PromptValue(*variables.At(0));
    WriteText(standardOutput, "<");
    WriteText(standardOutput, variables.At(0)->value);
    WriteText(standardOutput, ">");
    WriteLineEnd(standardOutput);
    EndProgram(0);
  });
  std::string before = ReadTerminalUntil(child.master, "Laufwerk:", 5000);
  EXPECT_NE(before.find("Laufwerk:"), std::string::npos) << "the prompt must show before input";
  TypeOnTerminal(child.master, "D\r");
  std::string rest;
  int status = WaitTerminalChild(child, 5000, &rest);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(rest.find("<D>"), std::string::npos) << rest;
}

}  // namespace
