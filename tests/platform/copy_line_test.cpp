// CopyLine and CopyLinesUntil: lines carried whole from one text stream to another, in the pieces
// of the 128-byte buffers, with the line that ReadLine would give; CopyLinesUntil as the line by
// line copy, down to the order of the host's reads and writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <utility>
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

// The faults of a copy: the Nth host read or write (counted from 1) fails with EIO; 0 for none.
struct HostLog {
  int failingRead = 0;
  int failingWrite = 0;
};

// A host call as the fake of host calls logs it: its kind, the count asked for and what it gave.
std::string Call(const char* kind, std::size_t count, long done) {
  return std::string(kind) + " " + std::to_string(count) + " " + std::to_string(done);
}

// When a test of lines stops: after line number stopAt (counted from 1; 0: never), or, with
// atLastLine, after the line behind which the text ends (as the end marker). With byFirst, it
// is asked only about lines that begin with one of the two characters.
struct Stop {
  std::size_t stopAt = 0;
  bool atLastLine = false;
  bool byFirst = false;
  char first[2] = {};
};

// Everything a copy leaves behind: the host calls, the lines tested (each up to its first NUL),
// the results of the copy to the stop and of the copy of the rest, whether it failed, and the
// bytes that reached the file (the program writes nothing more after a failure).
struct Outcome {
  std::vector<std::string> calls;
  std::vector<std::string> seen;
  bool stopped = false;
  bool stoppedAgain = false;
  bool failed = false;
  std::string copied;

  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& outcome, std::ostream* out) {
  *out << "\n  calls:";
  for (const auto& call : outcome.calls) *out << " [" << call << "]";
  *out << "\n  lines:";
  for (const auto& line : outcome.seen) *out << " " << ::testing::PrintToString(line);
  *out << "\n  stopped " << outcome.stopped << ", then " << outcome.stoppedAgain << ", failed "
       << outcome.failed << "\n  copied " << ::testing::PrintToString(outcome.copied);
}

// The copy line by line as the line rules make it, one character at a time: AtEnd, then the
// line's characters up to CR or 1Ah, past CR and an LF after it, CR LF written, the test. Reads
// of 128 bytes when the buffer is used up, a piece kept up to its first 1Ah; a write whenever 128
// characters have gathered, and at every line end when written through; nothing after a failure.
class LineByLineModel {
 public:
  LineByLineModel(std::string text, std::size_t limit, const HostLog& faults, bool writtenThrough)
      : text_(std::move(text)), limit_(limit), faults_(faults), writtenThrough_(writtenThrough) {}

  Outcome Copy(const Stop& stop) {
    outcome_.stopped = CopyUntil(&stop);
    if (!outcome_.failed) outcome_.stoppedAgain = CopyUntil(nullptr);
    // Closing writes out what waits, unless the copy failed.
    bool failed = outcome_.failed;
    Flush();
    outcome_.failed = failed;
    return outcome_;
  }

 private:
  bool CopyUntil(const Stop* stop) {
    for (;;) {
      if (AtEnd() || outcome_.failed) return false;
      std::string line = CopyLine();
      if (outcome_.failed) return false;
      if (stop == nullptr) continue;
      line.resize(std::min(line.size(), limit_));
      if (stop->byFirst &&
          (line.empty() || (line[0] != stop->first[0] && line[0] != stop->first[1]))) {
        continue;
      }
      outcome_.seen.push_back(line.substr(0, line.find('\0')));
      if (stop->atLastLine ? AtEnd() : outcome_.seen.size() == stop->stopAt) return true;
    }
  }

  std::string CopyLine() {
    std::string line;
    while (Waits() && piece_[at_] != '\r' && piece_[at_] != '\x1A') {
      line += piece_[at_];
      Put(piece_[at_++]);
    }
    if (Waits() && piece_[at_] == '\r') {
      ++at_;
      if (Waits() && piece_[at_] == '\n') ++at_;
    }
    Put('\r');
    Put('\n');
    if (writtenThrough_) Flush();
    return line;
  }

  bool AtEnd() { return !Waits() || piece_[at_] == '\x1A'; }

