// Running one table case of the end-to-end suite: its expectation for the program under test, the
// checks of the case as a table entry, and the program's texts that the cases expect.
#include "tests/e2e/cases.h"

#include <cstdint>
#include <cstdio>

namespace {

constexpr char kLineEnd[] = "\r\n";

std::string Line(const std::string& text) { return text + kLineEnd; }

std::string Report(const std::string& number, const char* location, const std::string& exception) {
  std::string report = message::kRunTimeError + number + message::kRunTimeErrorAt + location;
  if (!exception.empty()) report += message::kException + exception + message::kExceptionEnd;
  return Line(report + message::kReportEnd);
}

std::string WhereName(const Where& where) {
  if (where == Where(Build::Dos)) return "the DOS build";
  if (where == Where(Build::Os2)) return "the OS/2 build";
  if (where == Where(Host::Native)) return "the native host";
  if (where == Where(Host::Wine)) return "Wine";
  return "DOSBox";
}

const Difference* DifferenceAt(const ProgramCase& c, const Where& where) {
  for (const Difference& difference : c.differences) {
    if (difference.where == where) return &difference;
  }
  return nullptr;
}

// A file stated as changed to the bytes it is given with, or empty.
std::string Restated(const std::map<std::string, ScratchFile>& given, const FileChanges& changes) {
  for (const auto& [name, after] : changes) {
    auto file = given.find(name);
    if (after && file != given.end() && file->second.bytes == *after) {
      return name + " is stated as changed to the bytes it is given with";
    }
  }
  return "";
}

std::string DifferenceFault(const ProgramCase& c, const Difference& difference) {
  if (!difference.skip && !difference.outcome && !difference.changes) {
    return "it changes nothing";
  }
  if (difference.skip && (difference.outcome || difference.changes)) {
    return "a skip that also gives an outcome or files";
  }
  if ((std::holds_alternative<Host>(difference.where) || difference.skip) &&
      difference.why.empty()) {
    return "a host's difference, or a skip, needs its reason";
  }
  if (difference.outcome && *difference.outcome == c.expect) {
    return "its outcome is the case's own";
  }
  if (difference.changes && *difference.changes == c.changes) {
    return "its files are the case's own";
  }
  return difference.changes ? Restated(c.run.files, *difference.changes) : "";
}

// DOSBox runs the program through its own shell, with files of the wrapper's own as its standard
// input and output (tests/e2e/dosbox-run.sh).
std::string DosBoxCannotRun(const RunSpec& run) {
  if (run.input == Input::Terminal || run.output == Output::Terminal) {
    return "DOSBox's console is a window of its own: it cannot run on the host's pseudo-terminal";
  }
  if (run.output == Output::Closed || run.output == Output::DevFull) {
    return "DOSBox's shell starts a program with every standard handle open: its standard output "
           "is the wrapper's file, never closed or full";
  }
  if (run.output == Output::BrokenPipe) {
    return "DOSBox's shell gives the program a file as standard output, never a pipe";
  }
  if (run.fileSizeLimit != 0) {
    return "DOSBox's drives know no full disk: the host's file-size limit stops DOSBox itself, not "
           "the program's write";
  }
  if (run.addressSpaceLimit != 0) return "DOSBox cannot start under an address-space limit";
  // The command tail: a blank in front of each argument.
  std::size_t tail = 0;
  for (const std::string& argument : run.arguments) {
    if (argument.find_first_of("<>|") != std::string::npos) {
      return "DOSBox's shell takes <, > and | in a command line for itself";
    }
    tail += 1 + argument.size();
  }
  if (tail > 126) {
    return "DOSBox passes at most 126 characters of the command line, the blank in front of the "
           "first parameter included, and cuts the rest without a sign (a tail length of 7Eh, not "
           "7Fh): the program cannot see the cut";
  }
  return "";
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

std::string Editing(const std::string& target) { return Line(message::kEditing + target); }

std::string Announce(const std::vector<std::string>& targets) {
  std::string text = kBanner;
  for (const std::string& target : targets) text += Editing(target);
  return text;
}

std::string NotOpened(const std::string& target) { return Line(message::kNotOpened + target); }

std::string NotCopied(const std::string& target) { return Line(message::kNotCopied + target); }

std::string LfLineEnds(const std::string& target) {
  return Line(message::kLfLineEnds + target + message::kLfLineEndsConvert + target);
}

std::string Untrusted(const std::string& name) { return Line(message::kUntrusted + name); }
std::string NewTextKept(const std::string& target) { return Line(message::kNewTextKept + target); }
std::string FinishingCopy(const std::string& target) {
  return Line(message::kFinishingCopy + target);
}

std::string Prompt(const std::string& description) { return description + message::kPromptEnd; }

std::string ConfigErrorReport(int line, const std::string& asRead, const std::string& naming) {
  return Line(message::kConfigError + std::to_string(line) + message::kConfigErrorEnd) +
         Line(asRead) + Line(naming);
}

std::string NotAnEscape(const std::string& escape, int column) {
  return escape + message::kInColumn + std::to_string(column) + message::kNotAnEscape +
         message::kHowBackslashesGo;
}
std::string EndsTheFile(const std::string& escape, int column) {
  return escape + message::kInColumn + std::to_string(column) + message::kEndsTheFile +
         message::kHowBackslashesGo;
}
std::string UnknownReference(const std::string& reference) {
  return message::kUnknownReference + reference;
}
std::string NoClosingBracket(const std::string& reference) {
  return message::kNoClosingBracket + reference;
}
std::string ConfigLfLineEnds() { return message::kConfigLfLineEnds; }

std::string Usage(const Variables& variables) {
  std::string call = message::kUsageCall;
  for (const auto& [name, description] : variables) {
    call += message::kUsageNameOpen + name + message::kUsageNameClose;
  }
  std::string text = Line(call) + Line(message::kUsageFlags) + kLineEnd +
                     Line(message::kUsageVariables) + kLineEnd;
  for (const auto& [name, description] : variables) {
    text += Line(message::kUsageNameOpen + name + message::kUsageDescribedAs + description);
  }
  return text;
}

Outcome Refused(const std::string& parameter, const Variables& variables) {
  return {.out = kBanner + Line(message::kBadParameter + parameter) + Usage(variables),
          .exitCode = 255};
}

Outcome DosRunTimeError(const std::string& outBefore, int number) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%03d", number);
  return {.out = outBefore + Report(digits, kDosLocation, ""), .exitCode = number};
}

Outcome Os2RunTimeError(const std::string& outBefore, int number, const std::string& exception) {
  return {.out = outBefore,
          .err = Report(std::to_string(number), kOs2Location, exception),
          .exitCode = number};
}

std::string CopyRecord(const std::string& target) {
  std::string record = "Talvek.TMP auf\r\n" + target + "\r\n" + std::to_string(target.size()) + " ";
  std::uint16_t crc = 0xFFFF;
  for (unsigned char byte : record) {
    crc ^= static_cast<std::uint16_t>(byte << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x8000) != 0 ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                                : static_cast<std::uint16_t>(crc << 1);
    }
  }
  char check[5];
  std::snprintf(check, sizeof check, "%04X", crc);
  return record + check + "\r\n\x1A";
}

