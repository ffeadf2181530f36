// The table form of end-to-end cases: what one run is given, what it must show and change, and
// where a build or a host differs; and the program's texts as the cases expect them, made of the
// program's own (platform/messages.h). Each test file holds one table and runs it with RunCase.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "edit/copy_record.h"  // kCopyRecordFile
#include "edit/edit_pass.h"    // kTemporaryFile
#include "platform/messages.h"
#include "tests/e2e/harness.h"

// ---- The program's texts.

// The banner that opens every run.
inline const std::string kBanner =
    std::string("\r\n\r\n") + message::kTitle + message::kVersion + "\r\n\r\n";
// The line that announces the edit of target.
std::string Editing(const std::string& target);
// The banner, then the announcement of each target's edit in this order.
std::string Announce(const std::vector<std::string>& targets);
// The lines that report a target that cannot be opened, or a copy-back that failed.
std::string NotOpened(const std::string& target);
std::string NotCopied(const std::string& target);
// The line that refuses target for its lines that end with LF alone.
std::string LfLineEnds(const std::string& target);
// The line that follows NotCopied when the temporary file holds the whole new text of target.
std::string NewTextKept(const std::string& target);
// The line of a run that finishes the copy-back onto target that an earlier run left unfinished.
std::string FinishingCopy(const std::string& target);
// The line that refuses the record or the temporary file of that name, which the run cannot trust.
std::string Untrusted(const std::string& name);
// The record of a pending copy-back onto target, as a run leaves it when it ends in the middle of
// the copy-back: a mark, the name, its length and a CRC-16 (polynomial 1021h, from FFFFh) of what
// comes before it.
std::string CopyRecord(const std::string& target);
// The prompt for the value of a variable of that description.
std::string Prompt(const std::string& description);
// The configuration-error report on the line of that number, which read as asRead, with the line
// that names the fault.
std::string ConfigErrorReport(int line, const std::string& asRead, const std::string& naming);
// The lines that name a fault: an escape that is none, or an escape \E that ends the text, as
// written, with its column; a reference that nothing answers, or one without "]" (from its "["
// on); a LF in a line.
std::string NotAnEscape(const std::string& escape, int column);
std::string EndsTheFile(const std::string& escape, int column);
std::string UnknownReference(const std::string& reference);
std::string NoClosingBracket(const std::string& reference);
std::string ConfigLfLineEnds();

// Variables as the usage screen lists them: name and description.
using Variables = std::vector<std::pair<std::string, std::string>>;
// The usage screen listing the given variables.
std::string Usage(const Variables& variables);

// ---- How a run ends.

// What a program shows and how it ends. Every member has a default, so that a case names only
// what it needs.
struct Outcome {
  std::string out = {};
  std::string err = {};
  int exitCode = 0;
  int signal = 0;  // the signal that ends the program, in place of an exit code
  bool operator==(const Outcome&) const = default;
};

// The end by the parameter refused after the banner and the configuration, with the usage screen.
Outcome Refused(const std::string& parameter, const Variables& variables);

// The end by a run-time error with the given number after outBefore on standard output, in each
// build's form: the DOS build's report on standard output, the OS/2 build's on standard error;
// exception, when given, the code of the processor exception that the OS/2 report names.
Outcome DosRunTimeError(const std::string& outBefore, int number);
Outcome Os2RunTimeError(const std::string& outBefore, int number,
                        const std::string& exception = "");

// ---- The files a run leaves.

// What one file holds after the run: its bytes, or kAbsent when it is not there (the run removed
// it, or must not create it).
using FileAfter = std::optional<std::string>;
inline constexpr std::nullopt_t kAbsent = std::nullopt;
// The files that differ after the run from those given (written by the run, or by the case's
// setup), by relative path. Every file given and not named here must be left unchanged, and no
// other file may be there.
using FileChanges = std::map<std::string, FileAfter>;
// The run edited target last, so that the target and the temporary file both hold text; others
// are the run's other changes.
FileChanges Edited(const std::string& target, const std::string& text, FileChanges others = {});

// ---- Differences.

// Where a difference holds: every program of a build, or the program on one host. For a program
// on a host, its build's difference is taken first and the host's over it: an outcome or changes
// that the host's gives replace the build's, and a skip of either skips.
using Where = std::variant<Build, Host>;

