// Line matching against a pattern of TAB-separated segments, or the end marker: LineMatches.
#include "edit/line_match.h"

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

}  // namespace

bool LineMatches(TextStream& target, const char* line, const char* pattern) {
  if (pattern == nullptr) pattern = "";
  if (pattern[0] == kEndMarker && pattern[1] == '\0') {
    bool atEnd = AtEnd(target);
    CheckIo();
    return atEnd;
  }
  // One pass with a cursor in each: a TAB moves the line cursor past the blanks there, every other
  // pattern character must equal the next line character, and both must end together, so that
  // the last segment reaches to the end of the line.
  const char* cursor = line;
  for (const char* next = pattern; *next != '\0'; ++next) {
    if (*next == '\t') {
      while (IsBlank(*cursor)) ++cursor;
    } else if (SameCharacter(*cursor, *next)) {
      ++cursor;
    } else {
      return false;  // also where the line has ended: no pattern character is NUL
    }
  }
  return *cursor == '\0';
}