  bool Waits() {
    if (at_ < piece_.size()) return true;
    if (ended_ || outcome_.failed) return false;
    std::size_t size = std::min<std::size_t>(kStreamBufferSize, text_.size() - read_);
    if (++reads_ == faults_.failingRead) {
      outcome_.calls.push_back(Call("read", kStreamBufferSize, -1));
      outcome_.failed = true;
      return false;
    }
    outcome_.calls.push_back(Call("read", kStreamBufferSize, static_cast<long>(size)));
    piece_ = text_.substr(read_, size);
    read_ += size;
    at_ = 0;
    ended_ = size == 0;
    piece_ = piece_.substr(
        0, piece_.find('\x1A') == std::string::npos ? piece_.size() : piece_.find('\x1A') + 1);
    return !ended_;
  }

  void Put(char character) {
    if (outcome_.failed) return;
    out_ += character;
    if (out_.size() == kStreamBufferSize) Flush();
  }

  void Flush() {
    if (out_.empty() || outcome_.failed) return;
    bool fails = ++writes_ == faults_.failingWrite;
    outcome_.calls.push_back(
        Call("write", out_.size(), fails ? -1 : static_cast<long>(out_.size())));
    if (fails) outcome_.failed = true;
    if (!fails) outcome_.copied += out_;
    out_.clear();
  }

  std::string text_;
  std::size_t limit_;
  HostLog faults_;
  bool writtenThrough_;
  std::string piece_;
  std::size_t at_ = 0;
  std::size_t read_ = 0;
  bool ended_ = false;
  int reads_ = 0;
  int writes_ = 0;
  std::string out_;
  Outcome outcome_;
};

// The test of lines for CopyLinesUntil: records each line and stops as the Stop says.
struct Tester {
  Stop stop;
  std::vector<std::string> seen;
};

bool RecordLine(TextStream& source, const char* line, std::size_t length, const void* context) {
  auto* tester = static_cast<Tester*>(const_cast<void*>(context));
  tester->seen.emplace_back(line, strnlen(line, length));
  if (tester->stop.atLastLine) return AtEnd(source);
  return tester->seen.size() == tester->stop.stopAt;
}

class CopyLinesUntilTest : public ::testing::Test {
 protected:
  void SetUp() override { ioFailure = 0; }
  void TearDown() override { ioFailure = 0; }

  // Copies a file holding text to out.txt (written through, with writtenThrough) with
  // CopyLinesUntil: up to the stop, then the rest without a test, as the edit pass does.
  Outcome Copy(const std::string& text, const Stop& stop, std::size_t limit, const HostLog& faults,
               bool writtenThrough) {
    WriteFileBytes(dir.File("in.txt"), text);
    TextStream source;
    TextStream destination;
    OpenText(source, dir.File("in.txt").c_str());
    CreateText(destination, dir.File("out.txt").c_str());
    EXPECT_EQ(ioFailure, 0);
    destination.writeThrough = writtenThrough;  // as on a console
    Tester tester{stop, {}};
    LineTest test{RecordLine, &tester, stop.byFirst, {stop.first[0], stop.first[1]}};
    Outcome outcome;
    {
      ScopedHostFaults hostFaults;
      hostFaults.read().logged = true;
      hostFaults.read().failAt = faults.failingRead;
      hostFaults.write().logged = true;
      hostFaults.write().failAt = faults.failingWrite;
      char line[256];
      outcome.stopped = CopyLinesUntil(source, destination, line, limit, &test);
      if (ioFailure == 0) {
        outcome.stoppedAgain = CopyLinesUntil(source, destination, line, limit, nullptr);
      }
      outcome.failed = ioFailure != 0;
      CloseText(destination);  // after a failure without writing out what waits, as the program
      outcome.calls = hostFaults.log();
    }
    CloseText(source);
    ioFailure = 0;
    outcome.seen = tester.seen;
    outcome.copied = ReadFileBytes(dir.File("out.txt"));
    return outcome;
  }

  ScratchDir dir;
};