std::string Diff(const std::string& target, const std::string& oldRange,
                 const std::string& newRange, const std::vector<std::string>& lines) {
  std::string text = Line(message::kDiffOld + target) + Line(message::kDiffNew + target) +
                     Line(message::kDiffHunk + oldRange + message::kDiffHunkNew + newRange +
                          message::kDiffHunkEnd);
  for (const std::string& line : lines) text += Line(line);
  return text;
}

FileChanges Edited(const std::string& target, const std::string& text, FileChanges others) {
  others[target] = text;
  others[kTemporaryFile] = text;
  return others;
}

std::string HostCannotRun(Host host, const RunSpec& run) {
  return host == Host::DosBox ? DosBoxCannotRun(run) : "";
}

std::string CreatedName(Host host, const std::string& name) {
  if (host != Host::DosBox) return name;
  std::string created = name;
  std::size_t slash = created.rfind('/');
  for (std::size_t i = slash == std::string::npos ? 0 : slash + 1; i < created.size(); ++i) {
    if (created[i] >= 'a' && created[i] <= 'z')
      created[i] = static_cast<char>(created[i] - 'a' + 'A');
  }
  return created;
}

Expectation ExpectationFor(const ProgramCase& c, Build build, Host host) {
  Expectation expected;
  expected.outcome = c.expect;
  const FileChanges* changes = &c.changes;
  for (const Where& where : {Where(build), Where(host)}) {
    const Difference* difference = DifferenceAt(c, where);
    if (difference == nullptr) continue;
    if (difference->skip) return {.skip = true, .why = difference->why};
    if (difference->outcome) expected.outcome = *difference->outcome;
    if (difference->changes) changes = &*difference->changes;
  }
  std::string cannotRun = HostCannotRun(host, c.run);
  if (!cannotRun.empty()) return {.skip = true, .why = cannotRun};
  for (const auto& [name, file] : c.run.files) expected.files[name] = file.bytes;
  for (const auto& [name, after] : *changes) {
    if (after) {
      expected.files[name] = *after;
    } else {
      expected.files.erase(name);
    }
  }
  auto temporary = expected.files.find(kTemporaryFile);
  if (temporary != expected.files.end() && !c.run.files.contains(kTemporaryFile)) {
    auto file = expected.files.extract(temporary);
    file.key() = CreatedName(host, kTemporaryFile);
    expected.files.insert(std::move(file));
  }
  return expected;
}

