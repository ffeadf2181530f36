// End-to-end cases of the extensions: the help screen and the version line, the escapes of a
// backslash and a literal "[", the dry run (-n) and the edit that adds only what is missing (-u).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/cases.h"

namespace {

namespace fs = std::filesystem;

std::string Line(const std::string& text) { return text + "\r\n"; }

// The help screen after the banner; the variables of a readable configuration, or none.
std::string Help(const Variables* listed) {
  std::string call = message::kUsageCall;
  if (listed != nullptr) {
    for (const auto& [name, description] : *listed) {
      call += message::kUsageNameOpen + name + message::kUsageNameClose;
    }
  }
  std::string text = kBanner + Line(call) + Line(message::kUsageFlags) + Line(message::kHelp);
  if (listed == nullptr) return text;
  text += "\r\n" + Line(message::kUsageVariables) + "\r\n";
  for (const auto& [name, description] : *listed) {
    text += Line(message::kUsageNameOpen + name + message::kUsageDescribedAs + description);
  }
  return text;
}

const std::string kOneVariable = "VAR A Wert\r\nCONST K k\r\nFILE t.txt \\E <[A]>\r\n";
const Variables kOneVariableListed = {{"A", "Wert"}};
const std::map<std::string, ScratchFile> kGiven = {{"Talvek.CFG", kOneVariable}, {"t.txt", ""}};

const Variables kOtherListed = {{"O", "Anderer Wert"}, {"P", ""}};
const Variables kNoVariables = {};

const std::string kVariableAnd16381Constants = [] {
  std::string text = "VAR A Wert\r\n";
  for (int i = 1; i <= 16381; ++i) text += "CONST K" + std::to_string(i) + "\r\n";
  return text;
}();

const std::string kVersionLine = Line(std::string(message::kTitle) + message::kVersion);

// A configuration of one file edit of t.txt, and a run of it on the target.
RunSpec OneEdit(const std::string& pattern, const std::string& lineTemplate,
                const std::string& target, std::vector<std::string> arguments = {"ADD"}) {
  return {
      .arguments = std::move(arguments),
      .files = {{"Talvek.CFG", "CONST A a\r\nFILE t.txt " + pattern + " " + lineTemplate + "\r\n"},
                {"t.txt", target}}};
}

const std::string kAnnounce = Announce({"t.txt"});

std::string AlreadyThere(const std::string& target) {
  return Line(message::kAlreadyThere + target);
}
const std::string kLineEndsNote = Line(std::string(message::kNote) + message::kNoteLineEnds);
const std::string kBothNote = Line(std::string(message::kNote) + message::kNoteLineEnds +
                                   message::kNoteAnd + message::kNoteEndOfText);

// Two edits of t.txt, the second after the line that the first adds, and one of u.txt; the lines
// that the edits add are the values of A and B.
const std::string kThreeEdits =
    "VAR A Erster Wert\r\nVAR B Zweiter Wert\r\nFILE t.txt 2 [A]\r\nFILE u.txt \\E [A]\r\n"
    "FILE ./t.txt one [B]\\N[B]\r\n";
const std::map<std::string, ScratchFile> kThreeTargets = {
    {"Talvek.CFG", kThreeEdits},
    {"t.txt", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n"},
    {"u.txt", ""},
    {kTemporaryFile, "left from before"}};
const std::string kThreeDiffs =
    Editing("t.txt") + Diff("t.txt", "1,5", "1,6", {" 1", " 2", "+one", " 3", " 4", " 5"}) +
    Editing("u.txt") + Diff("u.txt", "0,0", "1", {"+one"}) + Editing("./t.txt") +
    Diff("./t.txt", "1,6", "1,8", {" 1", " 2", " one", "+two", "+two", " 3", " 4", " 5"});

// An old date and time for a target, and the check that the run kept it.
void MakeOld(const std::string& directory) {
  fs::last_write_time(directory + "/t.txt",
                      fs::last_write_time(directory + "/t.txt") - std::chrono::hours(50000));
}
void KeptOld(const std::string& directory) {
  auto age = fs::file_time_type::clock::now() - fs::last_write_time(directory + "/t.txt");
  EXPECT_GT(age, std::chrono::hours(49000)) << "the target keeps its date and time";
}

const std::vector<ProgramCase>& Cases() {
  static const std::vector<ProgramCase> cases = {
      // The help screen: the first parameter asks for it, whatever follows.
      {.name = "help by -?",
       .run = {.arguments = {"-?"}, .files = kGiven},
       .expect = {.out = Help(&kOneVariableListed)}},
      {.name = "help by /? with more parameters",
       .run = {.arguments = {"/?", "ADD", "one", "two", "three"}, .files = kGiven},
       .expect = {.out = Help(&kOneVariableListed)}},
      {.name = "help by -h",
       .run = {.arguments = {"-h"}, .files = kGiven},
       .expect = {.out = Help(&kOneVariableListed)}},
      {.name = "help by --help lists the configuration that -c names",
       .run = {.arguments = {"--help", "-cother.cfg"},
               .files = {{"other.cfg", "VAR O Anderer Wert\r\nVAR P\r\n"}}},
       .expect = {.out = Help(&kOtherListed)}},
      {.name = "help without a configuration",
       .run = {.arguments = {"-?"}},
       .expect = {.out = Help(nullptr)}},
      {.name = "help with a faulty configuration",
       .run = {.arguments = {"-?"}, .files = {{"Talvek.CFG", "VAR A Wert\r\nFILE t \\E \\x\r\n"}}},
       .expect = {.out = Help(nullptr)}},
      // More entries than the DOS build's table holds (TALVEK.COM's heap runs out before): the
      // help screen without variables; the OS/2 build holds them.
      {.name = "help with a configuration larger than the build holds",
       .run = {.arguments = {"-?"}, .files = {{"Talvek.CFG", kVariableAnd16381Constants}}},
       .expect = {.out = Help(nullptr)},
       .differences = {{.where = Build::Os2,
                        .outcome = Outcome{.out = Help(&kOneVariableListed)}}}},
      {.name = "help with a configuration of constants only",
       .run = {.arguments = {"-?"}, .files = {{"Talvek.CFG", "CONST A 1\r\n"}}},
       .expect = {.out = Help(&kNoVariables)}},
      {.name = "help asked for after the first parameter is a leading switch",
       .run = {.arguments = {"-x", "-h", "ADD", "one"}, .files = kGiven},
       .expect = {.out = kAnnounce},
       .changes = Edited("t.txt", "<one>\r\n")},
      {.name = "version line alone",
       .run = {.arguments = {"--version", "ADD", "one"}, .files = kGiven},
       .expect = {.out = kVersionLine}},
      {.name = "version line without a configuration",
       .run = {.arguments = {"--version"}},
       .expect = {.out = kVersionLine}},

      // A backslash and a literal "[" in patterns and templates.
      {.name = "pattern with backslashes",
       .run = OneEdit("DEVICE=C:\\\\DOS\\\\HIMEM.SYS", "DEVICE=C:\\\\DOS\\\\EMM386.EXE",
                      "FILES=30\r\nDEVICE=C:\\DOS\\HIMEM.SYS\r\nBUFFERS=20\r\n"),
       .expect = {.out = kAnnounce},
       .changes = Edited("t.txt",
                         "FILES=30\r\nDEVICE=C:\\DOS\\HIMEM.SYS\r\nDEVICE=C:\\DOS\\EMM386.EXE\r\n"
                         "BUFFERS=20\r\n")},
      {.name = "template writes a section header",
       .run = OneEdit("\\E", "\\[Paths]\\NTools=[A]", "[Main]\r\n"),
       .expect = {.out = kAnnounce},
       .changes = Edited("t.txt", "[Main]\r\n[Paths]\r\nTools=a\r\n")},
      {.name = "pattern with a bracket escaped and plain",
       .run = OneEdit("\\[Main]", "x=\\\\[A]\\\\", "[Main]\r\ny=1\r\n"),
       .expect = {.out = kAnnounce},
       .changes = Edited("t.txt", "[Main]\r\nx=\\a\\\r\ny=1\r\n")},
      // The dry run: what each edit would change, in order, and nothing changed.
      {.name = "dry run shows each edit and changes nothing",
       .run = {.arguments = {"-n", "ADD", "one", "two"}, .files = kThreeTargets},
       .expect = {.out = kBanner + kThreeDiffs}},
      {.name = "dry run in capitals among other switches",
       .run = {.arguments = {"-x", "-N", "-cTalvek.CFG", "ADD", "one", "two"},
               .files = kThreeTargets},
       .expect = {.out = kBanner + kThreeDiffs}},
      {.name = "dry run with prompts",
       .run = {.arguments = {"-n", "ADD"}, .files = kThreeTargets, .inputBytes = "one\r\ntwo\r\n"},
       .expect = {.out = kBanner + Prompt("Erster Wert") + Prompt("Zweiter Wert") + kThreeDiffs}},
      {.name = "the real run of the dry run's edits",
       .run = {.arguments = {"ADD", "one", "two"}, .files = kThreeTargets},
       .expect = {.out = Announce({"t.txt", "u.txt", "./t.txt"})},
       .changes = Edited("t.txt", "1\r\n2\r\none\r\ntwo\r\ntwo\r\n3\r\n4\r\n5\r\n6\r\n",
                         {{"u.txt", "one\r\n"}})},
      {.name = "switch after the command word is a value",
       .run = {.arguments = {"ADD", "-n"}, .files = kGiven},
       .expect = Refused("-n", kOneVariableListed)},
      {.name = "slash switch is the command word",
       .run = {.arguments = {"/n", "ADD", "one"}, .files = kGiven},
       .expect = Refused("/n", kOneVariableListed)},
      {.name = "switch with more letters is ignored",
       .run = {.arguments = {"-nu", "ADD", "one"}, .files = kGiven},
       .expect = {.out = kAnnounce},
       .changes = Edited("t.txt", "<one>\r\n")},
      {.name = "dry run notes the line ends and the end of text that the rewrite changes",
       .run = OneEdit("1", "x", "1\r2\r\n3\x1A\r\n4\r\n", {"-n", "ADD"}),
       .expect = {.out = kAnnounce + kBothNote +
                         Diff("t.txt", "1,3", "1,4", {" 1", "+x", " 2", " 3"})}},
      {.name = "dry run notes a last line without line end",
       .run = OneEdit("\\E", "x", "1", {"-n", "ADD"}),
       .expect = {.out = kAnnounce + kLineEndsNote + Diff("t.txt", "1", "1,2", {" 1", "+x"})}},
      {.name = "dry run of a target that cannot be opened",
       .run = {.arguments = {"-n", "ADD", "one"},
               .files = {{"Talvek.CFG",
                          "VAR A Wert\r\nFILE t.txt \\E [A]\r\nFILE v.txt \\E [A]\r\n"},
                         {"t.txt", ""}}},
       .expect = {.out = kAnnounce + Diff("t.txt", "0,0", "1", {"+one"}) + Editing("v.txt") +
                         NotOpened("v.txt"),
                  .exitCode = 1}},
      {.name = "dry run of a faulty template",
       .run = {.arguments = {"-n", "ADD"},
               .files = {{"Talvek.CFG", "FILE t.txt \\E [NONE]\r\n"}, {"t.txt", "1\r\n"}}},
       .expect = {.out = kBanner +
                         ConfigErrorReport(1, "FILE t.txt \\E [NONE]", UnknownReference("[NONE]")),
                  .exitCode = 1}},
      {.name = "dry run refuses the temporary file as a target",
       .run = {.arguments = {"-n", "ADD"},
               .files = {{"Talvek.CFG", "FILE ./Talvek.TMP \\E x\r\n"}, {kTemporaryFile, "1\r\n"}}},
       .expect = {.out = Announce({"./Talvek.TMP"}) + NotCopied("./Talvek.TMP"), .exitCode = 255}},
      // A copy-back that an earlier run left unfinished is named, and the edit of its target shows
      // the text that finishing it would give; the record and the temporary file stay.
      {.name = "dry run names a pending copy-back",
       .run = {.arguments = {"-n", "ADD"},
               .files = {{"Talvek.CFG", "FILE t.txt \\E x\r\n"},
                         {"t.txt", "old\r\n"},
                         {kTemporaryFile, "new\r\n"},
                         {kCopyRecordFile, CopyRecord("t.txt")}}},
       .expect = {.out = kBanner + Line(message::kPendingCopy + std::string("t.txt")) +
                         Editing("t.txt") + Diff("t.txt", "1", "1,2", {" new", "+x"})}},

      // A faulty template ends the run before the pending copy-back is finished.
      {.name = "faulty template leaves a pending copy-back as it is",
       .run = {.arguments = {"ADD"},
               .files = {{"Talvek.CFG", "FILE t.txt \\E [NONE]\r\n"},
                         {"t.txt", "old\r\n"},
                         {kTemporaryFile, "new\r\n"},
                         {kCopyRecordFile, CopyRecord("t.txt")}}},
       .expect = {.out = kBanner +
                         ConfigErrorReport(1, "FILE t.txt \\E [NONE]", UnknownReference("[NONE]")),
                  .exitCode = 1}},
      {.name = "dry run refuses a pending copy-back without the temporary file as the real run",
       .run = {.arguments = {"-n", "ADD"},
               .files = {{"Talvek.CFG", "FILE t.txt \\E x\r\n"},
                         {"t.txt", "old\r\n"},
                         {kCopyRecordFile, CopyRecord("t.txt")}}},
       .expect = {.out = kBanner + NotCopied("t.txt"), .exitCode = 255}},
      {.name = "dry run refuses the record as a target",
       .run = {.arguments = {"-n", "ADD"},
               .files = {{"Talvek.CFG", "FILE ./Talvek.$$$ \\E x\r\n"},
                         {kCopyRecordFile, "1\r\n"}}},
       .expect = {.out = Announce({"./Talvek.$$$"}) + NotCopied("./Talvek.$$$"), .exitCode = 255}},

      // Only what is missing: a new text that already stands in the target leaves it as it is. The
      // run makes its temporary file, which it locks before it looks at a target, and leaves it
      // empty then.
      {.name = "line already there leaves the target as it is",
       .run = {.arguments = {"-u", "ADD", "one"},
               .files = {{"Talvek.CFG", kOneVariable}, {"t.txt", "x\r\n<one>\r\ny\r"}},
               .setup = MakeOld,
               .inspect = KeptOld},
       .expect = {.out = kAnnounce + AlreadyThere("t.txt")},
       .changes = {{kTemporaryFile, ""}}},
      {.name = "line there in other letters and with blanks at its end",
       .run = {.arguments = {"-u", "ADD", "one"},
               .files = {{"Talvek.CFG", kOneVariable}, {"t.txt", "x\r\n<ONE> \t\r\n"}}},
       .expect = {.out = kAnnounce + AlreadyThere("t.txt")},
       .changes = {{kTemporaryFile, ""}}},
      {.name = "line not there yet is added",
       .run = {.arguments = {"-U", "ADD", "one"},
               .files = {{"Talvek.CFG", kOneVariable}, {"t.txt", "x\r\n <one>\r\n\x94<one>\r\n"}}},
       .expect = {.out = kAnnounce},
       .changes = Edited("t.txt", "x\r\n <one>\r\n\x94<one>\r\n<one>\r\n")},
      {.name = "lines of a template all there as consecutive lines",
       .run = OneEdit("x", "[A]\\N\\[b]", "[b]\r\na\r\n[b]\r\n", {"-u", "ADD"}),
       .expect = {.out = kAnnounce + AlreadyThere("t.txt")},
       .changes = {{kTemporaryFile, ""}}},
      {.name = "lines of a template there but not one after the other",
       .run = OneEdit("x", "[A]\\N\\[b]", "a\r\nx\r\n[b]\r\n", {"-u", "ADD"}),
       .expect = {.out = kAnnounce},
       .changes = Edited("t.txt", "a\r\nx\r\na\r\n[b]\r\n[b]\r\n")},
      {.name = "second run with add only if missing changes nothing",
       .run = {.arguments = {"-u", "ADD", "one", "two"},
               .files = {{"Talvek.CFG", kThreeEdits},
                         {"t.txt", "1\r\n2\r\none\r\ntwo\r\ntwo\r\n3\r\n"},
                         {"u.txt", "one\r\n"}}},
       .expect = {.out = Announce({"t.txt"}) + AlreadyThere("t.txt") + Editing("u.txt") +
                         AlreadyThere("u.txt") + Editing("./t.txt") + AlreadyThere("./t.txt")},
       .changes = {{kTemporaryFile, ""}}},
      {.name = "add only if missing of a faulty template",
       .run = OneEdit("x", "[NONE]", "x\r\n", {"-u", "ADD"}),
       .expect = {.out = kBanner +
                         ConfigErrorReport(2, "FILE t.txt x [NONE]", UnknownReference("[NONE]")),
                  .exitCode = 1}},
      {.name = "dry run of add only if missing",
       .run = {.arguments = {"-u", "-n", "ADD", "one", "two"},
               .files = {{"Talvek.CFG", kThreeEdits},
                         {"t.txt", "1\r\n2\r\none\r\n"},
                         {"u.txt", "one\r\n"}}},
       .expect = {.out = Announce({"t.txt"}) + AlreadyThere("t.txt") + Editing("u.txt") +
                         AlreadyThere("u.txt") + Editing("./t.txt") +
                         Diff("./t.txt", "1,3", "1,5", {" 1", " 2", " one", "+two", "+two"})}},

      {.name = "backslash before a bracket that closes nothing is still an error",
       .run = OneEdit("\\E", "x\\]", ""),
       .expect = {.out =
                      kBanner + ConfigErrorReport(2, "FILE t.txt \\E x\\]", NotAnEscape("\\]", 16)),
                  .exitCode = 1}},
      {.name = "escaped bracket leaves a reference without its closing bracket",
       .run = OneEdit("\\E", "[A]x[\\[A", ""),
       .expect = {.out = kBanner + ConfigErrorReport(2, "FILE t.txt \\E [A]x[\\[A",
                                                     NoClosingBracket("[\\[A")),
                  .exitCode = 1}},
  };
  return cases;
}

class ExtensionsTest : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ExtensionsTest, Run) { RunCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Extensions, ExtensionsTest, ::testing::ValuesIn(Cases()), CaseName);

}  // namespace

