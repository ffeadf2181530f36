// ScanPiece with SSE2, which every x86-64 processor has: a whole piece 16 characters at a time,
// each compare giving one bit per character. A piece that is short or holds a 1Ah is scanned one
// character at a time.
#include <emmintrin.h>

#include "platform/piece_scan.h"

static_assert(kMarkBits == 64, "a mark word holds four 16-character compares");

std::size_t ScanPiece(const unsigned char* piece, std::size_t count, MarkWord* marks) {
  if (count != kStreamBufferSize) return ScanPieceByCharacters(piece, count, marks);
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i endOfText = _mm_set1_epi8(0x1A);
  __m128i ends = _mm_setzero_si128();
  for (std::size_t word = 0; word < kMarkWords; ++word) {
    MarkWord bits = 0;
    for (std::size_t part = 0; part < 4; ++part) {
      const void* at = piece + word * kMarkBits + part * 16;
      __m128i characters = _mm_loadu_si128(static_cast<const __m128i*>(at));
      ends = _mm_or_si128(ends, _mm_cmpeq_epi8(characters, endOfText));
      auto crBits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(characters, cr)));
      bits |= MarkWord{crBits} << (part * 16);
    }
    marks[word] = bits;
  }
  if (_mm_movemask_epi8(ends) != 0) return ScanPieceByCharacters(piece, count, marks);
  return count;
}
