// ScanPiece for processors without 16-byte compares: the scan one character at a time.
#include "platform/piece_scan.h"

std::size_t ScanPiece(const unsigned char* piece, std::size_t count, MarkWord* marks) {
  return ScanPieceByCharacters(piece, count, marks);
}
