// Template expansion: references, plain text, and the failing references that it returns.
#include "edit/line_template.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/tables.h"
#include "platform/heap.h"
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
    EXPECT_EQ(WriteExpandedLine(out, lineTemplate), TemplateResult::Done) << lineTemplate;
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

// The stored form: a backslash marks the character after it as a literal one, a "[" that opens no
// reference, or a backslash, also inside a reference's name.
TEST_F(LineTemplateTest, LiteralsOfTheStoredTemplate) {
  variables.Append(NewVariableEntry("A[B", "bracket", EntryKind::Const, nullptr));
  variables.Append(NewVariableEntry("C\\D", "backslash", EntryKind::Const, nullptr));
  struct Case {
    const char* lineTemplate;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"\\[Paths]", "[Paths]"},
      {"\\[[PATHDIR]]", "[C:\\TOOLS]"},
      {"\\\\[PATHDIR]", "\\C:\\TOOLS"},
      {"DEVICE=C:\\\\DOS\\\\HIMEM.SYS", "DEVICE=C:\\DOS\\HIMEM.SYS"},
      {"[A\\[B]", "bracket"},
      {"[c\\\\d]", "backslash"},
      {"\\[no close", "[no close"},
      {"end\\", "end\\"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Expanded(c.lineTemplate), c.line + "\r\n") << c.lineTemplate;
  }
}

TEST_F(LineTemplateTest, ExpansionIntoText) {
  char* text = nullptr;
  std::size_t length = 0;
  ASSERT_EQ(ExpandTemplate("a\r\n[PATHDIR]\\[", text, length), TemplateResult::Done);
  EXPECT_EQ(std::string(text, length), "a\r\nC:\\TOOLS[");
  EXPECT_EQ(text[length], '\0');
  FreeMem(text);
  EXPECT_EQ(ExpandTemplate("[NONE]", text, length), TemplateResult::UnknownReference);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(ExpandTemplate("[PATHDIR", text, length), TemplateResult::NoClosingBracket);
}

TEST_F(LineTemplateTest, LineLongerThan255IsWrittenWhole) {
  std::string value(200, 'v');
  variables.Append(NewVariableEntry("LONG", value.c_str(), EntryKind::Const, nullptr));
  EXPECT_EQ(Expanded("[LONG]-[LONG]-[LONG]"), value + "-" + value + "-" + value + "\r\n");
}

// A failing reference is returned, and nothing of the line reaches the stream: also not when the
// expansion before it is longer than the stream's 128-byte buffer, which a write as the template
// goes would have filled and written out.
TEST_F(LineTemplateTest, FailingReferenceIsReturnedWithNothingWritten) {
  std::string value(200, 'v');
  variables.Append(NewVariableEntry("LONG", value.c_str(), EntryKind::Const, nullptr));
  struct Case {
    const char* lineTemplate;
    TemplateResult result;
  };
  const std::vector<Case> cases = {
      {"[ PATHDIR ]", TemplateResult::UnknownReference},
      {"[PATH]", TemplateResult::UnknownReference},
      {"[]", TemplateResult::UnknownReference},
      {"[A[B]", TemplateResult::UnknownReference},
      {"SET X=[PATHDIR", TemplateResult::NoClosingBracket},
      {"ok [PATHDIR] then [MISSING]", TemplateResult::UnknownReference},
      {"[LONG] then [MISSING]", TemplateResult::UnknownReference},
      {"[LONG][PATHDIR] then [LONG", TemplateResult::NoClosingBracket},
      {"[PATHDIR\\]", TemplateResult::NoClosingBracket},
      {"\\[PATHDIR] [", TemplateResult::NoClosingBracket},
  };
  std::string path = dir.File("out");
  for (const auto& c : cases) {
    TextStream out;
    CreateText(out, path.c_str());
    EXPECT_EQ(WriteExpandedLine(out, c.lineTemplate), c.result) << c.lineTemplate;
    CloseText(out);
    EXPECT_EQ(ReadFileBytes(path), "") << "nothing of the line is written: " << c.lineTemplate;
  }
}

}  // namespace
