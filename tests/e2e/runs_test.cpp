// End-to-end runs that meet other runs: runs killed at spread moments of three edits and run
// again, which must lose nothing; two runs at once on one temporary file or one target, which
// must not interleave; and a lock that another run does not give up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/cases.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;


// ---- Killed runs.

// Three targets of about 3 MiB each, a few KiB apart in size, each with a line of its own added.
constexpr int kTargets = 3;
const char* const kTargetNames[kTargets] = {"a.txt", "b.txt", "c.txt"};

const std::string& Original(int target) {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> made;
    for (int k = 0; k < kTargets; ++k) {
      std::string text;
      for (int line = 0; text.size() < 3u * 1024 * 1024 + 4096u * static_cast<unsigned>(k);
           ++line) {
        text += kTargetNames[k];
        text += " line " + std::to_string(line) + " of the target\r\n";
      }
      made.push_back(text);
    }
    return made;
  }();
  return texts[target];
}

std::string NewLine(int target) { return std::string("NEW ") + kTargetNames[target] + "\r\n"; }
std::string Edited(int target) { return Original(target) + NewLine(target); }

const std::string kThreeEdits = [] {
  std::string text;
  for (int k = 0; k < kTargets; ++k) {
    text += std::string("FILE ") + kTargetNames[k] + " \\E NEW " + kTargetNames[k] + "\r\n";
  }
  return text;
}();

// Where in the run it is killed.
enum class Moment {
  TemporaryCopy,   // the target is being copied into the temporary file
  CopyBackStart,   // the record of its copy-back is there, the target not yet much written
  CopyBackMiddle,  // the target holds about half of its new text
  Any,             // a given time after the start
};

struct Kill {
  Moment moment;
  int target = 0;                        // the target whose edit the moment is in
  std::chrono::microseconds after = {};  // for Moment::Any
  // For Moment::CopyBackMiddle: the part of its new text that the target holds, more than from
  // and less than to.
  double from = 0.3;
  double to = 0.7;
};

std::string KillName(const Kill& kill) {
  switch (kill.moment) {
    case Moment::TemporaryCopy:
      return std::string("copy of ") + kTargetNames[kill.target] + " into the temporary file";
    case Moment::CopyBackStart:
      return std::string("start of the copy-back of ") + kTargetNames[kill.target];
    case Moment::CopyBackMiddle:
      return "copy-back of " + std::string(kTargetNames[kill.target]) + " between " +
             std::to_string(static_cast<int>(kill.from * 100)) + "% and " +
             std::to_string(static_cast<int>(kill.to * 100)) + "% of it";
    case Moment::Any:
      break;
  }
  return std::to_string(kill.after.count()) + " microseconds after the start";
}

long long SizeOf(const fs::path& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 ? status.st_size : -1;
}

// How far the process pid has written the file at path: the furthest position of the descriptors
// that it holds open for writing on it, -1 when it holds none. A program that writes a file over
// its old bytes and cuts it at the end shows its progress only there; under Wine, whose writes give
// their positions, only the size shows it.
long long WrittenBy(const std::string& pid, const fs::path& path) {
  std::error_code error;
  long long furthest = -1;
  const fs::path descriptors = fs::path("/proc") / pid / "fd";
  for (const fs::directory_entry& entry : fs::directory_iterator(descriptors, error)) {
    if (fs::read_symlink(entry.path(), error) != path) continue;
    std::ifstream info(fs::path("/proc") / pid / "fdinfo" / entry.path().filename());
    long long position = -1;
    std::string field;
    std::string value;
    int flags = 0;
    while (info >> field >> value) {
      if (field == "pos:") position = std::stoll(value);
      if (field == "flags:") flags = std::stoi(value, nullptr, 8);
    }
    if ((flags & O_ACCMODE) != O_RDONLY) furthest = std::max(furthest, position);
  }
  return furthest;
}

// True when the file at path is written between the parts from and to of whole, by its size or
// by the position of the writing.
bool WrittenBetween(const std::string& pid, const fs::path& path, long long whole, double from,
                    double to) {
  auto between = [&](long long done) { return done > whole * from && done < whole * to; };
  return between(SizeOf(path)) || between(WrittenBy(pid, path));
}

