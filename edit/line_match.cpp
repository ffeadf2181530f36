// Line matching against a pattern of TAB-separated segments, or the end marker: LineMatches,
// MatchTest, IsEndMarker.
#include "edit/line_match.h"

#include <cstddef>

#include "config/text_scan.h"
#include "platform/process.h"
#include "platform/text_memory.h"

namespace {

constexpr char kEndMarker = '\x1A';

// The line of length characters (as a text it ends at its first NUL) against the pattern, in one
// pass with a cursor in each: a TAB moves the line cursor past the blanks there, every other
// pattern character must equal the next line character, and both must end together, so that the
// last segment reaches to the end of the line. The end marker asks whether target is at its end.
bool Matches(TextStream& target, const char* line, std::size_t length, const void* context) {
  const char* next = context == nullptr ? "" : static_cast<const char*>(context);
  if (IsEndMarker(next)) {
    bool atEnd = AtEnd(target);
    CheckIo();
    return atEnd;
  }
  const char* cursor = line;
  const char* end = line + length;
  for (; *next != '\0'; ++next) {
    if (*next == '\t') {
      while (cursor < end && IsBlank(*cursor)) ++cursor;
    } else if (cursor < end && SameIgnoringCase(*cursor, *next)) {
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

bool LineMatches(TextStream& target, const char* line, const char* pattern) {
  return Matches(target, line, std::strlen(line), pattern);
}

LineTest MatchTest(const char* pattern) {
  LineTest test{Matches, pattern, false, {}};
  // A pattern that begins with a character other than TAB matches only lines that begin with
  // that character, in either case if it is a letter; the end marker looks at the target instead.
  char first = pattern == nullptr ? '\0' : pattern[0];
  if (first != '\0' && first != '\t' && !IsEndMarker(pattern)) {
    test.byFirstCharacter = true;
    test.firstCharacters[0] = first;
    test.firstCharacters[1] = IsCaseLetter(first) ? static_cast<char>(first ^ kCaseBit) : first;
  }
  return test;
}