std::string TableFault(const ProgramCase& c) {
  std::string fault = Restated(c.run.files, c.changes);
  if (!fault.empty()) return fault;
  for (std::size_t i = 0; i < c.differences.size(); ++i) {
    const Difference& difference = c.differences[i];
    std::string place = "the difference for " + WhereName(difference.where);
    if (DifferenceAt(c, difference.where) != &difference) return "two differences for one place";
    fault = DifferenceFault(c, difference);
    if (!fault.empty()) return place + ": " + fault;
    const Host* host = std::get_if<Host>(&difference.where);
    if (host != nullptr && !HostCannotRun(*host, c.run).empty()) {
      return place + ": the host cannot run the case at all (" + HostCannotRun(*host, c.run) + ")";
    }
  }
  return "";
}

void RunCase(const ProgramCase& c) {
  const TestedProgram& program = Tested();
  ASSERT_FALSE(program.path.empty())
      << "no program to test: --program=PATH --build=dos|os2|win32|dosbox";
  std::string fault = TableFault(c);
  ASSERT_EQ(fault, "") << "the case as written";
  if (c.run.addressSpaceLimit != 0 && program.sanitized) {
    GTEST_SKIP() << "a sanitized program cannot run under an address-space limit";
  }
  Expectation expected = ExpectationFor(c, program.build, program.host);
  if (expected.skip) GTEST_SKIP() << expected.why;
  RunResult result = RunInScratchDir(program.path, c.run);
  // A setup that could not make what the case needs has skipped the case, or failed it.
  if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure()) return;
  if (program.host == Host::Wine && c.run.output == Output::Terminal) {
    result.out = WithoutCursorSwitching(result.out);
  }

  ASSERT_FALSE(result.timedOut);
  if (expected.outcome.signal != 0) {
    EXPECT_FALSE(result.exited) << "ended by itself with " << result.exitCode;
    EXPECT_EQ(result.signal, expected.outcome.signal);
  } else {
    ASSERT_TRUE(result.exited) << "ended by signal " << result.signal;
    EXPECT_EQ(result.exitCode, expected.outcome.exitCode);
  }
  EXPECT_TRUE(MatchesWithLocations(expected.outcome.out, result.out))
      << "standard output\n  expected: " << Visible(expected.outcome.out)
      << "\n  actual:   " << Visible(result.out);
  EXPECT_TRUE(MatchesWithLocations(expected.outcome.err, result.err))
      << "standard error\n  expected: " << Visible(expected.outcome.err)
      << "\n  actual:   " << Visible(result.err);
  EXPECT_EQ(result.files, expected.files);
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

std::string Digits(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += static_cast<char>('0' + i % 10);
  return text;
}
