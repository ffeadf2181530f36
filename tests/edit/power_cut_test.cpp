// Power cuts during a run of three edits: at every call of the run that changes a file or the
// folder, the disk is left as a power cut would leave it (tests/support/power_cut.h), and the next
// run, which finishes a copy-back that a record names, leaves each target its original or its
// edited text, no byte lost.
#include "tests/support/power_cut.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "driver/program.h"
#include "edit/copy_record.h"
#include "tests/support/program_child.h"
#include "tests/support/scratch_dir.h"

namespace {

const char* const kTargets[] = {"a.txt", "b.txt", "c.txt"};

// Small targets, one of them longer than a block of the copy-back (2048 bytes), so that a part of
// its writes can be lost. The new line goes after the first: every sector behind it changes.
std::string Original(int target) {
  std::string text = "[Start]\r\n";
  int lines = target == 1 ? 120 : 3;
  for (int line = 0; line < lines; ++line) {
    text += std::string(kTargets[target]) + " line " + std::to_string(line) + " of the target\r\n";
  }
  return text;
}

std::map<std::string, std::string> Start() {
  std::map<std::string, std::string> files = {{"nothing.cfg", ""}};
  std::string config;
  for (int k = 0; k < 3; ++k) {
    files[kTargets[k]] = Original(k);
    config += std::string("FILE ") + kTargets[k] + " [Start] NEW " + kTargets[k] + "\r\n";
  }
  files["Talvek.CFG"] = config;
  return files;
}

// A run of the program in a child in the current folder, with the arguments; before it starts,
// prepare runs in the child. How the child ended, as waitpid tells it.
int RunProgramInChild(const std::string& output, const std::vector<std::string>& arguments,
                      const std::function<void()>& prepare) {
  ChildEnd end = RunInChild([&] {
    prepare();
    StartUpWithOutputTo(output, arguments);
    RunProgram();
  });
  return end.status;
}

class PowerCutTest : public ::testing::Test {
 protected:
  void Lay(const std::map<std::string, std::string>& files) {
    for (const auto& [name, bytes] : files) WriteFileBytes(dir.File(name), bytes);
  }
  // The targets as they stand.
  std::vector<std::string> Targets() {
    std::vector<std::string> texts;
    for (const char* name : kTargets) texts.push_back(ReadFileBytes(dir.File(name)));
    return texts;
  }
  void Clear() {
    for (const char* name :
         {"a.txt", "b.txt", "c.txt", "Talvek.CFG", "nothing.cfg", "Talvek.TMP", kCopyRecordFile}) {
      ::unlink(dir.File(name).c_str());
    }
  }

  ScratchDir out;
  ScratchDir dir{true};
};

TEST_F(PowerCutTest, AtEveryChangeOfARunEachTargetIsOldOrNew) {
  const std::string output = out.File("output");
  const std::string countPath = out.File("count");
  Lay(Start());
  int whole = RunProgramInChild(output, {"ADD"}, [&] { power_cut::Start(0, {}, 0, countPath); });
  ASSERT_TRUE(WIFEXITED(whole) && WEXITSTATUS(whole) == 0) << whole;
  const std::vector<std::string> edited = Targets();
  for (int k = 0; k < 3; ++k) ASSERT_NE(edited[k], Original(k));
  int changes = std::stoi(ReadFileBytes(countPath));
  ASSERT_GT(changes, 9);

  struct Way {
    power_cut::Keep keep;
    unsigned seed;
  };
  std::vector<Way> ways = {{power_cut::Keep::None, 0}, {power_cut::Keep::All, 0}};
  for (unsigned seed = 1; seed <= 8; ++seed) ways.push_back({power_cut::Keep::Part, seed});
  for (unsigned seed = 1; seed <= 2; ++seed) ways.push_back({power_cut::Keep::Mixed, seed});
  for (int at = 1; at <= changes + 1; ++at) {
    for (const Way& way : ways) {
      SCOPED_TRACE("cut before change " + std::to_string(at) + ", keeping " +
                   std::to_string(static_cast<int>(way.keep)) + ", seed " +
                   std::to_string(way.seed));
      Clear();
      Lay(Start());
      int cut = RunProgramInChild(output, {"ADD"}, [&] {
        power_cut::Start(at, way.keep, way.seed * 1000 + static_cast<unsigned>(at));
      });
      ASSERT_TRUE(WIFEXITED(cut) && WEXITSTATUS(cut) == power_cut::kPowerCutStatus) << cut;
      // The next run finishes what a record names, and edits nothing.
      RunProgramInChild(output, {"-cnothing.cfg", "ADD"}, [] {});
      std::vector<std::string> left = Targets();
      for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(left[k] == Original(k) || left[k] == edited[k])
            << kTargets[k] << " is neither its old nor its new text: " << left[k].size()
            << " bytes";
      }
      if (HasFailure()) return;
    }
  }
}

}  // namespace
