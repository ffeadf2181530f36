// Text streams: the line rules on reading, buffering and the failure codes.
#include "platform/text_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <string>
#include <vector>

#include "platform/io_failure.h"
#include "tests/support/scratch_dir.h"

namespace {

class TextStreamTest : public ::testing::Test {
 protected:
  void SetUp() override { ioFailure = 0; }
  void TearDown() override { ioFailure = 0; }

  // Every line of a file as the program sees it (up to the first NUL), until AtEnd.
  std::vector<std::string> ReadAllLines(const std::string& bytes) {
    WriteFileBytes(dir.File("in.txt"), bytes);
    TextStream stream;
    OpenText(stream, dir.File("in.txt").c_str());
    EXPECT_EQ(ioFailure, 0);
    std::vector<std::string> lines;
    while (!AtEnd(stream) && lines.size() < 100) {
      char line[256];
      ReadLine(stream, line, 255);
      lines.emplace_back(line);
    }
    EXPECT_EQ(ioFailure, 0);
    CloseText(stream);
    return lines;
  }

  ScratchDir dir;
};

struct LineCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

TEST_F(TextStreamTest, LineRules) {
  const std::string a255(255, 'a');
  const std::string a300(300, 'a');
  const std::string lfLines = [] {
    std::string text;
    for (int i = 0; i < 60; ++i) text += "line\n";  // 300 characters, no CR at all
    return text;
  }();
  const std::vector<LineCase> cases = {
      {"CR LF and no end on the last line", "abc\r\ndef", {"abc", "def"}},
      {"empty file", "", {}},
      {"1Ah ends the text after a line", "abc\r\n\x1Axyz", {"abc"}},
      {"1Ah ends the text inside a line",
       "ab\x1A"
       "cd\r\n",
       {"ab"}},
      {"CR alone ends a line", "a\rb\r\n", {"a", "b"}},
      {"LF alone is part of the line", "a\nb\r\n", {"a\nb"}},
      {"LF-only file is one long line", lfLines, {lfLines.substr(0, 255)}},
      {"long line gives its first 255", a300 + "\r\nnext", {a255, "next"}},
      {"line of exactly 255", a255 + "\r\nnext", {a255, "next"}},
      {"two line ends end with an empty line", "x\r\n\r\n", {"x", ""}},
      {"CR LF split across two buffer pieces",
       std::string(127, 'b') + "\r\nc",
       {std::string(127, 'b'), "c"}},
      {"line of 128 then 129",
       std::string(128, 'd') + "\r\n" + std::string(129, 'e'),
       {std::string(128, 'd'), std::string(129, 'e')}},
      {"NUL ends the line as seen", std::string("a\0b\r\nc", 6), {"a", "c"}},
      {"bytes above 7Fh pass unchanged", "\x94\x81\xE1\r\n", {"\x94\x81\xE1"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadAllLines(c.bytes), c.lines) << c.name;
  }
}

TEST_F(TextStreamTest, AtEndStaysTrueBeforeEndOfText) {
  WriteFileBytes(dir.File("in.txt"),
                 "ab\x1A"
                 "cd");
  TextStream stream;
  OpenText(stream, dir.File("in.txt").c_str());
  char line[256];
  ReadLine(stream, line, 255);
  EXPECT_TRUE(AtEnd(stream));
  ReadLine(stream, line, 255);
  EXPECT_STREQ(line, "");
  EXPECT_TRUE(AtEnd(stream));
  CloseText(stream);
  EXPECT_EQ(ioFailure, 0);
}

TEST_F(TextStreamTest, WritesLinesWithCrLf) {
  TextStream stream;
  CreateText(stream, dir.File("out.txt").c_str());
  WriteText(stream, "x");
  WriteLineEnd(stream);
  WriteText(stream, nullptr);
  WriteNumber(stream, 0);
  WriteChar(stream, ' ');
  WriteNumber(stream, -45);
  WriteChar(stream, ' ');
  WriteNumber(stream, LONG_MIN);
  EndOutput(stream);
  CloseText(stream);
  EXPECT_EQ(ioFailure, 0);
  EXPECT_EQ(ReadFileBytes(dir.File("out.txt")), "x\r\n0 -45 " + std::to_string(LONG_MIN));
}

TEST_F(TextStreamTest, DiskFileIsWrittenInPiecesOf128) {
  TextStream stream;
  CreateText(stream, dir.File("out.txt").c_str());
  EXPECT_FALSE(stream.writeThrough);
  WriteText(stream, std::string(127, 'q').c_str());
  EndOutput(stream);
  EXPECT_EQ(ReadFileBytes(dir.File("out.txt")).size(), 0u);
  WriteChar(stream, 'q');
  EXPECT_EQ(ReadFileBytes(dir.File("out.txt")).size(), 128u);
  WriteText(stream, "rest");
  CloseText(stream);
  EXPECT_EQ(ReadFileBytes(dir.File("out.txt")), std::string(128, 'q') + "rest");
}

TEST_F(TextStreamTest, FailureCodes) {
  TextStream stream;
  OpenText(stream, dir.File("missing.txt").c_str());
  EXPECT_EQ(TakeIoFailure(), 2) << "a missing file";
  EXPECT_EQ(stream.mode, StreamMode::Closed);

  CloseText(stream);
  EXPECT_EQ(TakeIoFailure(), 103) << "closing a closed stream";

  CreateText(stream, dir.File("out.txt").c_str());
  EXPECT_TRUE(AtEnd(stream));
  EXPECT_EQ(TakeIoFailure(), 104) << "reading a stream open for writing";
  CloseText(stream);

  WriteFileBytes(dir.File("in.txt"), "abc\r\n");
  OpenText(stream, dir.File("in.txt").c_str());
  WriteText(stream, "x");
  EXPECT_EQ(TakeIoFailure(), 105) << "writing a stream open for reading";

  // A pending failure makes reading do nothing.
  ioFailure = 7;
  char line[256] = "unchanged";
  ReadLine(stream, line, 255);
  EXPECT_STREQ(line, "");
  EXPECT_TRUE(AtEnd(stream));
  EXPECT_EQ(TakeIoFailure(), 7);
  ReadLine(stream, line, 255);
  EXPECT_STREQ(line, "abc");
  CloseText(stream);
}

TEST_F(TextStreamTest, ReadOnlyFileCannotBeCreated) {
  WriteFileBytes(dir.File("ro.txt"), "keep");
  ASSERT_EQ(chmod(dir.File("ro.txt").c_str(), 0444), 0);
  TextStream stream;
  CreateText(stream, dir.File("ro.txt").c_str());
  EXPECT_EQ(TakeIoFailure(), 5);
  EXPECT_EQ(ReadFileBytes(dir.File("ro.txt")), "keep");
}

TEST_F(TextStreamTest, ShortWriteToDiskFileIs101) {
  std::string path = dir.File("out.txt");
  EXPECT_EXIT(
      {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = {};
        limit.rlim_cur = limit.rlim_max = 100;
        setrlimit(RLIMIT_FSIZE, &limit);
        TextStream stream;
        CreateText(stream, path.c_str());
        WriteText(stream, std::string(200, 'z').c_str());
        _exit(ioFailure);
      },
      ::testing::ExitedWithCode(101), "");
  EXPECT_EQ(ReadFileBytes(path), std::string(100, 'z'));
}

TEST_F(TextStreamTest, ClosingStandardOutputLeavesHandleOpen) {
  TextStream stream;
  CreateText(stream, "");
  EXPECT_EQ(stream.handle, kStandardOutputHandle);
  CloseText(stream);
  EXPECT_EQ(ioFailure, 0);
  EXPECT_NE(fcntl(1, F_GETFD), -1);
}

// Lines taken in runs, whole and NUL bytes included, each with how it ended; and whether the text
// ended at a 1Ah.
TEST_F(TextStreamTest, LinesTakenInRuns) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;  // each line and then "|CRLF", "|CR" or "|-"
    bool endOfTextCharacter;
  };
  const std::string long300 = std::string(127, 'a') + '\0' + std::string(172, 'b');
  const std::vector<Case> cases = {
      {"", {}, false},
      {"a\r\nb\rc", {"a|CRLF", "b|CR", "c|-"}, false},
      {"\r\n\r\n", {"|CRLF", "|CRLF"}, false},
      {"a\nb\r\n\x1A", {"a\nb|CRLF"}, true},
      {"a\x1A"
       "b\r\n",
       {"a|-"},
       true},
      {"\x1A", {}, true},
      // A CR LF split by the end of the 128-byte buffer.
      {std::string(127, 'x') + "\r\nz", {std::string(127, 'x') + "|CRLF", "z|-"}, false},
      {long300 + "\r\n", {long300 + "|CRLF"}, false},
  };
  for (const Case& c : cases) {
    WriteFileBytes(dir.File("in.txt"), c.bytes);
    TextStream stream;
    OpenText(stream, dir.File("in.txt").c_str());
    std::vector<std::string> lines;
    while (!AtEnd(stream) && lines.size() < 10) {
      std::string line;
      const unsigned char* run = nullptr;
      for (std::size_t count; (count = TakeLineRun(stream, run)) != 0;) {
        line.append(reinterpret_cast<const char*>(run), count);
      }
      LineEnd end = TakeLineEnd(stream);
      line += end == LineEnd::CrLf ? "|CRLF" : end == LineEnd::Cr ? "|CR" : "|-";
      lines.push_back(line);
    }
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(AtEndOfTextCharacter(stream), c.endOfTextCharacter);
    EXPECT_EQ(ioFailure, 0);
    CloseText(stream);
  }
}

