// Parameters of the argument text, and the ending of the process.
#include "platform/process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/text_stream.h"
#include "tests/support/program_child.h"
#include "tests/support/scratch_dir.h"

namespace {

// Hands the arguments to the layer as the system's loader would.
void Load(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  std::string name = "talvek";
  argv.push_back(name.data());
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  SystemStartUp(static_cast<int>(argv.size() - 1), argv.data());
}

// Every parameter of the arguments, each of which must fit.
std::vector<std::string> Parameters(const std::vector<std::string>& arguments) {
  Load(arguments);
  std::vector<std::string> words;
  for (int i = 1; i <= ParameterCount(); ++i) {
    char text[kTextSize];
    EXPECT_TRUE(ParameterText(i, text)) << "parameter " << i;
    words.emplace_back(text);
  }
  return words;
}

TEST(Parameters, Splitting) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> words;
  };
  const std::vector<Case> cases = {
      {"nothing", {}, {}},
      {"blanks and a TAB around words", {"  ADD  one \t two "}, {"ADD", "one", "two"}},
      {"an argument with a blank is two words", {"ADD", "\"a b\""}, {"ADD", "\"a", "b\""}},
      {"control characters separate",
       {"a\x01"
        "b\x1F"
        "c"},
       {"a", "b", "c"}},
      {"empty arguments vanish", {"", "x", ""}, {"x"}},
      {"backslashes are ordinary", {"C:\\TOOLS\\"}, {"C:\\TOOLS\\"}},
      {"bytes above 7Fh are word characters", {"\x94\xFF"}, {"\x94\xFF"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Parameters(c.arguments), c.words) << c.name;
  }
}

TEST(Parameters, IndexAboveCountGivesEmptyText) {
  Load({"ADD", "one", "two"});
  char text[kTextSize] = "unchanged";
  EXPECT_TRUE(ParameterText(4, text));
  EXPECT_STREQ(text, "");
}

TEST(Parameters, WordLongerThan255DoesNotFit) {
  Load({std::string(300, 'w')});
  ASSERT_EQ(ParameterCount(), 1);
  char text[kTextSize];
  EXPECT_FALSE(ParameterText(1, text));
  // What the text holds of the word depends on how much of the command line the system keeps.
  std::string kept(text);
  EXPECT_GT(kept.size(), 0u);
  EXPECT_LE(kept.size(), 255u);
  EXPECT_EQ(kept, std::string(kept.size(), 'w'));
}

TEST(Formats, HexAndDecimal) {
  char out[16] = {};
  FormatHex(0xC0000005, 8, out);
  EXPECT_EQ(std::string(out, 8), "C0000005");
  FormatHex(0x2A, 4, out);
  EXPECT_EQ(std::string(out, 4), "002A");
  EXPECT_EQ(FormatDecimal(2, 3, out), 3);
  EXPECT_EQ(std::string(out, 3), "002");
  EXPECT_EQ(FormatDecimal(203, 1, out), 3);
  EXPECT_EQ(std::string(out, 3), "203");
  EXPECT_EQ(FormatDecimal(0, 1, out), 1);
  EXPECT_EQ(out[0], '0');
}

TEST(Ending, EndProgramWritesOutWaitingCharacters) {
  ScratchDir dir;
  std::string path = dir.File("out");
  EXPECT_EXIT(
      {
        StartUpWithOutputTo(path);
        WriteText(standardOutput, "waiting");
        EndOutput(standardOutput);
        EndProgram(7);
      },
      ::testing::ExitedWithCode(7), "");
  EXPECT_EQ(ReadFileBytes(path), "waiting");
}

TEST(Ending, RunTimeErrorExitsWithNumberModulo256) {
  ScratchDir dir;
  std::string path = dir.File("out");
  struct Case {
    int number;
    int exitCode;
  };
  for (Case c : {Case{300, 44}, Case{-206, 50}, Case{203, 203}}) {
    EXPECT_EXIT(
        {
          StartUpWithOutputTo(path);
          RunTimeError(c.number, 0);
        },
        ::testing::ExitedWithCode(c.exitCode), "")
        << c.number;
  }
}

}  // namespace
