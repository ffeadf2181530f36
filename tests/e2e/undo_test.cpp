// End-to-end cases of undoing an installation: the command DEL, which takes each edit's new text
// out of its target again, the round trip of ADD and then DEL on random targets, and the backups
// that -b keeps of the targets before they are changed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/cases.h"
#include "tests/support/scratch_dir.h"

namespace {

// Expected output is put together from such lines: the program's messages end with CR LF,
// whichever host the test itself is built on.
std::string Line(const std::string& text) { return text + "\r\n"; }

// A configuration of one variable A and the given FILE lines, and a run of DEL with the value one.
RunSpec Del(const std::string& fileLines, const std::string& target,
            std::vector<std::string> arguments = {"DEL", "one"}) {
  return {.arguments = std::move(arguments),
          .files = {{"Talvek.CFG", "VAR A Wert\r\n" + fileLines}, {"t.txt", target}}};
}

// Expected output of a run with a single FILE line on t.txt. Cases in which the program says more,
// such as a missing line or a diff, append that text to it in the order of printing.
const std::string kAnnounce = Announce({"t.txt"});
// The target is named as its FILE line spells it. In the case of three edits, the third one finds
// nothing and is expected to report ./t.txt, although the first edit called the same file t.txt.
std::string NotThere(const std::string& target) { return Line(message::kNotThere + target); }

// DEL looks first where ADD would have put the lines, behind the first line matching the pattern
// or else at the end, and then takes the first place that holds them. In the first case pattern 2
// matches the third line, so the copy behind it goes and the one at the top stays. In the second
// case 3 follows 2, so the search falls back to the first copy and the last one stays. The
// comparison ignores upper and lower case and blanks at a line's end.
const std::vector<ProgramCase>& DelCases() {
  static const std::vector<ProgramCase> cases = {
      {.name = "lines taken out where ADD put them",
       .run = Del("FILE t.txt 2 <[A]>\r\n", "<one>\r\n1\r\n2\r\n<one>\r\n3\r\n"),
       .expect = {.out = kAnnounce},
       .changes = Edited("t.txt", "<one>\r\n1\r\n2\r\n3\r\n")},
      {.name = "lines taken out at the first place that holds them",
       .run = Del("FILE t.txt 2 <[A]>\r\n", "1\r\n<one>\r\n2\r\n3\r\n<one>\r\nx\r\n"),
       .expect = {.out = kAnnounce},
       .changes = Edited("t.txt", "1\r\n2\r\n3\r\n<one>\r\nx\r\n")},
      // ADD put the line at the end, where no line matched before it did.
      {.name = "lines at the end when the first match is among them",
       .run = Del("FILE t.txt one [A]\r\n", "One \r\n1\r\none\r\n"),
       .expect = {.out = kAnnounce},
       .changes = Edited("t.txt", "One \r\n1\r\n")},
      {.name = "lines in other letters and with blanks at their ends, as they stand",
       .run = Del("FILE t.txt 2 <[A]>\\N[A]\r\n", "2\r\n<ONE>\t \r\nOne \r\n3\r"),
       .expect = {.out = kAnnounce},
       .changes = Edited("t.txt", "2\r\n3\r\n")},
      {.name = "lines not there leave the target as it is",
       .run = Del("FILE t.txt 2 <[A]>\\N[A]\r\n", "2\r\n<one>\r\n3\r\none\r\n<one>x\r"),
       .expect = {.out = kAnnounce + NotThere("t.txt")},
       .changes = {{kTemporaryFile, ""}}},
      {.name = "several lines after the first match, in lower case command word",
       .run = Del("FILE t.txt x\\T=\\T1 a\\N[A]\\Nb\r\n", "x = 1\r\na\r\none\r\nb\r\nx=1\r\n",
                  {"del", "one"}),
       .expect = {.out = kAnnounce},
       .changes = Edited("t.txt", "x = 1\r\nx=1\r\n")},
      {.name = "end marker takes out the last lines",
       .run = Del("FILE t.txt \\E <[A]>\r\n", "<one>\r\n1\r\n<one>"),
       .expect = {.out = kAnnounce},
       .changes = Edited("t.txt", "<one>\r\n1\r\n")},
      {.name = "pattern that matches nothing takes out the last lines",
       .run = Del("FILE t.txt none <[A]>\r\n", "<one>\r\n1\r\n<one>\r\n"),
       .expect = {.out = kAnnounce},
       .changes = Edited("t.txt", "<one>\r\n1\r\n")},
      {.name = "end marker with the lines elsewhere",
       .run = Del("FILE t.txt \\E <[A]>\r\n", "1\r\n<one>\r\n2\r\n"),
       .expect = {.out = kAnnounce},
       .changes = Edited("t.txt", "1\r\n2\r\n")},
      {.name = "second FILE line on the target sees the first one's result",
       .run = Del("FILE t.txt \\E <[A]>\r\nFILE ./t.txt \\E <[A]>\r\nFILE ./t.txt \\E <[A]>\r\n",
                  "<one>\r\nx\r\n<one>\r\n"),
       .expect = {.out = Announce({"t.txt", "./t.txt", "./t.txt"}) + NotThere("./t.txt")},
       .changes = Edited("t.txt", "x\r\n")},
      {.name = "add only if missing changes nothing for DEL",
       .run = Del("FILE t.txt \\E <[A]>\r\n", "<one>\r\n1\r\n", {"-u", "DEL", "one"}),
       .expect = {.out = kAnnounce},
       .changes = Edited("t.txt", "1\r\n")},
      {.name = "dry run shows the lines taken out and changes nothing",
       .run =
           Del("FILE t.txt \\E <[A]>\r\nFILE ./t.txt 3 [A]\\N[A]\r\nFILE t.txt 9 x\r\n",
               "1\r\n2\r\n3\r\none\r\nONE\r\n4\r\n5\r\n6\r\n7\r\n<one>\r\n", {"-n", "DEL", "one"}),
       .expect = {.out = kAnnounce + Diff("t.txt", "7,4", "7,3", {" 5", " 6", " 7", "-<one>"}) +
                         Editing("./t.txt") +
                         Diff("./t.txt", "1,8", "1,6",
                              {" 1", " 2", " 3", "-one", "-ONE", " 4", " 5", " 6"}) +
                         Editing("t.txt") + NotThere("t.txt")}},
      {.name = "dry run notes the line ends that the rewrite changes",
       .run = Del("FILE t.txt 1 <[A]>\r\n", "1\r<one>", {"-n", "DEL", "one"}),
       .expect = {.out = kAnnounce + Line(std::string(message::kNote) + message::kNoteLineEnds) +
                         Diff("t.txt", "1,2", "1", {" 1", "-<one>"})}},
      {.name = "pending copy-back is finished before the lines are taken out",
       .run = {.arguments = {"DEL", "one"},
               .files = {{"Talvek.CFG", "VAR A Wert\r\nFILE t.txt \\E <[A]>\r\n"},
                         {"t.txt", "old\r\n"},
                         {kTemporaryFile, "new\r\n<one>\r\n"},
                         {kCopyRecordFile, CopyRecord("t.txt")}}},
       .expect = {.out = kBanner + FinishingCopy("t.txt") + Editing("t.txt")},
       .changes = Edited("t.txt", "new\r\n", {{kCopyRecordFile, kAbsent}})},
      {.name = "dry run takes the lines out of the text of a pending copy-back",
       .run = {.arguments = {"-n", "DEL", "one"},
               .files = {{"Talvek.CFG", "VAR A Wert\r\nFILE t.txt \\E <[A]>\r\n"},
                         {"t.txt", "old\r\n"},
                         {kTemporaryFile, "new\r\n<one>\r\n"},
                         {kCopyRecordFile, CopyRecord("t.txt")}}},
       .expect = {.out = kBanner + Line(message::kPendingCopy + std::string("t.txt")) +
                         Editing("t.txt") + Diff("t.txt", "1,2", "1", {" new", "-<one>"})}},
      {.name = "faulty template with DEL",
       .run = Del("FILE t.txt \\E [NONE]\r\n", "1\r\n"),
       .expect = {.out = kBanner +
                         ConfigErrorReport(2, "FILE t.txt \\E [NONE]", UnknownReference("[NONE]")),
                  .exitCode = 1}},
      {.name = "DEL with more letters is refused with the usage screen as before",
       .run = Del("FILE t.txt \\E <[A]>\r\n", "1\r\n", {"DELX", "one"}),
       .expect = Refused("DELX", {{"A", "Wert"}})},
  };
  return cases;
}

// An empty fixture of its own ties this suite to the DEL table. BackupTest does the same for the
// other table, so that either one can be picked out with a test filter.
class DelTest : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(DelTest, Run) { RunCase(GetParam()); }

// gtest takes only letters, digits and underscores in a test's name and refuses duplicates. The
// names in the table must therefore still differ once CaseName has made test names of them.
INSTANTIATE_TEST_SUITE_P(Del, DelTest, ::testing::ValuesIn(DelCases()), CaseName);

namespace fs = std::filesystem;

// Gives just the message line, to be put behind kBanner, unlike the Refused with two arguments in
// DelCases, which supplies a whole expectation. The refusal comes before any target is announced,
// so no Editing line goes with it.
std::string Refused(const std::string& backup) { return Line(message::kBackupRefused + backup); }
// Follows the announcement of the target whose backup failed, because this failure shows up during
// the edits and not in the checks before them. The cases that use it expect exit code 1.
std::string NotWritten(const std::string& backup) {
  return Line(message::kBackupNotWritten + backup);
}

// The lone CR at the end is there on purpose. A rewrite would make it CR LF, so a backup taken
// from rewritten text instead of the target's own bytes would not compare equal.
const std::string kTarget = "1\r\n2\r";
// Besides the added line, the 2 has got its full line end. DEL on this text therefore gives
// "1\r\n2\r\n" and not kTarget again, which is what the case of a backup before DEL expects.
const std::string kTargetAfter = "1\r\n2\r\n<one>\r\n";
// A configuration of one variable A and the given FILE lines, and a run of ADD with -b.
RunSpec WithBackup(const std::string& fileLines, std::map<std::string, ScratchFile> targets,
                   std::vector<std::string> arguments = {"-b", "ADD", "one"}) {
  // emplace does not replace an existing entry: if targets already held a Talvek.CFG, that one
  // would stay and fileLines would be dropped without notice. Cases that need a configuration
  // under another name fill in .files themselves.
  targets.emplace("Talvek.CFG", "VAR A Wert\r\n" + fileLines);
  return {.arguments = std::move(arguments), .files = std::move(targets)};
}

// The target an old date and time and mode 640 before the run, and the backup both afterwards:
// the date and time the same, the mode no wider.
void MakeTargetOld(const std::string& directory) {
  fs::path target = directory + "/T.TXT";
  // The time is moved back from the one the file has just been given, so its age is 50000 hours,
  // more than five years, plus the time the run takes. A backup stamped with the time of its
  // making would have an age near zero.
  fs::last_write_time(target, fs::last_write_time(target) - std::chrono::hours(50000));
  // Mode 640 gives others no access, so a backup created with a common default such as 644 can be
  // told from one that respects the target's mode.
  chmod(target.c_str(), 0640);
}
void BackupKeepsDateAndMode(const std::string& directory) {
  // Both times belong to the clock of the file system library, so they can be subtracted without
  // conversion. The hour allowed on either side covers the length of the run and hosts that store
  // file times coarsely.
  auto age = fs::file_time_type::clock::now() - fs::last_write_time(directory + "/T.BAK");
  EXPECT_GT(age, std::chrono::hours(49999)) << "the backup keeps the target's date and time";
  EXPECT_LT(age, std::chrono::hours(50001)) << "the backup keeps the target's date and time";
  // The word struct is needed because the function stat hides the type of the same name.
  struct stat backup {};
  // This has to end the check on failure: the zeroed structure would have mode 0, and the test of
  // the mode below would pass for a backup that does not exist.
  ASSERT_EQ(stat((directory + "/T.BAK").c_str(), &backup), 0);
  if (Tested().host != Host::Wine) {
    // Keeps the permission bits that the backup has beyond 640. Mode 644 leaves 04 and fails,
    // while 640 and the narrower 600 both leave 0 and pass.
    EXPECT_EQ(backup.st_mode & ~0640u & 07777, 0u) << "the backup's mode is no wider";
  }
}

// Shared by the two cases whose setup makes T.BAK a link, one symbolic and one hard. On this host
// they are skipped, as the program cannot see there what they are about.
const char kDosBoxShowsLinksAsFiles[] =
    "DOSBox shows a link of the host as the file it leads to: DOS has no links to refuse";
const char kWineShowsLinksAsFiles[] = "Wine shows a link of the host as the file it leads to";

// The case that the DOS build's heap must hold, 60 entries of 60 characters and 30 FILE lines,
// with DEL and -b: each target loses its line and keeps it in its backup.
ProgramCase SixtyEntriesThirtyBackups() {
  // DEL gets no values here, because the configuration below declares constants and no VAR.
  ProgramCase c = {.name = "60 entries of 60 characters and 30 edits with DEL and -b",
                   .run = {.arguments = {"-b", "DEL"}}};
  std::string config;
  // Counting from 10 to 69 gives sixty names of equal length, K10 to K69, so that all the CONST
  // lines are equally long.
  for (int i = 10; i < 70; ++i) config += "CONST K" + std::to_string(i) + " " + Digits(60) + "\r\n";
  // The second line is what each FILE line's template expands to: two entries of 60 characters
  // joined by a hyphen, 121 characters in all. It must stay in step with the template in the loop.
  const std::string added = "A\r\n" + Digits(60) + "-" + Digits(60) + "\r\n";
  // Target i uses the entries i and i + 30: T10 takes K10 and K40, T39 takes K39 and K69. The
  // thirty edits thus use each of the sixty entries once.
  for (int i = 10; i < 40; ++i) {
    std::string name = "T" + std::to_string(i);
    config += "FILE " + name + ".TXT \\E [K" + std::to_string(i) + "]-[K" + std::to_string(i + 30) +
              "]\r\n";
    c.run.files.emplace(name + ".TXT", added);
    c.changes[name + ".TXT"] = "A\r\n";
    c.changes[name + ".BAK"] = added;
    c.expect.out += Editing(name + ".TXT");
  }
  // Added only now, because the loop above is still appending FILE lines to config.
  c.run.files.emplace("Talvek.CFG", config);
  // The loop has gathered the announcements in the order of the FILE lines; the banner, printed
  // once per run, goes before them.
  c.expect.out = kBanner + c.expect.out;
  // After the run the temporary file still holds the new text of the last target. All thirty
  // targets end up with the same text, so this does not depend on which one came last.
  c.changes[kTemporaryFile] = "A\r\n";
  return c;
}

// The cases that refuse a backup list no changes: names are checked for the whole run before the
// first edit, and even before a pending copy-back is finished. A target named twice is backed up
// once, before its first edit; a second backup would already contain the line added by the first.
const std::vector<ProgramCase>& BackupCases() {
  // For each target the new text goes into the temporary file first, then the backup is made, then
  // the target is changed. When a backup fails, the temporary file therefore holds the new text
  // while that target is untouched. Edits done earlier in the run stay: with RO/U.TXT failing,
  // T.TXT keeps its added line and its backup.
  static const std::vector<ProgramCase> cases = {
      {.name = "backup of each target beside it",
       .run = WithBackup("FILE CONFIG.SYS \\E <[A]>\r\nFILE WIN.INI \\E <[A]>\r\n"
                         "FILE SUB.D/NOEXT \\E <[A]>\r\n",
                         {{"CONFIG.SYS", kTarget}, {"WIN.INI", "w\r\n"}, {"SUB.D/NOEXT", ""}}),
       .expect = {.out = Announce({"CONFIG.SYS", "WIN.INI", "SUB.D/NOEXT"})},
       .changes = Edited("SUB.D/NOEXT", "<one>\r\n",
                         {{"CONFIG.SYS", kTargetAfter},
                          {"CONFIG.BAK", kTarget},
                          {"WIN.INI", "w\r\n<one>\r\n"},
                          {"WIN.BAK", "w\r\n"},
                          {"SUB.D/NOEXT.BAK", ""}})},
      {.name = "backup keeps the date and time and no wider mode",
       .run = {.arguments = {"-B", "ADD", "one"},
               .files = {{"Talvek.CFG", "VAR A Wert\r\nFILE T.TXT \\E <[A]>\r\n"},
                         {"T.TXT", kTarget}},
               .setup = MakeTargetOld,
               .inspect = BackupKeepsDateAndMode},
       .expect = {.out = Announce({"T.TXT"})},
       .changes = Edited("T.TXT", kTargetAfter, {{"T.BAK", kTarget}}),
       .differences = {{.where = Host::DosBox,
                        .why = "DOSBox does not set a file's date and time: it takes INT 21h "
                               "AX=5701h and ignores it",
                        .skip = true}}},
      {.name = "target named twice keeps its bytes from before the run",
       .run = WithBackup("FILE T.TXT \\E <[A]>\r\nFILE ./T.TXT 1 x\r\n", {{"T.TXT", kTarget}}),
       .expect = {.out = Announce({"T.TXT", "./T.TXT"})},
       .changes = Edited("T.TXT", "1\r\nx\r\n2\r\n<one>\r\n", {{"T.BAK", kTarget}})},
      {.name = "older backup is replaced",
       .run = WithBackup("FILE T.TXT \\E <[A]>\r\n", {{"T.TXT", kTarget}, {"T.BAK", "older"}}),
       .expect = {.out = Announce({"T.TXT"})},
       .changes = Edited("T.TXT", kTargetAfter, {{"T.BAK", kTarget}})},
      {.name = "backup before DEL",
       .run =
           WithBackup("FILE T.TXT \\E <[A]>\r\n", {{"T.TXT", kTargetAfter}}, {"-b", "DEL", "one"}),
       .expect = {.out = Announce({"T.TXT"})},
       .changes = Edited("T.TXT", "1\r\n2\r\n", {{"T.BAK", kTargetAfter}})},
      {.name = "no backup of a target left as it is",
       .run = WithBackup("FILE T.TXT \\E <[A]>\r\nFILE U.TXT \\E <[A]>\r\n",
                         {{"T.TXT", kTargetAfter}, {"U.TXT", kTarget}}, {"-b", "-u", "DEL", "one"}),
       .expect = {.out = Announce({"T.TXT", "U.TXT"}) + NotThere("U.TXT")},
       .changes = Edited("T.TXT", "1\r\n2\r\n", {{"T.BAK", kTargetAfter}})},
      {.name = "no backup in a dry run",
       .run =
           WithBackup("FILE T.TXT \\E <[A]>\r\n", {{"T.TXT", "1\r\n"}}, {"-b", "-n", "ADD", "one"}),
       .expect = {.out = Announce({"T.TXT"}) + Diff("T.TXT", "1", "1,2", {" 1", "+<one>"})}},
      {.name = "two targets with one backup name are refused before anything changes",
       .run = WithBackup("FILE T.TXT \\E <[A]>\r\nFILE T.INI \\E <[A]>\r\n",
                         {{"T.TXT", kTarget}, {"T.INI", kTarget}}),
       .expect = {.out = kBanner + Refused("T.BAK"), .exitCode = 1}},
      {.name = "backup that is a target of the run is refused",
       .run = WithBackup("FILE T.TXT \\E <[A]>\r\nFILE T.BAK \\E <[A]>\r\n",
                         {{"T.TXT", kTarget}, {"T.BAK", kTarget}}),
       .expect = {.out = kBanner + Refused("T.BAK"), .exitCode = 1}},
      {.name = "backup that is the configuration is refused before a pending copy-back",
       .run = {.arguments = {"-b", "-cT.BAK", "ADD"},
               .files = {{"T.BAK", "FILE T.TXT \\E x\r\n"},
                         {"T.TXT", kTarget},
                         {kTemporaryFile, "new\r\n"},
                         {kCopyRecordFile, CopyRecord("T.TXT")}}},
       .expect = {.out = kBanner + Refused("T.BAK"), .exitCode = 1}},
      {.name = "backup that is the temporary file through a link is refused",
       .run = {.arguments = {"-b", "ADD"},
               .files = {{"Talvek.CFG", "FILE T.TXT \\E x\r\n"},
                         {"T.TXT", kTarget},
                         {kTemporaryFile, "old\r\n"}},
               .setup =
                   [](const std::string& directory) {
                     // A relative link is resolved from the folder it lies in, so it leads to the
                     // temporary file of this scratch directory. The names differ, so comparing
                     // names alone would not uncover that both are one file.
                     fs::create_symlink(kTemporaryFile, directory + "/T.BAK");
                   }},
       .expect = {.out = kBanner + Refused("T.BAK"), .exitCode = 1},
       .differences = {{.where = Host::DosBox, .why = kDosBoxShowsLinksAsFiles, .skip = true},
                       {.where = Host::Wine, .why = kWineShowsLinksAsFiles, .skip = true}}},
      {.name = "older backup with another name is not written over",
       .run = {.arguments = {"-b", "ADD"},
               .files = {{"Talvek.CFG", "FILE T.TXT \\E x\r\n"},
                         {"T.TXT", kTarget},
                         {"keep.txt", "keep\r\n"}},
               .setup =
                   [](const std::string& directory) {
                     // T.BAK and keep.txt become two names of one file, so writing over the backup
                     // in place would also destroy keep.txt. Unlike the symbolic link above, a
                     // hard link needs its existing file named by a path that is valid from the
                     // test's own working directory.
                     fs::create_hard_link(directory + "/keep.txt", directory + "/T.BAK");
                   }},
       .expect = {.out = Announce({"T.TXT"}) + NotWritten("T.BAK"), .exitCode = 1},
       .changes = {{kTemporaryFile, "1\r\n2\r\nx\r\n"}, {"T.BAK", "keep\r\n"}},
       .differences = {{.where = Host::DosBox, .why = kDosBoxShowsLinksAsFiles, .skip = true},
                       {.where = Host::Wine, .why = kWineShowsLinksAsFiles, .skip = true}}},
      {.name = "backup in a folder that cannot be written ends the run before its target",
       .run = {
           .arguments = {"-b", "ADD", "one"},
           .files = {{"Talvek.CFG",
                      "VAR A Wert\r\nFILE T.TXT \\E <[A]>\r\nFILE RO/U.TXT \\E <[A]>\r\n"},
                     {"T.TXT", kTarget},
                     {"RO/U.TXT", kTarget}},
           .setup = [](const std::string& directory) { chmod((directory + "/RO").c_str(), 0555); },
           .inspect =
               [](const std::string& directory) { chmod((directory + "/RO").c_str(), 0755); }},
       .expect = {.out = Announce({"T.TXT", "RO/U.TXT"}) + NotWritten("RO/U.BAK"), .exitCode = 1},
       .changes =
           Edited("T.TXT", kTargetAfter, {{"T.BAK", kTarget}, {kTemporaryFile, kTargetAfter}}),
       .differences = {{.where = Host::Wine,
                        .why = "Wine's server creates the program's files with the powers of the "
                               "user who started it, which may write into a read-only folder",
                        .skip = true}}},
      SixtyEntriesThirtyBackups(),
  };
  return cases;
}

class BackupTest : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(BackupTest, Run) { RunCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Backup, BackupTest, ::testing::ValuesIn(BackupCases()), CaseName);

// ADD and then DEL with the same configuration and values, on random targets whose lines all end
// with CR LF (ADD's copy then keeps every byte) and random templates of one or more lines: DEL
// gives every target back byte for byte.
class RoundTrip : Chooser {
 public:
  // The base is private, as Chooser only serves to draw the random choices. The seed fixes the
  // sequence of draws, and the caller puts it into the failure trace.
  explicit RoundTrip(std::uint32_t seed) : Chooser(seed) {}

