// The scan of a read piece: the CRs it marks and where it ends the text, by either scan.
#include "platform/piece_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The places of the marked CRs.
std::vector<std::size_t> Marked(const MarkWord* marks) {
  std::vector<std::size_t> places;
  for (std::size_t at = 0; at < kStreamBufferSize; ++at) {
    if ((marks[at / kMarkBits] >> (at % kMarkBits)) & 1) places.push_back(at);
  }
  return places;
}

struct Scan {
  std::size_t end;
  std::vector<std::size_t> crs;
};

Scan ScanOf(const std::string& piece,
            std::size_t (*scan)(const unsigned char*, std::size_t, MarkWord*)) {
  MarkWord marks[kMarkWords];
  for (auto& word : marks) word = ~MarkWord{0};  // what an earlier piece left
  std::size_t end = scan(reinterpret_cast<const unsigned char*>(piece.data()), piece.size(), marks);
  return {end, Marked(marks)};
}

TEST(PieceScan, MarksTheCrsBeforeTheEndOfTheText) {
  const std::string full(kStreamBufferSize, 'a');
  struct Case {
    std::string piece;
    std::size_t end;
    std::vector<std::size_t> crs;
  };
  std::string edges = full;
  for (std::size_t at : {0, 15, 16, 63, 64, 127}) edges[at] = '\r';
  std::string ended = full;
  ended[3] = '\r';
  ended[40] = '\x1A';
  ended[41] = '\r';
  std::string endedLast = full;
  endedLast[127] = '\x1A';
  const std::vector<Case> cases = {
      {full, 128, {}},
      {edges, 128, {0, 15, 16, 63, 64, 127}},
      {ended, 41, {3}},
      {endedLast, 128, {}},
      {"", 0, {}},
      {"\rab\r\n\x1A\r", 6, {0, 3}},
      {std::string(127, '\r'), 127, {}},
  };
  std::vector<std::size_t> all;
  for (std::size_t at = 0; at < 127; ++at) all.push_back(at);
  for (const Case& c : cases) {
    std::vector<std::size_t> crs = c.piece == std::string(127, '\r') ? all : c.crs;
    for (auto scan : {ScanPiece, ScanPieceByCharacters}) {
      Scan result = ScanOf(c.piece, scan);
      EXPECT_EQ(result.end, c.end) << ::testing::PrintToString(c.piece);
      EXPECT_EQ(result.crs, crs) << ::testing::PrintToString(c.piece);
    }
  }
}

TEST(PieceScan, BothScansAgree) {
  std::mt19937 random(7);
  const char characters[] = {'a', '\r', '\n', '\x1A', '\0', '\x8D', '\x9A'};
  for (int i = 0; i < 3000; ++i) {
    std::size_t size = random() % 3 == 0 ? random() % (kStreamBufferSize + 1) : kStreamBufferSize;
    std::string piece;
    bool withEnd = random() % 4 == 0;
    for (std::size_t at = 0; at < size; ++at) {
      char character = characters[random() % 3];
      if (withEnd && random() % 64 == 0) character = '\x1A';
      if (random() % 16 == 0) character = characters[4 + random() % 3];
      piece += character;
    }
    Scan fast = ScanOf(piece, ScanPiece);
    Scan plain = ScanOf(piece, ScanPieceByCharacters);
    ASSERT_EQ(fast.end, plain.end) << ::testing::PrintToString(piece);
    ASSERT_EQ(fast.crs, plain.crs) << ::testing::PrintToString(piece);
  }
}

}  // namespace
