// The ordered collections and the variable table's prompt.
#include "config/tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/program_child.h"
#include "tests/support/scratch_dir.h"

namespace {

TEST(OrderedCollection, VisitCoversOnlyTheEntriesAtItsStartWhileTheTableGrows) {
  VariableTable table;
  table.Init(10, 2);
  for (int i = 0; i < 10; ++i) table.Append(NewVariableEntry("_N", "a_b", EntryKind::Const, nullptr));
  ASSERT_EQ(table.Count(), 10u);  // full to its room: the first append of the visit grows it
  int visited = 0;
  table.VisitInOrder([&](VariableEntry& entry) {
    ++visited;
    table.Append(NewVariableEntry(entry.name + 1, entry.value, EntryKind::Const, nullptr));
  });
  EXPECT_EQ(visited, 10);
  EXPECT_EQ(table.Count(), 20u);
  EXPECT_STREQ(table.At(19)->name, "N");
  table.Release();
}

TEST(OrderedCollection, FirstMatchTakesTheEarliest) {
  VariableTable table;
  table.Init(10, 2);
  table.Append(NewVariableEntry("A", "1", EntryKind::Const, nullptr));
  table.Append(NewVariableEntry("A", "2", EntryKind::Const, nullptr));
  VariableEntry* found =
      table.FirstMatch([](const VariableEntry& e) { return std::string(e.name) == "A"; });
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found->value, "1");
  EXPECT_EQ(table.FirstMatch([](const VariableEntry&) { return false; }), nullptr);
  table.Release();
}

TEST(OrderedCollection, EmptyTextsAreNull) {
  VariableEntry* entry = NewVariableEntry("X", "", EntryKind::Var, "");
  EXPECT_EQ(entry->value, nullptr);
  EXPECT_EQ(entry->description, nullptr);
  FreeItem(entry);
}

// Runs a prompt for a variable with the given description in a child with standard input from a
// file of the given bytes; returns what was written and the exit code (99 after a value).
struct PromptResult {
  std::string output;
  std::string value;
};

class PromptTest : public ::testing::Test {
 protected:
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
          variables.PromptValue(*variables.At(0));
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

}  // namespace
