// A block of lines and the search for it among a target's lines: ExpandedBlock, StartBlockSearch,
// TakeCharacters, EndBlockLine, NoteMatch, PlaceOfAdded.
#include "edit/line_block.h"

#include "config/text_scan.h"
#include "edit/line_template.h"
#include "platform/heap.h"
#include "platform/text_memory.h"

namespace {

// The length of the line of length characters at line without the blanks at its end.
std::size_t ContentLength(const char* line, std::size_t length) {
  while (length > 0 && IsBlank(line[length - 1])) --length;
  return length;
}

// True when the line under reading is the block's line that begins at line.
bool HeadEquals(const BlockSearch& search, const char* line) {
  std::size_t length = ContentLength(line, static_cast<std::size_t>(BlockLineEnd(line) - line));
  if (length != search.content) return false;
  for (std::size_t i = 0; i < length; ++i) {
    if (UpperCase(search.head[i]) != UpperCase(line[i])) return false;
  }
  return true;
}

}  // namespace

const char* BlockLineEnd(const char* line) {
  const char* end = std::strchr(line, '\r');
  return end == nullptr ? line + std::strlen(line) : end;
}

const char* NextBlockLine(const char* line) {
  const char* end = BlockLineEnd(line);
  if (*end == '\r') ++end;
  return *end == '\n' ? end + 1 : end;
}

LineBlock ExpandedBlock(const FileEntry& entry) {
  LineBlock block{nullptr, 1};
  std::size_t length = 0;
  if (ExpandTemplate(entry.lineTemplate, block.text, length) != TemplateResult::Done) {
    ReportFaultyTemplate(entry);
  }
  for (const char* line = block.text; *BlockLineEnd(line) != '\0'; line = NextBlockLine(line)) {
    ++block.lines;
  }
  return block;
}

BlockSearch StartBlockSearch(const LineBlock& block) {
  std::size_t longest = 0;
  const char* line = block.text;
  for (long j = 0; j < block.lines; ++j, line = NextBlockLine(line)) {
    std::size_t length = static_cast<std::size_t>(BlockLineEnd(line) - line);
    if (length > longest) longest = length;
  }
  std::size_t flags = static_cast<std::size_t>(block.lines) + 1;
  auto* standing = static_cast<bool*>(GetMem(flags + longest + 1));
  for (std::size_t j = 0; j < flags; ++j) standing[j] = false;
  BlockSearch search{};
  search.text = block.text;
  search.lines = block.lines;
  search.standing = standing;
  search.head = reinterpret_cast<char*>(standing + flags);
  search.room = longest + 1;
  search.matched = -1;
  search.afterMatch = -1;
  search.first = -1;
  return search;
}

void EndBlockSearch(BlockSearch& search) {
  FreeMem(search.standing);
  search.standing = nullptr;
}

void TakeCharacters(BlockSearch& search, const char* run, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i, ++search.length) {
    if (search.length < search.room) search.head[search.length] = run[i];
    if (!IsBlank(run[i])) search.content = search.length + 1;
  }
}

void EndBlockLine(BlockSearch& search) {
  // A line whose content is longer than the head is none of the block's.
  if (search.content > search.room) search.content = search.room;
  bool before = true;  // standing[j - 1] before this line
  const char* line = search.text;
  for (long j = 1; j <= search.lines; ++j, line = NextBlockLine(line)) {
    bool was = search.standing[j];
    search.standing[j] = before && HeadEquals(search, line);
    before = was;
  }
  ++search.linesRead;
  if (search.standing[search.lines]) {
    long place = search.linesRead - search.lines;
    if (search.first < 0) search.first = place;
    if (search.matched >= 0 && place == search.matched) search.afterMatch = place;
  }
  search.length = 0;
  search.content = 0;
}

void NoteMatch(BlockSearch& search) {
  if (search.matched < 0) search.matched = search.linesRead;
}

long PlaceOfAdded(const BlockSearch& search, bool endMarker) {
  if (!endMarker && search.afterMatch >= 0) return search.afterMatch;
  if (search.standing[search.lines]) return search.linesRead - search.lines;
  return search.first;
}
