// End-to-end cases of the extensions: the help screen and the version line, the escapes of a
// backslash and a literal "[", the dry run (-n) and the edit that adds only what is missing (-u).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/e2e/cases.h"

namespace {

std::string Line(const std::string& text) { return text + "\r\n"; }

// The help screen after the banner; the variables of a readable configuration, or none.
std::string Help(const Variables* listed) {
  std::string call = message::kUsageCall;
  if (listed != nullptr) {
    for (const auto& [name, description] : *listed) {
      call += message::kUsageNameOpen + name + message::kUsageNameClose;
    }
  }
  std::string text = kBanner + Line(call) + Line(message::kUsageFlags) + Line(message::kHelp);
  if (listed == nullptr) return text;
  text += "\r\n" + Line(message::kUsageVariables) + "\r\n";
  for (const auto& [name, description] : *listed) {
    text += Line(message::kUsageNameOpen + name + message::kUsageDescribedAs + description);
  }
  return text;
}

const std::string kOneVariable = "VAR A Wert\r\nCONST K k\r\nFILE t.txt \\E <[A]>\r\n";
const Variables kOneVariableListed = {{"A", "Wert"}};
const std::map<std::string, ScratchFile> kGiven = {{"Talvek.CFG", kOneVariable}, {"t.txt", ""}};

const Variables kOtherListed = {{"O", "Anderer Wert"}, {"P", ""}};
const Variables kNoVariables = {};

const std::string kVersionLine = Line(std::string(message::kTitle) + message::kVersion);

// A configuration of one file edit of t.txt, and a run of it on the target.
RunSpec OneEdit(const std::string& pattern, const std::string& lineTemplate,
                const std::string& target, std::vector<std::string> arguments = {"ADD"}) {
  return {
      .arguments = std::move(arguments),
      .files = {{"Talvek.CFG", "CONST A a\r\nFILE t.txt " + pattern + " " + lineTemplate + "\r\n"},
                {"t.txt", target}}};
}

const std::string kAnnounce = Announce({"t.txt"});

const std::vector<ProgramCase>& Cases() {
  static const std::vector<ProgramCase> cases = {
      // The help screen: the first parameter asks for it, whatever follows.
      {.name = "help by -?",
       .run = {.arguments = {"-?"}, .files = kGiven},
       .expect = {.out = Help(&kOneVariableListed)}},
      {.name = "help by /? with more parameters",
       .run = {.arguments = {"/?", "ADD", "one", "two", "three"}, .files = kGiven},
       .expect = {.out = Help(&kOneVariableListed)}},
      {.name = "help by -h",
       .run = {.arguments = {"-h"}, .files = kGiven},
       .expect = {.out = Help(&kOneVariableListed)}},
      {.name = "help by --help lists the configuration that -c names",
       .run = {.arguments = {"--help", "-cother.cfg"},
               .files = {{"other.cfg", "VAR O Anderer Wert\r\nVAR P\r\n"}}},
       .expect = {.out = Help(&kOtherListed)}},
      {.name = "help without a configuration",
       .run = {.arguments = {"-?"}},
       .expect = {.out = Help(nullptr)}},
      {.name = "help with a faulty configuration",
       .run = {.arguments = {"-?"}, .files = {{"Talvek.CFG", "VAR A Wert\r\nFILE t \\E \\x\r\n"}}},
       .expect = {.out = Help(nullptr)}},
      {.name = "help with a configuration of constants only",
       .run = {.arguments = {"-?"}, .files = {{"Talvek.CFG", "CONST A 1\r\n"}}},
       .expect = {.out = Help(&kNoVariables)}},
      {.name = "help asked for after the first parameter is a leading switch",
       .run = {.arguments = {"-x", "-h", "ADD", "one"}, .files = kGiven},
       .expect = {.out = kAnnounce},
       .changes = Edited("t.txt", "<one>\r\n")},
      {.name = "version line alone",
       .run = {.arguments = {"--version", "ADD", "one"}, .files = kGiven},
       .expect = {.out = kVersionLine}},
      {.name = "version line without a configuration",
       .run = {.arguments = {"--version"}},
       .expect = {.out = kVersionLine}},

      // A backslash and a literal "[" in patterns and templates.
      {.name = "pattern with backslashes",
       .run = OneEdit("DEVICE=C:\\\\DOS\\\\HIMEM.SYS", "DEVICE=C:\\\\DOS\\\\EMM386.EXE",
                      "FILES=30\r\nDEVICE=C:\\DOS\\HIMEM.SYS\r\nBUFFERS=20\r\n"),
       .expect = {.out = kAnnounce},
       .changes = Edited("t.txt",
                         "FILES=30\r\nDEVICE=C:\\DOS\\HIMEM.SYS\r\nDEVICE=C:\\DOS\\EMM386.EXE\r\n"
                         "BUFFERS=20\r\n")},
      {.name = "template writes a section header",
       .run = OneEdit("\\E", "\\[Paths]\\NTools=[A]", "[Main]\r\n"),
       .expect = {.out = kAnnounce},
       .changes = Edited("t.txt", "[Main]\r\n[Paths]\r\nTools=a\r\n")},
      {.name = "pattern with a bracket escaped and plain",
       .run = OneEdit("\\[Main]", "x=\\\\[A]\\\\", "[Main]\r\ny=1\r\n"),
       .expect = {.out = kAnnounce},
       .changes = Edited("t.txt", "[Main]\r\nx=\\a\\\r\ny=1\r\n")},
      {.name = "backslash before a bracket that closes nothing is still an error",
       .run = OneEdit("\\E", "x\\]", ""),
       .expect = {.out = kBanner + ConfigErrorReport(2, "FILE t.txt \\E x\\]"), .exitCode = 1}},
  };
  return cases;
}

class ExtensionsTest : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ExtensionsTest, Run) { RunCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Extensions, ExtensionsTest, ::testing::ValuesIn(Cases()), CaseName);

}  // namespace
