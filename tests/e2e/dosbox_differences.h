// Where the DOS program TALVEK.COM, run in DOSBox (--build=dosbox, through
// tests/e2e/dosbox-run.sh), does not do what the DOS build's stand-in does in a case of the
// end-to-end suite: DOSBox cannot set the case up as the stand-in's host can, it differs from DOS,
// or DOS itself (whose names know no letter case and no links) differs from the stand-in's host.
// The DOS build's expectations hold everywhere else. tests/e2e/dosbox_differences.md lists the
// reasons.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "tests/e2e/cases.h"

struct DosBoxDifference {
  std::string why;
  std::optional<Outcome> outcome = {};  // none: the case is skipped
  std::optional<std::map<std::string, std::string>> filesAfter = {};
};

// The difference of a case in DOSBox, or null where it holds as it stands.
std::optional<DosBoxDifference> FindDosBoxDifference(const ProgramCase& c);

// DOS keeps file names in upper case: the temporary file, when the run creates it (it is not among
// the files given), is left as TALVEK.TMP. It is the one file that the program creates.
std::map<std::string, std::string> AsDosNamesThem(std::map<std::string, std::string> filesAfter,
                                                  const std::map<std::string, ScratchFile>& given);
