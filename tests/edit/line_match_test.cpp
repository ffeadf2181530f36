// Line matching: segments, blanks, case and the end marker; the test of the edit pass's copy.
#include "edit/line_match.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/io_failure.h"
#include "tests/support/scratch_dir.h"

namespace {

// Any open stream will do for patterns other than the end marker.
class LineMatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileBytes(dir.File("t"), "x\r\n");
    OpenText(stream, dir.File("t").c_str());
  }
  void TearDown() override { CloseText(stream); }
  ScratchDir dir;
  TextStream stream;
};

TEST_F(LineMatchTest, Patterns) {
  struct Case {
    std::string pattern;
    std::string line;
    bool matches;
  };
  const std::vector<Case> cases = {
      {"DEVICE\t=\tHIMEM.SYS", "DEVICE=HIMEM.SYS", true},
      {"DEVICE\t=\tHIMEM.SYS", "device = himem.sys", true},
      {"DEVICE\t=\tHIMEM.SYS", "Device    =HIMEM.SYS", true},
      {"DEVICE\t=\tHIMEM.SYS", "DEVICE \t\r\n=\tHIMEM.SYS", true},
      {"DEVICE\t=\tHIMEM.SYS", "DEVICE=HIMEM.SYS /V", false},
      {"DEVICE\t=\tHIMEM.SYS", "DEVICEHIGH=HIMEM.SYS", false},
      {"DEVICE\t=\tHIMEM.SYS", " DEVICE=HIMEM.SYS", false},
      {"FILES=30", "files=30", true},
      {"FILES=30", "FILES=30 ", false},
      {"FILES=30", " FILES=30", false},
      {"FILES=30", "FILES=3", false},
      {"\tFILES=30", "   FILES=30", true},
      {"\tFILES=30", "FILES=30", true},
      {"FILES=30\t", "FILES=30  \t", true},
      {"FILES=30\t", "FILES=30", true},
      {"\t", "", true},
      {"\t", "  \t ", true},
      {"\t", "x", false},
      {"", "", true},
      {"", " ", false},
      {"A\t\tB", "A  B", true},
      {"LONGER\tX", "LONG", false},
      {"\x8E", "\x84", false},
      {"\x8E", "\x8E", true},
      {"\x1A"
       "A",
       "\x1A"
       "a",
       true},
      {"C:\\X", "c:\\x", true},
      {"SET\tPATH", "SET PATH=C:\\", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LineMatches(stream, c.line.c_str(), c.pattern.c_str()), c.matches)
        << "pattern [" << c.pattern << "] line [" << c.line << "]";
  }
  EXPECT_FALSE(LineMatches(stream, "x", nullptr)) << "a missing pattern is the empty one";
}

TEST_F(LineMatchTest, EndMarkerMatchesOnlyTheLastLine) {
  for (std::string bytes : {"a\r\nb\r\nlast\r\n", "a\r\nb\r\nlast", "a\r\nb\r\nlast\r\n\x1Amore"}) {
    WriteFileBytes(dir.File("t"), bytes);
    TextStream target;
    OpenText(target, dir.File("t").c_str());
    std::vector<bool> results;
    while (!AtEnd(target)) {
      char line[256];
      ReadLine(target, line, 255);
      results.push_back(LineMatches(target, line, "\x1A"));
    }
    CloseText(target);
    EXPECT_EQ(results, (std::vector<bool>{false, false, true})) << bytes;
    EXPECT_EQ(ioFailure, 0);
  }
}

// The copy's test answers as LineMatches does, for a line given with its length (a NUL in it ends
// it), and the first characters by which it passes lines over are only those of lines that do not
// match.
TEST_F(LineMatchTest, TheCopysTestAnswersAsLineMatches) {
  const std::string alphabet = "aAbB=\t \x8E\x84\x1A";
  std::mt19937 random(15);
  auto text = [&](std::size_t most) {
    std::string result(random() % (most + 1), ' ');
    for (char& c : result) c = alphabet[random() % alphabet.size()];
    return result;
  };
  for (int i = 0; i < 20000; ++i) {
    std::string pattern = text(4);
    std::string line = random() % 3 == 0 ? pattern : text(5);
    if (random() % 4 == 0) line += std::string(1, '\0') + text(3);
    bool matches = LineMatches(stream, line.c_str(), pattern.c_str());
    LineTest test = MatchTest(pattern.c_str());
    ASSERT_EQ(test.stopsAfter(stream, line.data(), line.size(), test.context), matches)
        << "pattern [" << pattern << "] line [" << line << "]";
    bool passedOver = test.byFirstCharacter &&
                      (line.empty() ||
                       (line[0] != test.firstCharacters[0] && line[0] != test.firstCharacters[1]));
    ASSERT_FALSE(passedOver && matches) << "pattern [" << pattern << "] line [" << line << "]";
  }
  EXPECT_FALSE(MatchTest("\x1A").byFirstCharacter) << "the end marker looks at the target";
  EXPECT_FALSE(MatchTest("\tX").byFirstCharacter) << "a TAB takes blanks or nothing";
  EXPECT_TRUE(IsEndMarker("\x1A"));
  EXPECT_FALSE(IsEndMarker("\x1A\x1A"));
  EXPECT_FALSE(IsEndMarker(nullptr));
}

}  // namespace
