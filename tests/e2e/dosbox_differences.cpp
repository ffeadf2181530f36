// The cases of the end-to-end suite that DOSBox cannot run as they stand, or runs with another
// outcome, each with its reason.
#include "tests/e2e/dosbox_differences.h"

#include "driver/messages.h"

namespace {

const std::string kNoTerminal =
    "DOSBox's console is a window of its own: it cannot run on the host's pseudo-terminal";
const std::string kNoClosedOutput =
    "DOSBox's shell starts a program with every standard handle open: the wrapper's output file "
    "takes what the program writes";
const std::string kNoFileSizeLimit =
    "DOSBox's drives know no full disk: the host's file-size limit stops DOSBox itself, not the "
    "program's write";
const std::string kNoAddressSpaceLimit = "DOSBox cannot start under an address-space limit";
const std::string kLinksAreFiles =
    "DOSBox shows a host link as the file it leads to: DOS has no links to refuse or to see "
    "through";
const std::string kCommandLineCut =
    "DOSBox passes at most 126 characters of the command line, the blank in front of the first "
    "parameter included, and cuts the rest without a sign (a tail length of 7Eh, not 7Fh): the "
    "program cannot see the cut";
const std::string kHeapIsOneSegment =
    "the DOS program's heap is what its one 64 KiB segment holds: the entries use it up (203) "
    "before the table's limit";

std::string Announce(const std::string& target) {
  return kBanner + message::kEditing + target + "\r\n";
}

const std::map<std::string, DosBoxDifference>& Table() {
  static const std::map<std::string, DosBoxDifference> table = {
      {"report continues the line of a prompt",
       {.why = "DOSBox's shell starts no program with a closed standard input: the wrapper gives "
               "it an empty file, whose end answers the prompt",
        .outcome = Outcome{.out = kBanner + "Wert:", .exitCode = 1}}},
      {"typical run",
       {.why = "a name with a drive is a path on that drive: C:\\AUTOEXEC.BAT is at the root of "
               "drive C, the scratch directory, where there is none (the stand-in's host file of "
               "that name has no DOS name)",
        .outcome = Outcome{.out = Announce("C:\\AUTOEXEC.BAT") + message::kNotOpened +
                                  "C:\\AUTOEXEC.BAT\r\n",
                           .exitCode = 1},
        .filesAfter = {{{"Talvek.CFG",
                         "VAR PATHDIR Verzeichnis der Werkzeuge\r\n"
                         "FILE C:\\AUTOEXEC.BAT \\E SET TOOLS=[PATHDIR]\r\n"},
                        {"C:\\AUTOEXEC.BAT", "@ECHO OFF\r\nPATH C:\\DOS\r\n"}}}}},
      {"temporary file name in another letter case is another file",
       {.why = "DOS names know no letter case: talvek.tmp is the temporary file, which the program "
               "refuses to copy over itself",
        .outcome = Outcome{.out = Announce("talvek.tmp") + message::kNotCopied + "talvek.tmp\r\n",
                           .exitCode = 255},
        .filesAfter = {{{"Talvek.CFG", "FILE talvek.tmp \\E NEW\r\n"},
                        {"talvek.tmp", "A\r\n"},
                        {"Talvek.TMP", "OLD\r\n"}}}}},
      {"read-only temporary file cannot be created",
       {.why = "DOSBox reports a create that the host refuses as file not found (2), where DOS "
               "refuses a read-only file with access denied (5)",
        .outcome = DosRunTimeError(Announce("a.txt"), 2)}},
      {"target takes the date and time of the temporary file",
       {.why = "DOSBox does not set a file's date and time: it takes INT 21h AX=5701h and ignores "
               "it"}},
      {"symbolic link as temporary file", {.why = kLinksAreFiles}},
      {"dangling symbolic link as temporary file", {.why = kLinksAreFiles}},
      {"temporary file as target through a symbolic link", {.why = kLinksAreFiles}},
      {"temporary file as target through a hard link", {.why = kLinksAreFiles}},
      {"command line of 126 characters", {.why = kCommandLineCut}},
      {"command line of 127 characters is refused", {.why = kCommandLineCut}},
      {"long leading switch is refused", {.why = kCommandLineCut}},
      {"long parameter left over is refused", {.why = kCommandLineCut}},
      {"value of 256 characters is refused", {.why = kCommandLineCut}},
      {"16380 entries of one table",
       {.why = kHeapIsOneSegment, .outcome = DosRunTimeError(kBanner, 203)}},
      {"16381 entries of one table",
       {.why = kHeapIsOneSegment, .outcome = DosRunTimeError(kBanner, 203)}},
  };
  return table;
}

}  // namespace

std::optional<DosBoxDifference> FindDosBoxDifference(const ProgramCase& c) {
  if (c.input == Input::Terminal || c.output == Output::Terminal) {
    return DosBoxDifference{.why = kNoTerminal};
  }
  if (c.output == Output::Closed || c.output == Output::DevFull) {
    return DosBoxDifference{.why = kNoClosedOutput};
  }
  if (c.fileSizeLimit != 0) return DosBoxDifference{.why = kNoFileSizeLimit};
  if (c.addressSpaceLimit != 0) return DosBoxDifference{.why = kNoAddressSpaceLimit};
  auto found = Table().find(c.name);
  if (found == Table().end()) return std::nullopt;
  return found->second;
}

std::map<std::string, std::string> AsDosNamesThem(std::map<std::string, std::string> filesAfter,
                                                  const std::map<std::string, ScratchFile>& given) {
  auto temporary = filesAfter.find("Talvek.TMP");
  if (temporary == filesAfter.end() || given.count("Talvek.TMP") != 0) return filesAfter;
  filesAfter["TALVEK.TMP"] = temporary->second;
  filesAfter.erase(temporary);
  return filesAfter;
}
