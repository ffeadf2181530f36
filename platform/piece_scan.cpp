// The scan of a piece one character at a time: ScanPieceByCharacters.
#include "platform/piece_scan.h"

namespace {

constexpr unsigned char kEndOfText = 0x1A;

}  // namespace

std::size_t ScanPieceByCharacters(const unsigned char* piece, std::size_t count, MarkWord* marks) {
  for (std::size_t word = 0; word < kMarkWords; ++word) marks[word] = 0;
  for (std::size_t at = 0; at < count; ++at) {
    if (piece[at] == '\r') marks[at / kMarkBits] |= MarkWord{1} << (at % kMarkBits);
    if (piece[at] == kEndOfText) return at + 1;
  }
  return count;
}