// Where a case goes otherwise than its common expectation: it is skipped there, or it ends
// otherwise (outcome), or it leaves other files (changes, in place of the case's), or both. E.g.
//   {.where = Build::Os2, .outcome = Os2RunTimeError(kBanner, 2)}
//   {.where = Host::DosBox, .why = "DOSBox's shell takes < and > for itself", .skip = true}
struct Difference {
  Where where;
  std::string why = {};  // required for a host and for a skip
  bool skip = false;
  std::optional<Outcome> outcome = {};
  std::optional<FileChanges> changes = {};  // FileChanges{} when no file changes there
};

// Reasons that cases of several tables share.
inline constexpr char kWineHasNoFullDisk[] =
    "Wine reports the host's file-size limit as a general failure (31), not as a full disk";
inline constexpr char kWineShowsLinksAsFiles[] =
    "Wine shows a symbolic link of the host as the file it leads to: the link that Windows "
    "refuses cannot be made here";
inline constexpr char kDosBoxShowsLinksAsFiles[] =
    "DOSBox shows a link of the host as the file it leads to: DOS has no links to refuse or to "
    "see through";
inline constexpr char kDosBoxCreateRefusedIsNotFound[] =
    "DOSBox reports a create that the host refuses as file not found (2), where DOS refuses it "
    "with access denied (5)";

// ---- What a host does to every case of a kind, without a difference of the case's own.

// Why the host cannot run a case of that run as it is set up (a standard stream it cannot give, a
// process limit, a command line that does not reach the program as it is), or empty where it can.
std::string HostCannotRun(Host host, const RunSpec& run);

// The name under which the host leaves a file that the program creates: DOSBox, as DOS does, makes
// the name upper case. Of the files a run leaves, the program creates only the temporary file
// (those of a case's setup are the host's own): it is named so when the case does not give it.
std::string CreatedName(Host host, const std::string& name);

// ---- Cases.

struct ProgramCase {
  const char* name = "";
  RunSpec run = {};
  Outcome expect = {};       // for every build and host, unless a difference says otherwise
  FileChanges changes = {};  // what differs afterwards from run.files
  std::vector<Difference> differences = {};  // at most one for each build and each host
};

// What a case expects of a build's program on a host: a skip with its reason, or how the run
// ends and every file it leaves (relative path -> bytes). The host's rules above apply to every
// case.
struct Expectation {
  bool skip = false;
  std::string why = {};
  Outcome outcome = {};
  std::map<std::string, std::string> files = {};
};
Expectation ExpectationFor(const ProgramCase& c, Build build, Host host);

// What is wrong with the case as a table entry, or empty: a difference that changes nothing, a
// skip that gives an outcome or files, a host's difference or a skip without a reason, two
// differences for one place, an outcome or a file stated as changed to what it already is, a
// host's difference for a case that the host cannot run.
std::string TableFault(const ProgramCase& c);

// Runs the case against the program under test (Tested()) and checks everything it names, as
// ExpectationFor gives it for the program's build and host.
void RunCase(const ProgramCase& c);

// A test name made of the case's name.
std::string CaseName(const ::testing::TestParamInfo<ProgramCase>& info);

inline void PrintTo(const ProgramCase& c, std::ostream* out) { *out << c.name; }

// The diff of an edit of target as the dry run shows it: its hunk's line with the old and the new
// range, then its lines, each after its mark.
std::string Diff(const std::string& target, const std::string& oldRange,
                 const std::string& newRange, const std::vector<std::string>& lines);

// Random choices of a property test, the same from run to run for one seed.
class Chooser {
 public:
  explicit Chooser(std::uint32_t seed) : random_(seed) {}
  // 0 to limit - 1.
  int Below(int limit) { return std::uniform_int_distribution<int>(0, limit - 1)(random_); }
  std::string Pick(const std::vector<std::string>& choices) {
    return choices[static_cast<std::size_t>(Below(static_cast<int>(choices.size())))];
  }

 private:
  std::mt19937 random_;
};

// The digits 0 to 9 over and over, count characters, so that a cut or a split shows where it is.
std::string Digits(std::size_t count);
