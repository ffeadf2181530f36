// End-to-end cases of faults: a full disk, files that cannot be created or opened, a temporary file
// or a target that is no regular file, a failure after an earlier target was edited, a break at
// the console, a processor exception, and standard output closed or a pipe without reader. Each
// checks the end, the messages and every file left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/cases.h"

namespace {

namespace fs = std::filesystem;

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
// What changes when the run ends at the sixth announcement: five targets edited, the last of them
// still in the temporary file, the sixth and seventh untouched.
FileChanges FiveOfSevenEdited() {
  FileChanges changes;
  for (int i = 1; i <= 4; ++i) changes["t" + std::to_string(i) + ".txt"] = "OLD\r\nNEW\r\n";
  return Edited("t5.txt", "OLD\r\nNEW\r\n", changes);
}

// One edit of t.txt, which holds A.
const std::map<std::string, ScratchFile> kOneEdit = {{"Talvek.CFG", "FILE t.txt \\E NEW\r\n"},
                                                     {"t.txt", "A\r\n"}};

mode_t PermissionsOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// Reasons of DOSBox, whose drive is a folder of the host, of whose special files DOS knows nothing.
constexpr char kDosBoxWaitsOnFifos[] = "DOSBox opens a FIFO of the host as a file, and waits on it";
constexpr char kDosBoxHasNoOwners[] =
    "DOS files have no owner: DOSBox makes them with the host's default mode";

constexpr char kWineReadsNoOwners[] =
    "the Windows program does not read a file's owner: its security descriptor";

// A temporary file that setup makes in the scratch directory and that is not the program's to
// write: it is refused as one the run cannot trust, at once and before anything is written, and
// what stands there stays as it was. changes names what setup made that the run leaves;
// differences say where DOSBox, which shows DOS the host's files, differs.
ProgramCase TemporaryFileRefused(const char* name,
                                 std::function<void(const std::string& directory)> setup,
                                 std::vector<Difference> differences,
                                 std::map<std::string, ScratchFile> files = kOneEdit,
                                 FileChanges changes = {},
                                 std::function<void(const std::string&)> inspect = nullptr) {
  return {.name = name,
          .run = {.arguments = {"ADD"}, .files = files, .setup = setup, .inspect = inspect},
          .expect = {.out = kBanner + Untrusted(kTemporaryFile), .exitCode = 255},
          .changes = changes,
          .differences = differences};
}

// The user that the planted files of the cases below belong to.
constexpr uid_t kOtherUser = 65534;

// Gives the file of that name in directory to another user; skips the case where the test cannot
// (where it does not run as root).
void GiveAway(const std::string& directory, const std::string& name) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  ASSERT_EQ(lchown((directory + "/" + name).c_str(), kOtherUser, kOtherUser), 0);
}

// One edit of t.txt, with a temporary file and the record of a pending copy-back onto t.txt.
std::map<std::string, ScratchFile> WithPendingCopy(ScratchFile record = CopyRecord("t.txt"),
                                                   mode_t temporaryMode = 0600) {
  std::map<std::string, ScratchFile> files = kOneEdit;
  files.emplace(kTemporaryFile, ScratchFile("PLANTED\r\n", temporaryMode));
  files.emplace(kCopyRecordFile, record);
  return files;
}

// A record, or its temporary file, that the run cannot trust: the run, and a dry run alike, ends
// with 255 after the line that names the file refused, at once, having written nothing, and every
// file stays as it was (changes names what setup made).
ProgramCase PlantedRefused(const char* name, const char* refused,
                           std::map<std::string, ScratchFile> files,
                           std::function<void(const std::string& directory)> setup,
                           std::vector<Difference> differences = {},
                           std::vector<std::string> arguments = {"ADD"}, FileChanges changes = {}) {
  return {.name = name,
          .run = {.arguments = arguments, .files = files, .setup = setup},
          .expect = {.out = kBanner + Untrusted(refused), .exitCode = 255},
          .changes = changes,
          .differences = differences};
}

const Difference kNoOwnersOnWine = {.where = Host::Wine, .why = kWineReadsNoOwners, .skip = true};
const Difference kNoOwnersInDosBox = {
    .where = Host::DosBox, .why = kDosBoxHasNoOwners, .skip = true};
const Difference kNoLinksInDosBox = {
    .where = Host::DosBox, .why = kDosBoxShowsLinksAsFiles, .skip = true};

