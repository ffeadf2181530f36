// The dry run, and the places of an edit's new text in a target (-u, DEL): ShowEdit,
// NamePendingCopy, PlaceOfBlock. Nothing here writes a file. A target that edits shown before in
// the same run would have changed is read as a sequence of pieces: runs of its own lines, streamed
// from the file, and the new lines of those edits, held in memory where each edit put them. So the
// dry run needs no copy of a target, and memory does not grow with a target's size.
#include "edit/dry_run.h"

#include "edit/edit_options.h"
#include "edit/edit_pass.h"
#include "edit/line_block.h"
#include "edit/line_match.h"
#include "edit/line_template.h"
#include "edit/target_checks.h"
#include "platform/heap.h"
#include "platform/io_failure.h"
#include "platform/messages.h"
#include "platform/text_memory.h"
#include "platform/text_stream.h"

namespace {

constexpr long kToTheEnd = 0x7FFFFFFF;
constexpr long kContext = 3;  // lines of context before and after a change
constexpr char kEndOfText = '\x1A';

// An edit that the dry run has shown, for the later edits of the same target.
struct Shown {
  const FileEntry* entry;
  LineBlock block;
  long at;  // the block was added after, or taken out from behind, this many lines; -1: neither
};
Shown* shown = nullptr;
long shownCount = 0;
char pendingTarget[kTextSize] = "";

// Lines of a target as edits left it: the target's own lines from first on (edit -1, count
// kToTheEnd for the rest), or lines of the block of shown[edit].
struct Piece {
  long edit;
  long first;
  long count;
};

struct VirtualTarget {
  TextStream stream;
  const Piece* pieces;
  long pieceCount;
  long current;
  long left;         // lines left in the current piece
  const char* next;  // in a piece of new lines: the next of them
  long ownLines;     // of the target's own lines: those read from the stream
};

// What is done with each line read: its first 255 characters are kept for the pattern, and it is
// looked for in the block and written when asked.
struct LineUse {
  char line[kTextSize];
  std::size_t kept;
  BlockSearch* search;
  TextStream* output;
  bool lineEndChanges;  // a line of the target's own ended otherwise than with CR LF
};

// A 1Ah that an edit's new text ends with (its template ends with the end marker's 1Ah, and the
// new text is at the end of the target) ends the target for the next edit, which drops it: the
// new text is then read without it. mark: where it stood, null when there was none; lineEnd: it
// ended a line of characters, which the next edit gives a CR LF; lines: the new text's count of
// lines with it.
struct Drop {
  char* mark = nullptr;
  bool lineEnd = false;
  long lines = 0;
};
Drop DropEndOfText(LineBlock& added) {
  Drop drop{std::strchr(added.text, kEndOfText), false, added.lines};
  if (drop.mark == nullptr) return drop;
  *drop.mark = '\0';
  drop.lineEnd = drop.mark != added.text && drop.mark[-1] != '\n';
  if (!drop.lineEnd) --added.lines;  // the 1Ah stood on a line of its own, which is no line then
  return drop;
}

// Makes a piece begin after the first `at` lines of the pieces, splitting the one in which that
// place lies (the rest of a target stays "to the end"); returns the index of that piece.
long SplitAt(Piece* pieces, long& pieceCount, long at) {
  long index = 0;
  long lines = 0;
  while (at - lines >= pieces[index].count) lines += pieces[index++].count;
  long into = at - lines;  // lines of pieces[index] before the place
  if (into == 0) return index;
  for (long i = pieceCount - 1; i >= index; --i) pieces[i + 1] = pieces[i];
  ++pieceCount;
  pieces[index].count = into;
  pieces[index + 1].first += into;
  pieces[index + 1].count -= into;
  return index + 1;
}

// Puts the lines of shown[edit] (count of them) after the first `after` lines of the pieces.
void Insert(Piece* pieces, long& pieceCount, long edit, long after, long count) {
  long at = SplitAt(pieces, pieceCount, after);
  for (long i = pieceCount - 1; i >= at; --i) pieces[i + 1] = pieces[i];
  ++pieceCount;
  pieces[at] = {edit, 0, count};
}

// Takes count lines out of the pieces, after the first `after` lines.
void Remove(Piece* pieces, long& pieceCount, long after, long count) {
  long from = SplitAt(pieces, pieceCount, after);
  long to = SplitAt(pieces, pieceCount, after + count);
  for (long i = to; i < pieceCount; ++i) pieces[from + i - to] = pieces[i];
  pieceCount -= to - from;
}

void EnterPiece(VirtualTarget& target) {
  const Piece& piece = target.pieces[target.current];
  target.left = piece.count;
  if (piece.edit < 0) {
    // Lines that an edit shown before took out are read past.
    while (target.ownLines < piece.first && !AtEnd(target.stream)) {
      const unsigned char* run = nullptr;
      while (TakeLineRun(target.stream, run) != 0) {
      }
      TakeLineEnd(target.stream);
      ++target.ownLines;
    }
    CheckIo();
    return;
  }
  target.next = shown[piece.edit].block.text;
  for (long i = 0; i < piece.first; ++i) target.next = NextBlockLine(target.next);
}

void OpenVirtual(VirtualTarget& target, const char* source, const Piece* pieces, long count) {
  OpenTarget(target.stream, source);
  CheckIo();
  target.pieces = pieces;
  target.pieceCount = count;
  target.current = 0;
  target.ownLines = 0;
  EnterPiece(target);
}

// True when no line is left; else the next line's piece is the current one.
bool AtVirtualEnd(VirtualTarget& target) {
  while (target.current < target.pieceCount) {
    if (target.left > 0) {
      if (target.pieces[target.current].edit >= 0) return false;
      bool atEnd = AtEnd(target.stream);
      CheckIo();
      if (!atEnd) return false;
    }
    if (++target.current < target.pieceCount) EnterPiece(target);
  }
  return true;
}

void Take(LineUse& use, const char* run, std::size_t count) {
  std::size_t keep = count < kTextSize - 1 - use.kept ? count : kTextSize - 1 - use.kept;
  std::memcpy(use.line + use.kept, run, keep);
  use.kept += keep;
  if (use.search != nullptr) TakeCharacters(*use.search, run, count);
  if (use.output != nullptr) {
    for (std::size_t i = 0; i < count; ++i) WriteChar(*use.output, run[i]);
  }
}

// Reads the next line (there must be one) and does with it what use asks.
void ReadVirtualLine(VirtualTarget& target, LineUse& use) {
  AtVirtualEnd(target);
  use.kept = 0;
  --target.left;
  if (target.pieces[target.current].edit < 0) {
    // The target's byte-order mark is shown where it stands, before its first line.
    if (TakeByteOrderMark(target.stream) && use.output != nullptr) {
      WriteText(*use.output, kByteOrderMark);
    }
    const unsigned char* run = nullptr;
    for (std::size_t count; (count = TakeLineRun(target.stream, run)) != 0;) {
      Take(use, reinterpret_cast<const char*>(run), count);
    }
    if (TakeLineEnd(target.stream) != LineEnd::CrLf) use.lineEndChanges = true;
    CheckIo();
    ++target.ownLines;
  } else {
    Take(use, target.next, static_cast<std::size_t>(BlockLineEnd(target.next) - target.next));
    target.next = NextBlockLine(target.next);
  }
  use.line[use.kept] = '\0';
  if (use.search != nullptr) EndBlockLine(*use.search);
  if (use.output != nullptr) {
    WriteLineEnd(*use.output);
    CheckIo();
  }
}

// What one reading of a target found.
struct Scan {
  long lines;      // of the target
  long after;      // the place of the new lines: after this many lines
  long place;      // where the block stands (PlaceOfAdded), or -1; looked for with lookForIt only
  bool unmatched;  // no line matches the pattern, which is not the end marker
  bool lineEndChanges;
  bool dropsText;  // it ends at a 1Ah
};

// Reads the target in its pieces from source once: the place of the new text, and with lookForIt
// where the block stands in it already.
Scan Look(const FileEntry& entry, const char* source, const Piece* pieces, long pieceCount,
          const LineBlock& block, bool lookForIt) {
  Scan scan{0, -1, -1, false, false, false};
  BlockSearch search{};
  if (lookForIt) search = StartBlockSearch(block);
  LineUse use{};
  use.search = lookForIt ? &search : nullptr;
  VirtualTarget target;
  OpenVirtual(target, source, pieces, pieceCount);
  bool endMarker = IsEndMarker(entry.pattern);
  while (!AtVirtualEnd(target)) {
    ReadVirtualLine(target, use);
    ++scan.lines;
    if (scan.after < 0 && !endMarker && LineMatches(target.stream, use.line, entry.pattern)) {
      scan.after = scan.lines;
      if (lookForIt) NoteMatch(search);
    }
  }
  scan.unmatched = scan.after < 0 && !endMarker;
  if (scan.after < 0) scan.after = scan.lines;
  if (lookForIt) {
    scan.place = editOptions.remove ? PlaceOfAdded(search, endMarker) : search.first;
    EndBlockSearch(search);
  }
  scan.lineEndChanges = use.lineEndChanges;
  scan.dropsText = AtEndOfTextCharacter(target.stream);
  RefuseLfLineEnds(target.stream, entry.fileName);
  CloseText(target.stream);
  CheckIo();
  return scan;
}

// The start and count of a hunk's range, the count left out when it is 1.
void WriteRange(long start, long count) {
  WriteNumber(standardOutput, start);
  if (count != 1) {
    WriteText(standardOutput, message::kDiffCount);
    WriteNumber(standardOutput, count);
  }
}

// The diff of the edit, which adds the block after scan.after lines or, with DEL, takes it out
// from behind scan.place lines.
void WriteDiff(const FileEntry& entry, const char* source, Piece* pieces, long pieceCount,
               const Scan& scan, long edit) {
  bool remove = editOptions.remove;
  long lines = shown[edit].block.lines;
  long at = remove ? scan.place : scan.after;
  long rest = scan.lines - at - (remove ? lines : 0);
  long before = at < kContext ? at : kContext;
  long behind = rest < kContext ? rest : kContext;
  long added = remove ? 0 : lines;
  long removed = remove ? lines : 0;
  WriteMessageLine(message::kDiffOld, entry.fileName);
  WriteMessageLine(message::kDiffNew, entry.fileName);
  WriteText(standardOutput, message::kDiffHunk);
  WriteRange(at - before + (before + removed + behind > 0 ? 1 : 0), before + removed + behind);
  WriteText(standardOutput, message::kDiffHunkNew);
  WriteRange(at - before + (before + added + behind > 0 ? 1 : 0), before + added + behind);
  WriteMessageLine(message::kDiffHunkEnd, "");

  // The target with the block in it, from the first line of context to the last.
  if (!remove) Insert(pieces, pieceCount, edit, at, lines);
  VirtualTarget target;
  OpenVirtual(target, source, pieces, pieceCount);
  LineUse use{};
  for (long line = 0; line < at + lines + behind; ++line) {
    bool context = line >= at - before;
    use.output = context ? &standardOutput : nullptr;
    if (context) {
      bool changed = line >= at && line < at + lines;
      const char* mark = remove ? message::kDiffRemoved : message::kDiffAdded;
      WriteText(standardOutput, changed ? mark : message::kDiffContext);
    }
    ReadVirtualLine(target, use);
  }
  CloseText(target.stream);
  CheckIo();
}

}  // namespace

