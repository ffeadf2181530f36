// The end-to-end test program:
// talvek-e2e --program=PATH --build=dos|os2|win32|dosbox [--sanitized]
//            [--environment=NAME=value ...]
//            [GoogleTest flags].
// Takes the program under test and its build from the command line, then runs the tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/e2e/harness.h"

namespace {

constexpr char kUsage[] =
    "usage: talvek-e2e --program=PATH --build=dos|os2|win32|dosbox [--sanitized]"
    " [--environment=NAME=value ...] [gtest flags]\n";

// Takes the build that a --build= value names; false for an unknown one.
bool TakeBuild(const std::string& name, TestedProgram& program) {
  if (name != "dos" && name != "os2" && name != "win32" && name != "dosbox") return false;
  program.build = name == "dos" || name == "dosbox" ? Build::Dos : Build::Os2;
  program.windows = name == "win32";
  program.dosbox = name == "dosbox";
  return true;
}

// True for NAME=value with a name that is not empty.
bool IsEnvironmentEntry(const std::string& entry) {
  std::size_t equals = entry.find('=');
  return equals != std::string::npos && equals > 0;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  TestedProgram program;
  bool buildGiven = false;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument.starts_with("--program=")) {
      program.path = argument.substr(std::string("--program=").size());
    } else if (argument.starts_with("--build=") &&
               TakeBuild(argument.substr(std::string("--build=").size()), program)) {
      buildGiven = true;
    } else if (argument == "--sanitized") {
      program.sanitized = true;
    } else if (argument.starts_with("--environment=") &&
               IsEnvironmentEntry(argument.substr(std::string("--environment=").size()))) {
      program.environment.push_back(argument.substr(std::string("--environment=").size()));
    } else {
      std::fprintf(stderr, "talvek-e2e: unknown argument %s\n", argv[i]);
      std::fprintf(stderr, "%s", kUsage);
      return 2;
    }
  }
  if (!program.path.empty() && !buildGiven) {
    std::fprintf(
        stderr,
        "talvek-e2e: --program needs --build=dos, --build=os2, --build=win32 or --build=dosbox\n");
    return 2;
  }
  SetTested(program);
  return RUN_ALL_TESTS();
}
