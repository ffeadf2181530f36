// A block of lines (an edit's new text) and where it stands among the lines of a target, found
// while the target is read once, line by line, without going back: what -u, DEL and the dry run
// share.
#pragma once

#include <cstddef>

#include "config/tables.h"

// An edit's new text: its template expanded, the lines separated by CR LF, the last without; a
// block of the heap (FreeMem gives it back).
struct LineBlock {
  char* text;
  long lines;
};

// The entry's template expanded into a block; a faulty template is reported as a configuration
// error with the entry's FILE line.
LineBlock ExpandedBlock(const FileEntry& entry);

// The end of the block's line that begins at line, and the start of the next one.
const char* BlockLineEnd(const char* line);
const char* NextBlockLine(const char* line);

// The search for the block among the lines read. Two lines are the same when they are equal under
// the case rule of the pattern matching (a to z as A to Z) once the blanks at their ends are left
// out. standing[j] tells whether the last j lines read are the block's lines 0 to j - 1. Of the
// line under reading, head keeps as much as the longest line of the block and one more character,
// which is enough to tell whether it is one of them, and length and content count all of it and all
// of it but its blanks at the end.
struct BlockSearch {
  const char* text;
  long lines;
  bool* standing;
  char* head;
  std::size_t room;
  std::size_t length;
  std::size_t content;
  long linesRead;
  long matched;     // lines up to the first one that matched the pattern (NoteMatch), or -1
  long afterMatch;  // the block right after that line: lines before it, or -1
  long first;       // the first place where the block stands whole: lines before it, or -1
};

// A search for the block, with its room on the heap (EndBlockSearch gives it back).
BlockSearch StartBlockSearch(const LineBlock& block);
void EndBlockSearch(BlockSearch& search);
// The next count characters of the line under reading.
void TakeCharacters(BlockSearch& search, const char* run, std::size_t count);
// The end of the line under reading.
void EndBlockLine(BlockSearch& search);
// The line just ended matched the pattern; only the first such line counts.
void NoteMatch(BlockSearch& search);

// True when the block stands in the lines read as consecutive whole lines.
inline bool BlockFound(const BlockSearch& search) { return search.first >= 0; }

// Where the lines that an edit of that pattern would have added stand, once every line is read:
// right after the first line that matched the pattern, else (the end marker, no line matched, or
// the first match is one of the added lines at the end) as the last lines; where they are not
// there either, at the first place that holds them. The number of lines before them, or -1 when
// the block stands nowhere.
long PlaceOfAdded(const BlockSearch& search, bool endMarker);
