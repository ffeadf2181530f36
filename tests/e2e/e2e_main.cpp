// The end-to-end test program:
// talvek-e2e --program=PATH --build=dos|os2|win32|dosbox [--sanitized]
//            [--environment=NAME=value ...] [GoogleTest flags].
// Takes the program under test, its build and its host from the command line, then runs the tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/e2e/harness.h"

namespace {

// The values of --build=: the build whose expectations hold, and the host the program runs on.
struct BuildName {
  const char* name;
  Build build;
  Host host;
};
constexpr BuildName kBuildNames[] = {
    {"dos", Build::Dos, Host::Native},
    {"os2", Build::Os2, Host::Native},
    {"win32", Build::Os2, Host::Wine},     // --program=tests/e2e/wine-run.sh
    {"dosbox", Build::Dos, Host::DosBox},  // --program=the DOSBox wrapper
};

std::string BuildChoices() {
  std::string choices;
  for (const BuildName& entry : kBuildNames) {
    if (!choices.empty()) choices += '|';
    choices += entry.name;
  }
  return choices;
}

// Takes the build and host that a --build= value names; false for an unknown one.
bool TakeBuild(const std::string& name, TestedProgram& program) {
  for (const BuildName& entry : kBuildNames) {
    if (name != entry.name) continue;
    program.build = entry.build;
    program.host = entry.host;
    return true;
  }
  return false;
}

// True for NAME=value with a name that is not empty.
bool IsEnvironmentEntry(const std::string& entry) {
  std::size_t equals = entry.find('=');
  return equals != std::string::npos && equals > 0;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const std::string usage = "usage: talvek-e2e --program=PATH --build=" + BuildChoices() +
                            " [--sanitized] [--environment=NAME=value ...] [gtest flags]\n";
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
      std::fprintf(stderr, "talvek-e2e: unknown argument %s\n%s", argv[i], usage.c_str());
      return 2;
    }
  }
  if (!program.path.empty() && !buildGiven) {
    std::fprintf(stderr, "talvek-e2e: --program needs --build=%s\n", BuildChoices().c_str());
    return 2;
  }
  SetTested(program);
  return RUN_ALL_TESTS();
}