  // Returns nothing, as gtest's ASSERT macros require of a function that uses them. They leave
  // only this function, so the caller has to ask for failures itself.
  void Check() {
    std::map<std::string, ScratchFile> files;
    std::string config = "VAR A Wert\r\n";
    std::vector<std::string> names = {"t.txt", "u.txt", "v.txt"};
    for (const std::string& name : names) {
      files.emplace(name, Target());
      // Patterns and templates are picked from texts that also occur in the targets. With value b
      // the template x=[A] yields x=b, which Target may have put there already, so DEL must choose
      // the added line among equal ones.
      config += "FILE " + name + " " + Pick({"mark", "\\E", "none", "x\\T=\\T1", "\\Tb", "[A]"}) +
                " " + Pick({"mark", "[A]", "x=[A]\\N[A]", "b\\Nb", "", "Mark \\N\\Nx"}) + "\r\n";
    }
    files.emplace("Talvek.CFG", config);
    std::string value = Pick({"b", "mark", "1"});
    std::string trace = "configuration " + Visible(config) + ", value " + value;
    for (const std::string& name : names)
      trace += ", " + name + " " + Visible(files.at(name).bytes);
    SCOPED_TRACE(trace);

    // The run gets a copy of files, so the original bytes remain at hand for the comparison at the
    // end. The checks after it stop early, because DEL on the outcome of a failed ADD would prove
    // nothing.
    RunResult added = RunInScratchDir(Tested().path, {.arguments = {"ADD", value}, .files = files});
    ASSERT_TRUE(added.exited);
    ASSERT_EQ(added.exitCode, 0);
    // Only the configuration and the targets are handed on. Whatever else ADD left behind, such as
    // its temporary file, does not reach DEL, which starts in a fresh directory.
    std::map<std::string, ScratchFile> edited = {{"Talvek.CFG", config}};
    for (const std::string& name : names) edited.emplace(name, added.files.at(name));
    RunResult removed =
        RunInScratchDir(Tested().path, {.arguments = {"DEL", value}, .files = edited});
    ASSERT_TRUE(removed.exited);
    EXPECT_EQ(removed.exitCode, 0);
    // DEL reports an edit whose lines it cannot find, and ADD has no such message. Equal output
    // therefore shows that no edit was passed over, even where the targets would happen to agree.
    EXPECT_EQ(removed.out, added.out) << "every edit's lines are found";
    for (const std::string& name : names) {
      // Compared in visible form, so that a failure message can show the zero byte and the line
      // ends that Target puts in.
      EXPECT_EQ(Visible(removed.files.at(name)), Visible(files.at(name).bytes)) << name;
    }
  }