// A text of lines of every kind: runs of letters, CR LF, CR alone, LF alone, NUL, now and then
// a 1Ah, lines of up to 300 characters, with or without a line end at the end. In some texts
// half the lines end in CR alone, so that the copy, which ends them with CR LF, grows ahead of
// the text.
std::string RandomText(std::mt19937& random) {
  std::string text;
  std::size_t size = random() % 1200;
  bool loneCr = random() % 4 == 0;
  while (text.size() < size) {
    switch (random() % 40) {
      case 0:
        text += '\r';
        break;
      case 1:
        text += '\n';
        break;
      case 2:
        text += '\0';
        break;
      case 3:
        if (random() % 8 == 0) text += '\x1A';
        break;
      case 4:
        text += std::string(random() % 300, 'w');
        break;
      default:
        text += std::string(random() % 60, static_cast<char>('a' + random() % 26));
        text += loneCr && random() % 2 == 0 ? "\r" : "\r\n";
    }
  }
  return text;
}

TEST_F(CopyLinesUntilTest, CopiesAsTheLineByLineCopy) {
  std::mt19937 random(15);
  for (int i = 0; i < 400; ++i) {
    std::string text = RandomText(random);
    Stop stop;
    stop.stopAt = random() % 2 == 0 ? 0 : random() % 30;
    stop.atLastLine = random() % 5 == 0;
    if (random() % 3 == 0) {
      stop.byFirst = true;
      stop.first[0] = static_cast<char>('a' + random() % 26);
      stop.first[1] = random() % 2 == 0 ? 'w' : '\0';
    }
    std::size_t limit = random() % 4 == 0 ? random() % 70 : 255;
    HostLog faults;
    if (random() % 3 == 0) faults.failingRead = 1 + random() % 12;
    if (random() % 3 == 0) faults.failingWrite = 1 + random() % 12;
    bool writtenThrough = random() % 6 == 0;
    Outcome expected = LineByLineModel(text, limit, faults, writtenThrough).Copy(stop);
    ASSERT_EQ(Copy(text, stop, limit, faults, writtenThrough), expected)
        << "text " << i << ": " << ::testing::PrintToString(text);
  }
}

// The places where the order of the reads, writes and tests can go wrong: a CR or CR LF at the
// edge of a piece, where the copy fills its buffer, a line end after the last piece, a 1Ah after
// it; a copy grown ahead of the text (lines that end in CR alone) whose write fails in the middle
// of a piece, before the test of the next line.
TEST_F(CopyLinesUntilTest, KeepsTheOrderOfReadsAndWritesAtTheEdges) {
  std::string ahead;
  for (int i = 0; i < 20; ++i) ahead += "a\r";
  for (int i = 0; i < 20; ++i) ahead += "bbbbbbbbb\r\n";
  for (int failingWrite : {1, 2}) {
    HostLog faults;
    faults.failingWrite = failingWrite;
    Outcome expected = LineByLineModel(ahead, 255, faults, false).Copy(Stop{});
    EXPECT_EQ(Copy(ahead, Stop{}, 255, faults, false), expected) << "write " << failingWrite;
  }
  const std::string b127(127, 'b');
  const std::string b126(126, 'b');
  const std::vector<std::string> texts = {
      b127 + "\r\nc\r\n", b127 + "\rc\r\n",  b126 + "\r\nc\r\n",    b126 + "\r\r\n",
      b127 + "\r",        b126 + "\r\n\x1A", std::string(128, 'b'), b127 + "\r\n",
  };
  for (const auto& text : texts) {
    for (bool writtenThrough : {false, true}) {
      for (std::size_t stopAt : {0, 1}) {
        Stop stop{stopAt, false, false, {}};
        Outcome expected = LineByLineModel(text, 255, {}, writtenThrough).Copy(stop);
        EXPECT_EQ(Copy(text, stop, 255, {}, writtenThrough), expected)
            << ::testing::PrintToString(text);
      }
    }
  }
}

TEST_F(CopyLinesUntilTest, StopsAfterTheLineThatTheTestTakes) {
  Outcome outcome = Copy("a\r\nb\r\nc\r\n", Stop{2, false, false, {}}, 255, {}, false);
  EXPECT_TRUE(outcome.stopped);
  EXPECT_EQ(outcome.seen, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(outcome.copied, "a\r\nb\r\nc\r\n");
  EXPECT_EQ(outcome.calls, (std::vector<std::string>{"read 128 9", "read 128 0", "write 9 9"}));
}

}  // namespace
