// The end-to-end test program:
// talvek-e2e --program=PATH --build=dos|os2 [--sanitized] [GoogleTest flags].
// Takes the program under test and its build from the command line, then runs the tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/e2e/harness.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  TestedProgram program;
  bool buildGiven = false;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument.starts_with("--program=")) {
      program.path = argument.substr(std::string("--program=").size());
    } else if (argument == "--build=dos" || argument == "--build=os2") {
      program.build = argument == "--build=dos" ? Build::Dos : Build::Os2;
      buildGiven = true;
    } else if (argument == "--sanitized") {
      program.sanitized = true;
    } else {
      std::fprintf(stderr, "talvek-e2e: unknown argument %s\n", argv[i]);
      std::fprintf(stderr, "usage: talvek-e2e --program=PATH --build=dos|os2 [gtest flags]\n");
      return 2;
    }
  }
  if (!program.path.empty() && !buildGiven) {
    std::fprintf(stderr, "talvek-e2e: --program needs --build=dos or --build=os2\n");
    return 2;
  }
  SetTested(program);
  return RUN_ALL_TESTS();
}
