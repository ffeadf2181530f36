// The dry run's diff of an edit, the edits of one target one after the other without a change to
// it, and the test whether a target already holds the new text.
#include "edit/dry_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/tables.h"
#include "edit/edit_options.h"
#include "platform/messages.h"
#include "tests/support/program_child.h"
#include "tests/support/scratch_dir.h"

namespace {

struct Edit {
  const char* target;
  const char* pattern;
  const char* lineTemplate;  // as the configuration reader stores it
};

class DryRunTest : public ::testing::Test {
 protected:
  // Shows the edits one after the other in a child, with the pending copy-back of pending when
  // given, and returns what they wrote; the child ends with exitCode.
  std::string Shown(const std::vector<Edit>& edits, bool onlyIfMissing = false,
                    const char* pending = nullptr, int exitCode = 0) {
    std::string out = dir.File("out");
    EXPECT_EXIT(
        {
          StartUpWithOutputTo(out);
          TableOfA();
          for (const Edit& edit : edits) {
            files.Append(NewFileEntry(edit.target, edit.pattern, edit.lineTemplate, 7, "FILE"));
          }
          editOptions.addOnlyIfMissing = onlyIfMissing;
          if (pending != nullptr) NamePendingCopy(pending);
          files.VisitInOrder([](const FileEntry& entry) { ShowEdit(entry); });
          EndProgram(0);
        },
        ::testing::ExitedWithCode(exitCode), "");
    return ReadFileBytes(out);
  }

  // What the test whether the target holds the new text wrote; it must find it when there.
  std::string AlreadyThere(const std::string& lineTemplate, bool there) {
    std::string out = dir.File("out");
    EXPECT_EXIT(
        {
          StartUpWithOutputTo(out);
          TableOfA();
          files.Append(NewFileEntry("t.txt", "", lineTemplate.c_str(), 1, "FILE"));
          long lines = 0;
          EndProgram(PlaceOfBlock(*files.At(0), lines) >= 0 ? 10 : 11);
        },
        ::testing::ExitedWithCode(there ? 10 : 11), "");
    return ReadFileBytes(out);
  }

  static void TableOfA() {
    variables.Init(10, 2);
    files.Init(10, 2);
    variables.Append(NewVariableEntry("A", "a", EntryKind::Const, nullptr));
  }

  void Target(const std::string& bytes) { WriteFileBytes(dir.File("t.txt"), bytes); }

