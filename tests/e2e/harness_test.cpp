// The harness itself, run against /bin/sh: arguments, files, standard streams, environment,
// terminal scripts, the timeout and the matching of report locations; and what a table case
// expects of each build and host.
#include "tests/e2e/harness.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e/cases.h"

namespace {

RunResult Shell(const std::string& script, RunSpec request = {}) {
  request.arguments.insert(request.arguments.begin(), {"-c", script, "sh"});
  return RunInScratchDir("/bin/sh", request);
}

TEST(Harness, ExitCodeAndBothOutputs) {
  RunResult result = Shell("printf 'out\\r\\n'; printf err >&2; exit 3");
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.exitCode, 3);
  EXPECT_EQ(result.out, "out\r\n");
  EXPECT_EQ(result.err, "err");
  EXPECT_TRUE(result.files.empty());
}

TEST(Harness, ProgramThatCannotStart) {
  RunResult result = RunInScratchDir("/nonexistent/program", {});
  EXPECT_EQ(result.exitCode, 127);
  EXPECT_NE(result.err.find("cannot run"), std::string::npos);
}

TEST(Harness, ArgumentsArePassedExactly) {
  RunSpec request;
  request.arguments = {"a  b", "", "\t", "\x94", "-c"};
  RunResult result = Shell("for a; do printf '[%s]' \"$a\"; done", request);
  EXPECT_EQ(result.out, "[a  b][][\t][\x94][-c]");
}

TEST(Harness, FilesBeforeAndAfter) {
  const std::string binary("a\0b\r\n\x1A", 6);
  RunSpec request;
  request.files = {
      {"in.txt", binary}, {"sub/dir/deep.txt", "deep"}, {"gone", "x"}, {"ro", {"r", 0444}}};
  RunResult result = Shell(
      "cat in.txt > copy; rm gone; printf new > sub/new;"
      "{ printf w >> ro; } 2>/dev/null || printf 'refused '; stat -c %a ro",
      request);
  EXPECT_EQ(result.out, "refused 444\n") << "a read-only file stays read-only, even for root";
  const std::map<std::string, std::string> expected = {{"in.txt", binary},
                                                       {"sub/dir/deep.txt", "deep"},
                                                       {"ro", "r"},
                                                       {"copy", binary},
                                                       {"sub/new", "new"}};
  EXPECT_EQ(result.files, expected);
}

TEST(Harness, SetupAndInspectSeeTheRunsDirectory) {
  std::string setUp;
  std::string inspected;
  long stamp = 0;
  RunSpec request;
  std::string real;
  request.setup = [&](const std::string& directory) {
    setUp = directory;
    char path[PATH_MAX];
    ASSERT_NE(realpath(directory.c_str(), path), nullptr);
    real = path;
    ASSERT_EQ(symlink("target", (directory + "/link").c_str()), 0);
    ASSERT_EQ(mkdir((directory + "/folder").c_str(), 0755), 0);
  };
  request.inspect = [&](const std::string& directory) {
    inspected = directory;
    struct stat status {};
    ASSERT_EQ(stat((directory + "/stamped").c_str(), &status), 0);
    stamp = static_cast<long>(status.st_mtime);
  };
  RunResult result =
      Shell("pwd -P; readlink link; touch -d '2000-01-01 01:00:00' stamped", request);
  EXPECT_EQ(result.out, real + "\ntarget\n");
  EXPECT_EQ(inspected, setUp);
  EXPECT_EQ(stamp, 946684800L) << "01:00 local time is midnight UTC in the harness's time zone";
  // Directories and symbolic links are not listed; the dangling link does not upset the listing.
  EXPECT_EQ(result.files, (std::map<std::string, std::string>{{"stamped", ""}}));
}

