// Template expansion: references, plain text, and the configuration error.
#include "edit/line_template.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/config_reader.h"
#include "config/tables.h"
#include "tests/support/program_child.h"
#include "tests/support/scratch_dir.h"

namespace {

class LineTemplateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    variables.Init(10, 2);
    variables.Append(NewVariableEntry("PATHDIR", "C:\\TOOLS", EntryKind::Const, nullptr));
  }

  std::string Expanded(const char* lineTemplate) {
    TextStream out;
    CreateText(out, dir.File("out").c_str());
    WriteExpandedLine(out, lineTemplate);
    CloseText(out);
    return ReadFileBytes(dir.File("out"));
  }

  ScratchDir dir;
};

TEST_F(LineTemplateTest, Expansions) {
  struct Case {
    const char* lineTemplate;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"SET TOOLS=[PATHDIR]", "SET TOOLS=C:\\TOOLS"},
      {"PATH [pathdir];%PATH%", "PATH C:\\TOOLS;%PATH%"},
      {"[PATHDIR];[PATHDIR]", "C:\\TOOLS;C:\\TOOLS"},
      {"[PATHDIR][PATHDIR]", "C:\\TOOLSC:\\TOOLS"},
      {"] and [PATHDIR]", "] and C:\\TOOLS"},
      {"REM no references", "REM no references"},
      {"", ""},
      {"two\r\nlines [PATHDIR]", "two\r\nlines C:\\TOOLS"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Expanded(c.lineTemplate), c.line + "\r\n") << c.lineTemplate;
  }
}

TEST_F(LineTemplateTest, ValuesAreInsertedUnchanged) {
  variables.Append(NewVariableEntry("B", "[PATHDIR]]", EntryKind::Const, nullptr));
  variables.Append(NewVariableEntry("E", nullptr, EntryKind::Const, nullptr));
  variables.Append(NewVariableEntry("pathdir", "second", EntryKind::Var, nullptr));
  EXPECT_EQ(Expanded("<[B]>"), "<[PATHDIR]]>\r\n");
  EXPECT_EQ(Expanded("a[E]b"), "ab\r\n");
  EXPECT_EQ(Expanded("[Pathdir]"), "C:\\TOOLS\r\n") << "the first of two equal names wins";
}

TEST_F(LineTemplateTest, LineLongerThan255IsWrittenWhole) {
  std::string value(200, 'v');
  variables.Append(NewVariableEntry("LONG", value.c_str(), EntryKind::Const, nullptr));
  EXPECT_EQ(Expanded("[LONG]-[LONG]-[LONG]"), value + "-" + value + "-" + value + "\r\n");
}

TEST_F(LineTemplateTest, UnknownReferenceIsConfigurationError) {
  std::string out = dir.File("report");
  std::string temporary = dir.File("tmp");
  for (const char* lineTemplate : {"[ PATHDIR ]", "[PATH]", "[]", "[A[B]", "SET X=[PATHDIR",
                                   "ok [PATHDIR] then [MISSING]"}) {
    EXPECT_EXIT(
        {
          StartUpWithOutputTo(out);
          lineNumber = 12;
          std::strcpy(configLine, "FILE x \\E t");
          TextStream stream;
          CreateText(stream, temporary.c_str());
          WriteText(stream, "before");
          WriteLineEnd(stream);
          CloseText(stream);
          CreateText(stream, temporary.c_str());
          WriteExpandedLine(stream, lineTemplate);
          _exit(99);
        },
        ::testing::ExitedWithCode(1), "")
        << lineTemplate;
    EXPECT_EQ(ReadFileBytes(out), "Fehler beim Lesen des Config-Files in Zeile 12.\r\nFILE x \\E t\r\n");
    EXPECT_EQ(ReadFileBytes(temporary), "") << "nothing of the line is written";
  }
}

}  // namespace