void NamePendingCopy(const char* target) {
  std::strcpy(pendingTarget, target);
  WriteMessageLine(message::kPendingCopy, target);
}

void ShowEdit(const FileEntry& entry) {
  if (shown == nullptr) shown = static_cast<Shown*>(GetMem(files.Count() * sizeof(Shown)));
  LineBlock block = ExpandedBlock(entry);

  // The target and its pieces, as the copy-back that is pending and the earlier edits leave it.
  TextStream target;
  OpenText(target, entry.fileName);
  CheckIo();
  const char* source = entry.fileName;
  if (pendingTarget[0] != '\0' && ReachesSameFile(target, pendingTarget)) source = kTemporaryFile;
  auto* pieces = static_cast<Piece*>(GetMem((2 * shownCount + 3) * sizeof(Piece)));
  long pieceCount = 1;
  pieces[0] = {-1, 0, kToTheEnd};
  long latest = -1;
  for (long i = 0; i < shownCount; ++i) {
    if (shown[i].at >= 0 && ReachesSameFile(target, shown[i].entry->fileName)) latest = i;
  }
  bool rewritten = latest >= 0;
  Drop drop = latest < 0 || editOptions.remove ? Drop{} : DropEndOfText(shown[latest].block);
  for (long i = 0; i <= latest; ++i) {
    if (shown[i].at >= 0 && ReachesSameFile(target, shown[i].entry->fileName)) {
      if (editOptions.remove) {
        Remove(pieces, pieceCount, shown[i].at, shown[i].block.lines);
      } else {
        Insert(pieces, pieceCount, i, shown[i].at, shown[i].block.lines);
      }
    }
  }
  CloseText(target);
  CheckIo();

  bool lookForIt = editOptions.addOnlyIfMissing || editOptions.remove;
  Scan scan = Look(entry, source, pieces, pieceCount, block, lookForIt);
  long edit = shownCount++;
  shown[edit] = {&entry, block, -1};
  bool unchanged = editOptions.remove ? scan.place < 0 : scan.place >= 0;
  if (unchanged) {
    WriteMessageLine(editOptions.remove ? message::kNotThere : message::kAlreadyThere,
                     entry.fileName);
    if (drop.mark != nullptr) {
      // Left as it is, the target keeps its 1Ah for the edits after this one.
      *drop.mark = kEndOfText;
      shown[latest].block.lines = drop.lines;
    }
  } else {
    if (scan.unmatched && !editOptions.remove) {
      RefuseUnmatched(entry);
      NoteUnmatched(entry);
    }
    // A target rewritten before in this run has only CR LF line ends and no 1Ah but the one that
    // its latest edit may have put at its end.
    bool lineEnds = rewritten ? drop.lineEnd : scan.lineEndChanges;
    bool dropsText = rewritten ? drop.mark != nullptr : scan.dropsText;
    if (lineEnds || dropsText) {
      WriteText(standardOutput, message::kNote);
      if (lineEnds) WriteText(standardOutput, message::kNoteLineEnds);
      if (lineEnds && dropsText) WriteText(standardOutput, message::kNoteAnd);
      if (dropsText) WriteText(standardOutput, message::kNoteEndOfText);
      WriteMessageLine("", "");
    }
    WriteDiff(entry, source, pieces, pieceCount, scan, edit);
    shown[edit].at = editOptions.remove ? scan.place : scan.after;
  }
  FreeMem(pieces);
}

long PlaceOfBlock(const FileEntry& entry, long& lines) {
  LineBlock block = ExpandedBlock(entry);
  const Piece whole{-1, 0, kToTheEnd};
  long place = Look(entry, entry.fileName, &whole, 1, block, true).place;
  lines = block.lines;
  FreeMem(block.text);
  const char* message = editOptions.remove ? message::kNotThere : message::kAlreadyThere;
  if ((place < 0) == editOptions.remove) WriteMessageLine(message, entry.fileName);
  return place;
}