TEST(Harness, StandardInputKinds) {
  struct Case {
    Input input;
    const char* seen;  // part of what the program's standard input is
  };
  const Case cases[] = {
      {Input::Bytes, "pipe:["},
      {Input::DevNull, "/dev/null\n"},
      {Input::Closed, "closed\n"},
      {Input::Terminal, "/dev/pts/"},
  };
  for (const auto& c : cases) {
    RunSpec request;
    request.input = c.input;
    RunResult result = Shell("readlink /proc/$$/fd/0 >&2 || echo closed >&2", request);
    EXPECT_NE(result.err.find(c.seen), std::string::npos) << c.seen << " in " << result.err;
  }
}

TEST(Harness, StandardOutputKinds) {
  struct Case {
    Output output;
    const char* seen;  // part of what the program's standard output is
    const char* out;
    int exitCode;
  };
  const Case cases[] = {
      {Output::Pipe, "pipe:[", "x", 0},        {Output::File, "/standard-output\n", "x", 0},
      {Output::Closed, "closed\n", "", 9},     {Output::DevFull, "/dev/full\n", "", 9},
      {Output::Terminal, "/dev/pts/", "x", 0}, {Output::BrokenPipe, "pipe:[", "", 9},
  };
  for (const auto& c : cases) {
    RunSpec request;
    request.output = c.output;
    RunResult result = Shell(
        "o=closed; [ -e /proc/$$/fd/1 ] && o=$(readlink /proc/$$/fd/1); echo \"$o\" >&2;"
        "/usr/bin/printf x 2>/dev/null || exit 9",
        request);
    EXPECT_NE(result.err.find(c.seen), std::string::npos) << c.seen << " in " << result.err;
    EXPECT_EQ(result.out, c.out) << c.seen;
    EXPECT_EQ(result.exitCode, c.exitCode) << c.seen;
    EXPECT_TRUE(result.files.empty()) << c.seen;
  }
}

TEST(Harness, LargeInputAndOutputsAtOnceDoNotBlock) {
  std::string big;
  for (int i = 0; big.size() < (1u << 20); ++i) big += "line " + std::to_string(i) + "\r\n";
  RunSpec request;
  request.inputBytes = big;
  RunResult result = Shell("tee /dev/stderr", request);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(result.out == big) << "standard output differs, " << result.out.size() << " bytes";
  EXPECT_TRUE(result.err == big) << "standard error differs, " << result.err.size() << " bytes";
}

TEST(Harness, InputThatIsNotReadDoesNotStopTheHarness) {
  RunSpec request;
  request.inputBytes = std::string(1u << 20, 'x');
  RunResult result = Shell("exec 0<&-; exit 4", request);
  EXPECT_EQ(result.exitCode, 4);
}

TEST(Harness, EnvironmentIsFixed) {
  setenv("TALVEK_E2E_OUTSIDE", "1", 1);
  RunSpec request;
  request.environment = {"EXTRA=x y", "LC_ALL=de"};
  RunResult result =
      Shell("printf '%s|' \"$TZ\" \"$PATH\" \"$LC_ALL\" \"$EXTRA\" \"${TALVEK_E2E_OUTSIDE-unset}\"",
            request);
  unsetenv("TALVEK_E2E_OUTSIDE");
  EXPECT_EQ(result.out, std::string(kTestTimeZone) + "|/usr/bin:/bin|de|x y|unset|");
}

TEST(Harness, TerminalScript) {
  RunSpec request;
  request.input = Input::Terminal;
  request.output = Output::Terminal;
  request.script = {{"Name:", "abc\r"}, {"Ort:", "xy\r"}};
  RunResult result =
      Shell("printf 'Name:'; read a; printf 'Ort:'; read b; printf '<%s><%s>\\r\\n' \"$a\" \"$b\"",
            request);
  EXPECT_EQ(result.exitCode, 0);
  // The typed lines are echoed; the program's CR LF reaches the harness unchanged.
  EXPECT_EQ(Visible(result.out), Visible("Name:abc\nOrt:xy\n<abc><xy>\r\n"));
}