bool Reached(const fs::path& directory, const std::string& pid, const Kill& kill,
             Clock::time_point start) {
  if (kill.moment == Moment::Any) return Clock::now() - start >= kill.after;
  long long original = static_cast<long long>(Original(kill.target).size());
  long long edited = static_cast<long long>(Edited(kill.target).size());
  long long temporary = SizeOf(directory / kTemporaryFile);
  bool record = fs::exists(directory / kCopyRecordFile);
  // The temporary file holds the whole new text of this target (sizes tell the targets apart).
  bool holdsThisText = temporary == edited;
  long long target = SizeOf(directory / kTargetNames[kill.target]);
  switch (kill.moment) {
    case Moment::TemporaryCopy:
      for (int before = 0; before < kill.target; ++before) {
        if (SizeOf(directory / kTargetNames[before]) !=
            static_cast<long long>(Edited(before).size())) {
          return false;
        }
      }
      return !record && target == original &&
             WrittenBetween(pid, directory / kTemporaryFile, original, 0.2, 0.8);
    case Moment::CopyBackStart:
      return record && holdsThisText;
    case Moment::CopyBackMiddle:
      return record && holdsThisText &&
             WrittenBetween(pid, directory / kTargetNames[kill.target], edited, kill.from, kill.to);
    case Moment::Any:
      break;
  }
  return false;
}

// The state letter of a process (R running, S sleeping, T stopped, Z ended, ...), or 0 when it is
// gone.
char StateOf(const std::string& pid) {
  // Read with the host's calls: a process that ends while its file is read makes the read fail
  // (ESRCH), which a file stream would throw for.
  std::string stat;
  int fd = open(("/proc/" + pid + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    char buffer[512];
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) stat.assign(buffer, static_cast<std::size_t>(got));
    close(fd);
  }
  std::size_t name = stat.rfind(')');
  return name == std::string::npos || name + 2 >= stat.size() ? 0 : stat[name + 2];
}