namespace {

// A dry run against the real run, on random targets and random edits of them, templates that end
// with the end-of-text character behind the end marker among them: the dry run's diffs, applied in
// order to the targets' lines as the line rules read them at each edit, give what the real run
// writes; the dry run changes nothing and says what the real run says about each edit,
// up to the refusal at which both end.
class DryRunAgainstRealRun : Chooser {
 public:
  explicit DryRunAgainstRealRun(std::uint32_t seed) : Chooser(seed) {}

  void Check() {
    std::map<std::string, ScratchFile> files = {{"t.txt", Target()}, {"u.txt", Target()}};
    std::string config;
    int edits = 1 + Below(5);
    for (int i = 0; i < edits; ++i) {
      std::string pattern = Pick({"mark", "new", "\\E", "x", "none"});
      std::vector<std::string> templates = {"new", "mark", "new\\Nx", "x\\Nmark", "\\[b]", "x"};
      // Behind the end marker a template may end with the end-of-text character.
      if (pattern == "\\E") templates.insert(templates.end(), {"x\\E", "\\E", "x\\n\\e"});
      config += "FILE " + Pick({"t.txt", "./t.txt", "u.txt"}) + " " + pattern + " " +
                Pick(templates) + "\r\n";
    }
    files.emplace("Talvek.CFG", config);
    std::vector<std::string> switches;
    if (Below(2) == 0) switches.push_back("-u");
    if (Below(3) == 0) switches.push_back("-s");
    SCOPED_TRACE("configuration " + Visible(config) + " with " + std::to_string(switches.size()) +
                 " switches, t.txt " + Visible(files.at("t.txt").bytes) + ", u.txt " +
                 Visible(files.at("u.txt").bytes));

    std::vector<std::string> arguments = switches;
    arguments.push_back("ADD");
    RunResult real = RunInScratchDir(Tested().path, {.arguments = arguments, .files = files});
    arguments.insert(arguments.begin(), "-n");
    RunResult dry = RunInScratchDir(Tested().path, {.arguments = arguments, .files = files});
    ASSERT_TRUE(real.exited && dry.exited);
    // Both end at the same refusal, if any: lines that end with LF alone, or with -s a pattern
    // that matches no line.
    ASSERT_TRUE(real.exitCode == 0 || real.exitCode == 1) << real.exitCode;
    ASSERT_EQ(dry.exitCode, real.exitCode) << "real run: " << Visible(real.out) << Visible(real.err)
                                           << "\ndry run: " << Visible(dry.out) << Visible(dry.err);
    std::map<std::string, std::string> given;
    for (const auto& [name, file] : files) given[name] = file.bytes;
    EXPECT_EQ(dry.files, given) << "the dry run changes nothing";

    // The targets' lines, and whether a diff was applied to them.
    std::map<std::string, std::vector<std::string>> lines = {{"t.txt", LinesOf(given["t.txt"])},
                                                             {"u.txt", LinesOf(given["u.txt"])}};
    std::map<std::string, bool> rewritten;
    std::vector<std::string> out = Split(dry.out);
    std::string said;  // the dry run's lines but its diffs and notes
    std::string target;
    for (std::size_t at = 0; at < out.size(); ++at) {
      const std::string& line = out[at];
      if (line.starts_with(message::kNote)) continue;
      if (!line.starts_with(message::kDiffOld)) {
        said += line + "\r\n";
        if (line.starts_with(message::kEditing)) {
          target = line.substr(std::string(message::kEditing).size());
          if (target == "./t.txt") target = "t.txt";
        }
        continue;
      }
      ASSERT_LT(at + 2, out.size());
      long oldStart = 0, oldCount = 1, newStart = 0, newCount = 1;
      ASSERT_TRUE(ParseHunk(out[at + 2], oldStart, oldCount, newStart, newCount)) << out[at + 2];
      // The target as the line rules read it now: a 1Ah that an earlier edit put at its end ends
      // it.
      std::vector<std::string>& edited = lines[target];
      edited = LinesOf(Joined(edited));
      std::size_t place = static_cast<std::size_t>(oldCount == 0 ? oldStart : oldStart - 1);
      ASSERT_LE(place, edited.size());
      at += 2;
      for (long i = 0; i < newCount; ++i) {
        ASSERT_LT(++at, out.size());
        const std::string& hunkLine = out[at];
        ASSERT_FALSE(hunkLine.empty());
        if (hunkLine[0] == '+') {
          edited.insert(edited.begin() + static_cast<long>(place), hunkLine.substr(1));
        } else {
          ASSERT_EQ(hunkLine[0], ' ');
          ASSERT_LT(place, edited.size());
          EXPECT_EQ(edited[place], hunkLine.substr(1)) << "context line " << place + 1;
        }
        ++place;
      }
      rewritten[target] = true;
    }
    EXPECT_EQ(said, real.out) << "what the dry run and the real run say of each edit";
    for (const char* name : {"t.txt", "u.txt"}) {
      std::string expected = given[name];
      if (rewritten[name]) expected = Joined(lines[name]);
      EXPECT_EQ(Visible(real.files[name]), Visible(expected)) << name;
    }
  }