TEST(Harness, HungProgramIsKilledAfterTheTimeout) {
  struct Case {
    const char* script;
    bool exited;  // the program itself ended; something it started holds the outputs open
  };
  const Case cases[] = {{"sleep 30", false}, {"sleep 30 & exit 0", true}};
  for (const auto& c : cases) {
    RunSpec request;
    request.timeoutMilliseconds = 300;
    auto start = std::chrono::steady_clock::now();
    RunResult result = Shell(c.script, request);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(result.timedOut) << c.script;
    EXPECT_EQ(result.exited, c.exited) << c.script;
    if (!c.exited) {
      EXPECT_EQ(result.signal, SIGKILL) << c.script;
    }
    EXPECT_LT(took, std::chrono::seconds(5)) << c.script;
  }
}

TEST(Harness, ReportLocationsMatchByForm) {
  struct Case {
    std::string expected;
    std::string actual;
    bool matches;
  };
  const std::string dos = std::string("error 006 at ") + kDosLocation + ".\r\n";
  const std::string os2 = std::string("error 6 at ") + kOs2Location + ".\r\n";
  const Case cases[] = {
      {dos, "error 006 at 0000:01AF.\r\n", true},
      {dos, "error 006 at 0000:01af.\r\n", false},
      {dos, "error 006 at 000001AF.\r\n", false},
      {dos, "error 006 at 0000:1AF.\r\n", false},
      {dos, "error 002 at 0000:01AF.\r\n", false},
      {dos, "error 006 at 0000:01AF.\r\nmore", false},
      {dos, "error 006 at 0000:01AF.\r", false},
      {dos, "error 006 at 00", false},
      {os2, "error 6 at 0040A1FF.\r\n", true},
      {os2, "error 6 at 0040A1F.\r\n", false},
      {os2, "error 6 at 0040A1FG.\r\n", false},
      {"no location", "no location", true},
      {"", "", true},
      {"", "x", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesWithLocations(c.expected, c.actual), c.matches)
        << Visible(c.expected) << " against " << Visible(c.actual);
  }
}

// One case with differences at each level: the OS/2 build ends otherwise and leaves other files,
// Wine ends otherwise again, the DOS build leaves other files, DOSBox skips.
const ProgramCase kLayered = {
    .name = "layered",
    .run = {.files = {{"kept", "K"}, {"changed", "C"}, {"removed", "R"}}},
    .expect = {.out = "common"},
    .changes = {{"changed", "C2"}, {"removed", kAbsent}, {"made", "M"}},
    .differences = {
        {.where = Build::Os2,
         .outcome = Outcome{.out = "os2", .exitCode = 1},
         .changes = FileChanges{}},
        {.where = Build::Dos, .changes = FileChanges{{"made", "D"}}},
        {.where = Host::Wine, .why = "ends otherwise", .outcome = Outcome{.out = "wine"}},
        {.where = Host::DosBox, .why = "skipped", .skip = true}}};

TEST(Cases, ExpectationOfEachBuildAndHost) {
  using Files = std::map<std::string, std::string>;
  const Files common = {{"kept", "K"}, {"changed", "C2"}, {"made", "M"}};
  const Files given = {{"kept", "K"}, {"changed", "C"}, {"removed", "R"}};
  const Files dos = {{"kept", "K"}, {"changed", "C"}, {"removed", "R"}, {"made", "D"}};
  struct Case {
    const ProgramCase& c;
    Build build;
    Host host;
    bool skip;
    std::string out;
    Files files;
  };
  // The same without differences of the hosts: each host's program is held to its build's.
  ProgramCase unnamedHosts = kLayered;
  unnamedHosts.differences.resize(2);
  // Without differences: the common expectation everywhere.
  ProgramCase plain = kLayered;
  plain.differences.clear();
  const Case cases[] = {
      {kLayered, Build::Dos, Host::Native, false, "common", dos},
      {kLayered, Build::Os2, Host::Native, false, "os2", given},
      {kLayered, Build::Os2, Host::Wine, false, "wine", given},
      {kLayered, Build::Dos, Host::DosBox, true, "", {}},
      {unnamedHosts, Build::Os2, Host::Wine, false, "os2", given},
      {unnamedHosts, Build::Dos, Host::DosBox, false, "common", dos},
      {plain, Build::Os2, Host::Wine, false, "common", common},
      {plain, Build::Dos, Host::DosBox, false, "common", common},
  };
  for (const auto& c : cases) {
    Expectation expected = ExpectationFor(c.c, c.build, c.host);
    SCOPED_TRACE(c.out + (c.skip ? " skipped" : ""));
    EXPECT_EQ(expected.skip, c.skip);
    if (c.skip) {
      EXPECT_EQ(expected.why, "skipped");
      continue;
    }
    EXPECT_EQ(expected.outcome.out, c.out);
    EXPECT_EQ(expected.files, c.files);
  }
  EXPECT_EQ(TableFault(kLayered), "");
}