// Finds the run in directory (the only process there) and, at the moment, acts on it while it is
// stopped (act answers whether the run may go on); sets acted when it did. The run goes on in
// short steps, stopped between them while its files are looked at, so that a moment is not missed
// however the machine is loaded. Gives up when the run is over, or after a while.
void ActWhenReached(const fs::path& directory, Kill when, const std::function<bool(pid_t)>& act,
                    std::atomic<bool>& acted) {
  Clock::time_point start = Clock::now();
  Clock::time_point deadline = start + std::chrono::seconds(100);
  std::string pid;
  while (pid.empty() && Clock::now() < deadline) {
    std::error_code error;
    for (const fs::directory_entry& process : fs::directory_iterator("/proc", error)) {
      std::string name = process.path().filename();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      if (fs::read_symlink(process.path() / "cwd", error) == directory) pid = name;
    }
  }
  // The run yields to this watcher at once, so that it cannot run on far while the watcher waits
  // for a processor on a loaded machine.
  if (!pid.empty()) setpriority(PRIO_PROCESS, static_cast<id_t>(std::stoi(pid)), 19);
  while (!pid.empty() && Clock::now() < deadline) {
    kill(std::stoi(pid), SIGSTOP);
    char state = StateOf(pid);
    while (state != 'T' && state != 't' && state != 'Z' && state != 0) state = StateOf(pid);
    if (state == 'Z' || state == 0) return;  // the run is over
    if (Reached(directory, pid, when, start)) {
      acted = true;
      if (act(std::stoi(pid))) kill(std::stoi(pid), SIGCONT);
      return;
    }
    kill(std::stoi(pid), SIGCONT);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

void KillWhenReached(const fs::path& directory, Kill when, std::atomic<bool>& killed) {
  ActWhenReached(
      directory, when,
      [](pid_t pid) {
        kill(pid, SIGKILL);
        return false;
      },
      killed);
}

// The targets as they are in directory.
std::vector<std::string> TargetsIn(const std::map<std::string, std::string>& files) {
  std::vector<std::string> texts;
  for (const char* name : kTargetNames) {
    auto found = files.find(name);
    texts.push_back(found == files.end() ? "(missing)" : found->second);
  }
  return texts;
}

// The configuration of three edits, one of none, and the three targets.
std::map<std::string, ScratchFile> ThreeEditsAndTargets() {
  std::map<std::string, ScratchFile> files = {{"Talvek.CFG", kThreeEdits}, {"nothing.cfg", ""}};
  for (int k = 0; k < kTargets; ++k) files.emplace(kTargetNames[k], Original(k));
  return files;
}

// One kill and the runs after it: every target is its original, its edited text, or recoverable;
// the same command run again first finishes what is recoverable and then adds its lines to what
// is there; a run with nothing to edit then finds nothing more to do.
// The first run of three edits in directory, killed as kill says; killed tells whether it was.
RunResult RunKilled(const Kill& kill, const std::string& directory, bool& killed) {
  std::atomic<bool> reached = false;
  std::thread killer;
  // The run in steps takes a few times as long as a run on its own.
  RunSpec first = {.directory = directory, .arguments = {"ADD"}, .timeoutMilliseconds = 120000};
  first.files = ThreeEditsAndTargets();
  first.setup = [&](const std::string& path) {
    killer = std::thread(KillWhenReached, fs::canonical(path), kill, std::ref(reached));
  };
  RunResult result = RunInScratchDir(Tested().path, first);
  killer.join();
  killed = reached;
  return result;
}

// The first run of three edits in a new directory, killed as kill says, with the directory that
// it leaves. A step of the run can still carry it past a moment when the machine is busy with
// other work: the run is then made again in another directory, a few times at most.
constexpr int kTries = 5;
std::unique_ptr<ScratchDir> KilledRunIn(const Kill& kill, RunResult& result, bool& killed) {
  auto directory = std::make_unique<ScratchDir>();
  result = RunKilled(kill, directory->path(), killed);
  for (int tried = 1; kill.moment != Moment::Any && !killed && !result.timedOut && tried < kTries;
       ++tried) {
    directory = std::make_unique<ScratchDir>();
    result = RunKilled(kill, directory->path(), killed);
  }
  return directory;
}

void KillAndRunAgain(const Kill& kill) {
  SCOPED_TRACE("killed at the " + KillName(kill));
  RunResult killedRun;
  bool killed = false;
  std::unique_ptr<ScratchDir> directory = KilledRunIn(kill, killedRun, killed);
  ASSERT_FALSE(killedRun.timedOut);
  if (kill.moment != Moment::Any) {
    ASSERT_TRUE(killed) << "the run was over before the moment, " << kTries << " times";
  }
  if (killed) {
    ASSERT_EQ(killedRun.signal, SIGKILL);
  }
  std::vector<std::string> left = TargetsIn(killedRun.files);

  RunResult again =
      RunInScratchDir(Tested().path, {.directory = directory->path(), .arguments = {"ADD"}});
  ASSERT_TRUE(again.exited) << "ended by signal " << again.signal;
  EXPECT_EQ(again.exitCode, 0);
  std::string finished;
  for (int k = 0; k < kTargets; ++k) {
    if (again.out.starts_with(kBanner + FinishingCopy(kTargetNames[k]))) finished = kTargetNames[k];
  }
  std::string expectedOut = kBanner;
  if (!finished.empty()) expectedOut += FinishingCopy(finished);
  for (const char* name : kTargetNames) expectedOut += Editing(name);
  EXPECT_EQ(Visible(again.out), Visible(expectedOut));

  std::map<std::string, std::string> expected = {{"Talvek.CFG", kThreeEdits}, {"nothing.cfg", ""}};
  for (int k = 0; k < kTargets; ++k) {
    bool whole = left[k] == Original(k) || left[k] == Edited(k);
    if (finished == kTargetNames[k]) {
      EXPECT_EQ(killedRun.files[kTemporaryFile], Edited(k)) << "finished from what";
    } else {
      EXPECT_TRUE(whole) << kTargetNames[k] << " is cut, and not finished: " << left[k].size()
                         << " bytes";
    }
    std::string recovered = finished == kTargetNames[k] ? Edited(k) : left[k];
    expected[kTargetNames[k]] = recovered + NewLine(k);
    if (k == kTargets - 1) expected[kTemporaryFile] = recovered + NewLine(k);
  }
  EXPECT_TRUE(again.files == expected) << "files after the run again differ";
  for (const auto& [name, bytes] : again.files) {
    if (expected[name] != bytes) ADD_FAILURE() << name << ": " << bytes.size() << " bytes";
  }

  RunResult nothing = RunInScratchDir(
      Tested().path, {.directory = directory->path(), .arguments = {"-cnothing.cfg", "ADD"}});
  EXPECT_EQ(nothing.exitCode, 0);
  EXPECT_EQ(Visible(nothing.out), Visible(kBanner));
  EXPECT_TRUE(nothing.files == expected);
}

// Skips the test where a kill cannot be shown; the caller returns when it did.
void SkipWhereKillsCannotBeShown() {
  if (Tested().host == Host::DosBox) {
    GTEST_SKIP() << "DOSBox keeps what the DOS program writes in buffers of its own: a kill of "
                    "DOSBox is a power cut, not the end of a program";
  }
}

TEST(KilledRuns, AtEachMomentOfEachEditLoseNothing) {
  SkipWhereKillsCannotBeShown();
  if (IsSkipped()) return;
  for (int k = 0; k < kTargets; ++k) {
    for (Moment moment : {Moment::TemporaryCopy, Moment::CopyBackStart, Moment::CopyBackMiddle}) {
      KillAndRunAgain({.moment = moment, .target = k});
      if (HasFatalFailure()) return;
    }
  }
}

// Kills at times spread over a whole run, as the user's Ctrl-C or a power cut would come.
TEST(KilledRuns, AtSpreadTimesLoseNothing) {
  SkipWhereKillsCannotBeShown();
  if (IsSkipped()) return;
  ScratchDir timing;
  RunSpec whole = {.directory = timing.path(), .arguments = {"ADD"}};
  whole.files = {{"Talvek.CFG", kThreeEdits}};
  for (int k = 0; k < kTargets; ++k) whole.files.emplace(kTargetNames[k], Original(k));
  Clock::time_point start = Clock::now();
  RunResult result = RunInScratchDir(Tested().path, whole);
  auto took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
  ASSERT_EQ(result.exitCode, 0);
  std::mt19937 random(20240612);
  for (int round = 0; round < 8; ++round) {
    std::chrono::microseconds after{random() % took.count()};
    KillAndRunAgain({.moment = Moment::Any, .after = after});
    if (HasFatalFailure()) return;
  }
}

// A run killed in the middle of the copy-back of b.txt leaves its record; the next run meets a
// file-size limit while it finishes that copy-back: it fails as a failed copy-back does, says
// that Talvek.TMP holds the new text, and leaves the record, so that a run without the limit
// finishes it.
TEST(KilledRuns, FinishingThatMeetsAFileSizeLimitFailsAsACopyBackDoes) {
  SkipWhereKillsCannotBeShown();
  if (IsSkipped()) return;
  if (Tested().host == Host::Wine) GTEST_SKIP() << kWineHasNoFullDisk;
  RunResult killedRun;
  bool killed = false;
  std::unique_ptr<ScratchDir> directory =
      KilledRunIn({.moment = Moment::CopyBackMiddle, .target = 1}, killedRun, killed);
  ASSERT_FALSE(killedRun.timedOut);
  ASSERT_TRUE(killed) << "the run was over before the moment, " << kTries << " times";

  constexpr rlim_t kLimit = 1024 * 1024;
  RunResult limited = RunInScratchDir(Tested().path, {.directory = directory->path(),
                                                      .arguments = {"-cnothing.cfg", "ADD"},
                                                      .fileSizeLimit = kLimit});
  ASSERT_TRUE(limited.exited) << "ended by signal " << limited.signal;
  EXPECT_EQ(limited.exitCode, 255);
  EXPECT_EQ(Visible(limited.out),
            Visible(kBanner + FinishingCopy("b.txt") + NotCopied("b.txt") + NewTextKept("b.txt")));
  EXPECT_EQ(limited.files["b.txt"].size(), kLimit);
  EXPECT_TRUE(limited.files[kTemporaryFile] == Edited(1));
  EXPECT_EQ(limited.files.count(kCopyRecordFile), 1u);

  RunResult free = RunInScratchDir(
      Tested().path, {.directory = directory->path(), .arguments = {"-cnothing.cfg", "ADD"}});
  EXPECT_EQ(free.exitCode, 0);
  EXPECT_EQ(Visible(free.out), Visible(kBanner + FinishingCopy("b.txt")));
  EXPECT_TRUE(free.files["a.txt"] == Edited(0));
  EXPECT_TRUE(free.files["b.txt"] == Edited(1));
  EXPECT_TRUE(free.files["c.txt"] == Original(2));
  EXPECT_EQ(free.files.count(kCopyRecordFile), 0u);
}

// ---- Breaks in a copy-back.

// A break: Ctrl-C (on the terminal the signal it sends, which Wine's console also takes as its
// Ctrl-C), or the host's request that the program end.
struct Break {
  const char* name;
  int signal;
};
const Break kBreaks[] = {{"Ctrl-C", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};

// A run on the terminal in directory with the files, sent the break at the moment; reached tells
// whether it was.
RunResult RunWithBreak(const std::string& directory, const std::vector<std::string>& arguments,
                       std::map<std::string, ScratchFile> files, const Break& sent, Kill when,
                       bool& reached) {
  std::atomic<bool> acted = false;
  std::thread sender;
  RunSpec run = {.directory = directory,
                 .arguments = arguments,
                 .files = std::move(files),
                 .input = Input::Terminal,
                 .timeoutMilliseconds = 120000};
  run.setup = [&](const std::string& path) {
    auto act = [&sent](pid_t pid) {
      kill(pid, sent.signal);
      return true;
    };
    sender = std::thread(ActWhenReached, fs::canonical(path), when, act, std::ref(acted));
  };
  RunResult result = RunInScratchDir(Tested().path, run);
  sender.join();
  reached = acted;
  return result;
}

// Checks that the run ended as the break ends a run: the DOS build with 255, the OS/2 build by
// the system's default, which over POSIX is the signal and under Wine the end that Wine's own
// handler of a Ctrl-C gives.
void ExpectEndedByBreak(const RunResult& result, const Break& sent) {
  if (Tested().host == Host::Wine) {
    EXPECT_TRUE(result.exited && result.exitCode == 0) << "signal " << result.signal;
  } else if (Tested().build == Build::Dos && sent.signal == SIGINT) {
    EXPECT_TRUE(result.exited && result.exitCode == 255) << "signal " << result.signal;
  } else {
    EXPECT_EQ(result.signal, sent.signal) << "exit code " << result.exitCode;
  }
}

// The breaks that reach the program on this host: Wine takes the host's other requests for
// itself.
std::vector<Break> BreaksHere() {
  if (Tested().host == Host::Wine) return {kBreaks[0]};
  return {std::begin(kBreaks), std::end(kBreaks)};
}

void SkipWhereBreaksCannotBeSent() {
  if (Tested().host == Host::DosBox) {
    GTEST_SKIP() << "DOSBox cannot be driven to a break; VECTORS.COM raises it in DOSBox";
  }
}

// A break at the start or at moments spread over the copy-back of b.txt waits until the
// copy-back is done and its record removed, then ends the run: b.txt whole, no record, c.txt not
// begun. (The parts end short of the whole: the stand-ins write over the old text, whose size the
// target keeps until the copy-back's end.)
TEST(Breaks, InACopyBackWaitForItsEnd) {
  SkipWhereBreaksCannotBeSent();
  if (IsSkipped()) return;
  const Kill moments[] = {{.moment = Moment::CopyBackStart, .target = 1},
                          {.moment = Moment::CopyBackMiddle, .target = 1, .from = 0.05, .to = 0.25},
                          {.moment = Moment::CopyBackMiddle, .target = 1, .from = 0.3, .to = 0.5},
                          {.moment = Moment::CopyBackMiddle, .target = 1, .from = 0.55, .to = 0.75},
                          {.moment = Moment::CopyBackMiddle, .target = 1, .from = 0.8, .to = 0.95}};
  for (const Break& sent : BreaksHere()) {
    for (const Kill& when : moments) {
      SCOPED_TRACE(std::string(sent.name) + " at the " + KillName(when));
      RunResult result;
      bool reached = false;
      for (int tried = 0; tried < kTries && !reached && !result.timedOut; ++tried) {
        ScratchDir directory;
        result =
            RunWithBreak(directory.path(), {"ADD"}, ThreeEditsAndTargets(), sent, when, reached);
      }
      ASSERT_FALSE(result.timedOut);
      ASSERT_TRUE(reached) << "the run was over before the moment, " << kTries << " times";
      ExpectEndedByBreak(result, sent);
      EXPECT_TRUE(result.files["a.txt"] == Edited(0));
      EXPECT_TRUE(result.files["b.txt"] == Edited(1)) << result.files["b.txt"].size() << " bytes";
      EXPECT_EQ(result.files.count(kCopyRecordFile), 0u);
      // Wine hands a break on from a thread that it starts for it: the break may reach the
      // program only after the copy-back, and end the run at once in the next edit.
      bool late =
          Tested().host == Host::Wine && result.out == Announce({"a.txt", "b.txt", "c.txt"});
      if (late) continue;
      if (result.exited) {
        EXPECT_EQ(Visible(result.out), Visible(Announce({"a.txt", "b.txt"})));
      }
      EXPECT_TRUE(result.files["c.txt"] == Original(2));
      EXPECT_TRUE(result.files[kTemporaryFile] == Edited(1));
    }
  }
}

// A break in the middle of the copy-back that a run finishes for an earlier one waits in the same
// way.
TEST(Breaks, InAFinishedCopyBackWaitForItsEnd) {
  SkipWhereKillsCannotBeShown();
  SkipWhereBreaksCannotBeSent();
  if (IsSkipped()) return;
  const Break& sent = kBreaks[0];
  Kill when = {.moment = Moment::CopyBackMiddle, .target = 1};
  RunResult result;
  bool reached = false;
  for (int tried = 0; tried < kTries && !reached && !result.timedOut; ++tried) {
    RunResult killedRun;
    bool killed = false;
    std::unique_ptr<ScratchDir> directory = KilledRunIn(when, killedRun, killed);
    ASSERT_TRUE(killed) << "the run was over before the moment, " << kTries << " times";
    // Cut short, so that the middle of its copy-back is the finishing run's.
    fs::resize_file(directory->path() / fs::path("b.txt"), 100);
    result = RunWithBreak(directory->path(), {"-cnothing.cfg", "ADD"}, {}, sent, when, reached);
  }
  ASSERT_FALSE(result.timedOut);
  ASSERT_TRUE(reached) << "the finishing was over before the moment, " << kTries << " times";
  ExpectEndedByBreak(result, sent);
  EXPECT_TRUE(result.files["b.txt"] == Edited(1)) << result.files["b.txt"].size() << " bytes";
  EXPECT_TRUE(result.files["c.txt"] == Original(2));
  EXPECT_EQ(result.files.count(kCopyRecordFile), 0u);
}

// ---- Runs at once.

// The output of a run with every line that says it waits for a lock taken out; names receives
// the names it waited for.
std::string WithoutWaiting(const std::string& out, std::vector<std::string>& names) {
  const std::string waiting = message::kWaitingForLock;
  std::string rest;
  std::size_t at = 0;
  while (at < out.size()) {
    std::size_t end = out.find("\r\n", at);
    end = end == std::string::npos ? out.size() : end + 2;
    std::string line = out.substr(at, end - at);
    if (line.starts_with(waiting)) {
      names.push_back(line.substr(waiting.size(), line.size() - waiting.size() - 2));
    } else {
      rest += line;
    }
    at = end;
  }
  return rest;
}

struct Together {
  std::string firstDirectory;
  std::string secondDirectory;
  std::vector<std::string> firstArguments;
  std::vector<std::string> secondArguments;
};

// Starts both runs at once and waits for both.
std::pair<RunResult, RunResult> RunTogether(const Together& runs) {
  RunResult first;
  RunResult second;
  std::atomic<int> ready = 0;
  auto run = [&](const std::string& directory, const std::vector<std::string>& arguments,
                 RunResult& result) {
    ++ready;
    while (ready < 2) {
    }
    result = RunInScratchDir(
        Tested().path,
        {.directory = directory, .arguments = arguments, .timeoutMilliseconds = 30000});
  };
  std::thread one(run, runs.firstDirectory, runs.firstArguments, std::ref(first));
  std::thread other(run, runs.secondDirectory, runs.secondArguments, std::ref(second));
  one.join();
  other.join();
  return {first, second};
}

// A target of about 1 MiB, long enough that two runs meet.
const std::string& MeetingTarget() {
  static const std::string text = [] {
    std::string made;
    for (int line = 0; made.size() < 1024 * 1024; ++line) {
      made += "line " + std::to_string(line) + " of the target\r\n";
    }
    return made;
  }();
  return text;
}

// Checks that a run ended with 0 and showed the banner and its announcement, with at most one
// line of waiting, for one of the names that may be waited for.
void ExpectRunAlongside(const RunResult& result, const std::string& target,
                        const std::vector<std::string>& mayWaitFor) {
  ASSERT_TRUE(result.exited) << "ended by signal " << result.signal;
  EXPECT_EQ(result.exitCode, 0) << Visible(result.out);
  std::vector<std::string> waited;
  EXPECT_EQ(Visible(WithoutWaiting(result.out, waited)), Visible(Announce({target})));
  EXPECT_LE(waited.size(), 1u);
  for (const std::string& name : waited) {
    EXPECT_NE(std::find(mayWaitFor.begin(), mayWaitFor.end(), name), mayWaitFor.end()) << name;
  }
}

TEST(RunsAtOnce, OnOneTemporaryFileWithTwoTargetsDoNotInterleave) {
  if (Tested().host == Host::DosBox) GTEST_SKIP() << "DOS runs one program at a time";
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ScratchDir directory;
    WriteFileBytes(directory.File("a.cfg"), "FILE a.txt \\E NEW A\r\n");
    WriteFileBytes(directory.File("b.cfg"), "FILE b.txt \\E NEW B\r\n");
    WriteFileBytes(directory.File("a.txt"), "A " + MeetingTarget());
    WriteFileBytes(directory.File("b.txt"), "B " + MeetingTarget());
    auto [a, b] =
        RunTogether({directory.path(), directory.path(), {"-ca.cfg", "ADD"}, {"-cb.cfg", "ADD"}});
    ExpectRunAlongside(a, "a.txt", {kTemporaryFile});
    ExpectRunAlongside(b, "b.txt", {kTemporaryFile});
    EXPECT_TRUE(ReadFileBytes(directory.File("a.txt")) == "A " + MeetingTarget() + "NEW A\r\n");
    EXPECT_TRUE(ReadFileBytes(directory.File("b.txt")) == "B " + MeetingTarget() + "NEW B\r\n");
    EXPECT_FALSE(FileExists(directory.File(kCopyRecordFile)));
    if (HasFailure()) return;
  }
}

// Both lines are added, one after the other; the temporary files are the two runs' own.
void ExpectBothLinesAdded(const std::string& target) {
  std::string text = ReadFileBytes(target);
  EXPECT_TRUE(text == MeetingTarget() + "NEW 1\r\nNEW 2\r\n" ||
              text == MeetingTarget() + "NEW 2\r\nNEW 1\r\n")
      << text.size() << " bytes, ending "
      << Visible(text.substr(text.size() > 40 ? text.size() - 40 : 0));
}

TEST(RunsAtOnce, OnOneTargetFromTwoDirectoriesDoNotInterleave) {
  if (Tested().host == Host::DosBox) GTEST_SKIP() << "DOS runs one program at a time";
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ScratchDir shared;
    ScratchDir one;
    ScratchDir other;
    std::string target = shared.File("t.txt");
    WriteFileBytes(target, MeetingTarget());
    WriteFileBytes(one.File("Talvek.CFG"), "FILE " + target + " \\E NEW 1\r\n");
    WriteFileBytes(other.File("Talvek.CFG"), "FILE " + target + " \\E NEW 2\r\n");
    auto [first, second] = RunTogether({one.path(), other.path(), {"ADD"}, {"ADD"}});
    ExpectRunAlongside(first, target, {target});
    ExpectRunAlongside(second, target, {target});
    ExpectBothLinesAdded(target);
    if (HasFailure()) return;
  }
}

TEST(RunsAtOnce, OnOneTargetInOneDirectoryDoNotInterleave) {
  if (Tested().host == Host::DosBox) GTEST_SKIP() << "DOS runs one program at a time";
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ScratchDir directory;
    WriteFileBytes(directory.File("t.txt"), MeetingTarget());
    WriteFileBytes(directory.File("1.cfg"), "FILE t.txt \\E NEW 1\r\n");
    WriteFileBytes(directory.File("2.cfg"), "FILE t.txt \\E NEW 2\r\n");
    auto [first, second] =
        RunTogether({directory.path(), directory.path(), {"-c1.cfg", "ADD"}, {"-c2.cfg", "ADD"}});
    ExpectRunAlongside(first, "t.txt", {kTemporaryFile, "t.txt"});
    ExpectRunAlongside(second, "t.txt", {kTemporaryFile, "t.txt"});
    ExpectBothLinesAdded(directory.File("t.txt"));
    if (HasFailure()) return;
  }
}

