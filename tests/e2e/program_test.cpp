// End-to-end cases of the program's spine: the banner on every kind of output, the run-time error
// report of each build, and the ends of a run that do not depend on the configuration's content.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/cases.h"

namespace {

// A configuration without file edits: a run with it shows the banner and ends with 0.
const std::map<std::string, ScratchFile> kQuietConfig = {{"Talvek.CFG", "CONST A 1\r\n"}};

const std::vector<ProgramCase>& Cases() {
  static const std::vector<ProgramCase> cases = {
      {.name = "banner",
       .run = {.arguments = {"ADD"}, .files = kQuietConfig},
       .expect = {.out = kBanner}},
      {.name = "banner into a file",
       .run = {.arguments = {"ADD"}, .files = kQuietConfig, .output = Output::File},
       .expect = {.out = kBanner}},
      {.name = "banner on the terminal",
       .run = {.arguments = {"ADD"},
               .files = kQuietConfig,
               .input = Input::Terminal,
               .output = Output::Terminal},
       .expect = {.out = kBanner}},
      {.name = "banner with standard input from the null device",
       .run = {.arguments = {"ADD"}, .files = kQuietConfig, .input = Input::DevNull},
       .expect = {.out = kBanner}},
      {.name = "banner with standard input closed",
       .run = {.arguments = {"ADD"}, .files = kQuietConfig, .input = Input::Closed},
       .expect = {.out = kBanner}},
      {.name = "missing configuration file is run-time error 2",
       .run = {.arguments = {"ADD"}},
       .expect = DosRunTimeError(kBanner, 2),
       .differences = {{.where = Build::Os2, .outcome = Os2RunTimeError(kBanner, 2)}}},
      {.name = "missing other configuration file is run-time error 2",
       .run = {.arguments = {"ADD", "-cmissing.cfg"}},
       .expect = DosRunTimeError(kBanner, 2),
       .differences = {{.where = Build::Os2, .outcome = Os2RunTimeError(kBanner, 2)}}},
      // Reading the answer from a closed standard input fails (invalid handle) right after the
      // prompt, which has no line end: the report continues its line.
      {.name = "report continues the line of a prompt",
       .run = {.arguments = {"ADD"},
               .files = {{"Talvek.CFG", "VAR X Wert\r\n"}},
               .input = Input::Closed},
       .expect = DosRunTimeError(kBanner + Prompt("Wert"), 6),
       .differences = {{.where = Build::Os2,
                        .outcome = Os2RunTimeError(kBanner + Prompt("Wert"), 6)},
                       {.where = Host::DosBox,
                        .why = "DOSBox's shell starts no program with a closed standard input: "
                               "the wrapper gives it an empty file, whose end answers the prompt",
                        .outcome = Outcome{.out = kBanner + Prompt("Wert"), .exitCode = 1}}}},
      {.name = "no parameters after reading the configuration",
       .run = {.files = kQuietConfig},
       .expect = Refused("", {})},
      // Standard output is no device here, so the banner waits in the buffer until the end, where
      // a failed write goes unreported.
      {.name = "standard output closed after a short output",
       .run = {.arguments = {"ADD"}, .files = kQuietConfig, .output = Output::Closed},
       .expect = {.exitCode = 0}},
      // The usage screen fills the buffer: the first write fails with invalid handle (6), whose
      // report the DOS build can only send to the closed output.
      {.name = "standard output closed under a longer output",
       .run = {.files = kQuietConfig, .output = Output::Closed},
       .expect = {.exitCode = 6},
       .differences = {{.where = Build::Os2, .outcome = Os2RunTimeError("", 6)}}},
      // A full device takes nothing; on a written-through stream the shortfall is ignored.
      {.name = "standard output a full device",
       .run = {.files = kQuietConfig, .output = Output::DevFull},
       .expect = {.exitCode = 255}},
  };
  return cases;
}

class ProgramTest : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramTest, Run) { RunCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Spine, ProgramTest, ::testing::ValuesIn(Cases()), CaseName);

}  // namespace