TEST(Cases, HostRulesForEveryCaseOfAKind) {
  struct Case {
    RunSpec run;
    const char* dosBox;  // part of DOSBox's reason to skip, or empty where it runs the case
  };
  const Case cases[] = {
      {{.arguments = {"ADD", "one"}}, ""},
      {{.input = Input::DevNull, .output = Output::File}, ""},
      {{.input = Input::Closed}, ""},
      {{.input = Input::Terminal}, "pseudo-terminal"},
      {{.output = Output::Terminal}, "pseudo-terminal"},
      {{.output = Output::Closed}, "never closed or full"},
      {{.output = Output::DevFull}, "never closed or full"},
      {{.output = Output::BrokenPipe}, "never a pipe"},
      {{.fileSizeLimit = 100}, "no full disk"},
      {{.addressSpaceLimit = 1 << 30}, "address-space limit"},
      // The command tail: a blank in front of each argument.
      {{.arguments = {"ADD", Digits(121)}}, ""},
      {{.arguments = {"ADD", Digits(122)}}, "126 characters"},
      {{.arguments = {"A", Digits(123)}}, ""},
      {{.arguments = {"A", "", Digits(123)}}, "126 characters"},
      {{.arguments = {"ADD", "100%"}}, ""},
      {{.arguments = {"ADD", "a<b"}}, "<, > and |"},
      {{.arguments = {"a>b"}}, "<, > and |"},
      {{.arguments = {"a|b"}}, "<, > and |"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dosBox);
    EXPECT_EQ(HostCannotRun(Host::Native, c.run), "");
    EXPECT_EQ(HostCannotRun(Host::Wine, c.run), "");
    std::string reason = HostCannotRun(Host::DosBox, c.run);
    if (std::string(c.dosBox).empty()) {
      EXPECT_EQ(reason, "");
    } else {
      EXPECT_NE(reason.find(c.dosBox), std::string::npos) << reason;
    }
    ProgramCase tried = {.run = c.run};
    Expectation expected = ExpectationFor(tried, Build::Dos, Host::DosBox);
    EXPECT_EQ(expected.skip, !reason.empty());
    EXPECT_EQ(expected.why, reason);
  }
}