// A name in the scratch directory that setup makes a symbolic link of whole.rec, and one that
// it makes a second name of it.
std::function<void(const std::string&)> LinkOfWholeRecord(const char* name, bool hard) {
  return [name, hard](const std::string& directory) {
    std::string link = directory + "/" + name;
    if (hard) {
      fs::create_hard_link(directory + "/whole.rec", link);
    } else {
      fs::create_symlink("whole.rec", link);
    }
  };
}
std::map<std::string, ScratchFile> WithLinkedRecord() {
  std::map<std::string, ScratchFile> files = kOneEdit;
  files.emplace(kTemporaryFile, ScratchFile("PLANTED\r\n", 0600));
  files.emplace("whole.rec", CopyRecord("t.txt"));
  return files;
}

// A target of a long name, whose record is larger than its temporary file.
const std::string kLongTarget = Digits(60) + ".txt";

// A configuration whose one variable is prompted for first, with its target.
const std::map<std::string, ScratchFile> kPromptFirst = {
    {"Talvek.CFG", "VAR X Wert\r\nFILE t.txt \\E [X]\r\n"}, {"t.txt", "OLD\r\n"}};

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

// The sender of a signal to the program waiting at its prompt, as a case's setup and inspect:
// started before the run, joined after it, and a failure of the case when nothing was sent.
class PromptSignal {
 public:
  explicit PromptSignal(int signal) : signal_(signal) {}
  void Start(const std::string& directory) {
    sent_ = false;
    sender_ = std::thread(SignalWhenWaiting, fs::canonical(directory), signal_, std::ref(sent_));
  }
  void Finish() {
    if (sender_.joinable()) sender_.join();
    EXPECT_TRUE(sent_) << "the program was not seen waiting at its prompt";
  }

 private:
  int signal_;
  std::atomic<bool> sent_ = false;
  std::thread sender_;
};

// The OS/2 build turns processor exceptions into run-time errors. The stand-in receives them as
// the host's fault signals, and a fault signal sent from outside reaches its handler by the same
// way as one the processor raises: it stands for an access violation at the instruction where the
// program was interrupted, with no fault of the program needed to raise it.
ProgramCase FaultSignalAtPrompt(const char* name, int signal) {
  auto sender = std::make_shared<PromptSignal>(signal);
  return {
      .name = name,
      .run = {.arguments = {"ADD"},
              .files = kPromptFirst,
              .input = Input::Terminal,
              .setup = [sender](const std::string& directory) { sender->Start(directory); },
              .inspect = [sender](const std::string&) { sender->Finish(); }},
      .expect = Os2RunTimeError(kBanner + Prompt("Wert"), 216, "C0000005"),
      .differences = {
          {.where = Build::Dos, .why = "the DOS build takes no processor exceptions", .skip = true},
          {.where = Host::Wine,
           .why = "a fault signal sent from outside does not reach a program under "
                  "Wine as an access violation",
           .skip = true}}};
}

