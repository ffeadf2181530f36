// Line matching against a pattern of TAB-separated segments, or the end marker: LineMatches,
// MatchesPattern, IsEndMarker.
#include "edit/line_match.h"

#include <cstring>

#include "config/text_scan.h"
#include "platform/process.h"

namespace {

constexpr char kEndMarker = '\x1A';

// Equal under the case rule: the same byte, or a letter a to z and the same letter A to Z (the
// two differ only in the bit that tells the cases apart).
bool SameCharacter(char left, char right) {
  if (left == right) return true;
  char lower = static_cast<char>(left | 0x20);
  return (left ^ right) == 0x20 && lower >= 'a' && lower <= 'z';
}

bool AtLastLine(TextStream& target) {
  bool atEnd = AtEnd(target);
  CheckIo();
  return atEnd;
}

// The segments of the pattern against the line from cursor to end, in one pass with a cursor in
// each: a TAB moves the line cursor past the blanks there, every other pattern character must equal
// the next line character, and both must end together, so that the last segment reaches to the
// end of the line.
// Not inlined: the first-character refusal in MatchesPattern then needs no registers saved.
[[gnu::noinline]] bool SegmentsMatch(const char* cursor, const char* end, const char* pattern) {
  for (const char* next = pattern; *next != '\0'; ++next) {
    if (*next == '\t') {
      while (cursor < end && IsBlank(*cursor)) ++cursor;
    } else if (cursor < end && SameCharacter(*cursor, *next)) {
      ++cursor;
    } else {
      return false;  // also at a NUL of the line: no pattern character is NUL
    }
  }
  return cursor == end || *cursor == '\0';
}

}  // namespace

bool IsEndMarker(const char* pattern) {
  return pattern != nullptr && pattern[0] == kEndMarker && pattern[1] == '\0';
}

bool MatchesPattern(TextStream& target, const char* line, std::size_t length, const void* pattern) {
  const char* text = pattern == nullptr ? "" : static_cast<const char*>(pattern);
  if (IsEndMarker(text)) return AtLastLine(target);
  // Most lines already differ in their first character from a pattern that begins with one.
  if (text[0] != '\t' && text[0] != '\0' && (length == 0 || !SameCharacter(line[0], text[0]))) {
    return false;
  }
  return SegmentsMatch(line, line + length, text);
}

bool LineMatches(TextStream& target, const char* line, const char* pattern) {
  return MatchesPattern(target, line, std::strlen(line), pattern);
}
