// End-to-end cases of the edit pass: where the new line goes, the line rules of a rewritten target,
// the temporary file and its refusals, and the copy-back with its date and time.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/cases.h"

namespace {

namespace fs = std::filesystem;

const std::string kAnnounce = kBanner + "Bearbeite t.txt\r\n";
const std::string kNotOpened =
    "Fehler bei \x94"
    "ffnen von ";
const std::string kNotCopied = "Fehler beim kopieren von Talvek.TMP auf ";
const std::string kNewTextKept =
    "Talvek.TMP enth\x84lt den neuen Text: erneut starten oder Talvek.TMP kopieren auf ";
const std::string kWineShowsLinksAsFiles =
    "Wine shows a symbolic link of the host as the file it leads to: the link that Windows "
    "refuses cannot be made here";

// A configuration of one file edit of t.txt.
std::string EditOfT(const std::string& pattern, const std::string& lineTemplate) {
  return "FILE t.txt " + pattern + " " + lineTemplate + "\r\n";
}

// The digits 0 to 9 over and over, count characters, so that a cut or a split shows.
std::string Digits(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += static_cast<char>('0' + i % 10);
  return text;
}

struct stat StatOf(const std::string& directory, const std::string& name) {
  struct stat status {};
  EXPECT_EQ(stat((directory + "/" + name).c_str(), &status), 0) << "stat " << name;
  return status;
}

// A long line that only its first 255 characters let match the pattern KEY\T: the blanks reach
// up to that limit, and text follows behind it.
const std::string kKeyLine = "KEY" + std::string(252, ' ') + "TAIL";
// Lines that end in LF alone: one line of about 400 characters under the line rules.
const std::string kLfLines = [] {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "LINE " + Digits(4) + "\n";
  return text;
}();
const std::string kLongValue = Digits(200);
const std::string kFullDiskTarget = Digits(1100) + "\r\n";

const std::vector<ProgramCase>& Cases() {
  static const std::vector<ProgramCase> cases = {
      // Where the new line goes.
      {.name = "new line after the matching line",
       .arguments = {"ADD"},
       .files = {{"Talvek.CFG", EditOfT("B", "NEW")}, {"t.txt", "A\r\nB\r\nC\r\n"}},
       .expect = {.out = kAnnounce},
       .filesAfter = {{{"Talvek.CFG", EditOfT("B", "NEW")},
                       {"t.txt", "A\r\nB\r\nNEW\r\nC\r\n"},
                       {"Talvek.TMP", "A\r\nB\r\nNEW\r\nC\r\n"}}}},
      {.name = "only the first matching line counts",
       .arguments = {"ADD"},
       .files = {{"Talvek.CFG", EditOfT("B", "NEW")}, {"t.txt", "A\r\nB\r\nB\r\n"}},
       .expect = {.out = kAnnounce},
       .filesAfter = {{{"Talvek.CFG", EditOfT("B", "NEW")},
                       {"t.txt", "A\r\nB\r\nNEW\r\nB\r\n"},
                       {"Talvek.TMP", "A\r\nB\r\nNEW\r\nB\r\n"}}}},
      {.name = "no matching line appends the new line",
       .arguments = {"ADD"},
       .files = {{"Talvek.CFG", EditOfT("X", "NEW")}, {"t.txt", "A\r\nB\r\nC\r\n"}},
       .expect = {.out = kAnnounce},
       .filesAfter = {{{"Talvek.CFG", EditOfT("X", "NEW")},
                       {"t.txt", "A\r\nB\r\nC\r\nNEW\r\n"},
                       {"Talvek.TMP", "A\r\nB\r\nC\r\nNEW\r\n"}}}},
      {.name = "end marker appends the new line",
       .arguments = {"ADD"},
       .files = {{"Talvek.CFG", EditOfT("\\E", "NEW")}, {"t.txt", "A\r\nB\r\nC\r\n"}},
       .expect = {.out = kAnnounce},
       .filesAfter = {{{"Talvek.CFG", EditOfT("\\E", "NEW")},
                       {"t.txt", "A\r\nB\r\nC\r\nNEW\r\n"},
                       {"Talvek.TMP", "A\r\nB\r\nC\r\nNEW\r\n"}}}},
      {.name = "match on the last line",
       .arguments = {"ADD"},
       .files = {{"Talvek.CFG", EditOfT("C", "NEW")}, {"t.txt", "A\r\nB\r\nC\r\n"}},
       .expect = {.out = kAnnounce},
       .filesAfter = {{{"Talvek.CFG", EditOfT("C", "NEW")},
                       {"t.txt", "A\r\nB\r\nC\r\nNEW\r\n"},
                       {"Talvek.TMP", "A\r\nB\r\nC\r\nNEW\r\n"}}}},
      {.name = "segments and letter case in a real target",
       .arguments = {"ADD"},
       .files = {{"Talvek.CFG", EditOfT("FILES\\T=\\T30", "BUFFERS=20")},
                 {"t.txt", "REM\r\n  files = 30\r\nfiles = 30\r\nDOS=HIGH\r\n"}},
       .expect = {.out = kAnnounce},
       .filesAfter = {{{"Talvek.CFG", EditOfT("FILES\\T=\\T30", "BUFFERS=20")},
                       {"t.txt", "REM\r\n  files = 30\r\nfiles = 30\r\nBUFFERS=20\r\nDOS=HIGH\r\n"},
                       {"Talvek.TMP",
                        "REM\r\n  files = 30\r\nfiles = 30\r\nBUFFERS=20\r\nDOS=HIGH\r\n"}}}},
      {.name = "empty target gets the new line alone",
       .arguments = {"ADD"},
       .files = {{"Talvek.CFG", EditOfT("\\E", "NEW")}, {"t.txt", ""}},
       .expect = {.out = kAnnounce},
       .filesAfter = {{{"Talvek.CFG", EditOfT("\\E", "NEW")},
                       {"t.txt", "NEW\r\n"},
                       {"Talvek.TMP", "NEW\r\n"}}}},
      {.name = "last line without line end gets one",
       .arguments = {"ADD"},
       .files = {{"Talvek.CFG", EditOfT("\\E", "NEW")}, {"t.txt", "A\r\nB"}},
       .expect = {.out = kAnnounce},
       .filesAfter = {{{"Talvek.CFG", EditOfT("\\E", "NEW")},
                       {"t.txt", "A\r\nB\r\nNEW\r\n"},
                       {"Talvek.TMP", "A\r\nB\r\nNEW\r\n"}}}},
      {.name = "a line already there is added again",
       .arguments = {"ADD"},
       .files = {{"Talvek.CFG", EditOfT("\\E", "NEW")}, {"t.txt", "A\r\nNEW\r\n"}},
       .expect = {.out = kAnnounce},
       .filesAfter = {{{"Talvek.CFG", EditOfT("\\E", "NEW")},
                       {"t.txt", "A\r\nNEW\r\nNEW\r\n"},
                       {"Talvek.TMP", "A\r\nNEW\r\nNEW\r\n"}}}},
      {.name = "template with a line break adds two lines",
       .arguments = {"ADD"},
       .files = {{"Talvek.CFG", EditOfT("A", "ONE\\NTWO")}, {"t.txt", "A\r\nB\r\n"}},
       .expect = {.out = kAnnounce},
       .filesAfter = {{{"Talvek.CFG", EditOfT("A", "ONE\\NTWO")},
                       {"t.txt", "A\r\nONE\r\nTWO\r\nB\r\n"},
                       {"Talvek.TMP", "A\r\nONE\r\nTWO\r\nB\r\n"}}}},
      {.name = "expanded template longer than 255 characters is written whole",
       .arguments = {"ADD"},
       .files = {{"Talvek.CFG", "CONST V " + kLongValue + "\r\n" + EditOfT("\\E", "[V]-[V]")},
                 {"t.txt", "A\r\n"}},
       .expect = {.out = kAnnounce},
       .filesAfter = {{{"Talvek.CFG", "CONST V " + kLongValue + "\r\n" + EditOfT("\\E", "[V]-[V]")},
                       {"t.txt", "A\r\n" + kLongValue + "-" + kLongValue + "\r\n"},
                       {"Talvek.TMP", "A\r\n" + kLongValue + "-" + kLongValue + "\r\n"}}}},

      // The line rules of the rewritten target.
      {.name = "CR alone ends a line and LF alone does not",
       .arguments = {"ADD"},
       .files = {{"Talvek.CFG", EditOfT("\\E", "NEW")}, {"t.txt", "A\rB\nC\r\n"}},
       .expect = {.out = kAnnounce},
       .filesAfter = {{{"Talvek.CFG", EditOfT("\\E", "NEW")},
                       {"t.txt", "A\r\nB\nC\r\nNEW\r\n"},
                       {"Talvek.TMP", "A\r\nB\nC\r\nNEW\r\n"}}}},
      {.name = "end of text character ends the target",
       .arguments = {"ADD"},
       .files = {{"Talvek.CFG", EditOfT("\\E", "NEW")},
                 {"t.txt",
                  "A\r\nB\x1A"
                  "C\r\nD\r\n"}},
       .expect = {.out = kAnnounce},
       .filesAfter = {{{"Talvek.CFG", EditOfT("\\E", "NEW")},
                       {"t.txt", "A\r\nB\r\nNEW\r\n"},
                       {"Talvek.TMP", "A\r\nB\r\nNEW\r\n"}}}},
      {.name = "line longer than 255 characters after the match comes through whole",
       .arguments = {"ADD"},
       .files = {{"Talvek.CFG", EditOfT("A", "NEW")},
                 {"t.txt", "A\r\n" + Digits(300) + "\r\nB\r\n"}},
       .expect = {.out = kAnnounce},
       .filesAfter = {{{"Talvek.CFG", EditOfT("A", "NEW")},
                       {"t.txt", "A\r\nNEW\r\n" + Digits(300) + "\r\nB\r\n"},
                       {"Talvek.TMP", "A\r\nNEW\r\n" + Digits(300) + "\r\nB\r\n"}}}},
      {.name = "long line matches by its first 255 characters and comes through whole",
       .arguments = {"ADD"},
       .files = {{"Talvek.CFG", EditOfT("KEY\\T", "NEW")}, {"t.txt", kKeyLine + "\r\nB\r\n"}},
       .expect = {.out = kAnnounce},
       .filesAfter = {{{"Talvek.CFG", EditOfT("KEY\\T", "NEW")},
                       {"t.txt", kKeyLine + "\r\nNEW\r\nB\r\n"},
                       {"Talvek.TMP", kKeyLine + "\r\nNEW\r\nB\r\n"}}}},
      {.name = "line with a NUL matches up to it and comes through whole",
       .arguments = {"ADD"},
       .files = {{"Talvek.CFG", EditOfT("KEY", "NEW")},
                 {"t.txt", std::string("KEY\0tail\r\nB\r\n", 13)}},
       .expect = {.out = kAnnounce},
       .filesAfter = {{{"Talvek.CFG", EditOfT("KEY", "NEW")},
                       {"t.txt", std::string("KEY\0tail\r\nNEW\r\nB\r\n", 18)},
                       {"Talvek.TMP", std::string("KEY\0tail\r\nNEW\r\nB\r\n", 18)}}}},
      {.name = "lines ending in LF alone come through whole as one line",
       .arguments = {"ADD"},
       .files = {{"Talvek.CFG", EditOfT("\\E", "NEW")}, {"t.txt", kLfLines}},
       .expect = {.out = kAnnounce},
       .filesAfter = {{{"Talvek.CFG", EditOfT("\\E", "NEW")},
                       {"t.txt", kLfLines + "\r\nNEW\r\n"},
                       {"Talvek.TMP", kLfLines + "\r\nNEW\r\n"}}}},

      // Several file edits.
      {.name = "configuration without file edits creates no temporary file",
       .arguments = {"ADD", "X"},
       .files = {{"Talvek.CFG", "CONST A 1\r\nVAR B Wert\r\n"}, {"t.txt", "A\r\n"}},
       .expect = {.out = kBanner}},
      {.name = "two file edits of one target both add their line",
       .arguments = {"ADD"},
       .files = {{"Talvek.CFG", EditOfT("A", "ONE") + EditOfT("ONE", "TWO")},
                 {"t.txt", "A\r\nB\r\n"}},
       .expect = {.out = kAnnounce + "Bearbeite t.txt\r\n"},
       .filesAfter = {{{"Talvek.CFG", EditOfT("A", "ONE") + EditOfT("ONE", "TWO")},
                       {"t.txt", "A\r\nONE\r\nTWO\r\nB\r\n"},
                       {"Talvek.TMP", "A\r\nONE\r\nTWO\r\nB\r\n"}}}},
      {.name = "temporary file is emptied for each target",
       .arguments = {"ADD"},
       .files = {{"Talvek.CFG", "FILE long.txt \\E X\r\nFILE short.txt \\E Y\r\n"},
                 {"long.txt", "A LONGER LINE\r\n"},
                 {"short.txt", "S\r\n"}},
       .expect = {.out = kBanner + "Bearbeite long.txt\r\nBearbeite short.txt\r\n"},
       .filesAfter = {{{"Talvek.CFG", "FILE long.txt \\E X\r\nFILE short.txt \\E Y\r\n"},
                       {"long.txt", "A LONGER LINE\r\nX\r\n"},
                       {"short.txt", "S\r\nY\r\n"},
                       {"Talvek.TMP", "S\r\nY\r\n"}}}},
      {.name = "missing second target after a good first",
       .arguments = {"ADD"},
       .files = {{"Talvek.CFG", "FILE a.txt \\E NEW\r\nFILE b.txt \\E NEW\r\n"},
                 {"a.txt", "A\r\n"}},
       .expect = {.out =
                      kBanner + "Bearbeite a.txt\r\nBearbeite b.txt\r\n" + kNotOpened + "b.txt\r\n",
                  .exitCode = 1},
       .filesAfter = {{{"Talvek.CFG", "FILE a.txt \\E NEW\r\nFILE b.txt \\E NEW\r\n"},
                       {"a.txt", "A\r\nNEW\r\n"},
                       {"Talvek.TMP", "A\r\nNEW\r\n"}}}},
      // The report names the FILE line as it stands in the file, not the last line read. The
      // temporary file was emptied for b.txt; its few copied characters still waited in the
      // buffer when the run ended, so they were never written.
      {.name = "bad template reference in the second edit",
       .arguments = {"ADD"},
       .files = {{"Talvek.CFG",
                  "; Werkzeuge\r\nFILE a.txt \\E OK\r\n  FILE b.txt \\E SET X=[NONE]\r\n"
                  "CONST Y 1\r\n"},
                 {"a.txt", "A\r\n"},
                 {"b.txt", "B\r\n"}},
       .expect = {.out = kBanner + "Bearbeite a.txt\r\nBearbeite b.txt\r\n"
                                   "Fehler beim Lesen des Config-Files in Zeile 3.\r\n"
                                   "  FILE b.txt \\E SET X=[NONE]\r\n",
                  .exitCode = 1},
       .filesAfter = {{{"Talvek.CFG",
                        "; Werkzeuge\r\nFILE a.txt \\E OK\r\n  FILE b.txt \\E SET X=[NONE]\r\n"
                        "CONST Y 1\r\n"},
                       {"a.txt", "A\r\nOK\r\n"},
                       {"b.txt", "B\r\n"},
                       {"Talvek.TMP", ""}}}},

      // The copy-back.
      {.name = "target takes the date and time of the temporary file",
       .arguments = {"ADD"},
       .files = {{"Talvek.CFG", EditOfT("\\E", "NEW")}, {"t.txt", "A\r\n"}},
       .setup =
           [](const std::string& directory) {
             fs::last_write_time(directory + "/t.txt", fs::last_write_time(directory + "/t.txt") -
                                                           std::chrono::hours(50000));
           },
       .inspect =
           [](const std::string& directory) {
             struct stat target = StatOf(directory, "t.txt");
             struct stat temporary = StatOf(directory, "Talvek.TMP");
             EXPECT_EQ(target.st_mtim.tv_sec,
                       temporary.st_mtim.tv_sec - temporary.st_mtim.tv_sec % 2);
             EXPECT_EQ(target.st_mtim.tv_nsec, 0);
           },
       .expect = {.out = kAnnounce},
       .filesAfter = {{{"Talvek.CFG", EditOfT("\\E", "NEW")},
                       {"t.txt", "A\r\nNEW\r\n"},
                       {"Talvek.TMP", "A\r\nNEW\r\n"}}}},
      {.name = "target is overwritten in place",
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
           },
       .expect = {.out = kAnnounce},
       .filesAfter = {{{"Talvek.CFG", EditOfT("\\E", "NEW")},
                       {"t.txt", "A\r\nNEW\r\n"},
                       {"t-link.txt", "A\r\nNEW\r\n"},
                       {"Talvek.TMP", "A\r\nNEW\r\n"}}}},
      {.name = "target reached through a symbolic link",
       .arguments = {"ADD"},
       .files = {{"Talvek.CFG", EditOfT("\\E", "NEW")}, {"real.txt", "A\r\n"}},
       .setup =
           [](const std::string& directory) {
             fs::create_symlink("real.txt", directory + "/t.txt");
           },
       .inspect =
           [](const std::string& directory) { EXPECT_TRUE(fs::is_symlink(directory + "/t.txt")); },
       .expect = {.out = kAnnounce},
       .filesAfter = {{{"Talvek.CFG", EditOfT("\\E", "NEW")},
                       {"real.txt", "A\r\nNEW\r\n"},
                       {"Talvek.TMP", "A\r\nNEW\r\n"}}}},
      {.name = "read-only target cannot be created",
       .arguments = {"ADD"},
       .files = {{"Talvek.CFG", EditOfT("\\E", "NEW")}, {"t.txt", ScratchFile("A\r\n", 0444)}},
       .expect = {.out = kAnnounce + kNotCopied + "t.txt\r\n" + kNewTextKept + "t.txt\r\n",
                  .exitCode = 255},
       .filesAfter = {{{"Talvek.CFG", EditOfT("\\E", "NEW")},
                       {"t.txt", "A\r\n"},
                       {"Talvek.TMP", "A\r\nNEW\r\n"}}}},
      // A full disk while the temporary file is written ends the run before the copy-back: the
      // temporary file holds what fitted, the target is untouched.
      {.name = "full disk while writing the temporary file",
       .arguments = {"ADD"},
       .files = {{"Talvek.CFG", EditOfT("\\E", "NEW")}, {"t.txt", kFullDiskTarget}},
       .fileSizeLimit = 1024,
       .dos = DosRunTimeError(kAnnounce, 101),
       .os2 = Os2RunTimeError(kAnnounce, 101),
       .filesAfter = {{{"Talvek.CFG", EditOfT("\\E", "NEW")},
                       {"t.txt", kFullDiskTarget},
                       {"Talvek.TMP", kFullDiskTarget.substr(0, 1024)}}}},

      // The temporary file as a target: refused by identity before it is created anew.
      {.name = "temporary file as target by its own name",
       .arguments = {"ADD"},
       .files = {{"Talvek.CFG", "FILE Talvek.TMP \\E NEW\r\n"}, {"Talvek.TMP", "OLD\r\n"}},
       .expect = {.out = kBanner + "Bearbeite Talvek.TMP\r\n" + kNotCopied + "Talvek.TMP\r\n",
                  .exitCode = 255}},
      {.name = "temporary file as target by a path",
       .arguments = {"ADD"},
       .files = {{"Talvek.CFG", "FILE ./Talvek.TMP \\E NEW\r\n"}, {"Talvek.TMP", "OLD\r\n"}},
       .expect = {.out = kBanner + "Bearbeite ./Talvek.TMP\r\n" + kNotCopied + "./Talvek.TMP\r\n",
                  .exitCode = 255}},
      {.name = "temporary file as target through a symbolic link",
       .arguments = {"ADD"},
       .files = {{"Talvek.CFG", EditOfT("\\E", "NEW")}, {"Talvek.TMP", "OLD\r\n"}},
       .setup =
           [](const std::string& directory) {
             fs::create_symlink("Talvek.TMP", directory + "/t.txt");
           },
       .expect = {.out = kAnnounce + kNotCopied + "t.txt\r\n", .exitCode = 255}},
      {.name = "temporary file as target through a hard link",
       .arguments = {"ADD"},
       .files = {{"Talvek.CFG", EditOfT("\\E", "NEW")}, {"Talvek.TMP", "OLD\r\n"}},
       .setup =
           [](const std::string& directory) {
             fs::create_hard_link(directory + "/Talvek.TMP", directory + "/t.txt");
           },
       .expect = {.out = kAnnounce + kNotCopied + "t.txt\r\n", .exitCode = 255},
       .filesAfter = {{{"Talvek.CFG", EditOfT("\\E", "NEW")},
                       {"Talvek.TMP", "OLD\r\n"},
                       {"t.txt", "OLD\r\n"}}}},
      {.name = "temporary file name in another letter case is another file",
       .arguments = {"ADD"},
       .files = {{"Talvek.CFG", "FILE talvek.tmp \\E NEW\r\n"},
                 {"talvek.tmp", "A\r\n"},
                 {"Talvek.TMP", "OLD\r\n"}},
       .expect = {.out = kBanner + "Bearbeite talvek.tmp\r\n"},
       .filesAfter = {{{"Talvek.CFG", "FILE talvek.tmp \\E NEW\r\n"},
                       {"talvek.tmp", "A\r\nNEW\r\n"},
                       {"Talvek.TMP", "A\r\nNEW\r\n"}}}},
      {.name = "missing temporary file as target cannot be opened",
       .arguments = {"ADD"},
       .files = {{"Talvek.CFG", "FILE Talvek.TMP \\E NEW\r\n"}},
       .expect = {.out = kBanner + "Bearbeite Talvek.TMP\r\n" + kNotOpened + "Talvek.TMP\r\n",
                  .exitCode = 1}},
      // A symbolic link named Talvek.TMP is never followed: neither its target nor the edit's
      // target is touched, and a dangling one creates nothing.
      {.name = "symbolic link as temporary file",
       .arguments = {"ADD"},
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
           },
       .dos = DosRunTimeError(kAnnounce, 5),
       .os2 = Os2RunTimeError(kAnnounce, 5),
       .windows = WindowsDifference{.why = kWineShowsLinksAsFiles}},
      {.name = "dangling symbolic link as temporary file",
       .arguments = {"ADD"},
       .files = {{"Talvek.CFG", EditOfT("\\E", "NEW")}, {"t.txt", "A\r\n"}},
       .setup =
           [](const std::string& directory) {
             fs::create_symlink("missing.txt", directory + "/Talvek.TMP");
           },
       .dos = DosRunTimeError(kAnnounce, 5),
       .os2 = Os2RunTimeError(kAnnounce, 5),
       .windows = WindowsDifference{.why = kWineShowsLinksAsFiles}},