 private:
  std::string Target() {
    std::string target;
    int count = Below(7);
    for (int i = 0; i < count; ++i) {
      // The length 3 is given because the text would otherwise end at its zero byte. The lone LF
      // in "p\nq" belongs to the line's content, and the line of 300 characters is longer than the
      // 255 that a text in the program's buffers can have.
      target += Pick({"mark", "MARK", "b", "B ", "x = 1", "x=b", "", " b", "1", "Mark ",
                      std::string("a\0b", 3), "p\nq", std::string(300, 'v')}) +
                "\r\n";
    }
    return target;
  }
};

TEST(RoundTrip, AddThenDelGivesEveryTargetBack) {
  // The seeds are fixed, so a failing one can be run again.
  for (std::uint32_t seed = 20270103; seed < 20270103 + 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RoundTrip(seed).Check();
    // Stops at the first failing seed, so that its trace is not buried under those of the seeds
    // after it.
    if (::testing::Test::HasFailure()) return;
  }
}

// The example's installation script and its uninstallation twin, with the program under test:
// every target is as it was before, byte for byte, and the installation's backups hold the
// targets' bytes from before it.
TEST(Examples, InstallThenUninstallGivesEveryTargetBack) {
  // targets and backups are parallel lists: the loops below pair them by index, so an entry added
  // to one needs its partner at the same place in the other.
  const std::vector<std::string> targets = {"AUTOEXEC.BAT", "CONFIG.SYS", "WERKZEUG.INI"};
  const std::vector<std::string> backups = {"AUTOEXEC.BAK", "CONFIG.BAK", "WERKZEUG.BAK"};
  std::map<std::string, ScratchFile> files;
  for (const char* name : {"Talvek.CFG", "install.sh", "uninstall.sh"}) {
    // The examples are read in and run from copies in a scratch directory, so the scripts never
    // edit the files in the examples folder.
    files.emplace(name, ReadFileBytes(std::string(TALVEK_EXAMPLES_DIR) + "/" + name));
  }
  for (const std::string& name : targets) {
    files.emplace(name, ReadFileBytes(std::string(TALVEK_EXAMPLES_DIR) + "/" + name));
  }
  // The scripts run with the scratch directory as their working directory, where a relative path
  // to the program would lead nowhere.
  const std::vector<std::string> program = {"TALVEK=" + fs::absolute(Tested().path).string()};

  RunResult installed = RunInScratchDir(
      "/bin/sh",
      {.arguments = {"install.sh", "D:", "My_Tools"}, .files = files, .environment = program});
  ASSERT_TRUE(installed.exited);
  ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
  // Here everything the installation left is handed on, the backups included, unlike in RoundTrip.
  // The last check needs them.
  std::map<std::string, ScratchFile> after;
  for (const auto& [name, bytes] : installed.files) after.emplace(name, bytes);
  for (std::size_t i = 0; i < targets.size(); ++i) {
    // Without this check an installation that changed nothing would pass, since the targets would
    // then trivially be as before.
    EXPECT_NE(installed.files.at(targets[i]), files.at(targets[i]).bytes) << targets[i];
    EXPECT_EQ(installed.files.at(backups[i]), files.at(targets[i]).bytes) << backups[i];
  }

  // The arguments must be those of the installation, because the lines to take out are built from
  // them again.
  RunResult uninstalled = RunInScratchDir(
      "/bin/sh",
      {.arguments = {"uninstall.sh", "D:", "My_Tools"}, .files = after, .environment = program});
  ASSERT_TRUE(uninstalled.exited);
  EXPECT_EQ(uninstalled.exitCode, 0) << uninstalled.out << uninstalled.err;
  EXPECT_EQ(uninstalled.out, installed.out) << "every line is found";
  for (std::size_t i = 0; i < targets.size(); ++i) {
    EXPECT_EQ(Visible(uninstalled.files.at(targets[i])), Visible(files.at(targets[i]).bytes))
        << targets[i];
    // The backups must still be those of the installation. Had the uninstallation made its own
    // under the same names, they would now hold the edited targets.
    EXPECT_EQ(uninstalled.files.at(backups[i]), files.at(targets[i]).bytes) << backups[i];
  }
}

}  // namespace