// ---- A lock that is not given up.

// The temporary file's lock is held by another process for longer than a run waits: the run says
// once that it waits, and after 60 seconds ends with 255, having changed nothing.
TEST(Locks, HeldLongerThanARunWaitsEndTheRunWith255) {
  if (Tested().host == Host::DosBox) GTEST_SKIP() << "DOS runs one program at a time";
  ScratchDir directory;
  WriteFileBytes(directory.File("Talvek.CFG"), "FILE t.txt \\E NEW\r\n");
  WriteFileBytes(directory.File("t.txt"), "A\r\n");
  WriteFileBytes(directory.File(kTemporaryFile), "OLD\r\n");
  // The host's locks that the programs take: the whole file's (flock) for the stand-ins, and the
  // region beyond its end, where Wine's server locks what a Windows program locks.
  int held = open(directory.File(kTemporaryFile).c_str(), O_RDWR);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  struct flock region {};
  region.l_type = F_WRLCK;
  region.l_whence = SEEK_SET;
  region.l_start = 0x7FFFFFFE;
  region.l_len = 1;
  ASSERT_EQ(fcntl(held, F_SETLK, &region), 0);
  Clock::time_point start = Clock::now();
  RunResult result = RunInScratchDir(
      Tested().path,
      {.directory = directory.path(), .arguments = {"ADD"}, .timeoutMilliseconds = 90000});
  auto took = Clock::now() - start;
  close(held);
  ASSERT_TRUE(result.exited) << "ended by signal " << result.signal;
  EXPECT_EQ(result.exitCode, 255);
  EXPECT_EQ(Visible(result.out),
            Visible(kBanner + std::string(message::kWaitingForLock) + kTemporaryFile + "\r\n" +
                    message::kStillLocked + kTemporaryFile + "\r\n"));
  EXPECT_GE(took, std::chrono::seconds(60));
  EXPECT_LT(took, std::chrono::seconds(75));
  std::map<std::string, std::string> unchanged = {
      {"Talvek.CFG", "FILE t.txt \\E NEW\r\n"}, {"t.txt", "A\r\n"}, {kTemporaryFile, "OLD\r\n"}};
  EXPECT_EQ(result.files, unchanged);
}

}  // namespace