      // The typical run: a variable from the command line in the line appended to a start-up file.
      {.name = "typical run",
       .arguments = {"ADD", "C:\\TOOLS"},
       .files = {{"Talvek.CFG",
                  "VAR PATHDIR Verzeichnis der Werkzeuge\r\n"
                  "FILE C:\\AUTOEXEC.BAT \\E SET TOOLS=[PATHDIR]\r\n"},
                 {"C:\\AUTOEXEC.BAT", "@ECHO OFF\r\nPATH C:\\DOS\r\n"}},
       .expect = {.out = kBanner + "Bearbeite C:\\AUTOEXEC.BAT\r\n"},
       .filesAfter = {{{"Talvek.CFG",
                        "VAR PATHDIR Verzeichnis der Werkzeuge\r\n"
                        "FILE C:\\AUTOEXEC.BAT \\E SET TOOLS=[PATHDIR]\r\n"},
                       {"C:\\AUTOEXEC.BAT", "@ECHO OFF\r\nPATH C:\\DOS\r\nSET TOOLS=C:\\TOOLS\r\n"},
                       {"Talvek.TMP", "@ECHO OFF\r\nPATH C:\\DOS\r\nSET TOOLS=C:\\TOOLS\r\n"}}},
       .windows =
           WindowsDifference{
               .why =
                   "a name with a drive is a path on that drive: C:\\AUTOEXEC.BAT is at the root "
                   "of drive C, where there is none",
               .outcome = Outcome{.out = kBanner + "Bearbeite C:\\AUTOEXEC.BAT\r\n" + kNotOpened +
                                         "C:\\AUTOEXEC.BAT\r\n",
                                  .exitCode = 1},
               .filesAfter = {{{"Talvek.CFG",
                                "VAR PATHDIR Verzeichnis der Werkzeuge\r\n"
                                "FILE C:\\AUTOEXEC.BAT \\E SET TOOLS=[PATHDIR]\r\n"},
                               {"C:\\AUTOEXEC.BAT", "@ECHO OFF\r\nPATH C:\\DOS\r\n"}}}}},
  };
  return cases;
}

class EditTest : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(EditTest, Run) { RunCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Edit, EditTest, ::testing::ValuesIn(Cases()), CaseName);

}  // namespace
