// Line matching against a pattern of TAB-separated segments, or the end marker: LineMatches,
// IsEndMarker.
#include "edit/line_match.h"

#include "config/text_scan.h"
#include "platform/process.h"
#include "platform/text_memory.h"

namespace {

constexpr char kEndMarker = '\x1A';

}  // namespace

bool IsEndMarker(const char* pattern) {
  return pattern != nullptr && pattern[0] == kEndMarker && pattern[1] == '\0';
}

bool LineMatches(TextStream& target, const char* line, const char* pattern) {
  if (pattern == nullptr) pattern = "";
  if (IsEndMarker(pattern)) {
    bool atEnd = AtEnd(target);
    CheckIo();
    return atEnd;
  }
  const char* cursor = line;
  const char* segment = pattern;
  for (const char* tab = std::strchr(segment, '\t'); tab != nullptr;
       segment = tab + 1, tab = std::strchr(segment, '\t')) {
    for (; segment < tab; ++segment, ++cursor) {
      if (*cursor == '\0' || UpperCase(*cursor) != UpperCase(*segment)) return false;
    }
    while (IsBlank(*cursor)) ++cursor;
  }
  return SameTextIgnoringCase(cursor, segment);
}
