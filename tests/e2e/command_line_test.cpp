// End-to-end cases of the command line, the binding of the variables, the usage screen and the
// configuration reader's ends: switches, the command word, values, prompts, underscore constants,
// refused parameters, the configuration-error report and the limits of the tables and the heap.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/cases.h"

namespace {

const std::string kAnnounce = Announce({"t.txt"});

// The configuration and an empty target t.txt, to which the run's one edit appends a line.
std::map<std::string, ScratchFile> Given(const std::string& config) {
  return {{"Talvek.CFG", config}, {"t.txt", ""}};
}
// The files changed when that edit has appended line.
FileChanges Added(const std::string& line) { return Edited("t.txt", line + "\r\n"); }

// One variable, whose value the edit writes between angle brackets.
const std::string kOneVariable = "VAR A Wert\r\nFILE t.txt \\E <[A]>\r\n";
const Variables kOneVariableListed = {{"A", "Wert"}};
// Two variables, prompted for in this order.
const std::string kTwoVariables =
    "VAR A Erster Wert\r\nVAR B Zweiter Wert\r\nFILE t.txt \\E [A]|[B]\r\n";
// Another configuration, whose edit shows that it was the one read.
const std::string kOtherConfig = "VAR O Anderer Wert\r\nFILE t.txt \\E other:[O]\r\n";
const Variables kOtherConfigListed = {{"O", "Anderer Wert"}};
const std::map<std::string, ScratchFile> kOtherGiven = {{"other.cfg", kOtherConfig}, {"t.txt", ""}};

// CONST A1 to CONST A<count>, each with an empty value.
std::string ShortConstants(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "CONST A" + std::to_string(i) + "\r\n";
  return text;
}

// A configuration too large to be collected after the run: that many CONST lines of 255
// characters, written beside the scratch directory, with Talvek.CFG a symbolic link to it (links
// are not among the files left). RemoveLongConstants deletes it after the run.
std::string LongConstantsPath(const std::string& directory) { return directory + ".cfg"; }
void LinkLongConstants(const std::string& directory, int lines) {
  std::ofstream out(LongConstantsPath(directory), std::ios::binary);
  const std::string line = "CONST A " + std::string(247, 'v') + "\r\n";
  for (int i = 0; i < lines; ++i) out << line;
  out.close();
  ASSERT_TRUE(out) << "cannot write " << LongConstantsPath(directory);
  std::filesystem::create_symlink(LongConstantsPath(directory), directory + "/Talvek.CFG");
}
void RemoveLongConstants(const std::string& directory) {
  std::filesystem::remove(LongConstantsPath(directory));
}

// The configuration that the DOS program's heap must hold: 60 constants with values of 60
// characters, and 30 edits, each of its own target, writing two of the values.
RunSpec SixtyEntriesThirtyEdits() {
  RunSpec run = {.arguments = {"ADD"}};
  std::string config;
  for (int i = 10; i < 70; ++i) config += "CONST K" + std::to_string(i) + " " + Digits(60) + "\r\n";
  for (int i = 10; i < 40; ++i) {
    std::string target = "t" + std::to_string(i) + ".txt";
    config += "FILE " + target + " \\E [K" + std::to_string(i) + "]-[K" + std::to_string(i + 30) +
              "]\r\n";
    run.files.emplace(target, "A\r\n");
  }
  run.files.emplace("Talvek.CFG", config);
  return run;
}
std::vector<std::string> ThirtyTargets() {
  std::vector<std::string> targets;
  for (int i = 10; i < 40; ++i) targets.push_back("t" + std::to_string(i) + ".txt");
  return targets;
}
FileChanges ThirtyEdited() {
  const std::string text = "A\r\n" + Digits(60) + "-" + Digits(60) + "\r\n";
  FileChanges others;
  for (const std::string& target : ThirtyTargets()) others[target] = text;
  return Edited("t39.txt", text, others);
}

// The address space both builds need to start with a small configuration.
constexpr rlim_t kStartingSpace = 6 * 1024 * 1024;

// The configuration-error report's line 7, after a comment and five definitions, as it stands.
const std::string kSeventhLineBad =
    "; Werkzeuge\r\nCONST A 1\r\nCONST B 2\r\nVAR C Drittes\r\nVAR D Viertes\r\nCONST E 5\r\n"
    "  FILE t.txt \\E [A]\\X \t \r\nCONST F 6\r\n";
const std::string kManyEmptyLines = [] {
  std::string text;
  for (int i = 0; i < 32767; ++i) text += "\r\n";
  return text;
}();

// __X and edits that refer to the constants _X and X.
const std::string kDoubleUnderscore =
    "CONST __X a_b\r\nFILE t.txt \\E [_X]\r\nFILE u.txt \\E [X]\r\n";

// A FILE line at line 32769 whose template refers to no entry.
const std::string kBadReferenceAt32769 =
    kManyEmptyLines + "\r\nFILE t.txt \\E [NONE]\r\nCONST A 1\r\n";

// Ten entries with underscore names: the table is full to its first room of 10 when the derive
// pass begins.
const std::string kTenUnderscoreConstants = [] {
  std::string text;
  for (char letter = 'A'; letter <= 'J'; ++letter) {
    text += std::string("CONST _") + letter + " " + letter + "_" + letter + "\r\n";
  }
  return text + "FILE t.txt \\E [A][B][C][D][E][F][G][H][I][J]\r\n";
}();

const std::string kLong255 = Digits(255);
const std::string kLong256 = Digits(256);
const std::string kSwitch300 = "-x" + Digits(298);

constexpr char kDosProgramHeap[] =
    "the DOS program's heap is what its one 64 KiB segment holds: the entries use it up (203) "
    "before the table's limit";
constexpr char kDosCommandTail[] =
    "the DOS build's command tail holds 126 characters: a longer command line is cut at 127";

const std::vector<ProgramCase>& Cases() {
  static const std::vector<ProgramCase> cases = {
      // The command word.
      {.name = "command word in any letter case",
       .run = {.arguments = {"aDd", "one"}, .files = Given(kOneVariable)},
       .expect = {.out = kAnnounce},
       .changes = Added("<one>")},
      {.name = "command word with more letters is refused",
       .run = {.arguments = {"ADDX", "one"}, .files = Given(kOneVariable)},
       .expect = Refused("ADDX", kOneVariableListed)},

      // Switches.
      {.name = "leading switches and a lone dash are skipped",
       .run = {.arguments = {"-x", "-", "-y", "ADD", "one"}, .files = Given(kOneVariable)},
       .expect = {.out = kAnnounce},
       .changes = Added("<one>")},
      {.name = "switch names another configuration",
       .run = {.arguments = {"-cother.cfg", "ADD", "one"}, .files = kOtherGiven},
       .expect = {.out = kAnnounce},
       .changes = Added("other:one")},
      {.name = "switch letter in upper case",
       .run = {.arguments = {"-Cother.cfg", "ADD", "one"}, .files = kOtherGiven},
       .expect = {.out = kAnnounce},
       .changes = Added("other:one")},
      {.name = "first of two switches wins",
       .run = {.arguments = {"-cother.cfg", "-cTalvek.CFG", "ADD", "one"},
               .files = {{"other.cfg", kOtherConfig}, {"Talvek.CFG", kOneVariable}, {"t.txt", ""}}},
       .expect = {.out = kAnnounce},
       .changes = Added("other:one")},
      {.name = "slash switch is read but stops the skipping",
       .run = {.arguments = {"/cother.cfg", "ADD", "one"}, .files = kOtherGiven},
       .expect = Refused("/cother.cfg", kOtherConfigListed)},
      {.name = "slash switch after the command word is read and is a value",
       .run = {.arguments = {"ADD", "/cother.cfg"}, .files = kOtherGiven},
       .expect = {.out = kAnnounce},
       .changes = Added("other:/cother.cfg")},
      {.name = "switch after the values is read and ignored as the one left over",
       .run = {.arguments = {"ADD", "one", "-cother.cfg"}, .files = kOtherGiven},
       .expect = {.out = kAnnounce},
       .changes = Added("other:one")},
      {.name = "switch alone reads the configuration from standard input",
       .run = {.arguments = {"-c", "ADD", "one"},
               .files = {{"t.txt", ""}},
               .inputBytes = kOneVariable},
       .expect = {.out = kAnnounce},
       .changes = Added("<one>")},
      // The end-of-text character ends the configuration; what follows it is never read, not
      // even by the prompt, which reads the same stream (an answer read behind the stream's
      // 128-character buffer would show).
      {.name = "prompt after a configuration from standard input gets nothing",
       .run = {.arguments = {"-c", "ADD"},
               .files = {{"t.txt", ""}},
               .inputBytes = kOneVariable + "\x1A" + std::string(200, 'x') + "\r\n"},
       .expect = {.out = kBanner + Prompt("Wert"), .exitCode = 1}},

      // Values.
      {.name = "value beginning with a dash is refused",
       .run = {.arguments = {"ADD", "-one"}, .files = Given(kOneVariable)},
       .expect = Refused("-one", kOneVariableListed)},
      {.name = "value beginning with a dash at a prompt",
       .run = {.arguments = {"ADD"}, .files = Given(kOneVariable), .inputBytes = "-one\r\n"},
       .expect = {.out = kBanner + Prompt("Wert") + Editing("t.txt")},
       .changes = Added("<-one>")},
      {.name = "constants between variables take no value",
       .run = {.arguments = {"ADD", "one", "two"},
               .files = Given("VAR A Erster\r\nCONST K k\r\nVAR B Zweiter\r\n"
                              "FILE t.txt \\E [A][K][B]\r\n")},
       .expect = {.out = kAnnounce},
       .changes = Added("onektwo")},
      {.name = "one parameter left over is ignored",
       .run = {.arguments = {"ADD", "one", "two"}, .files = Given(kOneVariable)},
       .expect = {.out = kAnnounce},
       .changes = Added("<one>")},
      {.name = "two parameters left over are refused",
       .run = {.arguments = {"ADD", "one", "two", "three"}, .files = Given(kOneVariable)},
       .expect = {.out = kBanner + message::kTooManyParameters + "\r\n" + Usage(kOneVariableListed),
                  .exitCode = 255}},
      {.name = "without variables one parameter left over is ignored",
       .run = {.arguments = {"ADD", "two"}, .files = Given("FILE t.txt \\E NEW\r\n")},
       .expect = {.out = kAnnounce},
       .changes = Added("NEW")},
      // The host's arguments reach the program joined by blanks: a blank inside one separates
      // two parameters, and an empty one is no parameter.
      {.name = "argument with a blank gives two parameters",
       .run = {.arguments = {"ADD", "a b", ""}, .files = Given(kTwoVariables)},
       .expect = {.out = kAnnounce},
       .changes = Added("a|b"),
       .differences = {{.where = Host::Wine,
                        .why = "the system's command line holds an argument with a blank, or an "
                               "empty one, inside quote marks, which stay parts of the words",
                        .changes = Added("\"a|b\"")}}},

      // Prompts.
      {.name = "prompts in table order",
       .run = {.arguments = {"ADD"}, .files = Given(kTwoVariables), .inputBytes = "one\r\ntwo\r\n"},
       .expect = {.out =
                      kBanner + Prompt("Erster Wert") + Prompt("Zweiter Wert") + Editing("t.txt")},
       .changes = Added("one|two")},
      {.name = "prompt once the values have run out",
       .run = {.arguments = {"ADD", "one"}, .files = Given(kTwoVariables), .inputBytes = "two\r\n"},
       .expect = {.out = kBanner + Prompt("Zweiter Wert") + Editing("t.txt")},
       .changes = Added("one|two")},
      {.name = "empty answer ends before the next prompt",
       .run = {.arguments = {"ADD"}, .files = Given(kTwoVariables), .inputBytes = "\r\ntwo\r\n"},
       .expect = {.out = kBanner + Prompt("Erster Wert"), .exitCode = 1}},
      {.name = "end of input at a prompt",
       .run = {.arguments = {"ADD", "one"}, .files = Given(kTwoVariables)},
       .expect = {.out = kBanner + Prompt("Zweiter Wert"), .exitCode = 1}},
      {.name = "answer keeps its blanks",
       .run = {.arguments = {"ADD"}, .files = Given(kOneVariable), .inputBytes = " a\tb  \r\n"},
       .expect = {.out = kBanner + Prompt("Wert") + Editing("t.txt")},
       .changes = Added("< a\tb  >")},
      {.name = "long answer gives its first 255 characters",
       .run = {.arguments = {"ADD"},
               .files = Given(kTwoVariables),
               .inputBytes = Digits(300) + "\r\ntwo\r\n"},
       .expect = {.out =
                      kBanner + Prompt("Erster Wert") + Prompt("Zweiter Wert") + Editing("t.txt")},
       .changes = Added(Digits(255) + "|two")},
      {.name = "empty description prompts with the colon alone",
       .run = {.arguments = {"ADD"},
               .files = Given("VAR A\r\nFILE t.txt \\E <[A]>\r\n"),
               .inputBytes = "one\r\n"},
       .expect = {.out = kBanner + Prompt("") + Editing("t.txt")},
       .changes = Added("<one>")},
      // The terminal shows the prompt before the answer is typed, then its own echo of the answer
      // (the typed CR as LF: it does no output processing).
      {.name = "prompt on the terminal",
       .run = {.arguments = {"ADD"},
               .files = Given(kOneVariable),
               .input = Input::Terminal,
               .output = Output::Terminal,
               .script = {{Prompt("Wert"), "abc\r"}}},
       .expect = {.out = kBanner + Prompt("Wert") + "abc\n" + Editing("t.txt")},
       .changes = Added("<abc>"),
       .differences = {{.where = Host::Wine,
                        .why = "the console echoes the typed Enter as CR LF, where the terminal "
                               "of the other builds echoes LF",
                        .outcome = Outcome{.out = kBanner + Prompt("Wert") + "abc\r\n" +
                                                  Editing("t.txt")}}}},

      // Constants derived from underscore names, shown through the line an edit writes.
      {.name = "underscore variable gains a constant with blanks",
       .run = {.arguments = {"ADD", "My_New_Tool"},
               .files = Given("VAR _TITLE Titel\r\nFILE t.txt \\E [_TITLE]|[TITLE]\r\n")},
       .expect = {.out = kAnnounce},
       .changes = Added("My_New_Tool|My New Tool")},
      {.name = "underscore constant gains a constant with blanks",
       .run = {.arguments = {"ADD"},
               .files = Given("CONST _GREETING Guten_Tag  Welt\r\nFILE t.txt \\E [GREETING]\r\n")},
       .expect = {.out = kAnnounce},
       .changes = Added("Guten Tag  Welt")},
      // __X gains _X, which the same pass does not visit: there is no X, and the reference to it
      // in the second edit is a configuration error at that FILE line.
      {.name = "double underscore drops one underscore only",
       .run = {.arguments = {"ADD"},
               .files = {{"Talvek.CFG", kDoubleUnderscore}, {"t.txt", ""}, {"u.txt", ""}}},
       .expect = {.out =
                      kBanner + ConfigErrorReport(3, "FILE u.txt \\E [X]", UnknownReference("[X]")),
                  .exitCode = 1}},
      {.name = "underscore alone gains a constant with an empty name",
       .run = {.arguments = {"ADD"}, .files = Given("CONST _ a_b\r\nFILE t.txt \\E <[]>\r\n")},
       .expect = {.out = kAnnounce},
       .changes = Added("<a b>")},
      {.name = "empty value gains a constant with an empty value",
       .run = {.arguments = {"ADD"}, .files = Given("CONST _E\r\nFILE t.txt \\E <[E]>\r\n")},
       .expect = {.out = kAnnounce},
       .changes = Added("<>")},
      {.name = "configured entry comes before the derived one of its name",
       .run = {.arguments = {"ADD", "Neu_Titel"},
               .files = Given("CONST TITLE Alt\r\nVAR _TITLE Titel\r\nFILE t.txt \\E [TITLE]\r\n")},
       .expect = {.out = kAnnounce},
       .changes = Added("Alt")},
      {.name = "full table at the start of the derive pass",
       .run = {.arguments = {"ADD"}, .files = Given(kTenUnderscoreConstants)},
       .expect = {.out = kAnnounce},
       .changes = Added("A AB BC CD DE EF FG GH HI IJ J")},

      // The usage screen lists the variables as configured, and nothing else.
      {.name = "usage screen lists the variables only",
       .run = {.files =
                   Given("CONST K 1\r\nVAR _DIR Zielverzeichnis\r\nCONST _C x_y\r\nVAR USER\r\n"
                         "VAR _DIR Nochmal\r\n")},
       .expect = Refused("", {{"_DIR", "Zielverzeichnis"}, {"USER", ""}, {"_DIR", "Nochmal"}})},

      // The configuration-error report: the number of the line and the line as read.
      {.name = "configuration error in line 7",
       .run = {.arguments = {"ADD", "one", "two"}, .files = Given(kSeventhLineBad)},
       .expect = {.out = kBanner + ConfigErrorReport(7, "  FILE t.txt \\E [A]\\X \t ",
                                                     NotAnEscape("\\X", 20)),
                  .exitCode = 1}},
      {.name = "line number past 32767 while reading",
       .run = {.arguments = {"ADD"}, .files = Given(kManyEmptyLines + "FILE t.txt \\E X\\\r\n")},
       .expect = {.out = kBanner +
                         ConfigErrorReport(32768, "FILE t.txt \\E X\\", NotAnEscape("\\", 16)),
                  .exitCode = 1}},
      {.name = "line number past 32767 in the edit pass",
       .run = {.arguments = {"ADD"}, .files = Given(kBadReferenceAt32769)},
       .expect = {.out = kBanner + ConfigErrorReport(32769, "FILE t.txt \\E [NONE]",
                                                     UnknownReference("[NONE]")),
                  .exitCode = 1}},

      // A parameter that does not fit is refused, before anything else looks at the parameters.
      // The DOS build's command tail keeps 126 characters; a longer command line is cut at 127.
      {.name = "value of 256 characters is refused",
       .run = {.arguments = {"ADD", kLong256}, .files = Given(kOneVariable)},
       .expect = Refused(kLong256.substr(0, 255), kOneVariableListed),
       .differences = {{.where = Build::Dos,
                        .why = kDosCommandTail,
                        .outcome = Refused(kLong256.substr(0, 123), kOneVariableListed)}}},
      {.name = "value of 255 characters is taken whole",
       .run = {.arguments = {"ADD", kLong255}, .files = Given(kOneVariable)},
       .expect = {.out = kAnnounce},
       .changes = Added("<" + kLong255 + ">"),
       .differences = {{.where = Build::Dos,
                        .why = kDosCommandTail,
                        .outcome = Refused(kLong255.substr(0, 123), kOneVariableListed),
                        .changes = FileChanges{}}}},
      {.name = "command line of 126 characters",
       .run = {.arguments = {"ADD", Digits(122)}, .files = Given(kOneVariable)},
       .expect = {.out = kAnnounce},
       .changes = Added("<" + Digits(122) + ">")},
      {.name = "command line of 127 characters is refused",
       .run = {.arguments = {"ADD", Digits(123)}, .files = Given(kOneVariable)},
       .expect = {.out = kAnnounce},
       .changes = Added("<" + Digits(123) + ">"),
       .differences = {{.where = Build::Dos,
                        .why = kDosCommandTail,
                        .outcome = Refused(Digits(123), kOneVariableListed),
                        .changes = FileChanges{}}}},
      {.name = "long leading switch is refused",
       .run = {.arguments = {kSwitch300, "ADD", "one"}, .files = Given(kOneVariable)},
       .expect = Refused(kSwitch300.substr(0, 255), kOneVariableListed),
       .differences = {{.where = Build::Dos,
                        .why = kDosCommandTail,
                        .outcome = Refused(kSwitch300.substr(0, 127), kOneVariableListed)}}},
      {.name = "long parameter left over is refused",
       .run = {.arguments = {"ADD", "one", Digits(300)}, .files = Given(kOneVariable)},
       .expect = Refused(Digits(255), kOneVariableListed),
       .differences = {{.where = Build::Dos,
                        .why = kDosCommandTail,
                        .outcome = Refused(Digits(119), kOneVariableListed)}}},
      // A configuration file's name that does not fit is refused as a name beyond the build's
      // limit (in the OS/2 build the system's 206, shown as 256 minus it), never read cut: the
      // file of its first 253 characters is there and stays unread.
      {.name = "configuration name beyond the limit is refused, not cut",
       .run = {.arguments = {"-c" + Digits(296), "ADD"},
               .files = {{"Talvek.CFG", kOneVariable}, {Digits(253), "FILE t.txt \\E x\r\n"}}},
       .expect = DosRunTimeError(kBanner, 3),
       .differences = {{.where = Build::Os2, .outcome = Os2RunTimeError(kBanner, 50)}}},
      {.name = "configuration is read before a long parameter is refused",
       .run = {.arguments = {Digits(300)}, .files = Given("FILE t.txt \\E \\\r\n")},
       .expect = {.out = kBanner + ConfigErrorReport(1, "FILE t.txt \\E \\", NotAnEscape("\\", 15)),
                  .exitCode = 1}},

      // The limits of the tables and of the heap: the DOS build's table of 16380 entries and its
      // conventional memory. The OS/2 build's table limit of 134217728 entries is out of reach:
      // memory runs out long before.
      {.name = "16380 entries of one table",
       .run = {.arguments = {"ADD"}, .files = {{"Talvek.CFG", ShortConstants(16380)}}},
       .expect = {.out = kBanner},
       .differences = {{.where = Host::DosBox,
                        .why = kDosProgramHeap,
                        .outcome = DosRunTimeError(kBanner, 203)}}},
      {.name = "16381 entries of one table",
       .run = {.arguments = {"ADD"}, .files = {{"Talvek.CFG", ShortConstants(16381)}}},
       .expect = {.out = kBanner},
       .differences = {{.where = Build::Dos,
                        .why = "the DOS build's table holds 16380 entries",
                        .outcome = DosRunTimeError(kBanner, 214)},
                       {.where = Host::DosBox,
                        .why = kDosProgramHeap,
                        .outcome = DosRunTimeError(kBanner, 203)}}},
      // Time and memory grow in proportion to the entries: 200000 of them take a few MiB in the
      // OS/2 build (an item array grown by 2 at a time took gigabytes).
      {.name = "200000 entries of one table within 64 MiB",
       .run = {.arguments = {"ADD"},
               .files = {{"Talvek.CFG", ShortConstants(200000)}},
               .addressSpaceLimit = kStartingSpace + 64 * 1024 * 1024},
       .expect = {.out = kBanner},
       .differences = {{.where = Build::Dos,
                        .why = "the DOS build's table holds 16380 entries",
                        .outcome = DosRunTimeError(kBanner, 214)},
                       {.where = Host::Wine,
                        .why = "Wine cannot start under an address-space limit",
                        .skip = true}}},
      {.name = "60 entries of 60 characters and 30 edits",
       .run = SixtyEntriesThirtyEdits(),
       .expect = {.out = Announce(ThirtyTargets())},
       .changes = ThirtyEdited()},
      {.name = "many long texts",
       .run = {.arguments = {"ADD"},
               .setup = [](const std::string& directory) { LinkLongConstants(directory, 10000); },
               .inspect = RemoveLongConstants},
       .expect = {.out = kBanner},
       .differences = {{.where = Build::Dos,
                        .why = "the DOS build's heap is its conventional memory",
                        .outcome = DosRunTimeError(kBanner, 203)}}},
      // 64 MiB above what the program needs to start: the 300000 entries of 255-character values
      // would take more than that even in a heap without any waste.
      {.name = "long texts under an address-space limit",
       .run = {.arguments = {"ADD"},
               .setup = [](const std::string& directory) { LinkLongConstants(directory, 300000); },
               .inspect = RemoveLongConstants,
               .addressSpaceLimit = kStartingSpace + 64 * 1024 * 1024},
       .expect = DosRunTimeError(kBanner, 203),
       .differences = {{.where = Build::Os2, .outcome = Os2RunTimeError(kBanner, 203)},
                       {.where = Host::Wine,
                        .why = "Wine cannot start under an address-space limit",
                        .skip = true}}},
  };
  return cases;
}

class CommandLineTest : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(CommandLineTest, Run) { RunCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(CommandLine, CommandLineTest, ::testing::ValuesIn(Cases()), CaseName);

}  // namespace
