// End-to-end cases of the command line, the binding of the variables, the usage screen and the
// configuration reader's ends: switches, the command word, values, prompts, underscore constants,
// refused parameters, the configuration-error report and the limits of the tables and the heap.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/cases.h"

namespace {

using Variables = std::vector<std::pair<std::string, std::string>>;  // name, description

// The usage screen listing the given variables.
std::string Usage(const Variables& variables) {
  std::string text = "Aufruf: Talvek [<Flags>] ADD";
  for (const auto& [name, description] : variables) text += " <" + name + ">";
  text +=
      "\r\n"
      " <Flags> = -c<Talvek.cfg> andere Config benutzen\r\n"
      "\r\n"
      "Die folgenden Parameter sind als Variablen in der Config definiert:\r\n"
      "\r\n";
  for (const auto& [name, description] : variables) {
    text += " <" + name + "> = " + description + "\r\n";
  }
  return text;
}

Outcome Refused(const std::string& parameter, const Variables& variables) {
  return {.out = kBanner + "Fehlerhafter Parameter: " + parameter + "\r\n" + Usage(variables),
          .exitCode = 255};
}

// The configuration-error report on the line of that number, which read as shown.
std::string ConfigErrorReport(int line, const std::string& asRead) {
  return "Fehler beim Lesen des Config-Files in Zeile " + std::to_string(line) + ".\r\n" + asRead +
         "\r\n";
}

const std::string kAnnounce = kBanner + "Bearbeite t.txt\r\n";

// The configuration and an empty target t.txt, to which the run's one edit appends a line.
std::map<std::string, ScratchFile> Given(const std::string& config) {
  return {{"Talvek.CFG", config}, {"t.txt", ""}};
}
// The files after that edit has appended line.
std::map<std::string, std::string> Edited(const std::string& config, const std::string& line) {
  return {{"Talvek.CFG", config}, {"t.txt", line + "\r\n"}, {"Talvek.TMP", line + "\r\n"}};
}

// One variable, whose value the edit writes between angle brackets.
const std::string kOneVariable = "VAR A Wert\r\nFILE t.txt \\E <[A]>\r\n";
const Variables kOneVariableListed = {{"A", "Wert"}};
// Two variables, prompted for in this order.
const std::string kTwoVariables =
    "VAR A Erster Wert\r\nVAR B Zweiter Wert\r\nFILE t.txt \\E [A]|[B]\r\n";
// Another configuration, whose edit shows that it was the one read.
const std::string kOtherConfig = "VAR O Anderer Wert\r\nFILE t.txt \\E other:[O]\r\n";
const Variables kOtherConfigListed = {{"O", "Anderer Wert"}};

// The digits 0 to 9 over and over, count characters, so that a cut shows where it is.
std::string Digits(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += static_cast<char>('0' + i % 10);
  return text;
}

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

const std::vector<ProgramCase>& Cases() {
  static const std::vector<ProgramCase> cases = {
      // The command word.
      {.name = "command word in any letter case",
       .arguments = {"aDd", "one"},
       .files = Given(kOneVariable),
       .expect = {.out = kAnnounce},
       .filesAfter = Edited(kOneVariable, "<one>")},
      {.name = "command word with more letters is refused",
       .arguments = {"ADDX", "one"},
       .files = Given(kOneVariable),
       .expect = Refused("ADDX", kOneVariableListed)},

      // Switches.
      {.name = "leading switches and a lone dash are skipped",
       .arguments = {"-x", "-", "-y", "ADD", "one"},
       .files = Given(kOneVariable),
       .expect = {.out = kAnnounce},
       .filesAfter = Edited(kOneVariable, "<one>")},
      {.name = "switch names another configuration",
       .arguments = {"-cother.cfg", "ADD", "one"},
       .files = {{"other.cfg", kOtherConfig}, {"t.txt", ""}},
       .expect = {.out = kAnnounce},
       .filesAfter = {{{"other.cfg", kOtherConfig},
                       {"t.txt", "other:one\r\n"},
                       {"Talvek.TMP", "other:one\r\n"}}}},
      {.name = "switch letter in upper case",
       .arguments = {"-Cother.cfg", "ADD", "one"},
       .files = {{"other.cfg", kOtherConfig}, {"t.txt", ""}},
       .expect = {.out = kAnnounce},
       .filesAfter = {{{"other.cfg", kOtherConfig},
                       {"t.txt", "other:one\r\n"},
                       {"Talvek.TMP", "other:one\r\n"}}}},
      {.name = "first of two switches wins",
       .arguments = {"-cother.cfg", "-cTalvek.CFG", "ADD", "one"},
       .files = {{"other.cfg", kOtherConfig}, {"Talvek.CFG", kOneVariable}, {"t.txt", ""}},
       .expect = {.out = kAnnounce},
       .filesAfter = {{{"other.cfg", kOtherConfig},
                       {"Talvek.CFG", kOneVariable},
                       {"t.txt", "other:one\r\n"},
                       {"Talvek.TMP", "other:one\r\n"}}}},
      {.name = "slash switch is read but stops the skipping",
       .arguments = {"/cother.cfg", "ADD", "one"},
       .files = {{"other.cfg", kOtherConfig}, {"t.txt", ""}},
       .expect = Refused("/cother.cfg", kOtherConfigListed)},
      {.name = "slash switch after the command word is read and is a value",
       .arguments = {"ADD", "/cother.cfg"},
       .files = {{"other.cfg", kOtherConfig}, {"t.txt", ""}},
       .expect = {.out = kAnnounce},
       .filesAfter = {{{"other.cfg", kOtherConfig},
                       {"t.txt", "other:/cother.cfg\r\n"},
                       {"Talvek.TMP", "other:/cother.cfg\r\n"}}}},
      {.name = "switch after the values is read and ignored as the one left over",
       .arguments = {"ADD", "one", "-cother.cfg"},
       .files = {{"other.cfg", kOtherConfig}, {"t.txt", ""}},
       .expect = {.out = kAnnounce},
       .filesAfter = {{{"other.cfg", kOtherConfig},
                       {"t.txt", "other:one\r\n"},
                       {"Talvek.TMP", "other:one\r\n"}}}},
      {.name = "switch alone reads the configuration from standard input",
       .arguments = {"-c", "ADD", "one"},
       .files = {{"t.txt", ""}},
       .inputBytes = kOneVariable,
       .expect = {.out = kAnnounce},
       .filesAfter = {{{"t.txt", "<one>\r\n"}, {"Talvek.TMP", "<one>\r\n"}}}},
      // The end-of-text character ends the configuration; what follows it is never read, not
      // even by the prompt, which reads the same stream (an answer read behind the stream's
      // 128-character buffer would show).
      {.name = "prompt after a configuration from standard input gets nothing",
       .arguments = {"-c", "ADD"},
       .files = {{"t.txt", ""}},
       .inputBytes = kOneVariable + "\x1A" + std::string(200, 'x') + "\r\n",
       .expect = {.out = kBanner + "Wert:", .exitCode = 1}},

      // Values.
      {.name = "value beginning with a dash is refused",
       .arguments = {"ADD", "-one"},
       .files = Given(kOneVariable),
       .expect = Refused("-one", kOneVariableListed)},
      {.name = "value beginning with a dash at a prompt",
       .arguments = {"ADD"},
       .files = Given(kOneVariable),
       .inputBytes = "-one\r\n",
       .expect = {.out = kBanner + "Wert:Bearbeite t.txt\r\n"},
       .filesAfter = Edited(kOneVariable, "<-one>")},
      {.name = "constants between variables take no value",
       .arguments = {"ADD", "one", "two"},
       .files = Given("VAR A Erster\r\nCONST K k\r\nVAR B Zweiter\r\nFILE t.txt \\E [A][K][B]\r\n"),
       .expect = {.out = kAnnounce},
       .filesAfter =
           Edited("VAR A Erster\r\nCONST K k\r\nVAR B Zweiter\r\nFILE t.txt \\E [A][K][B]\r\n",
                  "onektwo")},
      {.name = "one parameter left over is ignored",
       .arguments = {"ADD", "one", "two"},
       .files = Given(kOneVariable),
       .expect = {.out = kAnnounce},
       .filesAfter = Edited(kOneVariable, "<one>")},
      {.name = "two parameters left over are refused",
       .arguments = {"ADD", "one", "two", "three"},
       .files = Given(kOneVariable),
       .expect = {.out = kBanner + "Fehler: zuviele Parameter\r\n" + Usage(kOneVariableListed),
                  .exitCode = 255}},
      {.name = "without variables one parameter left over is ignored",
       .arguments = {"ADD", "two"},
       .files = Given("FILE t.txt \\E NEW\r\n"),
       .expect = {.out = kAnnounce},
       .filesAfter = Edited("FILE t.txt \\E NEW\r\n", "NEW")},
      // The host's arguments reach the program joined by blanks: a blank inside one separates
      // two parameters, and an empty one is no parameter.
      {.name = "argument with a blank gives two parameters",
       .arguments = {"ADD", "a b", ""},
       .files = Given(kTwoVariables),
       .expect = {.out = kAnnounce},
       .filesAfter = Edited(kTwoVariables, "a|b"),
       .windows =
           WindowsDifference{
               .why = "the system's command line holds an argument with a blank, or an empty one, "
                      "inside quote marks, which stay parts of the words",
               .outcome = Outcome{.out = kAnnounce},
               .filesAfter = Edited(kTwoVariables, "\"a|b\"")}},

      // Prompts.
      {.name = "prompts in table order",
       .arguments = {"ADD"},
       .files = Given(kTwoVariables),
       .inputBytes = "one\r\ntwo\r\n",
       .expect = {.out = kBanner + "Erster Wert:Zweiter Wert:Bearbeite t.txt\r\n"},
       .filesAfter = Edited(kTwoVariables, "one|two")},
      {.name = "prompt once the values have run out",
       .arguments = {"ADD", "one"},
       .files = Given(kTwoVariables),
       .inputBytes = "two\r\n",
       .expect = {.out = kBanner + "Zweiter Wert:Bearbeite t.txt\r\n"},
       .filesAfter = Edited(kTwoVariables, "one|two")},
      {.name = "empty answer ends before the next prompt",
       .arguments = {"ADD"},
       .files = Given(kTwoVariables),
       .inputBytes = "\r\ntwo\r\n",
       .expect = {.out = kBanner + "Erster Wert:", .exitCode = 1}},
      {.name = "end of input at a prompt",
       .arguments = {"ADD", "one"},
       .files = Given(kTwoVariables),
       .expect = {.out = kBanner + "Zweiter Wert:", .exitCode = 1}},
      {.name = "answer keeps its blanks",
       .arguments = {"ADD"},
       .files = Given(kOneVariable),
       .inputBytes = " a\tb  \r\n",
       .expect = {.out = kBanner + "Wert:Bearbeite t.txt\r\n"},
       .filesAfter = Edited(kOneVariable, "< a\tb  >")},
      {.name = "long answer gives its first 255 characters",
       .arguments = {"ADD"},
       .files = Given(kTwoVariables),
       .inputBytes = Digits(300) + "\r\ntwo\r\n",
       .expect = {.out = kBanner + "Erster Wert:Zweiter Wert:Bearbeite t.txt\r\n"},
       .filesAfter = Edited(kTwoVariables, Digits(255) + "|two")},
      {.name = "empty description prompts with the colon alone",
       .arguments = {"ADD"},
       .files = Given("VAR A\r\nFILE t.txt \\E <[A]>\r\n"),
       .inputBytes = "one\r\n",
       .expect = {.out = kBanner + ":Bearbeite t.txt\r\n"},
       .filesAfter = Edited("VAR A\r\nFILE t.txt \\E <[A]>\r\n", "<one>")},
      // The terminal shows the prompt before the answer is typed, then its own echo of the answer
      // (the typed CR as LF: it does no output processing).
      {.name = "prompt on the terminal",
       .arguments = {"ADD"},
       .files = Given(kOneVariable),
       .input = Input::Terminal,
       .output = Output::Terminal,
       .script = {{"Wert:", "abc\r"}},
       .expect = {.out = kBanner + "Wert:abc\nBearbeite t.txt\r\n"},
       .filesAfter = Edited(kOneVariable, "<abc>"),
       .windows =
           WindowsDifference{
               .why =
                   "the console echoes the typed Enter as CR LF, where the terminal of the other "
                   "builds echoes LF",
               .outcome = Outcome{.out = kBanner + "Wert:abc\r\nBearbeite t.txt\r\n"}}},

      // Constants derived from underscore names, shown through the line an edit writes.
      {.name = "underscore variable gains a constant with blanks",
       .arguments = {"ADD", "My_New_Tool"},
       .files = Given("VAR _TITLE Titel\r\nFILE t.txt \\E [_TITLE]|[TITLE]\r\n"),
       .expect = {.out = kAnnounce},
       .filesAfter = Edited("VAR _TITLE Titel\r\nFILE t.txt \\E [_TITLE]|[TITLE]\r\n",
                            "My_New_Tool|My New Tool")},
      {.name = "underscore constant gains a constant with blanks",
       .arguments = {"ADD"},
       .files = Given("CONST _GREETING Guten_Tag  Welt\r\nFILE t.txt \\E [GREETING]\r\n"),
       .expect = {.out = kAnnounce},
       .filesAfter = Edited("CONST _GREETING Guten_Tag  Welt\r\nFILE t.txt \\E [GREETING]\r\n",
                            "Guten Tag  Welt")},
      // __X gains _X, which the same pass does not visit: there is no X, and the reference to it
      // in the second edit is a configuration error at that FILE line.
      {.name = "double underscore drops one underscore only",
       .arguments = {"ADD"},
       .files = {{"Talvek.CFG", kDoubleUnderscore}, {"t.txt", ""}, {"u.txt", ""}},
       .expect = {.out = kAnnounce + "Bearbeite u.txt\r\n" +
                         ConfigErrorReport(3, "FILE u.txt \\E [X]"),
                  .exitCode = 1},
       .filesAfter = {{{"Talvek.CFG", kDoubleUnderscore},
                       {"t.txt", "a b\r\n"},
                       {"u.txt", ""},
                       {"Talvek.TMP", ""}}}},
      {.name = "underscore alone gains a constant with an empty name",
       .arguments = {"ADD"},
       .files = Given("CONST _ a_b\r\nFILE t.txt \\E <[]>\r\n"),
       .expect = {.out = kAnnounce},
       .filesAfter = Edited("CONST _ a_b\r\nFILE t.txt \\E <[]>\r\n", "<a b>")},
      {.name = "empty value gains a constant with an empty value",
       .arguments = {"ADD"},
       .files = Given("CONST _E\r\nFILE t.txt \\E <[E]>\r\n"),
       .expect = {.out = kAnnounce},
       .filesAfter = Edited("CONST _E\r\nFILE t.txt \\E <[E]>\r\n", "<>")},
      {.name = "configured entry comes before the derived one of its name",
       .arguments = {"ADD", "Neu_Titel"},
       .files = Given("CONST TITLE Alt\r\nVAR _TITLE Titel\r\nFILE t.txt \\E [TITLE]\r\n"),
       .expect = {.out = kAnnounce},
       .filesAfter =
           Edited("CONST TITLE Alt\r\nVAR _TITLE Titel\r\nFILE t.txt \\E [TITLE]\r\n", "Alt")},
      {.name = "full table at the start of the derive pass",
       .arguments = {"ADD"},
       .files = Given(kTenUnderscoreConstants),
       .expect = {.out = kAnnounce},
       .filesAfter = Edited(kTenUnderscoreConstants, "A AB BC CD DE EF FG GH HI IJ J")},

      // The usage screen lists the variables as configured, and nothing else.
      {.name = "usage screen lists the variables only",
       .files = Given("CONST K 1\r\nVAR _DIR Zielverzeichnis\r\nCONST _C x_y\r\nVAR USER\r\n"
                      "VAR _DIR Nochmal\r\n"),
       .expect = Refused("", {{"_DIR", "Zielverzeichnis"}, {"USER", ""}, {"_DIR", "Nochmal"}})},

      // The configuration-error report: the number of the line and the line as read.
      {.name = "configuration error in line 7",
       .arguments = {"ADD", "one", "two"},
       .files = Given(kSeventhLineBad),
       .expect = {.out = kBanner + ConfigErrorReport(7, "  FILE t.txt \\E [A]\\X \t "),
                  .exitCode = 1}},
      {.name = "line number past 32767 while reading",
       .arguments = {"ADD"},
       .files = Given(kManyEmptyLines + "FILE t.txt \\E X\\\r\n"),
       .expect = {.out = kBanner + ConfigErrorReport(32768, "FILE t.txt \\E X\\"), .exitCode = 1}},
      {.name = "line number past 32767 in the edit pass",
       .arguments = {"ADD"},
       .files = Given(kBadReferenceAt32769),
       .expect = {.out = kAnnounce + ConfigErrorReport(32769, "FILE t.txt \\E [NONE]"),
                  .exitCode = 1},
       .filesAfter = {{{"Talvek.CFG", kBadReferenceAt32769}, {"t.txt", ""}, {"Talvek.TMP", ""}}}},

      // A parameter that does not fit is refused, before anything else looks at the parameters.
      // The DOS build's command tail keeps 126 characters; a longer command line is cut at 127.
      {.name = "value of 256 characters is refused",
       .arguments = {"ADD", kLong256},
       .files = Given(kOneVariable),
       .dos = Refused(kLong256.substr(0, 123), kOneVariableListed),
       .os2 = Refused(kLong256.substr(0, 255), kOneVariableListed)},
      {.name = "command line of 126 characters",
       .arguments = {"ADD", Digits(122)},
       .files = Given(kOneVariable),
       .expect = {.out = kAnnounce},
       .filesAfter = Edited(kOneVariable, "<" + Digits(122) + ">")},
      {.name = "long leading switch is refused",
       .arguments = {kSwitch300, "ADD", "one"},
       .files = Given(kOneVariable),
       .dos = Refused(kSwitch300.substr(0, 127), kOneVariableListed),
       .os2 = Refused(kSwitch300.substr(0, 255), kOneVariableListed)},
      {.name = "long parameter left over is refused",
       .arguments = {"ADD", "one", Digits(300)},
       .files = Given(kOneVariable),
       .dos = Refused(Digits(119), kOneVariableListed),
       .os2 = Refused(Digits(255), kOneVariableListed)},
      {.name = "configuration is read before a long parameter is refused",
       .arguments = {Digits(300)},
       .files = Given("FILE t.txt \\E \\\r\n"),
       .expect = {.out = kBanner + ConfigErrorReport(1, "FILE t.txt \\E \\"), .exitCode = 1}},

      // The limits of the tables and of the heap: the DOS build's table of 16380 entries and its
      // conventional memory. The OS/2 build's table limit of 134217728 entries is out of reach: its
      // item array grows by 2 at a time, and memory and time run out long before.
      {.name = "16380 entries of one table",
       .arguments = {"ADD"},
       .files = {{"Talvek.CFG", ShortConstants(16380)}},
       .expect = {.out = kBanner}},
      {.name = "16381 entries of one table",
       .arguments = {"ADD"},
       .files = {{"Talvek.CFG", ShortConstants(16381)}},
       .dos = DosRunTimeError(kBanner, 214),
       .os2 = Outcome{.out = kBanner}},
      {.name = "many long texts",
       .arguments = {"ADD"},
       .setup = [](const std::string& directory) { LinkLongConstants(directory, 10000); },
       .inspect = RemoveLongConstants,
       .dos = DosRunTimeError(kBanner, 203),
       .os2 = Outcome{.out = kBanner}},
      // 64 MiB above what the program needs to start: the 300000 entries of 255-character values
      // would take more than that even in a heap without any waste.
      {.name = "long texts under an address-space limit",
       .arguments = {"ADD"},
       .setup = [](const std::string& directory) { LinkLongConstants(directory, 300000); },
       .inspect = RemoveLongConstants,
       .addressSpaceLimit = kStartingSpace + 64 * 1024 * 1024,
       .dos = DosRunTimeError(kBanner, 203),
       .os2 = Os2RunTimeError(kBanner, 203)},
  };
  return cases;
}

// Cases of one build only: where the other build ends differently and leaves other files, which
// one case cannot tell apart.
struct OneBuildCase {
  Build build;
  ProgramCase run;
};

void PrintTo(const OneBuildCase& c, std::ostream* out) { *out << c.run.name; }

const std::vector<OneBuildCase>& OneBuildCases() {
  static const std::vector<OneBuildCase> cases = {
      {Build::Os2,
       {.name = "value of 255 characters is taken whole",
        .arguments = {"ADD", kLong255},
        .files = Given(kOneVariable),
        .expect = {.out = kAnnounce},
        .filesAfter = Edited(kOneVariable, "<" + kLong255 + ">")}},
      {Build::Dos,
       {.name = "command line of 127 characters is refused",
        .arguments = {"ADD", Digits(123)},
        .files = Given(kOneVariable),
        .expect = Refused(Digits(123), kOneVariableListed)}},
  };
  return cases;
}

class CommandLineTest : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(CommandLineTest, Run) { RunCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(CommandLine, CommandLineTest, ::testing::ValuesIn(Cases()), CaseName);

class CommandLineOneBuildTest : public ::testing::TestWithParam<OneBuildCase> {};

TEST_P(CommandLineOneBuildTest, Run) {
  if (Tested().build != GetParam().build) GTEST_SKIP() << "a case of the other build";
  RunCase(GetParam().run);
}

std::string OneBuildCaseName(const ::testing::TestParamInfo<OneBuildCase>& info) {
  return CaseName({info.param.run, info.index});
}

INSTANTIATE_TEST_SUITE_P(CommandLine, CommandLineOneBuildTest, ::testing::ValuesIn(OneBuildCases()),
                         OneBuildCaseName);

}  // namespace
