// End-to-end cases on excerpts of real configuration files, in the shapes that editors and
// installers leave them: a section head with trailing blanks, a driver line with switches in a
// boot menu, lines that end with LF alone, a UTF-8 byte-order mark. Where a pattern matches no
// line the dry run says so and -s refuses the target; lines that end with LF alone are refused;
// a byte-order mark stays in front of the first line and is no part of it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/e2e/cases.h"

namespace {

std::string Line(const std::string& text) { return text + "\r\n"; }

// The note of the dry run, and the refusal of -s, for a pattern (as a FILE line writes it) that
// matches no line of target.
std::string NoteUnmatched(const std::string& pattern) {
  return Line(message::kNote + std::string(message::kNoteUnmatched) + pattern);
}
std::string Unmatched(const std::string& target, const std::string& pattern) {
  return Line(message::kUnmatched + target + message::kUnmatchedPattern + pattern);
}

// Windows 3.1's SYSTEM.INI as some installations keep it: eleven blanks behind "[boot]".
const std::string kSystemIniHead =
    "[boot]           \r\nshell=progman.exe\r\nsystem.drv=system.drv\r\n";
const std::string kSystemIniTail =
    "\r\n[386Enh]\r\ndevice=*vpicd\r\n\r\n[speaker.drv]\r\nVersion=3.1\r\n";
const std::string kSystemIni = kSystemIniHead + kSystemIniTail;
const std::string kDriversLine = "drivers=mmsystem.dll\r\n";
std::map<std::string, ScratchFile> SystemIniFolder(const std::string& pattern) {
  return {{"Talvek.CFG", "FILE SYSTEM.INI " + pattern + " drivers=mmsystem.dll\r\n"},
          {"SYSTEM.INI", kSystemIni}};
}

// A CONFIG.SYS with a boot menu: HIMEM.SYS with a switch in the block of every choice.
const std::string kConfigSysHead =
    "[menu]\r\nmenuitem=WIN, Windows\r\nmenuitem=DOS, Nur DOS\r\nmenudefault=WIN,10\r\n\r\n"
    "[common]\r\nDEVICE=C:\\WINDOWS\\HIMEM.SYS /TESTMEM:OFF\r\n";
const std::string kConfigSysTail =
    "FILES=40\r\nBUFFERS=30\r\n\r\n[WIN]\r\nDEVICE=C:\\WINDOWS\\EMM386.EXE NOEMS\r\n\r\n[DOS]\r\n"
    "DEVICEHIGH=C:\\DOS\\ANSI.SYS\r\n";
const std::string kConfigSys = kConfigSysHead + kConfigSysTail;
const std::string kDriverLine = "DEVICE=C:\\TALVEK\\TALVEK.SYS\r\n";

// AUTOEXEC.BAT, as a Linux editor or git keeps it, and as DOS keeps it.
const std::string kAutoexecLf =
    "@ECHO OFF\nPROMPT $P$G\nPATH C:\\WINDOWS;C:\\DOS\nSET TEMP=C:\\TEMP\n";
const std::string kAutoexec =
    "@ECHO OFF\r\nPROMPT $P$G\r\nPATH C:\\WINDOWS;C:\\DOS\r\nSET TEMP=C:\\TEMP\r\n";
const std::string kPathLine = "SET PATH=%PATH%;C:\\TALVEK\r\n";

// A WIN.INI that a Windows editor saved with a byte-order mark in front of its first line.
const std::string kByteOrderMark = "\xEF\xBB\xBF";
const std::string kWinIniRest =
    "load=\r\nrun=\r\nBeep=yes\r\n\r\n[Desktop]\r\nWallpaper=(None)\r\n";
const std::string kWinIni = kByteOrderMark + "[windows]\r\n" + kWinIniRest;

// Two edits: AUTOEXEC.BAT first, then CONFIG.SYS after the line that pattern matches.
std::map<std::string, ScratchFile> TwoTargets(const std::string& autoexec,
                                              const std::string& pattern) {
  return {{"Talvek.CFG",
           "FILE AUTOEXEC.BAT \\E SET PATH=%PATH%;C:\\\\TALVEK\r\n"
           "FILE CONFIG.SYS " +
               pattern + " DEVICE=C:\\\\TALVEK\\\\TALVEK.SYS\r\n"},
          {"AUTOEXEC.BAT", autoexec},
          {"CONFIG.SYS", kConfigSys}};
}
const std::vector<std::string> kBothTargets = {"AUTOEXEC.BAT", "CONFIG.SYS"};
const std::string kHimemWithoutSwitch = "DEVICE=C:\\\\WINDOWS\\\\HIMEM.SYS";

const std::vector<ProgramCase>& Cases() {
  static const std::vector<ProgramCase> cases = {
      // A pattern that matches no line: the dry run notes it, -s refuses the target.
      {.name = "dry run notes a section head that trailing blanks hide",
       .run = {.arguments = {"-n", "ADD"}, .files = SystemIniFolder("\\[boot]")},
       .expect = {.out = Announce({"SYSTEM.INI"}) + NoteUnmatched("[boot]") +
                         Line("--- SYSTEM.INI") + Line("+++ SYSTEM.INI") + Line("@@ -7,3 +7,4 @@") +
                         Line(" ") + Line(" [speaker.drv]") + Line(" Version=3.1") +
                         Line("+drivers=mmsystem.dll")}},
      {.name = "section head that trailing blanks hide is refused with -s",
       .run = {.arguments = {"-s", "ADD"}, .files = SystemIniFolder("\\[boot]")},
       .expect = {.out = Announce({"SYSTEM.INI"}) + Unmatched("SYSTEM.INI", "[boot]"),
                  .exitCode = 1},
       .changes = {{kTemporaryFile, kSystemIni + kDriversLine}}},
      {.name = "section head with trailing blanks found by a TAB segment",
       .run = {.arguments = {"-s", "ADD"}, .files = SystemIniFolder("\\[boot]\\T")},
       .expect = {.out = Announce({"SYSTEM.INI"})},
       .changes = Edited("SYSTEM.INI", "[boot]           \r\n" + kDriversLine +
                                           "shell=progman.exe\r\nsystem.drv=system.drv\r\n" +
                                           kSystemIniTail)},
      {.name = "driver line with a switch is refused with -s after the targets before it",
       .run = {.arguments = {"-S", "ADD"}, .files = TwoTargets(kAutoexec, kHimemWithoutSwitch)},
       .expect = {.out = Announce(kBothTargets) +
                         Unmatched("CONFIG.SYS", "DEVICE=C:\\\\WINDOWS\\\\HIMEM.SYS"),
                  .exitCode = 1},
       .changes = {{"AUTOEXEC.BAT", kAutoexec + kPathLine},
                   {kTemporaryFile, kConfigSys + kDriverLine}}},
      {.name = "dry run with -s refuses as the real run",
       .run = {.arguments = {"-n", "-s", "ADD"},
               .files = TwoTargets(kAutoexec, kHimemWithoutSwitch + "\\T")},
       .expect = {.out = Announce({"AUTOEXEC.BAT"}) + Line("--- AUTOEXEC.BAT") +
                         Line("+++ AUTOEXEC.BAT") + Line("@@ -2,3 +2,4 @@") + Line(" PROMPT $P$G") +
                         Line(" PATH C:\\WINDOWS;C:\\DOS") + Line(" SET TEMP=C:\\TEMP") +
                         Line("+SET PATH=%PATH%;C:\\TALVEK") + Editing("CONFIG.SYS") +
                         Unmatched("CONFIG.SYS", "DEVICE=C:\\\\WINDOWS\\\\HIMEM.SYS\\T"),
                  .exitCode = 1}},
      {.name = "driver line found with its switch behind a TAB segment",
       .run = {.arguments = {"-s", "ADD"},
               .files = TwoTargets(kAutoexec, kHimemWithoutSwitch + "\\T/testmem:off")},
       .expect = {.out = Announce(kBothTargets)},
       .changes = Edited("CONFIG.SYS", kConfigSysHead + kDriverLine + kConfigSysTail,
                         {{"AUTOEXEC.BAT", kAutoexec + kPathLine}})},

      // Lines that end with LF alone: the target is refused before it is changed, and the run
      // ends there.
      {.name = "target with LF line ends is refused",
       .run = {.arguments = {"ADD"}, .files = TwoTargets(kAutoexecLf, "\\E")},
       .expect = {.out = Announce({"AUTOEXEC.BAT"}) + LfLineEnds("AUTOEXEC.BAT"), .exitCode = 1},
       .changes = {{kTemporaryFile, kAutoexecLf + "\r\n" + kPathLine}}},
      {.name = "dry run refuses a target with LF line ends",
       .run = {.arguments = {"-n", "ADD"}, .files = TwoTargets(kAutoexecLf, "\\E")},
       .expect = {.out = Announce({"AUTOEXEC.BAT"}) + LfLineEnds("AUTOEXEC.BAT"), .exitCode = 1}},
      {.name = "target with CR LF line ends and a stray LF is edited",
       .run = {.arguments = {"ADD"}, .files = TwoTargets("@ECHO OFF\n" + kAutoexec, "\\E")},
       .expect = {.out = Announce(kBothTargets)},
       .changes = Edited("CONFIG.SYS", kConfigSys + kDriverLine,
                         {{"AUTOEXEC.BAT", "@ECHO OFF\n" + kAutoexec + kPathLine}})},

      // A byte-order mark stays where it is, in front of the first line, and is no part of it.
      {.name = "byte-order mark stays in front of the first line that the pattern matches",
       .run = {.arguments = {"-s", "ADD"},
               .files = {{"Talvek.CFG", "FILE WIN.INI \\[windows] spooler=yes\r\n"},
                         {"WIN.INI", kWinIni}}},
       .expect = {.out = Announce({"WIN.INI"})},
       .changes = Edited("WIN.INI", kByteOrderMark + "[windows]\r\nspooler=yes\r\n" + kWinIniRest)},
      {.name = "dry run shows the byte-order mark where it stands",
       .run = {.arguments = {"-n", "ADD"},
               .files = {{"Talvek.CFG", "FILE WIN.INI [windows] spooler=yes\r\n"},
                         {"WIN.INI", kWinIni}}},
       .expect = {.out = Announce({"WIN.INI"}) + Line("--- WIN.INI") + Line("+++ WIN.INI") +
                         Line("@@ -1,4 +1,5 @@") + Line(" " + kByteOrderMark + "[windows]") +
                         Line("+spooler=yes") + Line(" load=") + Line(" run=") +
                         Line(" Beep=yes")}},
      {.name = "first line behind a byte-order mark is found there with -u",
       .run = {.arguments = {"-u", "ADD"},
               .files = {{"Talvek.CFG", "FILE WIN.INI \\E \\[windows]\\Nload=\r\n"},
                         {"WIN.INI", kWinIni}}},
       .expect = {.out = Announce({"WIN.INI"}) +
                         Line(message::kAlreadyThere + std::string("WIN.INI"))},
       .changes = {{kTemporaryFile, ""}}},
      {.name = "file of a byte-order mark alone gets the new line behind it",
       .run = {.arguments = {"-s", "ADD"},
               .files = {{"Talvek.CFG", "FILE WIN.INI \\E \\[windows]\r\n"},
                         {"WIN.INI", kByteOrderMark}}},
       .expect = {.out = Announce({"WIN.INI"})},
       .changes = Edited("WIN.INI", kByteOrderMark + "[windows]\r\n")},
  };
  return cases;
}

class RealFilesTest : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(RealFilesTest, Run) { RunCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(RealFiles, RealFilesTest, ::testing::ValuesIn(Cases()), CaseName);

}  // namespace