  ScratchDir dir{true};
};

// The lines 1 to count, each with CR LF.
std::string Numbered(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += std::to_string(i) + "\r\n";
  return text;
}

TEST_F(DryRunTest, DiffWithThreeLinesOfContext) {
  Target(Numbered(9));
  EXPECT_EQ(Shown({{"t.txt", "5", "new [A]"}}),
            "--- t.txt\r\n+++ t.txt\r\n@@ -3,6 +3,7 @@\r\n 3\r\n 4\r\n 5\r\n+new a\r\n 6\r\n 7\r\n"
            " 8\r\n");
  EXPECT_EQ(ReadFileBytes(dir.File("t.txt")), Numbered(9)) << "the target is not changed";
  EXPECT_FALSE(FileExists(dir.File("Talvek.TMP")));
}

TEST_F(DryRunTest, ContextAtTheEdges) {
  struct Case {
    std::string target;
    const char* pattern;
    std::string hunk;
    std::string note = "";  // the line before the diff
  };
  const std::vector<Case> cases = {
      {Numbered(9), "1", "@@ -1,4 +1,5 @@\r\n 1\r\n+N\r\n 2\r\n 3\r\n 4\r\n"},
      {Numbered(2), "\x1A", "@@ -1,2 +1,3 @@\r\n 1\r\n 2\r\n+N\r\n"},
      {Numbered(1), "x\t\\\x1A", "@@ -1 +1,2 @@\r\n 1\r\n+N\r\n",
       std::string(message::kNote) + message::kNoteUnmatched + "x\\T\\\\\\E\r\n"},
      {"", "\x1A", "@@ -0,0 +1 @@\r\n+N\r\n"},
      {"", "x", "@@ -0,0 +1 @@\r\n+N\r\n",
       std::string(message::kNote) + message::kNoteUnmatched + "x\r\n"},
      {Numbered(9), "9", "@@ -7,3 +7,4 @@\r\n 7\r\n 8\r\n 9\r\n+N\r\n"},
  };
  for (const Case& c : cases) {
    Target(c.target);
    EXPECT_EQ(Shown({{"t.txt", c.pattern, "N"}}), c.note + "--- t.txt\r\n+++ t.txt\r\n" + c.hunk)
        << c.pattern;
  }
}

TEST_F(DryRunTest, NewTextOfSeveralLines) {
  Target(Numbered(2));
  EXPECT_EQ(Shown({{"t.txt", "1", "\\[x]\r\n[A]\r\n"}}),
            "--- t.txt\r\n+++ t.txt\r\n@@ -1,2 +1,5 @@\r\n 1\r\n+[x]\r\n+a\r\n+\r\n 2\r\n");
}

// The second edit shows its change on what the first would have left, also when it names the
// target otherwise; lines of the first edit's new text are context, and a pattern can match one.
TEST_F(DryRunTest, LaterEditsOfOneTargetSeeTheEarlierOnes) {
  Target(Numbered(4));
  EXPECT_EQ(Shown({{"t.txt", "2", "x"}, {"./t.txt", "x", "y\r\nz"}, {"t.txt", "\x1A", "w"}}),
            "--- t.txt\r\n+++ t.txt\r\n@@ -1,4 +1,5 @@\r\n 1\r\n 2\r\n+x\r\n 3\r\n 4\r\n"
            "--- ./t.txt\r\n+++ ./t.txt\r\n@@ -1,5 +1,7 @@\r\n 1\r\n 2\r\n x\r\n+y\r\n+z\r\n"
            " 3\r\n 4\r\n"
            "--- t.txt\r\n+++ t.txt\r\n@@ -5,3 +5,4 @@\r\n z\r\n 3\r\n 4\r\n+w\r\n");
  EXPECT_EQ(ReadFileBytes(dir.File("t.txt")), Numbered(4));
}

// An edit whose place lies inside the new lines of an earlier one splits them.
TEST_F(DryRunTest, EditInsideTheNewLinesOfAnEarlierOne) {
  Target("1\r\n2\r\n");
  std::string shown =
      Shown({{"t.txt", "1", "x\r\ny\r\nz"}, {"t.txt", "y", "w"}, {"t.txt", "w", "v"}});
  EXPECT_EQ(shown.substr(shown.rfind("---")),
            "--- t.txt\r\n+++ t.txt\r\n@@ -2,5 +2,6 @@\r\n x\r\n y\r\n w\r\n+v\r\n z\r\n 2\r\n");
}

TEST_F(DryRunTest, EditsOfOtherTargetsDoNotMix) {
  Target("1\r\n");
  WriteFileBytes(dir.File("u.txt"), "1\r\n");
  EXPECT_EQ(Shown({{"t.txt", "1", "t"}, {"u.txt", "1", "u"}}),
            "--- t.txt\r\n+++ t.txt\r\n@@ -1 +1,2 @@\r\n 1\r\n+t\r\n"
            "--- u.txt\r\n+++ u.txt\r\n@@ -1 +1,2 @@\r\n 1\r\n+u\r\n");
}

// Lines are read by the line rules and shown whole; what else the rewrite changes is a note.
TEST_F(DryRunTest, NoteOnLineEndsAndTheEndOfText) {
  const std::string diff = "--- t.txt\r\n+++ t.txt\r\n@@ -1,2 +1,3 @@\r\n 1\r\n 2\r\n+N\r\n";
  const std::string lineEnds = "Hinweis: Zeilenenden werden CR LF\r\n";
  const std::string both =
      "Hinweis: Zeilenenden werden CR LF, der Text ab dem Zeichen 1Ah "
      "entf\x84llt\r\n";
  const std::string endOfText = "Hinweis: der Text ab dem Zeichen 1Ah entf\x84llt\r\n";
  struct Case {
    std::string target;
    std::string note;
  };
  const std::vector<Case> cases = {
      {"1\r\n2\r\n", ""},
      {"1\r2\r\n", lineEnds},
      {"1\r\n2", lineEnds},
      {"1\r\n2\r", lineEnds},
      {"1\r\n2\r\n\x1A", endOfText},
      {"1\r\n2\x1Arest", both},
      {"1\r\n2\r\n\x1Ax", endOfText},
  };
  for (const Case& c : cases) {
    Target(c.target);
    EXPECT_EQ(Shown({{"t.txt", "\x1A", "N"}}), c.note + diff) << c.target;
  }
  // After an earlier edit, the target would have been rewritten with CR LF only.
  Target("1\r2");
  EXPECT_EQ(Shown({{"t.txt", "1", "x"}, {"t.txt", "x", "y"}}),
            lineEnds + "--- t.txt\r\n+++ t.txt\r\n@@ -1,2 +1,3 @@\r\n 1\r\n+x\r\n 2\r\n" +
                "--- t.txt\r\n+++ t.txt\r\n@@ -1,3 +1,4 @@\r\n 1\r\n x\r\n+y\r\n 2\r\n");
}

TEST_F(DryRunTest, LongLinesAndNulBytesAreShownWhole) {
  std::string longLine(300, 'v');
  longLine += std::string(1, '\0') + "w";
  Target(longLine + "\r\n");
  EXPECT_EQ(Shown({{"t.txt", "\x1A", "N"}}),
            "--- t.txt\r\n+++ t.txt\r\n@@ -1 +1,2 @@\r\n " + longLine + "\r\n+N\r\n");
}

// The pending copy-back's target is read from the temporary file, which the copy-back would copy
// over it; the line that names it comes first.
TEST_F(DryRunTest, PendingCopyBackIsNamedAndItsTextRead) {
  Target("old\r\n");
  WriteFileBytes(dir.File("Talvek.TMP"), "new\r\n");
  EXPECT_EQ(Shown({{"t.txt", "\x1A", "N"}}, false, "./t.txt"),
            "Ausstehend: unterbrochenes kopieren von Talvek.TMP auf ./t.txt\r\n"
            "--- t.txt\r\n+++ t.txt\r\n@@ -1 +1,2 @@\r\n new\r\n+N\r\n");
  EXPECT_EQ(ReadFileBytes(dir.File("t.txt")), "old\r\n");
  EXPECT_EQ(ReadFileBytes(dir.File("Talvek.TMP")), "new\r\n");
}

TEST_F(DryRunTest, FaultyTemplateIsAConfigurationError) {
  Target("1\r\n");
  EXPECT_EQ(Shown({{"t.txt", "1", "[NONE]"}}, false, nullptr, 1),
            "Fehler beim Lesen des Config-Files in Zeile 7.\r\nFILE\r\n"
            "Keine CONST und keine VAR f\x81r den Verweis [NONE]\r\n");
}

// A 1Ah at the end of an earlier edit's new text ends the target for the next edit, which drops it
// (and says so); an edit that leaves the target as it is (-u) drops nothing.
TEST_F(DryRunTest, EndOfTextOfAnEarlierEdit) {
  Target("1\r\n");
  const std::string first = "--- t.txt\r\n+++ t.txt\r\n@@ -1 +1,2 @@\r\n 1\r\n+a\x1A\r\n";
  const std::string note =
      "Hinweis: Zeilenenden werden CR LF, der Text ab dem Zeichen 1Ah entf\x84llt\r\n";
  const std::string last = "--- t.txt\r\n+++ t.txt\r\n@@ -1,2 +1,3 @@\r\n 1\r\n a\r\n+c\r\n";
  EXPECT_EQ(Shown({{"t.txt", "\x1A", "a\x1A"}, {"t.txt", "\x1A", "c"}}), first + note + last);
  EXPECT_EQ(
      Shown({{"t.txt", "\x1A", "a\x1A"}, {"t.txt", "\x1A", "1"}, {"t.txt", "\x1A", "c"}}, true),
      first + "Text schon vorhanden in t.txt\r\n" + note + last);
  // On a line of its own, the 1Ah is no line for the next edit.
  EXPECT_EQ(Shown({{"t.txt", "\x1A", "a\r\n\x1A"}, {"t.txt", "\x1A", "c"}}),
            "--- t.txt\r\n+++ t.txt\r\n@@ -1 +1,3 @@\r\n 1\r\n+a\r\n+\x1A\r\n"
            "Hinweis: der Text ab dem Zeichen 1Ah entf\x84llt\r\n" +
                last);
}

// With -u an edit whose new text stands in the target shows the line that says so and counts as
// not made: a later edit sees the target without it.
TEST_F(DryRunTest, TextAlreadyThereIsNotAdded) {
  Target("1\r\nx\r\n2\r\n");
  EXPECT_EQ(Shown({{"t.txt", "1", "x"}, {"t.txt", "1", "y"}, {"t.txt", "y", "x"}}, true),
            "Text schon vorhanden in t.txt\r\n"
            "--- t.txt\r\n+++ t.txt\r\n@@ -1,3 +1,4 @@\r\n 1\r\n+y\r\n x\r\n 2\r\n"
            "Text schon vorhanden in t.txt\r\n");
}

TEST_F(DryRunTest, WhereNewTextStands) {
  struct Case {
    std::string target;
    std::string lineTemplate;
    bool there;
  };
  const std::string longLine = std::string(300, 'v');
  const std::vector<Case> cases = {
      {"1\r\nSET A=a\r\n2\r\n", "SET A=[A]", true},
      {"1\r\nset a=a\r\n", "SET A=[A]", true},  // a to z in either case
      {"SET A=a \t\r\n", "SET A=[A]", true},    // blanks at the end do not count
      {"SET A=\x84\r\n", "SET A=\x8E", false},  // no other letter folds
      {"SET A=aa\r\n", "SET A=[A]", false},     // whole lines
      {"SET  A=a\r\n", "SET A=[A]", false},
      {" SET A=a\r\n", "SET A=[A]", false},
      {"SET A=a", "SET A=[A]", true},  // as the lines are read: a last line without line end
      {"SET A=a\rX\r\n", "SET A=[A]", true},
      {"SET A=a\nX\r\n", "SET A=[A]", false},  // a lone LF is part of the line
      {"X\r\n\x1ASET A=a\r\n", "SET A=[A]", false},
      {"a\r\nb\r\nc\r\n", "b\r\nc", true},
      {"a\r\nb\r\nc\r\n", "a\r\nc", false},  // consecutive lines only
      {"a\r\na\r\nb\r\n", "a\r\nb", true},   // a partial run that starts again
      {"a\r\na\r\na\r\nb\r\n", "a\r\na\r\nb", true},
      {"a\r\nb\r\n", "a\r\nb\r\n", false},  // the new text ends with an empty line
      {"a\r\nb\r\n\r\n", "a\r\nb\r\n", true},
      {"", "", false},
      {"\r\n", "", true},
      {longLine + "\r\n", longLine, true},
      {longLine + "w\r\n", longLine, false},
      {longLine.substr(0, 255) + "\r\n", longLine, false},
      {longLine + '\0' + "\r\n", longLine, false},
  };
  for (const Case& c : cases) {
    Target(c.target);
    EXPECT_EQ(AlreadyThere(c.lineTemplate, c.there),
              c.there ? "Text schon vorhanden in t.txt\r\n" : "")
        << c.target;
  }
}

}  // namespace
