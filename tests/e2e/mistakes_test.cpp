// End-to-end cases of the common mistakes of a user, on the worked example's files: what each one
// shows and leaves, byte for byte, as the README's and the manual page's "When something goes
// wrong" quote it. A missing or misnamed configuration, LF line ends, the switch with a blank,
// answers and values that are not what they seem, lines skipped without a word, a pattern that
// matches nothing (and with -s, refused), an end-of-text escape in a template, a folder that
// cannot be written, and a copy-back that fails.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "tests/e2e/cases.h"

namespace {

// The worked example: its configuration (examples/Talvek.CFG without the head comment), line by
// line, and its three targets before and after the run ADD D: My_Tools.
const std::vector<std::string> kExampleLines = {
    "CONST TOOLDIR C:\\TALVEK",
    "VAR DRIVE Laufwerk der Daten",
    "VAR _TITLE Titel der Werkzeuge (Unterstriche werden zu Leerzeichen)",
    "FILE AUTOEXEC.BAT \\E SET PATH=%PATH%;[TOOLDIR]",
    "FILE CONFIG.SYS FILES\\T=\\T30 REM [TITLE]\\NSET TALVEK=[TOOLDIR]",
    "FILE WERKZEUG.INI [werkzeuge] Datenlaufwerk=[DRIVE]",
};
constexpr char kDriveDescription[] = "Laufwerk der Daten";
constexpr char kTitleDescription[] = "Titel der Werkzeuge (Unterstriche werden zu Leerzeichen)";
const Variables kExampleListed = {{"DRIVE", kDriveDescription}, {"_TITLE", kTitleDescription}};

const std::string kAutoexec =
    "@ECHO OFF\r\nPROMPT $P$G\r\nPATH C:\\DOS;C:\\WINDOWS\r\nSET TEMP=C:\\TEMP\r\n";
const std::string kConfigSys =
    "DEVICE=C:\\DOS\\HIMEM.SYS\r\nDOS=HIGH,UMB\r\nFILES = 30\r\nBUFFERS=20\r\n";
const std::string kWerkzeugIni =
    "[Allgemein]\r\nSprache=Deutsch\r\n\r\n[Werkzeuge]\r\nEditor=EDIT.COM\r\n";

const std::string kPathLine = "SET PATH=%PATH%;C:\\TALVEK\r\n";
const std::string kAutoexecAfter = kAutoexec + kPathLine;
// CONFIG.SYS after the run, with this text in place of the title.
std::string ConfigSysAfter(const std::string& title) {
  return "DEVICE=C:\\DOS\\HIMEM.SYS\r\nDOS=HIGH,UMB\r\nFILES = 30\r\nREM " + title +
         "\r\nSET TALVEK=C:\\TALVEK\r\nBUFFERS=20\r\n";
}
const std::string kWerkzeugIniAfter =
    "[Allgemein]\r\nSprache=Deutsch\r\n\r\n[Werkzeuge]\r\nDatenlaufwerk=D:\r\nEditor=EDIT.COM\r\n";

const std::vector<std::string> kExampleTargets = {"AUTOEXEC.BAT", "CONFIG.SYS", "WERKZEUG.INI"};

// The lines joined, each ended by lineEnd.
std::string Joined(const std::vector<std::string>& lines, const std::string& lineEnd = "\r\n") {
  std::string text;
  for (const std::string& line : lines) text += line + lineEnd;
  return text;
}
// The example's lines with line number (from 1) replaced.
std::vector<std::string> ExampleWith(std::size_t number, const std::string& line) {
  std::vector<std::string> lines = kExampleLines;
  lines.at(number - 1) = line;
  return lines;
}

// The three targets, and the configuration (when given) as the file name.
std::map<std::string, ScratchFile> Folder(const std::string& config,
                                          const std::string& configName = "Talvek.CFG") {
  std::map<std::string, ScratchFile> files = {
      {"AUTOEXEC.BAT", kAutoexec}, {"CONFIG.SYS", kConfigSys}, {"WERKZEUG.INI", kWerkzeugIni}};
  if (!config.empty()) files.emplace(configName, config);
  return files;
}
// The example's three targets edited, CONFIG.SYS with this title.
FileChanges ExampleEdited(const std::string& title) {
  return Edited("WERKZEUG.INI", kWerkzeugIniAfter,
                {{"AUTOEXEC.BAT", kAutoexecAfter}, {"CONFIG.SYS", ConfigSysAfter(title)}});
}

// The configuration written by an editor that ends lines with LF alone, with a comment first.
const std::string kLfComment = "; Talvek.CFG der Werkzeuge";
const std::string kLfConfig = kLfComment + "\n" + Joined(kExampleLines, "\n");

// A byte-order mark of UTF-8, as some editors write it in front of the first line.
const std::string kByteOrderMark = "\xEF\xBB\xBF";

// A template with an end-of-text escape that is no end mark, and AUTOEXEC.BAT with the line that
// such a template gave it, in the middle of the file.
const std::string kEndInTemplate = "FILE AUTOEXEC.BAT @ECHO\\TOFF SET TOOLS=[TOOLDIR]\\E";
const std::string kAutoexecWithEnd =
    "@ECHO OFF\r\nSET TOOLS=C:\\TALVEK\x1A\r\nPROMPT $P$G\r\nPATH C:\\DOS;C:\\WINDOWS\r\n"
    "SET TEMP=C:\\TEMP\r\n";

const std::vector<ProgramCase>& Cases() {
  static const std::vector<ProgramCase> cases = {
      // The configuration file.
      {.name = "no configuration file in the folder",
       .run = {.arguments = {"ADD", "D:", "My_Tools"}, .files = Folder("")},
       .expect = DosRunTimeError(kBanner, 2),
       .differences = {{.where = Build::Os2, .outcome = Os2RunTimeError(kBanner, 2)}}},
      {.name = "configuration named in a folder that is not there",
       .run = {.arguments = {"-cSETUP/SETUP.CFG", "ADD", "D:", "My_Tools"}, .files = Folder("")},
       .expect = DosRunTimeError(kBanner, 3),
       .differences = {{.where = Build::Os2, .outcome = Os2RunTimeError(kBanner, 3)},
                       {.where = Host::DosBox,
                        .why = "DOSBox reports a missing folder named with / as file not found "
                               "(2), where DOS, which takes / for \\, gives path not found (3)",
                        .outcome = DosRunTimeError(kBanner, 2)}}},
      // The whole file is one line, which would be a comment, or a FILE line whose template holds
      // the rest of the file; a LF in a line of CR LF lines is refused the same way.
      {.name = "configuration with LF line ends and a comment first",
       .run = {.arguments = {"ADD"}, .files = Folder(kLfConfig)},
       .expect = {.out = kBanner + ConfigErrorReport(1, kLfComment, ConfigLfLineEnds()),
                  .exitCode = 1}},
      {.name = "configuration with LF line ends and a FILE line first",
       .run = {.arguments = {"ADD", "D:", "My_Tools"},
               .files = Folder(Joined({kExampleLines[3], kExampleLines[0]}, "\n"))},
       .expect = {.out = kBanner + ConfigErrorReport(1, kExampleLines[3], ConfigLfLineEnds()),
                  .exitCode = 1}},
      {.name = "configuration with one LF in a line",
       .run = {.arguments = {"ADD", "D:", "My_Tools"},
               .files = Folder(Joined(ExampleWith(5, kExampleLines[4] + "\n; x")))},
       .expect = {.out = kBanner + ConfigErrorReport(5, kExampleLines[4], ConfigLfLineEnds()),
                  .exitCode = 1}},
      // The switch alone reads the configuration from standard input, here the terminal: the
      // program waits without a prompt until the input ends (Ctrl-D), and then takes the name of
      // the file for the command word.
      {.name = "switch and file name with a blank between them",
       .run = {.arguments = {"-c", "SETUP.CFG", "ADD", "D:", "My_Tools"},
               .files = Folder(Joined(kExampleLines), "SETUP.CFG"),
               .input = Input::Terminal,
               .output = Output::Terminal,
               .script = {{kBanner, "\x04"}}},
       .expect = Refused("SETUP.CFG", {}),
       .differences = {{.where = Host::Wine,
                        .why = "Wine's console ends its input with Ctrl-Z and Enter, not with "
                               "Ctrl-D, which the terminal of the other builds needs",
                        .skip = true}}},

      // Values and answers.
      {.name = "answer piped with LF alone keeps the LF",
       .run = {.arguments = {"ADD", "D:"},
               .files = Folder(Joined(kExampleLines)),
               .inputBytes = "My_Tools\n"},
       .expect = {.out = kBanner + Prompt(kTitleDescription) + Editing("AUTOEXEC.BAT") +
                         Editing("CONFIG.SYS") + Editing("WERKZEUG.INI")},
       .changes = ExampleEdited("My Tools\n")},
      {.name = "two answers piped with LF alone are one",
       .run = {.arguments = {"ADD"},
               .files = Folder(Joined(kExampleLines)),
               .inputBytes = "D:\nMy_Tools\n"},
       .expect = {.out = kBanner + Prompt(kDriveDescription) + Prompt(kTitleDescription),
                  .exitCode = 1}},
      // The shell passes Max Muster as one argument; the program's parameters are split at
      // blanks, and the second is the one left over.
      {.name = "value with a blank in quote marks",
       .run = {.arguments = {"ADD", "D:", "Max Muster"}, .files = Folder(Joined(kExampleLines))},
       .expect = {.out = Announce(kExampleTargets)},
       .changes = ExampleEdited("Max"),
       .differences = {{.where = Host::Wine,
                        .why = "the system's command line holds the argument in quote marks, "
                               "which stay parts of the words",
                        .changes = ExampleEdited("\"Max")}}},

      // Lines skipped without a word.
      {.name = "keyword typo in a file edit",
       .run = {.arguments = {"ADD", "D:", "My_Tools"},
               .files = Folder(Joined(ExampleWith(
                   5, "FIEL CONFIG.SYS FILES\\T=\\T30 REM [TITLE]\\NSET TALVEK=[TOOLDIR]")))},
       .expect = {.out = Announce({"AUTOEXEC.BAT", "WERKZEUG.INI"})},
       .changes = Edited("WERKZEUG.INI", kWerkzeugIniAfter, {{"AUTOEXEC.BAT", kAutoexecAfter}})},
      // DRIVE is no variable: D: goes to _TITLE, My_Tools is the one left over.
      {.name = "keyword typo in a variable",
       .run = {.arguments = {"ADD", "D:", "My_Tools"},
               .files = Folder(Joined(ExampleWith(2, "VARIABLE DRIVE Laufwerk der Daten")))},
       .expect = {.out =
                      kBanner + ConfigErrorReport(6, kExampleLines[5], UnknownReference("[DRIVE]")),
                  .exitCode = 1}},
      {.name = "byte order mark in front of the first line",
       .run = {.arguments = {"ADD", "D:", "My_Tools"},
               .files = Folder(kByteOrderMark + Joined(kExampleLines))},
       .expect = {.out = kBanner +
                         ConfigErrorReport(4, kExampleLines[3], UnknownReference("[TOOLDIR]")),
                  .exitCode = 1}},

      // Patterns and templates.
      {.name = "pattern without the segments matches no line",
       .run = {.arguments = {"ADD", "D:", "My_Tools"},
               .files = Folder(Joined(
                   ExampleWith(5, "FILE CONFIG.SYS FILES=30 REM [TITLE]\\NSET TALVEK=[TOOLDIR]")))},
       .expect = {.out = Announce(kExampleTargets)},
       .changes =
           Edited("WERKZEUG.INI", kWerkzeugIniAfter,
                  {{"AUTOEXEC.BAT", kAutoexecAfter},
                   {"CONFIG.SYS", kConfigSys + "REM My Tools\r\nSET TALVEK=C:\\TALVEK\r\n"}})},
      {.name = "pattern without the segments is refused with -s",
       .run = {.arguments = {"-s", "ADD", "D:", "My_Tools"},
               .files = Folder(Joined(
                   ExampleWith(5, "FILE CONFIG.SYS FILES=30 REM [TITLE]\\NSET TALVEK=[TOOLDIR]")))},
       .expect = {.out = Announce({"AUTOEXEC.BAT", "CONFIG.SYS"}) + message::kUnmatched +
                         "CONFIG.SYS" + message::kUnmatchedPattern + "FILES=30\r\n",
                  .exitCode = 1},
       .changes = {{"AUTOEXEC.BAT", kAutoexecAfter},
                   {kTemporaryFile, kConfigSys + "REM My Tools\r\nSET TALVEK=C:\\TALVEK\r\n"}}},
      {.name = "path with a backslash and T in a template",
       .run = {.arguments = {"ADD", "D:", "My_Tools"},
               .files = Folder(
                   Joined(ExampleWith(4, "FILE AUTOEXEC.BAT \\E SET PATH=%PATH%;C:\\TALVEK")))},
       .expect = {.out = Announce(kExampleTargets)},
       .changes = Edited("WERKZEUG.INI", kWerkzeugIniAfter,
                         {{"AUTOEXEC.BAT", kAutoexec + "SET PATH=%PATH%;C:\tALVEK\r\n"},
                          {"CONFIG.SYS", ConfigSysAfter("My Tools")}})},
      {.name = "path with a backslash and D in a template",
       .run = {.arguments = {"ADD", "D:", "My_Tools"},
               .files = Folder(Joined(ExampleWith(4, "FILE AUTOEXEC.BAT \\E SET PATH=C:\\DOS")))},
       .expect = {.out = kBanner + ConfigErrorReport(4, "FILE AUTOEXEC.BAT \\E SET PATH=C:\\DOS",
                                                     NotAnEscape("\\D", 33)),
                  .exitCode = 1}},
      {.name = "end-of-text escape in a template",
       .run = {.arguments = {"ADD", "D:", "My_Tools"},
               .files = Folder(Joined(ExampleWith(4, kEndInTemplate)))},
       .expect = {.out = kBanner + ConfigErrorReport(4, kEndInTemplate, EndsTheFile("\\E", 49)),
                  .exitCode = 1}},
      {.name = "end-of-text escape in a path of a template",
       .run = {.arguments = {"ADD", "D:", "My_Tools"},
               .files =
                   Folder(Joined(ExampleWith(4, "FILE CONFIG.SYS \\E DEVICE=C:\\EMM386.EXE")))},
       .expect = {.out = kBanner + ConfigErrorReport(4, "FILE CONFIG.SYS \\E DEVICE=C:\\EMM386.EXE",
                                                     EndsTheFile("\\E", 29)),
                  .exitCode = 1}},
      {.name = "next edit of a target with an end-of-text character",
       .run = {.arguments = {"ADD", "D:", "My_Tools"},
               .files = {{"Talvek.CFG", Joined(kExampleLines)},
                         {"AUTOEXEC.BAT", kAutoexecWithEnd},
                         {"CONFIG.SYS", kConfigSys},
                         {"WERKZEUG.INI", kWerkzeugIni}}},
       .expect = {.out = Announce(kExampleTargets)},
       .changes = Edited("WERKZEUG.INI", kWerkzeugIniAfter,
                         {{"AUTOEXEC.BAT", "@ECHO OFF\r\nSET TOOLS=C:\\TALVEK\r\n" + kPathLine},
                          {"CONFIG.SYS", ConfigSysAfter("My Tools")}})},

      // The folder and the targets.
      {.name = "current folder that cannot be written",
       .run = {.arguments = {"ADD", "D:", "My_Tools"},
               .files = Folder(Joined(kExampleLines)),
               .setup = [](const std::string& directory) { chmod(directory.c_str(), 0555); },
               .inspect = [](const std::string& directory) { chmod(directory.c_str(), 0755); }},
       .expect = DosRunTimeError(Announce({"AUTOEXEC.BAT"}), 5),
       .differences = {{.where = Build::Os2,
                        .outcome = Os2RunTimeError(Announce({"AUTOEXEC.BAT"}), 5)},
                       {.where = Host::Wine,
                        .why = "Wine's server creates the program's files with the powers of the "
                               "user who started it, which may write into a read-only folder",
                        .skip = true},
                       {.where = Host::DosBox,
                        .why = kDosBoxCreateRefusedIsNotFound,
                        .outcome = DosRunTimeError(Announce({"AUTOEXEC.BAT"}), 2)}}},
      // The message's umlaut is the byte 94h of code page 437, which a UTF-8 terminal cannot show.
      {.name = "target not there",
       .run = {.arguments = {"ADD", "D:", "My_Tools"},
               .files = {{"Talvek.CFG", Joined(kExampleLines)},
                         {"AUTOEXEC.BAT", kAutoexec},
                         {"WERKZEUG.INI", kWerkzeugIni}}},
       .expect = {.out = Announce({"AUTOEXEC.BAT", "CONFIG.SYS"}) + NotOpened("CONFIG.SYS"),
                  .exitCode = 1},
       .changes = Edited("AUTOEXEC.BAT", kAutoexecAfter)},
      // The run ends at the copy-back: the temporary file holds the target's whole new text.
      {.name = "read-only target",
       .run = {.arguments = {"ADD", "D:", "My_Tools"},
               .files = {{"Talvek.CFG", Joined(kExampleLines)},
                         {"AUTOEXEC.BAT", kAutoexec},
                         {"CONFIG.SYS", ScratchFile(kConfigSys, 0444)},
                         {"WERKZEUG.INI", kWerkzeugIni}}},
       .expect = {.out = Announce({"AUTOEXEC.BAT", "CONFIG.SYS"}) + NotCopied("CONFIG.SYS") +
                         NewTextKept("CONFIG.SYS"),
                  .exitCode = 255},
       .changes = {{"AUTOEXEC.BAT", kAutoexecAfter}, {kTemporaryFile, ConfigSysAfter("My Tools")}}},
  };
  return cases;
}

class MistakeTest : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(MistakeTest, Run) { RunCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Mistakes, MistakeTest, ::testing::ValuesIn(Cases()), CaseName);

}  // namespace
