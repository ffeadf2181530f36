// A constant set of byte values, for character classes such as the blanks.
#pragma once

#include <cstddef>
#include <cstdint>

class ByteSet {
 public:
  // The set of the codes 0 to 63 whose bits are set in low (bit n for code n).
  constexpr explicit ByteSet(std::uint64_t low)
      : words_{static_cast<std::uint32_t>(low), static_cast<std::uint32_t>(low >> 32)} {}
  // True when code (0 to 255) is in the set.
  constexpr bool operator[](std::size_t code) const {
    return ((words_[code / 32] >> (code % 32)) & 1) != 0;
  }

 private:
  std::uint32_t words_[8] = {};
};