// A target's text: its byte-order mark stays in the copy in front of the first line and is no part
// of it; whether its lines end with LF alone, known once it is read, by the CRs and LFs before the
// 1Ah. A text opened as no target keeps the mark in its first line.
TEST_F(TextStreamTest, TargetsMarkAndLfLineEnds) {
  struct Case {
    std::string bytes;
    std::string firstLine;  // as the line test sees it, with "-" for none
    bool lfAlone;
  };
  const std::string bom = "\xEF\xBB\xBF";
  const std::vector<Case> cases = {
      {bom + "[windows]\r\nload=\r\n", "[windows]", false},
      {bom, "-", false},
      {bom + "\x1A", "-", false},
      {"\xEF\xBB", "\xEF\xBB", false},
      {"a\nb\n", "a\nb\n", true},
      {bom + "a\nb", "a\nb", true},
      {"a\nb\x1A\r\n", "a\nb", true},
      // The first CR in a later piece.
      {std::string(200, 'x') + "\n" + std::string(100, 'y') + "\r\n",
       std::string(200, 'x') + "\n" + std::string(54, 'y'), false},
      {"abc", "abc", false},
      {"", "-", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    WriteFileBytes(dir.File("in.txt"), c.bytes);
    TextStream source;
    TextStream copy;
    OpenTarget(source, dir.File("in.txt").c_str());
    CreateText(copy, dir.File("copy.txt").c_str());
    std::string first = "-";
    LineTest test{[](TextStream&, const char* line, std::size_t length, const void* seen) {
                    *static_cast<std::string*>(const_cast<void*>(seen)) = std::string(line, length);
                    return true;
                  },
                  &first,
                  false,
                  {}};
    char line[256];
    if (CopyLinesUntil(source, copy, line, 255, &test)) {
      CopyLinesUntil(source, copy, line, 255, nullptr);
    }
    EXPECT_EQ(first, c.firstLine);
    EXPECT_EQ(LineEndsAreLfAlone(source), c.lfAlone);
    CloseText(source);
    CloseText(copy);
    EXPECT_EQ(ioFailure, 0);
    // The copy is the text by the line rules: its lines with CR LF, the mark kept in front.
    std::string text = c.bytes.substr(0, c.bytes.find('\x1A'));
    bool marked = text.starts_with(bom);
    std::string lines = marked ? text.substr(3) : text;
    std::string expected = marked ? bom : "";
    for (std::size_t at = 0; at < lines.size();) {
      std::size_t end = lines.find('\r', at);
      if (end == std::string::npos) end = lines.size();
      expected += lines.substr(at, end - at) + "\r\n";
      at = end + (lines.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    EXPECT_EQ(ReadFileBytes(dir.File("copy.txt")), expected);
  }
  EXPECT_EQ(ReadAllLines(bom + "CONST A 1\r\n"), std::vector<std::string>{bom + "CONST A 1"});
}

}  // namespace
