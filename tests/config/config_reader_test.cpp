// The configuration reader: line kinds, operands, escapes and the configuration error report.
#include "config/config_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/tables.h"
#include "platform/io_failure.h"
#include "tests/support/program_child.h"
#include "tests/support/scratch_dir.h"

namespace {

std::string Text(const char* text) { return text == nullptr ? "" : text; }

// What an entry of either table holds, as one line for comparison.
std::string Describe(const VariableEntry& entry) {
  return std::string(entry.kind == EntryKind::Const ? "Const" : "Var") + "|" + Text(entry.name) +
         "|" + Text(entry.value) + "|" + Text(entry.description);
}
std::string Describe(const FileEntry& entry) {
  return "File|" + Text(entry.fileName) + "|" + Text(entry.pattern) + "|" +
         Text(entry.lineTemplate);
}

class ConfigReaderTest : public ::testing::Test {
 protected:
  // Reads bytes as the configuration file; returns the entries of both tables.
  std::vector<std::string> Read(const std::string& bytes) {
    WriteFileBytes(dir.File("Talvek.CFG"), bytes);
    std::strcpy(configFileName, dir.File("Talvek.CFG").c_str());
    lineNumber = 0;
    ReadConfig();
    std::vector<std::string> entries;
    variables.VisitInOrder([&](const VariableEntry& e) { entries.push_back(Describe(e)); });
    files.VisitInOrder([&](const FileEntry& e) { entries.push_back(Describe(e)); });
    return entries;
  }

