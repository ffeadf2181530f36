// Running one table case of the end-to-end suite.
#include "tests/e2e/cases.h"

#include <cstdio>

#include "tests/e2e/dosbox_differences.h"

Outcome DosRunTimeError(const std::string& outBefore, int number) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%03d", number);
  return {.out = outBefore + "Runtime error " + digits + " at " + kDosLocation + ".\r\n",
          .exitCode = number};
}

Outcome Os2RunTimeError(const std::string& outBefore, int number) {
  return {.out = outBefore,
          .err = "Runtime error " + std::to_string(number) + " at " + kOs2Location + ".\r\n",
          .exitCode = number};
}

namespace {

const Outcome& ExpectedFor(const ProgramCase& c, Build build) {
  if (build == Build::Dos && c.dos) return *c.dos;
  if (build == Build::Os2 && c.os2) return *c.os2;
  return c.expect;
}

// Wine draws the Windows console on a terminal and hides the cursor while it writes; those
// sequences are not the program's bytes.
std::string WithoutCursorSwitching(std::string shown) {
  for (const std::string sequence : {"\x1B[?25l", "\x1B[?25h"}) {
    for (std::size_t at = shown.find(sequence); at != std::string::npos;
         at = shown.find(sequence, at)) {
      shown.erase(at, sequence.size());
    }
  }
  return shown;
}

}  // namespace

void RunCase(const ProgramCase& c) {
  const TestedProgram& program = Tested();
  ASSERT_FALSE(program.path.empty()) << "no program to test: --program=PATH --build=dos|os2|win32";
  RunSpec request;
  request.arguments = c.arguments;
  request.files = c.files;
  request.input = c.input;
  request.inputBytes = c.inputBytes;
  request.output = c.output;
  request.script = c.script;
  request.setup = c.setup;
  request.inspect = c.inspect;
  request.fileSizeLimit = c.fileSizeLimit;
  request.addressSpaceLimit = c.addressSpaceLimit;
  if (c.addressSpaceLimit != 0 && program.sanitized) {
    GTEST_SKIP() << "a sanitized program cannot run under an address-space limit";
  }
  const bool windows = program.windows;
  if (windows && c.addressSpaceLimit != 0) {
    GTEST_SKIP() << "Wine cannot start under an address-space limit";
  }
  if (windows && c.fileSizeLimit != 0) {
    GTEST_SKIP() << "Wine reports the host's file-size limit as a general failure (31), not as "
                    "a full disk";
  }
  const WindowsDifference* difference = windows && c.windows ? &*c.windows : nullptr;
  if (difference != nullptr && !difference->outcome) GTEST_SKIP() << difference->why;
  std::optional<DosBoxDifference> dosbox;
  if (program.dosbox) dosbox = FindDosBoxDifference(c);
  if (dosbox && !dosbox->outcome) GTEST_SKIP() << dosbox->why;
  RunResult result = RunInScratchDir(program.path, request);
  if (windows && c.output == Output::Terminal) result.out = WithoutCursorSwitching(result.out);

  const Outcome& expected = difference != nullptr ? *difference->outcome
                            : dosbox              ? *dosbox->outcome
                                                  : ExpectedFor(c, program.build);
  ASSERT_FALSE(result.timedOut);
  ASSERT_TRUE(result.exited) << "ended by signal " << result.signal;
  EXPECT_EQ(result.exitCode, expected.exitCode);
  EXPECT_TRUE(MatchesWithLocations(expected.out, result.out))
      << "standard output\n  expected: " << Visible(expected.out)
      << "\n  actual:   " << Visible(result.out);
  EXPECT_TRUE(MatchesWithLocations(expected.err, result.err))
      << "standard error\n  expected: " << Visible(expected.err)
      << "\n  actual:   " << Visible(result.err);
  std::map<std::string, std::string> filesAfter;
  if (difference != nullptr && difference->filesAfter) {
    filesAfter = *difference->filesAfter;
  } else if (dosbox && dosbox->filesAfter) {
    filesAfter = *dosbox->filesAfter;
  } else if (c.filesAfter) {
    filesAfter = *c.filesAfter;
  } else {
    for (const auto& [name, file] : c.files) filesAfter[name] = file.bytes;
  }
  if (program.dosbox) filesAfter = AsDosNamesThem(filesAfter, c.files);
  EXPECT_EQ(result.files, filesAfter);
}

std::string CaseName(const ::testing::TestParamInfo<ProgramCase>& info) {
  std::string name;
  for (const char* p = info.param.name; *p != '\0'; ++p) {
    bool letterOrDigit =
        (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9');
    name += letterOrDigit ? *p : '_';
  }
  return name;
}