 private:
  std::string Target() {
    std::string target;
    int count = Below(8);
    for (int i = 0; i < count; ++i) {
      target += Pick({"mark", "MARK", "new", "x", "", "[b]", std::string(300, 'v'),
                      std::string("a\0b", 3), "p\nq", "mark "});
      target += Pick({"\r\n", "\r\n", "\r\n", "\r", i + 1 == count ? "" : "\r\n"});
    }
    if (Below(8) == 0) target += "\x1A" + Pick({"", "mark\r\n"});
    return target;
  }

  // The lines of a text by the line rules: up to the first 1Ah, each ended by CR LF or a CR.
  static std::vector<std::string> LinesOf(const std::string& bytes) {
    std::string text = bytes.substr(0, bytes.find('\x1A'));
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = text.find('\r', at);
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(at, end - at));
      at = end + 1;
      if (at < text.size() && text[at] == '\n') ++at;
    }
    return lines;
  }

  static std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
  }

  // Output lines, each ended by CR LF.
  static std::vector<std::string> Split(const std::string& out) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < out.size();) {
      std::size_t end = out.find("\r\n", at);
      if (end == std::string::npos) end = out.size();
      lines.push_back(out.substr(at, end - at));
      at = end + 2;
    }
    return lines;
  }

  // "@@ -a[,b] +c[,d] @@": a count left out is 1.
  static bool ParseHunk(const std::string& line, long& oldStart, long& oldCount, long& newStart,
                        long& newCount) {
    char rest[8] = "";
    if (std::sscanf(line.c_str(), "@@ -%ld,%ld +%ld,%ld %7s", &oldStart, &oldCount, &newStart,
                    &newCount, rest) == 5 ||
        std::sscanf(line.c_str(), "@@ -%ld,%ld +%ld %7s", &oldStart, &oldCount, &newStart, rest) ==
            4 ||
        std::sscanf(line.c_str(), "@@ -%ld +%ld,%ld %7s", &oldStart, &newStart, &newCount, rest) ==
            4 ||
        std::sscanf(line.c_str(), "@@ -%ld +%ld %7s", &oldStart, &newStart, rest) == 3) {
      return std::string(rest) == "@@";
    }
    return false;
  }
};

TEST(DryRunAgainstRealRun, RandomTargetsAndEdits) {
  for (std::uint32_t seed = 20261220; seed < 20261220 + 150; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    DryRunAgainstRealRun(seed).Check();
    if (::testing::Test::HasFailure()) return;
  }
}

}  // namespace