  ScratchDir dir;
};

TEST_F(ConfigReaderTest, LinesAndTheirEntries) {
  struct Case {
    std::string line;
    std::vector<std::string> entries;
  };
  const std::vector<Case> cases = {
      {"; Werkzeuge einrichten", {}},
      {"", {}},
      {" \t  ", {}},
      {"   ; indented comment", {}},
      {"CONST TOOLDIR C:\\TOOLS", {"Const|TOOLDIR|C:\\TOOLS|"}},
      {"CONST   X   a   b  ", {"Const|X|a   b|"}},
      {"CONST EMPTY", {"Const|EMPTY||"}},
      {"const a 1", {"Const|a|1|"}},
      {"Const Path x", {"Const|Path|x|"}},
      {"VAR DRIVE Laufwerk der Daten", {"Var|DRIVE||Laufwerk der Daten"}},
      {"VAR TARGET", {"Var|TARGET||"}},
      {"VAR\tNAME\ta description", {"Var|NAME||a description"}},
      {"CONSTANT X 1", {}},
      {"Constant X 1", {}},
      {"VAR", {}},
      {"VARS X y", {}},
      {"FILE C:\\AUTOEXEC.BAT \\E SET PATH=%PATH%;[TOOLDIR]",
       {"File|C:\\AUTOEXEC.BAT|\x1A|SET PATH=%PATH%;[TOOLDIR]"}},
      {"FILE C:\\CONFIG.SYS FILES\\T=\\T30 FILES=40",
       {"File|C:\\CONFIG.SYS|FILES\t=\t30|FILES=40"}},
      {"FILE C:\\X.INI", {"File|C:\\X.INI||"}},
      {"file a.ini \\e\\t x\\ny\\Nz", {"File|a.ini|\x1A\t|x\r\ny\r\nz"}},
      {"FILE a.ini ; ;x; comment-like", {"File|a.ini|;|;x; comment-like"}},
      // A pattern takes a backslash and a "[" as themselves; a template keeps both escapes, for
      // its writer to tell a literal "[" from one that opens a reference.
      {"FILE C:\\CONFIG.SYS DEVICE=C:\\\\DOS\\\\HIMEM.SYS x",
       {"File|C:\\CONFIG.SYS|DEVICE=C:\\DOS\\HIMEM.SYS|x"}},
      {"FILE a.ini \\[Paths] \\[Paths]\\n\\\\[A]\\\\",
       {"File|a.ini|[Paths]|\\[Paths]\r\n\\\\[A]\\\\"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Read(c.line + "\r\n"), c.entries) << c.line;
  }
}

TEST_F(ConfigReaderTest, OrderAndDuplicates) {
  EXPECT_EQ(Read("CONST A 1\r\nVAR B b\r\nFILE f p t\r\nCONST A 2\r\n"),
            (std::vector<std::string>{"Const|A|1|", "Var|B||b", "Const|A|2|", "File|f|p|t"}));
}

TEST_F(ConfigReaderTest, EmptyAndCommentOnlyFiles) {
  EXPECT_TRUE(Read("").empty());
  EXPECT_TRUE(Read("; only\r\n;comments\r\n").empty());
  EXPECT_EQ(lineNumber, 2);
}

TEST_F(ConfigReaderTest, EndOfTextEndsTheFile) {
  EXPECT_EQ(Read("CONST A 1\r\n\x1A"
                 "CONST B 2\r\n"),
            (std::vector<std::string>{"Const|A|1|"}));
}

// The report of a configuration error, and its exit code 1.
class ConfigErrorTest : public ::testing::Test {
 protected:
  std::string ReportFor(const std::string& bytes) {
    WriteFileBytes(dir.File("Talvek.CFG"), bytes);
    std::string config = dir.File("Talvek.CFG");
    std::string out = dir.File("out");
    EXPECT_EXIT(
        {
          StartUpWithOutputTo(out);
          std::strcpy(configFileName, config.c_str());
          ReadConfig();
          _exit(99);
        },
        ::testing::ExitedWithCode(1), "");
    return ReadFileBytes(out);
  }
  ScratchDir dir;
};

// Each fault with the line that names it: the escape as written and its column in the line as
// read, or the LF of a file with LF line ends (the line shown up to it).
TEST_F(ConfigErrorTest, NamesTheFault) {
  const std::string hint = "; \\\\ f\x81r \\, Pfade in eine CONST";
  const std::string escape = " ist kein Escape" + hint;
  const std::string endOfText = " beendet die Datei" + hint;
  const std::string lf =
      "Das Config-File hat LF-Zeilenenden; in CR LF umwandeln, z.B. mit unix2dos\r\n";
  struct Case {
    std::string config;
    std::string shown;
    std::string naming;
  };
  const std::vector<Case> cases = {
      {"FILE a \\E x\\\r\n", "FILE a \\E x\\", "\\ in Spalte 12" + escape + "\r\n"},
      {"FILE a \\E x\\\\\\\r\n", "FILE a \\E x\\\\\\", "\\ in Spalte 14" + escape + "\r\n"},
      {"FILE a \\X y\r\n", "FILE a \\X y", "\\X in Spalte 8" + escape + "\r\n"},
      {"FILE a \\E \\1\r\n", "FILE a \\E \\1", "\\1 in Spalte 11" + escape + "\r\n"},
      {"FILE a p\\ y\r\n", "FILE a p\\ y", "\\  in Spalte 9" + escape + "\r\n"},
      {"\t FILE a \\E DEVICE=[TOOLDIR]\\X.SYS\r\n", "\t FILE a \\E DEVICE=[TOOLDIR]\\X.SYS",
       "\\X in Spalte 29" + escape + "\r\n"},
      {"FILE a \\E [A\\]\r\n", "FILE a \\E [A\\]", "\\] in Spalte 13" + escape + "\r\n"},
      {"FILE a \\] x\r\n", "FILE a \\] x", "\\] in Spalte 8" + escape + "\r\n"},
      // A 1Ah ends the text: a template may end with one only behind the end marker.
      {"FILE a \\E DEVICE=C:\\EMM386.EXE\r\n", "FILE a \\E DEVICE=C:\\EMM386.EXE",
       "\\E in Spalte 20" + endOfText + "\r\n"},
      {"FILE a \\E x\\ey\r\n", "FILE a \\E x\\ey", "\\e in Spalte 12" + endOfText + "\r\n"},
      {"FILE a X x\\E\r\n", "FILE a X x\\E", "\\E in Spalte 11" + endOfText + "\r\n"},
      {"FILE a \\e\\t x\\E\r\n", "FILE a \\e\\t x\\E", "\\E in Spalte 14" + endOfText + "\r\n"},
      // An escape error comes before a misplaced 1Ah of the same template.
      {"FILE a X \\Ex\\Q\r\n", "FILE a X \\Ex\\Q", "\\Q in Spalte 13" + escape + "\r\n"},
      // A LF anywhere in a line, comments included and beyond its 255th character.
      {"; comment\nFILE a \\E x\n", "; comment", lf},
      {"CONST A 1\nCONST B 2\n", "CONST A 1", lf},
      {"CONST A 1\r\n; " + std::string(300, 'x') + "\n\r\n", "; " + std::string(253, 'x'), lf},
      {"CONST A 1\r\n\nFILE a \\E x\r\n", "", lf},
  };
  for (const Case& c : cases) {
    std::size_t line = c.config.rfind("CONST A 1\r\n", 0) == 0 ? 2 : 1;
    EXPECT_EQ(ReportFor(c.config), "Fehler beim Lesen des Config-Files in Zeile " +
                                       std::to_string(line) + ".\r\n" + c.shown + "\r\n" + c.naming)
        << c.config;
  }
}

// A 1Ah at the end of a template behind the end marker is the file's end mark, as written.
TEST_F(ConfigReaderTest, EndOfTextEndingATemplateBehindTheEndMarker) {
  EXPECT_EQ(Read("FILE a \\E x\\e\r\nFILE a \\E \\E\r\n"),
            (std::vector<std::string>{"File|a|\x1A|x\x1A", "File|a|\x1A|\x1A"}));
}

TEST_F(ConfigErrorTest, ReportsTheLineNumberAndTheLineAsRead) {
  std::string config =
      "CONST A 1\r\nCONST B 2\r\n; a comment\r\nVAR C c\r\nVAR D d\r\nFILE x.ini \\E ok\r\n"
      "  FILE  y.ini \\E bad\\q  \r\n";
  EXPECT_EQ(ReportFor(config),
            "Fehler beim Lesen des Config-Files in Zeile 7.\r\n  FILE  y.ini \\E bad\\q  \r\n"
            "\\q in Spalte 21 ist kein Escape; \\\\ f\x81r \\, Pfade in eine CONST\r\n");
}

TEST_F(ConfigErrorTest, LineNumbersDoNotWrap) {
  std::string config;
  for (int i = 1; i < 40000; ++i) config += ";\r\n";
  config += "FILE x \\E \\\r\n";
  EXPECT_EQ(
      ReportFor(config),
      "Fehler beim Lesen des Config-Files in Zeile 40000.\r\nFILE x \\E \\\r\n\\ in Spalte 11 "
      "ist kein Escape; \\\\ f\x81r \\, Pfade in eine CONST\r\n");
}

TEST(ConfigErrorReport, NamesTheLineItIsGiven) {
  ScratchDir dir;
  std::string out = dir.File("out");
  struct Case {
    long number;
    const char* line;
    ConfigFault fault;
    std::string report;
  };
  for (const Case& c :
       {Case{12,
             "  FILE x \\E [NONE]",
             {"Keine CONST und keine VAR f\x81r den Verweis ", "[NONE] x", 6, 0, nullptr},
             "Zeile 12.\r\n  FILE x \\E [NONE]\r\nKeine CONST und keine VAR f\x81r den Verweis "
             "[NONE]\r\n"},
        Case{3, nullptr, {}, "Zeile 3.\r\n\r\n\r\n"},
        // A line break of a template is shown as its escape.
        Case{5,
             "x",
             {"<", "a\r\nb", 4, 7, ">"},
             "Zeile 5.\r\nx\r\n<a\\Nb in Spalte 7>; \\\\ f\x81r \\, Pfade in eine CONST\r\n"}}) {
    EXPECT_EXIT(
        {
          StartUpWithOutputTo(out);
          lineNumber = 40;
          ConfigError(c.number, c.line, c.fault);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(ReadFileBytes(out), "Fehler beim Lesen des Config-Files in " + c.report) << c.number;
  }
}

// Without ending the program: false at a faulty line, with what came before it read, or at a file
// that cannot be opened, with its failure pending.
TEST_F(ConfigReaderTest, TryReadingStopsAtTheFirstFault) {
  WriteFileBytes(dir.File("Talvek.CFG"), "VAR A a\r\n; x\r\nFILE f \\E \\x\r\nVAR B b\r\n");
  std::strcpy(configFileName, dir.File("Talvek.CFG").c_str());
  EXPECT_FALSE(TryReadConfig());
  EXPECT_EQ(lineNumber, 3);
  EXPECT_EQ(ioFailure, 0);
  EXPECT_EQ(variables.Count(), 1u);
  EXPECT_EQ(files.Count(), 0u);

  std::strcpy(configFileName, dir.File("missing.cfg").c_str());
  EXPECT_FALSE(TryReadConfig());
  EXPECT_EQ(TakeIoFailure(), 2);

  WriteFileBytes(dir.File("Talvek.CFG"), "VAR A a\r\nFILE f \\E \\\\[A]\r\n");
  std::strcpy(configFileName, dir.File("Talvek.CFG").c_str());
  EXPECT_TRUE(TryReadConfig());
  EXPECT_EQ(files.Count(), 1u);
}

TEST(ConfigFile, MissingFileIsRunTimeError2) {
  ScratchDir dir;
  std::string out = dir.File("out");
  std::string missing = dir.File("missing.cfg");
  EXPECT_EXIT(
      {
        StartUpWithOutputTo(out);
        std::strcpy(configFileName, missing.c_str());
        ReadConfig();
        _exit(99);
      },
      ::testing::ExitedWithCode(2), "");
}

}  // namespace