TEST(Cases, TemporaryFileAsTheHostNamesIt) {
  EXPECT_EQ(CreatedName(Host::Native, "Talvek.TMP"), "Talvek.TMP");
  EXPECT_EQ(CreatedName(Host::Wine, "Talvek.TMP"), "Talvek.TMP");
  EXPECT_EQ(CreatedName(Host::DosBox, "Talvek.TMP"), "TALVEK.TMP");
  EXPECT_EQ(CreatedName(Host::DosBox, "sub/new-1.txt"), "sub/NEW-1.TXT");
  using Files = std::map<std::string, std::string>;
  const ProgramCase created = {.run = {.files = {{"t.txt", "A"}}}, .changes = Edited("t.txt", "B")};
  EXPECT_EQ(ExpectationFor(created, Build::Dos, Host::Native).files,
            (Files{{"t.txt", "B"}, {"Talvek.TMP", "B"}}));
  EXPECT_EQ(ExpectationFor(created, Build::Dos, Host::DosBox).files,
            (Files{{"t.txt", "B"}, {"TALVEK.TMP", "B"}}));
  // A temporary file that was there keeps its name; one that the run removes leaves nothing.
  const ProgramCase given = {.run = {.files = {{"t.txt", "A"}, {"Talvek.TMP", "OLD"}}},
                             .changes = Edited("t.txt", "B")};
  EXPECT_EQ(ExpectationFor(given, Build::Dos, Host::DosBox).files,
            (Files{{"t.txt", "B"}, {"Talvek.TMP", "B"}}));
  const ProgramCase removed = {.run = {.files = {{"Talvek.TMP", "OLD"}}},
                               .changes = {{"Talvek.TMP", kAbsent}}};
  EXPECT_EQ(ExpectationFor(removed, Build::Dos, Host::DosBox).files, Files{});
}

TEST(Cases, FaultsOfTheTable) {
  const ProgramCase base = {
      .run = {.files = {{"t.txt", "T"}}}, .expect = {.out = "x"}, .changes = {{"t.txt", "U"}}};
  struct Case {
    std::vector<Difference> differences;
    FileChanges changes;
    const char* fault;  // part of the fault, or empty for none
  };
  const Case cases[] = {
      {{{.where = Host::Wine, .why = "w", .outcome = Outcome{}}}, {{"t.txt", "U"}}, ""},
      {{{.where = Build::Os2, .outcome = Outcome{}}}, {{"t.txt", "U"}}, ""},
      {{{.where = Build::Os2, .changes = {}}}, {{"t.txt", "U"}}, "changes nothing"},
      {{{.where = Host::Wine, .outcome = Outcome{}}}, {{"t.txt", "U"}}, "needs its reason"},
      {{{.where = Build::Dos, .skip = true}}, {{"t.txt", "U"}}, "needs its reason"},
      {{{.where = Build::Dos, .why = "w", .skip = true, .outcome = Outcome{}}},
       {{"t.txt", "U"}},
       "a skip that also gives"},
      {{{.where = Build::Dos, .outcome = Outcome{.out = "x"}}}, {{"t.txt", "U"}}, "the case's own"},
      {{{.where = Build::Dos, .changes = FileChanges{{"t.txt", "U"}}}},
       {{"t.txt", "U"}},
       "the case's own"},
      {{{.where = Build::Dos, .changes = FileChanges{{"t.txt", "T"}}}},
       {{"t.txt", "U"}},
       "t.txt is stated as changed"},
      {{}, {{"t.txt", "T"}}, "t.txt is stated as changed"},
      {{}, {{"t.txt", kAbsent}, {"new.txt", kAbsent}}, ""},
      {{{.where = Build::Dos, .outcome = Outcome{}}, {.where = Build::Dos, .outcome = Outcome{}}},
       {{"t.txt", "U"}},
       "two differences"},
  };
  for (const auto& c : cases) {
    ProgramCase tried = base;
    tried.differences = c.differences;
    tried.changes = c.changes;
    std::string fault = TableFault(tried);
    if (std::string(c.fault).empty()) {
      EXPECT_EQ(fault, "");
    } else {
      EXPECT_NE(fault.find(c.fault), std::string::npos) << c.fault << " in \"" << fault << "\"";
    }
  }
  // A host's difference for a case that the host's rule skips already.
  ProgramCase onTheTerminal = base;
  onTheTerminal.run.input = Input::Terminal;
  onTheTerminal.differences = {{.where = Host::DosBox, .why = "w", .skip = true}};
  EXPECT_NE(TableFault(onTheTerminal).find("cannot run the case at all"), std::string::npos);
  onTheTerminal.differences = {{.where = Host::Wine, .why = "w", .skip = true}};
  EXPECT_EQ(TableFault(onTheTerminal), "");
}

}  // namespace
