// Scanning routines over zero-terminated texts in caller buffers (see text_scan.h).
#include "config/text_scan.h"

#include <cstddef>

#include "platform/byte_set.h"
#include "platform/text_memory.h"

namespace {

constexpr std::size_t kTextLimit = 255;  // characters of a text, without its terminator

// TAB (9), LF (10), CR (13) and space (32).
constexpr ByteSet kBlanks{(1ULL << 9) | (1ULL << 10) | (1ULL << 13) | (1ULL << 32)};

}  // namespace

char UpperCase(char c) { return IsCaseLetter(c) ? static_cast<char>(c & ~kCaseBit) : c; }

bool IsBlank(char c) { return kBlanks[static_cast<unsigned char>(c)]; }

bool KeywordMatch(const char* line, const char* keyword) {
  std::size_t length = std::strlen(keyword);
  if (std::strlen(line) <= length) {
    return false;
  }
  for (std::size_t i = 0; i < length; ++i) {
    if (!SameIgnoringCase(line[i], keyword[i])) {
      return false;
    }
  }
  return IsBlank(line[length]);
}

char* TrimLeft(char* text) {
  std::size_t start = 0;
  while (IsBlank(text[start])) {
    ++start;
  }
  // The bound keeps the copy inside the temporary buffer even for a text over the limit.
  char rest[kTextLimit + 1];
  std::size_t length = 0;
  while (length < kTextLimit && text[start + length] != '\0') {
    rest[length] = text[start + length];
    ++length;
  }
  rest[length] = '\0';
  std::memcpy(text, rest, length + 1);
  return text;
}

char* TrimRight(char* text) {
  std::size_t runStart = 0;
  bool inBlanks = false;
  for (std::size_t i = 0; text[i] != '\0'; ++i) {
    if (!IsBlank(text[i])) {
      inBlanks = false;
    } else if (!inBlanks) {
      runStart = i;
      inBlanks = true;
    }
  }
  if (inBlanks) {
    text[runStart] = '\0';
  }
  return text;
}

char* Trim(char* text) {
  TrimLeft(text);
  TrimRight(text);
  return text;
}

char* NextWord(char*& word, char*& cursor) {
  while (IsBlank(*cursor)) {
    ++cursor;
  }
  word = cursor;
  while (*cursor != '\0' && !IsBlank(*cursor)) {
    ++cursor;
  }
  char* wordEnd = cursor;
  while (IsBlank(*cursor)) {
    ++cursor;
  }
  // Written only now, so that the blanks after the word are still seen as blanks above.
  *wordEnd = '\0';
  return word;
}

bool IsCommentOrEmpty(char* line) {
  if (line[0] == ';' || line[0] == '\0') {
    return true;
  }
  Trim(line);
  return line[0] == ';' || line[0] == '\0';
}

bool SameTextIgnoringCase(const char* left, const char* right) {
  if (left == nullptr) left = "";
  if (right == nullptr) right = "";
  for (; *left != '\0' && *right != '\0'; ++left, ++right) {
    if (!SameIgnoringCase(*left, *right)) return false;
  }
  return *left == *right;
}
