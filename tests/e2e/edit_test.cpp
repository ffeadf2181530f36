// End-to-end cases of the edit pass: where the new line goes, the line rules of a rewritten target,
// the temporary file and its refusals, and the copy-back with its date and time.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/cases.h"

namespace {

namespace fs = std::filesystem;

const std::string kAnnounce = Announce({"t.txt"});

// A configuration of one file edit of t.txt.
std::string EditOfT(const std::string& pattern, const std::string& lineTemplate) {
  return "FILE t.txt " + pattern + " " + lineTemplate + "\r\n";
}

// A run of that one edit on the target t.txt.
RunSpec OneEdit(const std::string& pattern, const std::string& lineTemplate, ScratchFile target) {
  return {.arguments = {"ADD"},
          .files = {{"Talvek.CFG", EditOfT(pattern, lineTemplate)}, {"t.txt", std::move(target)}}};
}

struct stat StatOf(const std::string& directory, const std::string& name) {
  struct stat status {};
  EXPECT_EQ(stat((directory + "/" + name).c_str(), &status), 0) << "stat " << name;
  return status;
}

// A long line that only its first 255 characters let match the pattern KEY\T: the blanks reach
// up to that limit, and text follows behind it.
const std::string kKeyLine = "KEY" + std::string(252, ' ') + "TAIL";
// Lines that end in LF alone: one line of about 400 characters under the line rules, which the
// edit refuses once it has read them.
const std::string kLfLines = [] {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "LINE " + Digits(4) + "\n";
  return text;
}();
const std::string kLongValue = Digits(200);
const std::string kFullDiskTarget = Digits(1100) + "\r\n";
const std::string kTypicalConfig =
    "VAR PATHDIR Verzeichnis der Werkzeuge\r\n"
    "FILE C:\\AUTOEXEC.BAT \\E SET TOOLS=[PATHDIR]\r\n";

const std::vector<ProgramCase>& Cases() {
  static const std::vector<ProgramCase> cases = {
      // Where the new line goes.
      {.name = "new line after the matching line",
       .run = OneEdit("B", "NEW", "A\r\nB\r\nC\r\n"),
       .expect = {.out = kAnnounce},
       .changes = Edited("t.txt", "A\r\nB\r\nNEW\r\nC\r\n")},
      {.name = "only the first matching line counts",
       .run = OneEdit("B", "NEW", "A\r\nB\r\nB\r\n"),
       .expect = {.out = kAnnounce},
       .changes = Edited("t.txt", "A\r\nB\r\nNEW\r\nB\r\n")},
      {.name = "no matching line appends the new line",
       .run = OneEdit("X", "NEW", "A\r\nB\r\nC\r\n"),
       .expect = {.out = kAnnounce},
       .changes = Edited("t.txt", "A\r\nB\r\nC\r\nNEW\r\n")},
      {.name = "end marker appends the new line",
       .run = OneEdit("\\E", "NEW", "A\r\nB\r\nC\r\n"),
       .expect = {.out = kAnnounce},
       .changes = Edited("t.txt", "A\r\nB\r\nC\r\nNEW\r\n")},
      // A template that ends with \E behind the end marker puts an end-of-file mark at the end.
      {.name = "end marker and a template ending with the end-of-text character",
       .run = OneEdit("\\E", "NEW\\e", "A\r\n"),
       .expect = {.out = kAnnounce},
       .changes = Edited("t.txt", "A\r\nNEW\x1A\r\n")},
      // Behind any other pattern the 1Ah would end the target's text in its middle.
      {.name = "template ending with the end-of-text character behind another pattern",
       .run = OneEdit("A", "NEW\\E", "A\r\nB\r\n"),
       .expect = {.out =
                      kBanner + ConfigErrorReport(1, "FILE t.txt A NEW\\E", EndsTheFile("\\E", 17)),
                  .exitCode = 1}},
      {.name = "match on the last line",
       .run = OneEdit("C", "NEW", "A\r\nB\r\nC\r\n"),
       .expect = {.out = kAnnounce},
       .changes = Edited("t.txt", "A\r\nB\r\nC\r\nNEW\r\n")},
      {.name = "segments and letter case in a real target",
       .run = OneEdit("FILES\\T=\\T30", "BUFFERS=20",
                      "REM\r\n  files = 30\r\nfiles = 30\r\nDOS=HIGH\r\n"),
       .expect = {.out = kAnnounce},
       .changes =
           Edited("t.txt", "REM\r\n  files = 30\r\nfiles = 30\r\nBUFFERS=20\r\nDOS=HIGH\r\n")},
      {.name = "empty target gets the new line alone",
       .run = OneEdit("\\E", "NEW", ""),
       .expect = {.out = kAnnounce},
       .changes = Edited("t.txt", "NEW\r\n")},
      {.name = "last line without line end gets one",
       .run = OneEdit("\\E", "NEW", "A\r\nB"),
       .expect = {.out = kAnnounce},
       .changes = Edited("t.txt", "A\r\nB\r\nNEW\r\n")},
      {.name = "a line already there is added again",
       .run = OneEdit("\\E", "NEW", "A\r\nNEW\r\n"),
       .expect = {.out = kAnnounce},
       .changes = Edited("t.txt", "A\r\nNEW\r\nNEW\r\n")},
      {.name = "template with a line break adds two lines",
       .run = OneEdit("A", "ONE\\NTWO", "A\r\nB\r\n"),
       .expect = {.out = kAnnounce},
       .changes = Edited("t.txt", "A\r\nONE\r\nTWO\r\nB\r\n")},
      {.name = "expanded template longer than 255 characters is written whole",
       .run = {.arguments = {"ADD"},
               .files = {{"Talvek.CFG",
                          "CONST V " + kLongValue + "\r\n" + EditOfT("\\E", "[V]-[V]")},
                         {"t.txt", "A\r\n"}}},
       .expect = {.out = kAnnounce},
       .changes = Edited("t.txt", "A\r\n" + kLongValue + "-" + kLongValue + "\r\n")},

      // The line rules of the rewritten target.
      {.name = "CR alone ends a line and LF alone does not",
       .run = OneEdit("\\E", "NEW", "A\rB\nC\r\n"),
       .expect = {.out = kAnnounce},
       .changes = Edited("t.txt", "A\r\nB\nC\r\nNEW\r\n")},
      {.name = "end of text character ends the target",
       .run = OneEdit("\\E", "NEW",
                      "A\r\nB\x1A"
                      "C\r\nD\r\n"),
       .expect = {.out = kAnnounce},
       .changes = Edited("t.txt", "A\r\nB\r\nNEW\r\n")},
      {.name = "line longer than 255 characters after the match comes through whole",
       .run = OneEdit("A", "NEW", "A\r\n" + Digits(300) + "\r\nB\r\n"),
       .expect = {.out = kAnnounce},
       .changes = Edited("t.txt", "A\r\nNEW\r\n" + Digits(300) + "\r\nB\r\n")},
      {.name = "long line matches by its first 255 characters and comes through whole",
       .run = OneEdit("KEY\\T", "NEW", kKeyLine + "\r\nB\r\n"),
       .expect = {.out = kAnnounce},
       .changes = Edited("t.txt", kKeyLine + "\r\nNEW\r\nB\r\n")},
      {.name = "line with a NUL matches up to it and comes through whole",
       .run = OneEdit("KEY", "NEW", std::string("KEY\0tail\r\nB\r\n", 13)),
       .expect = {.out = kAnnounce},
       .changes = Edited("t.txt", std::string("KEY\0tail\r\nNEW\r\nB\r\n", 18))},
      {.name = "lines ending in LF alone are refused",
       .run = OneEdit("\\E", "NEW", kLfLines),
       .expect = {.out = kAnnounce + LfLineEnds("t.txt"), .exitCode = 1},
       .changes = {{kTemporaryFile, kLfLines + "\r\nNEW\r\n"}}},

      // Several file edits.
      {.name = "configuration without file edits creates no temporary file",
       .run = {.arguments = {"ADD", "X"},
               .files = {{"Talvek.CFG", "CONST A 1\r\nVAR B Wert\r\n"}, {"t.txt", "A\r\n"}}},
       .expect = {.out = kBanner},
       .changes = {{kTemporaryFile, kAbsent}}},
      {.name = "two file edits of one target both add their line",
       .run = {.arguments = {"ADD"},
               .files = {{"Talvek.CFG", EditOfT("A", "ONE") + EditOfT("ONE", "TWO")},
                         {"t.txt", "A\r\nB\r\n"}}},
       .expect = {.out = Announce({"t.txt", "t.txt"})},
       .changes = Edited("t.txt", "A\r\nONE\r\nTWO\r\nB\r\n")},
      {.name = "temporary file is emptied for each target",
       .run = {.arguments = {"ADD"},
               .files = {{"Talvek.CFG", "FILE long.txt \\E X\r\nFILE short.txt \\E Y\r\n"},
                         {"long.txt", "A LONGER LINE\r\n"},
                         {"short.txt", "S\r\n"}}},
       .expect = {.out = Announce({"long.txt", "short.txt"})},
       .changes = Edited("short.txt", "S\r\nY\r\n", {{"long.txt", "A LONGER LINE\r\nX\r\n"}})},
      {.name = "missing second target after a good first",
       .run = {.arguments = {"ADD"},
               .files = {{"Talvek.CFG", "FILE a.txt \\E NEW\r\nFILE b.txt \\E NEW\r\n"},
                         {"a.txt", "A\r\n"}}},
       .expect = {.out = Announce({"a.txt", "b.txt"}) + NotOpened("b.txt"), .exitCode = 1},
       .changes = Edited("a.txt", "A\r\nNEW\r\n", {{"b.txt", kAbsent}})},
      // Every template is checked before anything is touched: the report names the FILE line as
      // it stands in the file, not the last line read, and the reference; a.txt is left as it is.
      {.name = "bad template reference in the second edit",
       .run = {.arguments = {"ADD"},
               .files = {{"Talvek.CFG",
                          "; Werkzeuge\r\nFILE a.txt \\E OK\r\n  FILE b.txt \\E SET X=[NONE]\r\n"
                          "CONST Y 1\r\n"},
                         {"a.txt", "A\r\n"},
                         {"b.txt", "B\r\n"}}},
       .expect = {.out = kBanner + ConfigErrorReport(3, "  FILE b.txt \\E SET X=[NONE]",
                                                     UnknownReference("[NONE]")),
                  .exitCode = 1}},
      {.name = "bracket without its closing bracket in the last edit",
       .run = {.arguments = {"ADD"},
               .files = {{"Talvek.CFG", "FILE a.txt \\E OK\r\nFILE b.txt \\E a\\Nb [X\\Nc\r\n"},
                         {"a.txt", "A\r\n"},
                         {"b.txt", "B\r\n"}}},
       .expect = {.out = kBanner + ConfigErrorReport(2, "FILE b.txt \\E a\\Nb [X\\Nc",
                                                     NoClosingBracket("[X\\Nc")),
                  .exitCode = 1}},

      // The copy-back.
      {.name = "target takes the date and time of the temporary file",
       .run = {.arguments = {"ADD"},
               .files = {{"Talvek.CFG", EditOfT("\\E", "NEW")}, {"t.txt", "A\r\n"}},
               .setup =
                   [](const std::string& directory) {
                     fs::last_write_time(
                         directory + "/t.txt",
                         fs::last_write_time(directory + "/t.txt") - std::chrono::hours(50000));
                   },
               .inspect =
                   [](const std::string& directory) {
                     struct stat target = StatOf(directory, "t.txt");
                     struct stat temporary = StatOf(directory, kTemporaryFile);
                     EXPECT_EQ(target.st_mtim.tv_sec,
                               temporary.st_mtim.tv_sec - temporary.st_mtim.tv_sec % 2);
                     EXPECT_EQ(target.st_mtim.tv_nsec, 0);
                   }},
       .expect = {.out = kAnnounce},
       .changes = Edited("t.txt", "A\r\nNEW\r\n"),
       .differences = {{.where = Host::DosBox,
                        .why = "DOSBox does not set a file's date and time: it takes INT 21h "
                               "AX=5701h and ignores it",
                        .skip = true}}},
      {.name = "target is overwritten in place",
       .run = {
           .arguments = {"ADD"},
           .files = {{"Talvek.CFG", EditOfT("\\E", "NEW")}, {"t.txt", ScratchFile("A\r\n", 0640)}},
           .setup =
               [](const std::string& directory) {
                 fs::create_hard_link(directory + "/t.txt", directory + "/t-link.txt");
               },
           .inspect =
               [](const std::string& directory) {
                 struct stat target = StatOf(directory, "t.txt");
                 EXPECT_EQ(target.st_mode & 07777, 0640u);
                 EXPECT_EQ(target.st_nlink, 2u);
               }},
       .expect = {.out = kAnnounce},
       .changes = Edited("t.txt", "A\r\nNEW\r\n", {{"t-link.txt", "A\r\nNEW\r\n"}})},
      {.name = "target reached through a symbolic link",
       .run = {.arguments = {"ADD"},
               .files = {{"Talvek.CFG", EditOfT("\\E", "NEW")}, {"real.txt", "A\r\n"}},
               .setup =
                   [](const std::string& directory) {
                     fs::create_symlink("real.txt", directory + "/t.txt");
                   },
               .inspect =
                   [](const std::string& directory) {
                     EXPECT_TRUE(fs::is_symlink(directory + "/t.txt"));
                   }},
       .expect = {.out = kAnnounce},
       .changes = Edited("real.txt", "A\r\nNEW\r\n")},
      {.name = "read-only target cannot be created",
       .run = OneEdit("\\E", "NEW", ScratchFile("A\r\n", 0444)),
       .expect = {.out = kAnnounce + NotCopied("t.txt") + NewTextKept("t.txt"), .exitCode = 255},
       .changes = {{kTemporaryFile, "A\r\nNEW\r\n"}}},
      // A full disk while the temporary file is written ends the run before the copy-back: the
      // temporary file holds what fitted, the target is untouched.
      {.name = "full disk while writing the temporary file",
       .run = {.arguments = {"ADD"},
               .files = {{"Talvek.CFG", EditOfT("\\E", "NEW")}, {"t.txt", kFullDiskTarget}},
               .fileSizeLimit = 1024},
       .expect = DosRunTimeError(kAnnounce, 101),
       .changes = {{kTemporaryFile, kFullDiskTarget.substr(0, 1024)}},
       .differences = {{.where = Build::Os2, .outcome = Os2RunTimeError(kAnnounce, 101)},
                       {.where = Host::Wine, .why = kWineHasNoFullDisk, .skip = true}}},

      // The temporary file as a target: refused by identity before it is created anew.
      {.name = "temporary file as target by its own name",
       .run = {.arguments = {"ADD"},
               .files = {{"Talvek.CFG", "FILE Talvek.TMP \\E NEW\r\n"},
                         {kTemporaryFile, "OLD\r\n"}}},
       .expect = {.out = Announce({"Talvek.TMP"}) + NotCopied("Talvek.TMP"), .exitCode = 255}},
      {.name = "temporary file as target by a path",
       .run = {.arguments = {"ADD"},
               .files = {{"Talvek.CFG", "FILE ./Talvek.TMP \\E NEW\r\n"},
                         {kTemporaryFile, "OLD\r\n"}}},
       .expect = {.out = Announce({"./Talvek.TMP"}) + NotCopied("./Talvek.TMP"), .exitCode = 255}},
      {.name = "temporary file as target through a symbolic link",
       .run = {.arguments = {"ADD"},
               .files = {{"Talvek.CFG", EditOfT("\\E", "NEW")}, {kTemporaryFile, "OLD\r\n"}},
               .setup =
                   [](const std::string& directory) {
                     fs::create_symlink(kTemporaryFile, directory + "/t.txt");
                   }},
       .expect = {.out = kAnnounce + NotCopied("t.txt"), .exitCode = 255},
       .differences = {{.where = Host::DosBox, .why = kDosBoxShowsLinksAsFiles, .skip = true}}},
      {.name = "temporary file as target through a hard link",
       .run = {.arguments = {"ADD"},
               .files = {{"Talvek.CFG", EditOfT("\\E", "NEW")}, {kTemporaryFile, "OLD\r\n"}},
               .setup =
                   [](const std::string& directory) {
                     fs::create_hard_link(directory + "/Talvek.TMP", directory + "/t.txt");
                   }},
       // A temporary file of two links is none the run can trust: it is refused before the first
       // target is announced.
       .expect = {.out = kBanner + Untrusted(kTemporaryFile), .exitCode = 255},
       .changes = {{"t.txt", "OLD\r\n"}},
       .differences = {{.where = Host::DosBox, .why = kDosBoxShowsLinksAsFiles, .skip = true}}},
      // A later target is refused as well, once the run has made the temporary file and holds
      // it: the target edited before stays edited, its new text stays in the temporary file.
      {.name = "temporary file as a later target by a path",
       .run = {.arguments = {"ADD"},
               .files = {{"Talvek.CFG", "FILE a.txt \\E NEW\r\nFILE ./Talvek.TMP \\E NEW\r\n"},
                         {"a.txt", "A\r\n"}}},
       .expect = {.out = Announce({"a.txt", "./Talvek.TMP"}) + NotCopied("./Talvek.TMP"),
                  .exitCode = 255},
       .changes = {{"a.txt", "A\r\nNEW\r\n"}, {kTemporaryFile, "A\r\nNEW\r\n"}}},
      {.name = "temporary file as a later target through a symbolic link",
       .run = {.arguments = {"ADD"},
               .files = {{"Talvek.CFG", "FILE a.txt \\E NEW\r\nFILE t.txt \\E NEW\r\n"},
                         {"a.txt", "A\r\n"},
                         {kTemporaryFile, "OLD\r\n"}},
               .setup =
                   [](const std::string& directory) {
                     fs::create_symlink(kTemporaryFile, directory + "/t.txt");
                   }},
       .expect = {.out = Announce({"a.txt", "t.txt"}) + NotCopied("t.txt"), .exitCode = 255},
       .changes = {{"a.txt", "A\r\nNEW\r\n"}, {kTemporaryFile, "A\r\nNEW\r\n"}},
       .differences = {{.where = Host::DosBox, .why = kDosBoxShowsLinksAsFiles, .skip = true}}},
      {.name = "temporary file name in another letter case is another file",
       .run = {.arguments = {"ADD"},
               .files = {{"Talvek.CFG", "FILE talvek.tmp \\E NEW\r\n"},
                         {"talvek.tmp", "A\r\n"},
                         {kTemporaryFile, "OLD\r\n"}}},
       .expect = {.out = Announce({"talvek.tmp"})},
       .changes = Edited("talvek.tmp", "A\r\nNEW\r\n"),
       .differences = {{.where = Host::DosBox,
                        .why = "DOS names know no letter case: talvek.tmp is the temporary file, "
                               "which the program refuses to copy over itself",
                        .outcome =
                            Outcome{.out = Announce({"talvek.tmp"}) + NotCopied("talvek.tmp"),
                                    .exitCode = 255},
                        .changes = FileChanges{}}}},
      {.name = "missing temporary file as target cannot be opened",
       .run = {.arguments = {"ADD"}, .files = {{"Talvek.CFG", "FILE Talvek.TMP \\E NEW\r\n"}}},
       .expect = {.out = Announce({"Talvek.TMP"}) + NotOpened("Talvek.TMP"), .exitCode = 1},
       .changes = {{kTemporaryFile, kAbsent}}},
      // A symbolic link named Talvek.TMP is never followed: neither its target nor the edit's
      // target is touched, and a dangling one creates nothing.
      {.name = "symbolic link as temporary file",
       .run = {.arguments = {"ADD"},
               .files = {{"Talvek.CFG", EditOfT("\\E", "NEW")},
                         {"t.txt", "A\r\n"},
                         {"other.txt", "OTHER\r\n"}},
               .setup =
                   [](const std::string& directory) {
                     fs::create_symlink("other.txt", directory + "/Talvek.TMP");
                   },
               .inspect =
                   [](const std::string& directory) {
                     EXPECT_TRUE(fs::is_symlink(directory + "/Talvek.TMP"));
                   }},
       .expect = {.out = kBanner + Untrusted(kTemporaryFile), .exitCode = 255},
       .differences = {{.where = Host::Wine, .why = kWineShowsLinksAsFiles, .skip = true},
                       {.where = Host::DosBox, .why = kDosBoxShowsLinksAsFiles, .skip = true}}},
      {.name = "dangling symbolic link as temporary file",
       .run = {.arguments = {"ADD"},
               .files = {{"Talvek.CFG", EditOfT("\\E", "NEW")}, {"t.txt", "A\r\n"}},
               .setup =
                   [](const std::string& directory) {
                     fs::create_symlink("missing.txt", directory + "/Talvek.TMP");
                   }},
       .expect = {.out = kBanner + Untrusted(kTemporaryFile), .exitCode = 255},
       .changes = {{"missing.txt", kAbsent}},
       .differences = {{.where = Host::Wine, .why = kWineShowsLinksAsFiles, .skip = true},
                       {.where = Host::DosBox, .why = kDosBoxShowsLinksAsFiles, .skip = true}}},

      // The typical run: a variable from the command line in the line appended to a start-up file.
      {.name = "typical run",
       .run = {.arguments = {"ADD", "C:\\TOOLS"},
               .files = {{"Talvek.CFG", kTypicalConfig},
                         {"C:\\AUTOEXEC.BAT", "@ECHO OFF\r\nPATH C:\\DOS\r\n"}}},
       .expect = {.out = Announce({"C:\\AUTOEXEC.BAT"})},
       .changes =
           Edited("C:\\AUTOEXEC.BAT", "@ECHO OFF\r\nPATH C:\\DOS\r\nSET TOOLS=C:\\TOOLS\r\n"),
       .differences = {{.where = Host::Wine,
                        .why = "a name with a drive is a path on that drive: C:\\AUTOEXEC.BAT is "
                               "at the root of drive C, where there is none",
                        .outcome = Outcome{.out = Announce({"C:\\AUTOEXEC.BAT"}) +
                                                  NotOpened("C:\\AUTOEXEC.BAT"),
                                           .exitCode = 1},
                        .changes = FileChanges{{kTemporaryFile, kAbsent}}},
                       {.where = Host::DosBox,
                        .why = "a name with a drive is a path on that drive: C:\\AUTOEXEC.BAT is "
                               "at the root of drive C, the scratch directory, where there is none "
                               "(the host's file of that name has no DOS name)",
                        .outcome = Outcome{.out = Announce({"C:\\AUTOEXEC.BAT"}) +
                                                  NotOpened("C:\\AUTOEXEC.BAT"),
                                           .exitCode = 1},
                        .changes = FileChanges{{kTemporaryFile, kAbsent}}}}},
  };
  return cases;
}

class EditTest : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(EditTest, Run) { RunCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Edit, EditTest, ::testing::ValuesIn(Cases()), CaseName);

}  // namespace