const std::vector<ProgramCase>& Cases() {
  static const std::vector<ProgramCase> cases = {
      // The first target fits below the file-size limit; the second's temporary file reaches it
      // within a piece of 128 characters, which is written in part.
      {.name = "full disk in the second temporary file after the first target was edited",
       .run = {.arguments = {"ADD"},
               .files = {{"Talvek.CFG", kTwoEdits}, {"a.txt", "A\r\n"}, {"b.txt", kBigTarget}},
               .fileSizeLimit = 100},
       .expect = DosRunTimeError(Announce({"a.txt", "b.txt"}), 101),
       .changes = {{"a.txt", "A\r\nNEW\r\n"}, {kTemporaryFile, Digits(100)}},
       .differences = {{.where = Build::Os2,
                        .outcome = Os2RunTimeError(Announce({"a.txt", "b.txt"}), 101)},
                       {.where = Host::Wine, .why = kWineHasNoFullDisk, .skip = true}}},
      {.name = "read-only temporary file cannot be created",
       .run = {.arguments = {"ADD"},
               .files = {{"Talvek.CFG", kTwoEdits},
                         {"a.txt", "A\r\n"},
                         {kTemporaryFile, ScratchFile("OLD\r\n", 0444)}}},
       .expect = DosRunTimeError(Announce({"a.txt"}), 5),
       .differences = {{.where = Build::Os2, .outcome = Os2RunTimeError(Announce({"a.txt"}), 5)},
                       {.where = Host::DosBox,
                        .why = kDosBoxCreateRefusedIsNotFound,
                        .outcome = DosRunTimeError(Announce({"a.txt"}), 2)}}},
      {.name = "target in a missing directory",
       .run = {.arguments = {"ADD"}, .files = {{"Talvek.CFG", "FILE nodir/t.txt \\E NEW\r\n"}}},
       .expect = {.out = Announce({"nodir/t.txt"}) + NotOpened("nodir/t.txt"), .exitCode = 1}},
      {.name = "target that is a directory",
       .run = {.arguments = {"ADD"},
               .files = {{"Talvek.CFG", "FILE sub \\E NEW\r\n"}, {"sub/inside.txt", "IN\r\n"}}},
       .expect = {.out = Announce({"sub"}) + NotOpened("sub"), .exitCode = 1}},
      {.name = "read-only second target after the first was edited",
       .run = {.arguments = {"ADD"},
               .files = {{"Talvek.CFG", kTwoEdits},
                         {"a.txt", "A\r\n"},
                         {"b.txt", ScratchFile("B\r\n", 0444)}}},
       .expect = {.out = Announce({"a.txt", "b.txt"}) + NotCopied("b.txt") + NewTextKept("b.txt"),
                  .exitCode = 255},
       .changes = {{"a.txt", "A\r\nNEW\r\n"}, {kTemporaryFile, "B\r\nNEW\r\n"}}},
      // Invalid handle (6); the DOS build's report goes to the closed output as well.
      {.name = "standard output closed ends the run where its buffer is full",
       .run = {.arguments = {"ADD"}, .files = SevenTargets(), .output = Output::Closed},
       .expect = {.exitCode = 6},
       .changes = FiveOfSevenEdited(),
       .differences = {{.where = Build::Os2, .outcome = Os2RunTimeError("", 6)}}},
      // The write fails and ends the run with its run-time error, without a hang and without the
      // host's signal: the DOS build buffers until its sixth announcement and meets a write fault
      // of the device (160); its report goes to the same pipe and is lost.
      {.name = "pipe without reader on standard output ends with the run time error of the write",
       .run = {.arguments = {"ADD"}, .files = SevenTargets(), .output = Output::BrokenPipe},
       .expect = {.exitCode = 160},
       .changes = FiveOfSevenEdited(),
       .differences = {{.where = Build::Os2,
                        .why = "a pipe is written through: the banner meets the broken pipe "
                               "(109, stored as -109, so 147)",
                        .outcome = Os2RunTimeError("", 147),
                        .changes = FileChanges{}}}},
      // Ctrl-C typed on the terminal while the program waits at a prompt. The DOS build takes the
      // break over: it ends with 255 and no report. The terminal shows the banner, the prompt and
      // the echo of the break.
      {.name = "break at a prompt on the terminal",
       .run = {.arguments = {"ADD"},
               .files = kPromptFirst,
               .input = Input::Terminal,
               .output = Output::Terminal,
               .script = {{Prompt("Wert"), "\x03"}}},
       .expect = {.out = kBanner + Prompt("Wert") + "^C", .exitCode = 255},
       .differences =
           {{.where = Build::Os2,
             .why = "the OS/2 build leaves the break to the system, which ends the process by "
                    "the signal",
             .outcome = Outcome{.out = kBanner + Prompt("Wert") + "^C", .signal = SIGINT}},
            {.where = Host::Wine,
             .why = "Wine's console gives a Ctrl-C typed at a prompt to the program as the end "
                    "of its input, without the break that ends a Windows program",
             .skip = true}}},

      // The temporary file is only ever a regular file of one link. Another file that it is a hard
      // link of keeps its text and its mode.
      TemporaryFileRefused(
          "temporary file that is a hard link of another file",
          [](const std::string& directory) {
            fs::create_hard_link(directory + "/other.txt", directory + "/" + kTemporaryFile);
          },
          {{.where = Host::DosBox,
            .why = "DOS has no hard links: in DOSBox's drive a second name of a file of the host "
                   "is a file of its own to DOS",
            .skip = true}},
          {{"Talvek.CFG", "FILE t.txt \\E NEW\r\n"}, {"t.txt", "A\r\n"}, {"other.txt", "OTHER"}},
          {{kTemporaryFile, "OTHER"}},
          [](const std::string& directory) {
            EXPECT_EQ(PermissionsOf(directory + "/other.txt"), 0644u);
          }),
      TemporaryFileRefused("temporary file that is a FIFO",
                           [](const std::string& directory) {
                             ASSERT_EQ(mkfifo((directory + "/" + kTemporaryFile).c_str(), 0600), 0);
                           },
                           {{.where = Host::DosBox, .why = kDosBoxWaitsOnFifos, .skip = true}}),
      TemporaryFileRefused("temporary file that is a device",
                           [](const std::string& directory) {
                             std::string path = directory + "/" + kTemporaryFile;
                             if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
                               GTEST_SKIP() << "making a device needs the right to (root)";
                             }
                           },
                           {{.where = Host::DosBox,
                             .why = "DOSBox shows DOS a device node of the host as a file",
                             .skip = true}}),
      TemporaryFileRefused("temporary file that is a directory", nullptr, {},
                           {{"Talvek.CFG", "FILE t.txt \\E NEW\r\n"},
                            {"t.txt", "A\r\n"},
                            {std::string(kTemporaryFile) + "/inside.txt", "IN\r\n"}}),
      // It is its owner's alone from the moment it is made, or taken again: the text of a target
      // of mode 600 is never there for others to read.
      {.name = "temporary file made for a target of mode 600 is its owner's alone",
       .run = {.arguments = {"ADD"},
               .files = {{"Talvek.CFG", "FILE t.txt \\E NEW\r\n"},
                         {"t.txt", ScratchFile("SECRET\r\n", 0600)}},
               .inspect =
                   [](const std::string& directory) {
                     EXPECT_EQ(PermissionsOf(directory + "/" + kTemporaryFile), 0600u);
                   }},
       .expect = {.out = Announce({"t.txt"})},
       .changes = Edited("t.txt", "SECRET\r\nNEW\r\n"),
       .differences = {{.where = Host::Wine,
                        .why = "Windows files have no mode of their owner's: the folder's rights "
                               "hold",
                        .skip = true},
                       {.where = Host::DosBox, .why = kDosBoxHasNoOwners, .skip = true}}},
      {.name = "temporary file taken again is its owner's alone",
       .run = {.arguments = {"ADD"},
               .files = {{"Talvek.CFG", "FILE t.txt \\E NEW\r\n"},
                         {"t.txt", ScratchFile("SECRET\r\n", 0600)},
                         {kTemporaryFile, ScratchFile("OLD\r\n", 0644)}},
               .inspect =
                   [](const std::string& directory) {
                     EXPECT_EQ(PermissionsOf(directory + "/" + kTemporaryFile), 0600u);
                   }},
       .expect = {.out = Announce({"t.txt"})},
       .changes = Edited("t.txt", "SECRET\r\nNEW\r\n"),
       .differences = {{.where = Host::Wine,
                        .why = "Windows files have no mode of their owner's: the folder's rights "
                               "hold",
                        .skip = true},
                       {.where = Host::DosBox, .why = kDosBoxHasNoOwners, .skip = true}}},
      // A record is honoured only when it is the running user's own file of one link, which no one
      // else may write, names neither the temporary file nor itself, and its temporary file is such
      // a file too. A planted record or temporary file never makes the run write anything.
      PlantedRefused("record of another user", kCopyRecordFile, WithPendingCopy(),
                     [](const std::string& directory) { GiveAway(directory, kCopyRecordFile); },
                     {kNoOwnersOnWine, kNoOwnersInDosBox}),
      PlantedRefused("temporary file of another user with a record", kTemporaryFile,
                     WithPendingCopy(CopyRecord("t.txt"), 0666),
                     [](const std::string& directory) { GiveAway(directory, kTemporaryFile); },
                     {kNoOwnersOnWine, kNoOwnersInDosBox}),
      PlantedRefused("temporary file of another user", kTemporaryFile,
                     {{"Talvek.CFG", "FILE t.txt \\E NEW\r\n"},
                      {"t.txt", ScratchFile("SECRET\r\n", 0600)},
                      {kTemporaryFile, "PLANTED\r\n"}},
                     [](const std::string& directory) { GiveAway(directory, kTemporaryFile); },
                     {kNoOwnersOnWine, kNoOwnersInDosBox}),
      PlantedRefused("temporary file that others may write", kTemporaryFile,
                     {{"Talvek.CFG", "FILE t.txt \\E NEW\r\n"},
                      {"t.txt", "A\r\n"},
                      {kTemporaryFile, ScratchFile("PLANTED\r\n", 0666)}},
                     nullptr, {kNoOwnersOnWine, kNoOwnersInDosBox}),
      PlantedRefused("record that others may write", kCopyRecordFile,
                     WithPendingCopy(ScratchFile(CopyRecord("t.txt"), 0666)), nullptr,
                     {kNoOwnersOnWine, kNoOwnersInDosBox}),
      PlantedRefused("record naming the temporary file", kCopyRecordFile,
                     WithPendingCopy(CopyRecord("Talvek.TMP")), nullptr),
      PlantedRefused("record naming the temporary file by another name", kCopyRecordFile,
                     WithPendingCopy(CopyRecord("./Talvek.TMP")), nullptr),
      PlantedRefused("record naming itself", kCopyRecordFile,
                     WithPendingCopy(CopyRecord("Talvek.$$$")), nullptr),
      PlantedRefused("dry run of a record naming the temporary file", kCopyRecordFile,
                     WithPendingCopy(CopyRecord("Talvek.TMP")), nullptr, {}, {"-n", "ADD"}),
      PlantedRefused("dry run of a record of another user", kCopyRecordFile, WithPendingCopy(),
                     [](const std::string& directory) { GiveAway(directory, kCopyRecordFile); },
                     {kNoOwnersOnWine, kNoOwnersInDosBox}, {"-n", "ADD"}),
      PlantedRefused("read-only record", kCopyRecordFile,
                     WithPendingCopy(ScratchFile(CopyRecord("t.txt"), 0444)), nullptr),
      PlantedRefused("record that is a FIFO", kCopyRecordFile, WithLinkedRecord(),
                     [](const std::string& directory) {
                       ASSERT_EQ(mkfifo((directory + "/" + kCopyRecordFile).c_str(), 0600), 0);
                     },
                     {{.where = Host::DosBox, .why = kDosBoxWaitsOnFifos, .skip = true}}),
      PlantedRefused("record that is a folder", kCopyRecordFile,
                     {{"Talvek.CFG", "FILE t.txt \\E NEW\r\n"},
                      {"t.txt", "A\r\n"},
                      {kTemporaryFile, ScratchFile("PLANTED\r\n", 0600)},
                      {std::string(kCopyRecordFile) + "/inside.txt", "IN\r\n"}},
                     nullptr),
      PlantedRefused(
          "record that is a symbolic link", kCopyRecordFile, WithLinkedRecord(),
          LinkOfWholeRecord(kCopyRecordFile, false),
          {{.where = Host::Wine, .why = kWineShowsLinksAsFiles, .skip = true}, kNoLinksInDosBox}),
      PlantedRefused("record that is a second name of a file", kCopyRecordFile, WithLinkedRecord(),
                     LinkOfWholeRecord(kCopyRecordFile, true), {kNoLinksInDosBox}, {"ADD"},
                     {{kCopyRecordFile, CopyRecord("t.txt")}}),
      // A record that the disk has no room for is not left behind in part: the run ends with the
      // full disk's run-time error, the target untouched and its new text in the temporary file.
      {.name = "full disk while the record is written",
       .run = {.arguments = {"ADD"},
               .files = {{"Talvek.CFG", "FILE " + kLongTarget + " \\E NEW\r\n"}, {kLongTarget, ""}},
               .fileSizeLimit = 50},
       .expect = DosRunTimeError(Announce({kLongTarget}), 101),
       .changes = {{kTemporaryFile, "NEW\r\n"}},
       .differences = {{.where = Build::Os2,
                        .outcome = Os2RunTimeError(Announce({kLongTarget}), 101)},
                       {.where = Host::Wine, .why = kWineHasNoFullDisk, .skip = true}}},

      // A target that is no file on a disk is refused as one that cannot be opened, at once, and
      // the temporary file is not made for it.
      {.name = "target that is a FIFO",
       .run = {.arguments = {"ADD"},
               .files = {{"Talvek.CFG", "FILE fifo \\E NEW\r\n"}},
               .setup =
                   [](const std::string& directory) {
                     ASSERT_EQ(mkfifo((directory + "/fifo").c_str(), 0600), 0);
                   }},
       .expect = {.out = Announce({"fifo"}) + NotOpened("fifo"), .exitCode = 1},
       .differences = {{.where = Host::DosBox, .why = kDosBoxWaitsOnFifos, .skip = true}}},
      {.name = "target that is the null device",
       .run = {.arguments = {"ADD"}, .files = {{"Talvek.CFG", "FILE /dev/null \\E NEW\r\n"}}},
       .expect = {.out = Announce({"/dev/null"}) + NotOpened("/dev/null"), .exitCode = 1}},

      FaultSignalAtPrompt("access violation at a prompt is reported with its code", SIGSEGV),
      FaultSignalAtPrompt("bus error at a prompt is reported as an access violation", SIGBUS),
  };
  return cases;
}

class FaultTest : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(FaultTest, Run) { RunCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Faults, FaultTest, ::testing::ValuesIn(Cases()), CaseName);

}  // namespace
