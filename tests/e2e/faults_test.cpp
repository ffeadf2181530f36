// End-to-end cases of faults: a full disk, files that cannot be created or opened, a failure after
// an earlier target was edited, a break at the console, a processor exception, and standard output
// closed or a pipe without reader. Each checks the end, the messages and every file left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/cases.h"

namespace {

namespace fs = std::filesystem;

const std::string kNotOpened =
    "Fehler bei \x94"
    "ffnen von ";
const std::string kNotCopied = "Fehler beim kopieren von Talvek.TMP auf ";
const std::string kNewTextKept =
    "Talvek.TMP enth\x84lt den neuen Text: erneut starten oder Talvek.TMP kopieren auf ";

std::string Announce(const std::vector<std::string>& names) {
  std::string text = kBanner;
  for (const std::string& name : names) text += "Bearbeite " + name + "\r\n";
  return text;
}

// The digits 0 to 9 over and over, count characters, so that a cut shows where it is.
std::string Digits(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += static_cast<char>('0' + i % 10);
  return text;
}

// Two targets: a.txt, which fits below every limit used here, then b.txt.
const std::string kTwoEdits = "FILE a.txt \\E NEW\r\nFILE b.txt \\E NEW\r\n";
const std::string kBigTarget = Digits(300) + "\r\n";

// Seven targets t1.txt to t7.txt. Their announcements fill the 128 characters of standard
// output's buffer during the sixth one, after five targets have been edited: a stream that is not
// written through meets a failed write there.
const std::string kSevenEdits = [] {
  std::string text;
  for (int i = 1; i <= 7; ++i) text += "FILE t" + std::to_string(i) + ".txt \\E NEW\r\n";
  return text;
}();
std::map<std::string, ScratchFile> SevenTargets() {
  std::map<std::string, ScratchFile> files = {{"Talvek.CFG", kSevenEdits}};
  for (int i = 1; i <= 7; ++i) files.emplace("t" + std::to_string(i) + ".txt", "OLD\r\n");
  return files;
}
// What is left when the run ends at the sixth announcement: five targets edited, the last of them
// still in the temporary file, the sixth and seventh untouched.
std::map<std::string, std::string> FiveOfSevenEdited() {
  std::map<std::string, std::string> files = {{"Talvek.CFG", kSevenEdits},
                                              {"Talvek.TMP", "OLD\r\nNEW\r\n"}};
  for (int i = 1; i <= 7; ++i) {
    files["t" + std::to_string(i) + ".txt"] = i <= 5 ? "OLD\r\nNEW\r\n" : "OLD\r\n";
  }
  return files;
}

const std::vector<ProgramCase>& Cases() {
  static const std::vector<ProgramCase> cases = {
      // The first target fits below the file-size limit; the second's temporary file reaches it
      // within a piece of 128 characters, which is written in part.
      {.name = "full disk in the second temporary file after the first target was edited",
       .arguments = {"ADD"},
       .files = {{"Talvek.CFG", kTwoEdits}, {"a.txt", "A\r\n"}, {"b.txt", kBigTarget}},
       .fileSizeLimit = 100,
       .dos = DosRunTimeError(Announce({"a.txt", "b.txt"}), 101),
       .os2 = Os2RunTimeError(Announce({"a.txt", "b.txt"}), 101),
       .filesAfter = {{{"Talvek.CFG", kTwoEdits},
                       {"a.txt", "A\r\nNEW\r\n"},
                       {"b.txt", kBigTarget},
                       {"Talvek.TMP", Digits(100)}}}},
      {.name = "read-only temporary file cannot be created",
       .arguments = {"ADD"},
       .files = {{"Talvek.CFG", kTwoEdits},
                 {"a.txt", "A\r\n"},
                 {"Talvek.TMP", ScratchFile("OLD\r\n", 0444)}},
       .dos = DosRunTimeError(Announce({"a.txt"}), 5),
       .os2 = Os2RunTimeError(Announce({"a.txt"}), 5)},
      {.name = "target in a missing directory",
       .arguments = {"ADD"},
       .files = {{"Talvek.CFG", "FILE nodir/t.txt \\E NEW\r\n"}},
       .expect = {.out = Announce({"nodir/t.txt"}) + kNotOpened + "nodir/t.txt\r\n",
                  .exitCode = 1}},
      {.name = "target that is a directory",
       .arguments = {"ADD"},
       .files = {{"Talvek.CFG", "FILE sub \\E NEW\r\n"}, {"sub/inside.txt", "IN\r\n"}},
       .expect = {.out = Announce({"sub"}) + kNotOpened + "sub\r\n", .exitCode = 1}},
      {.name = "read-only second target after the first was edited",
       .arguments = {"ADD"},
       .files = {{"Talvek.CFG", kTwoEdits},
                 {"a.txt", "A\r\n"},
                 {"b.txt", ScratchFile("B\r\n", 0444)}},
       .expect = {.out = Announce({"a.txt", "b.txt"}) + kNotCopied + "b.txt\r\n" + kNewTextKept +
                         "b.txt\r\n",
                  .exitCode = 255},
       .filesAfter = {{{"Talvek.CFG", kTwoEdits},
                       {"a.txt", "A\r\nNEW\r\n"},
                       {"b.txt", "B\r\n"},
                       {"Talvek.TMP", "B\r\nNEW\r\n"}}}},
      // Invalid handle (6); the DOS build's report goes to the closed output as well.
      {.name = "standard output closed ends the run where its buffer is full",
       .arguments = {"ADD"},
       .files = SevenTargets(),
       .output = Output::Closed,
       .dos = Outcome{.exitCode = 6},
       .os2 = Outcome{.err = std::string("Runtime error 6 at ") + kOs2Location + ".\r\n",
                      .exitCode = 6},
       .filesAfter = FiveOfSevenEdited()},
  };
  return cases;
}

class FaultTest : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(FaultTest, Run) { RunCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Faults, FaultTest, ::testing::ValuesIn(Cases()), CaseName);

const std::map<std::string, ScratchFile> kPromptFirst = {
    {"Talvek.CFG", "VAR X Wert\r\nFILE t.txt \\E [X]\r\n"}, {"t.txt", "OLD\r\n"}};
const std::map<std::string, std::string> kPromptFilesUnchanged = {
    {"Talvek.CFG", "VAR X Wert\r\nFILE t.txt \\E [X]\r\n"}, {"t.txt", "OLD\r\n"}};

void ExpectTested() {
  ASSERT_FALSE(Tested().path.empty()) << "no program to test: --program=PATH --build=dos|os2";
}

// Ctrl-C typed on the terminal while the program waits at a prompt. The DOS build takes the break
// over: it ends with 255 and no report. The OS/2 build leaves it to the system, which ends the
// process by the signal.
TEST(Break, AtAPromptOnTheTerminal) {
  ExpectTested();
  if (Tested().windows) {
    GTEST_SKIP() << "Wine's console gives a Ctrl-C typed at a prompt to the program as the end of "
                    "its input, without the break that ends a Windows program";
  }
  RunSpec request;
  request.arguments = {"ADD"};
  request.files = kPromptFirst;
  request.input = Input::Terminal;
  request.output = Output::Terminal;
  request.script = {{"Wert:", "\x03"}};
  RunResult result = RunInScratchDir(Tested().path, request);
  ASSERT_FALSE(result.timedOut);
  if (Tested().build == Build::Dos) {
    ASSERT_TRUE(result.exited) << "ended by signal " << result.signal;
    EXPECT_EQ(result.exitCode, 255);
  } else {
    EXPECT_FALSE(result.exited);
    EXPECT_EQ(result.signal, SIGINT);
  }
  // The terminal shows the banner, the prompt and the echo of the break, and no report.
  EXPECT_EQ(Visible(result.out), Visible(kBanner + "Wert:^C"));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.files, kPromptFilesUnchanged);
}

