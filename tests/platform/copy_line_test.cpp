// CopyLine: lines carried whole from one text stream to another, in the pieces of the 128-byte
// buffers, with the line that ReadLine would give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/io_failure.h"
#include "platform/text_stream.h"
#include "tests/support/host_faults.h"
#include "tests/support/scratch_dir.h"

namespace {

class CopyLineTest : public ::testing::Test {
 protected:
  void SetUp() override { ioFailure = 0; }
  void TearDown() override { ioFailure = 0; }

  // Copies every line of a file holding bytes, as the edit pass does: CopyLine until AtEnd, with
  // the host write number failingWrite (counted from 1) failing, or none for 0. Gives the lines as
  // the program sees them; copied receives the bytes of the copy, writeSizes the sizes of the host
  // writes of the copy.
  std::vector<std::string> CopyAllLines(const std::string& bytes, std::string& copied,
                                        int failingWrite = 0) {
    WriteFileBytes(dir.File("in.txt"), bytes);
    TextStream source;
    TextStream destination;
    OpenText(source, dir.File("in.txt").c_str());
    CreateText(destination, dir.File("out.txt").c_str());
    std::vector<std::string> lines;
    {
      ScopedHostFaults faults;
      faults.write().failAt = failingWrite;
      while (!AtEnd(source) && ioFailure == 0 && lines.size() < 100) {
        char line[256];
        CopyLine(source, destination, line, 255);
        lines.emplace_back(line);
      }
      CloseText(destination);
      writeSizes = faults.write().counts;
    }
    CloseText(source);
    copied = ReadFileBytes(dir.File("out.txt"));
    return lines;
  }

  ScratchDir dir;
  std::vector<size_t> writeSizes;
};

struct CopyCase {
  const char* name;
  std::string bytes;
  std::string copied;
  std::vector<std::string> lines;
};

TEST_F(CopyLineTest, CarriesEveryLineWhole) {
  const std::string a300(300, 'a');
  const std::string b127(127, 'b');
  const std::string c1000 = [] {
    std::string text;
    for (int i = 0; i < 100; ++i) text += std::string("line\n", 5) + std::string(1, '\0') + "xyzw";
    return text;  // 1000 characters: LF and NUL inside, no CR
  }();
  const std::vector<CopyCase> cases = {
      {"CR LF, and a last line without one", "abc\r\ndef", "abc\r\ndef\r\n", {"abc", "def"}},
      {"empty file", "", "", {}},
      {"CR alone ends a line and becomes CR LF", "a\rb\r\n", "a\r\nb\r\n", {"a", "b"}},
      {"LF alone is part of the line", "a\nb\r\n", "a\nb\r\n", {"a\nb"}},
      {"1Ah inside a line ends the text", std::string("ab\x1A") + "cd\r\n", "ab\r\n", {"ab"}},
      {"1Ah after a line ends the text", "abc\r\n\x1Axyz", "abc\r\n", {"abc"}},
      {"1Ah as the 129th character",
       std::string(128, 'e') + "\x1A" + "f\r\n",
       std::string(128, 'e') + "\r\n",
       {std::string(128, 'e')}},
      {"1Ah inside the second piece, text behind it",
       std::string(200, 'h') + "\x1A" + std::string(50, 'z') + "\r\n",
       std::string(200, 'h') + "\r\n",
       {std::string(200, 'h')}},
      {"a line of 300 is copied whole, seen as its first 255",
       a300 + "\r\nnext",
       a300 + "\r\nnext\r\n",
       {a300.substr(0, 255), "next"}},
      {"CR LF split across two pieces", b127 + "\r\nc", b127 + "\r\nc\r\n", {b127, "c"}},
      {"CR as the 128th character, alone", b127 + "\rc\r\n", b127 + "\r\nc\r\n", {b127, "c"}},
      {"NUL, LF and 1000 characters of one line",
       c1000 + "\r\nend",
       c1000 + "\r\nend\r\n",
       {"line\n", "end"}},
      {"two line ends end with an empty line", "x\r\n\r\n", "x\r\n\r\n", {"x", ""}},
  };
  for (const auto& c : cases) {
    std::string copied;
    EXPECT_EQ(CopyAllLines(c.bytes, copied), c.lines) << c.name;
    EXPECT_EQ(copied, c.copied) << c.name;
    EXPECT_EQ(ioFailure, 0) << c.name;
    // The copy reaches the system in full pieces of 128 bytes; only the last may be shorter.
    for (size_t i = 0; i + 1 < writeSizes.size(); ++i) {
      EXPECT_EQ(writeSizes[i], kStreamBufferSize) << c.name << ", write " << i + 1;
    }
    EXPECT_EQ(writeSizes.size(), (c.copied.size() + kStreamBufferSize - 1) / kStreamBufferSize)
        << c.name;
  }
}

TEST_F(CopyLineTest, AFailedWriteEndsTheCopy) {
  std::string copied;
  CopyAllLines(std::string(1000, 'g') + "\r\nnext\r\n", copied, 2);
  EXPECT_NE(ioFailure, 0);
  EXPECT_EQ(writeSizes.size(), 2u);
  EXPECT_EQ(copied, std::string(128, 'g'));
}

}  // namespace
