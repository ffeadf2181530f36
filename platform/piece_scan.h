// The marks of a piece that a text stream has read: where its CRs are, and where its text ends.
// ScanPiece is made with the processor's 16-byte compares where the build has them
// (piece_scan_sse2.cpp) and one character at a time where not (piece_scan_plain.cpp); the
// character-by-character scan (piece_scan.cpp) is in every build.
#pragma once

#include <cstddef>

// The size of a text stream's buffer: the longest piece that is read at once.
constexpr std::size_t kStreamBufferSize = 128;

// The marks of a read piece: one bit for each character, in words of the processor's width.
using MarkWord = std::size_t;
constexpr std::size_t kMarkBits = 8 * sizeof(MarkWord);
constexpr std::size_t kMarkWords = kStreamBufferSize / kMarkBits;

// Marks the CRs among the first count characters of piece (count at most kStreamBufferSize) in
// marks, as TextStream::crs holds them, and gives the number of characters up to and including
// the first 1Ah, or count when there is none. No CR behind that 1Ah is marked.
std::size_t ScanPiece(const unsigned char* piece, std::size_t count, MarkWord* marks);

// The same, one character at a time.
std::size_t ScanPieceByCharacters(const unsigned char* piece, std::size_t count, MarkWord* marks);