// Once the tested program runs in directory (a fresh one for each run, so that no other process
// is there) and waits for input on standard input, sends it the signal; gives up after a few
// seconds. Sets sent when it did.
void SignalWhenWaiting(const fs::path& directory, int signal, std::atomic<bool>& sent) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code error;
    for (const fs::directory_entry& process : fs::directory_iterator("/proc", error)) {
      std::string pid = process.path().filename();
      if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
      if (fs::read_symlink(process.path() / "cwd", error) != directory) continue;
      // The system call it is in, and its first argument: a read of handle 0.
      std::ifstream call(process.path() / "syscall");
      std::string number;
      std::string handle;
      call >> number >> handle;
      if (number != std::to_string(SYS_read) || handle != "0x0") continue;
      kill(std::stoi(pid), signal);
      sent = true;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// The OS/2 build turns processor exceptions into run-time errors. The stand-in receives them as
// the host's fault signals, and a fault signal sent from outside reaches its handler by the same
// way as one the processor raises: it stands for an access violation at the instruction where the
// program was interrupted, with no fault of the program needed to raise it.
TEST(ProcessorException, AtAPromptIsReportedWithItsCode) {
  ExpectTested();
  if (Tested().build == Build::Dos) GTEST_SKIP() << "the DOS build takes no processor exceptions";
  if (Tested().windows) {
    GTEST_SKIP() << "a fault signal sent from outside does not reach a program under Wine as an "
                    "access violation";
  }
  for (int signal : {SIGSEGV, SIGBUS}) {
    std::atomic<bool> sent = false;
    std::thread sender;
    RunSpec request;
    request.arguments = {"ADD"};
    request.files = kPromptFirst;
    request.input = Input::Terminal;
    request.setup = [&](const std::string& directory) {
      sender = std::thread(SignalWhenWaiting, fs::canonical(directory), signal, std::ref(sent));
    };
    RunResult result = RunInScratchDir(Tested().path, request);
    if (sender.joinable()) sender.join();
    ASSERT_TRUE(sent) << "the program was not seen waiting at its prompt";
    ASSERT_FALSE(result.timedOut);
    ASSERT_TRUE(result.exited) << "ended by signal " << result.signal;
    EXPECT_EQ(result.exitCode, 216) << "signal " << signal;
    EXPECT_EQ(result.out, kBanner + "Wert:");
    std::string report =
        std::string("Runtime error 216 at ") + kOs2Location + " (Exception C0000005).\r\n";
    EXPECT_TRUE(MatchesWithLocations(report, result.err)) << Visible(result.err);
    EXPECT_EQ(result.files, kPromptFilesUnchanged);
  }
}

// Standard output is a pipe whose reader is gone before the program starts: the shell puts the
// pipe's write end in place of standard output and runs the program in its own place.
RunResult RunIntoPipeWithoutReader(RunSpec request) {
  // The shell names descriptors by one digit: the write end goes to a free one of 3 to 9, which
  // the shell inherits.
  int writeEnd = 9;
  while (writeEnd > 3 && fcntl(writeEnd, F_GETFD) != -1) --writeEnd;
  int ends[2];
  EXPECT_EQ(pipe(ends), 0);
  EXPECT_EQ(dup2(ends[1], writeEnd), writeEnd);
  close(ends[0]);
  close(ends[1]);
  std::string fd = std::to_string(writeEnd);
  std::vector<std::string> arguments = {"-c", "exec \"$0\" \"$@\" >&" + fd + " " + fd + ">&-",
                                        fs::absolute(Tested().path).string()};
  arguments.insert(arguments.end(), request.arguments.begin(), request.arguments.end());
  request.arguments = arguments;
  RunResult result = RunInScratchDir("/bin/sh", request);
  close(writeEnd);
  return result;
}

// The write fails and ends the run with its run-time error, without a hang and without the host's
// signal: OS/2 reports broken pipe (109, stored as -109, so 147) at the banner, since a pipe is
// written through; the DOS build buffers until its sixth announcement and meets a write fault of
// the device (160). Its report goes to the same pipe and is lost.
TEST(BrokenPipe, OnStandardOutputIsTheRunTimeErrorOfTheWrite) {
  ExpectTested();
  RunSpec request;
  request.arguments = {"ADD"};
  request.files = SevenTargets();
  RunResult result = RunIntoPipeWithoutReader(request);
  ASSERT_FALSE(result.timedOut);
  ASSERT_TRUE(result.exited) << "ended by signal " << result.signal;
  if (Tested().build == Build::Dos) {
    EXPECT_EQ(result.exitCode, 160);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.files, FiveOfSevenEdited());
  } else {
    EXPECT_EQ(result.exitCode, 147);
    EXPECT_TRUE(MatchesWithLocations(std::string("Runtime error 147 at ") + kOs2Location + ".\r\n",
                                     result.err))
        << Visible(result.err);
    std::map<std::string, std::string> unchanged;
    for (const auto& [name, file] : request.files) unchanged[name] = file.bytes;
    EXPECT_EQ(result.files, unchanged);
  }
}

}  // namespace
