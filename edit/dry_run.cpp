// The dry run and the test of the switch -u: ShowEdit, NamePendingCopy, NewTextAlreadyThere.
// Nothing here writes a file. A target that edits shown before in the same run would have changed
// is read as a sequence of pieces: runs of its own lines, streamed from the file, and the new lines
// of those edits, held in memory where each edit put them. So the dry run needs no copy of a
// target, and memory does not grow with a target's size.
#include "edit/dry_run.h"

#include "edit/edit_options.h"
#include "edit/edit_pass.h"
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

// An edit's new text: its template expanded, the lines separated by CR LF, the last without.
struct NewText {
  char* text;
  long lines;
};

// An edit that the dry run has shown, for the later edits of the same target.
struct Shown {
  const FileEntry* entry;
  NewText added;
  long after;  // the new lines follow this many lines of the target as it was before
};
Shown* shown = nullptr;
long shownCount = 0;
char pendingTarget[kTextSize] = "";

// Lines of a target as edits left it: the target's own lines from first on (edit -1, count
// kToTheEnd for the rest), or lines of the new text of shown[edit].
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
};

// The test whether the new lines stand among the lines read as consecutive whole lines, one line
// at a time, without going back: standing[j] tells whether the last j lines read equal new lines 0
// to j - 1. Of the line under reading, head keeps as much as the longest new line and one more
// character, which is enough to tell whether it equals one, and length counts all of it.
struct Presence {
  const char* text;
  long lines;
  bool* standing;
  char* head;
  std::size_t room;
  std::size_t length;
  bool found;
};

// What is done with each line read: its first 255 characters are kept for the pattern, and it is
// compared with the new lines and written when asked.
struct LineUse {
  char line[kTextSize];
  std::size_t kept;
  Presence* presence;
  TextStream* output;
  bool lineEndChanges;  // a line of the target's own ended otherwise than with CR LF
};

// The end of the line of a new text that begins at line, and the start of the next one.
const char* LineEndOf(const char* line) {
  const char* end = std::strchr(line, '\r');
  return end == nullptr ? line + std::strlen(line) : end;
}
const char* NextLineOf(const char* line) {
  const char* end = LineEndOf(line);
  if (*end == '\r') ++end;
  return *end == '\n' ? end + 1 : end;
}

NewText Expanded(const FileEntry& entry) {
  NewText added{nullptr, 1};
  std::size_t length = 0;
  if (ExpandTemplate(entry.lineTemplate, added.text, length) != TemplateResult::Done) {
    ReportFaultyTemplate(entry);
  }
  for (const char* line = added.text; *LineEndOf(line) != '\0'; line = NextLineOf(line)) {
    ++added.lines;
  }
  return added;
}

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
Drop DropEndOfText(NewText& added) {
  Drop drop{std::strchr(added.text, kEndOfText), false, added.lines};
  if (drop.mark == nullptr) return drop;
  *drop.mark = '\0';
  drop.lineEnd = drop.mark != added.text && drop.mark[-1] != '\n';
  if (!drop.lineEnd) --added.lines;  // the 1Ah stood on a line of its own, which is no line then
  return drop;
}

// Puts the lines of shown[edit] (count of them) after the first `after` lines of the pieces: the
// piece in which that place lies is split in two around them (either part may be empty).
void Insert(Piece* pieces, long& pieceCount, long edit, long after, long count) {
  long at = 0;
  long lines = 0;
  while (after - lines >= pieces[at].count) lines += pieces[at++].count;
  long into = after - lines;  // lines of pieces[at] before the new ones
  for (long i = pieceCount - 1; i >= at; --i) pieces[i + 2] = pieces[i];
  pieceCount += 2;
  pieces[at].count = into;
  pieces[at + 1] = {edit, 0, count};
  pieces[at + 2].first += into;
  pieces[at + 2].count -= into;  // the rest of a target stays "to the end"
}

void EnterPiece(VirtualTarget& target) {
  const Piece& piece = target.pieces[target.current];
  target.left = piece.count;
  if (piece.edit < 0) return;
  target.next = shown[piece.edit].added.text;
  for (long i = 0; i < piece.first; ++i) target.next = NextLineOf(target.next);
}

void OpenVirtual(VirtualTarget& target, const char* source, const Piece* pieces, long count) {
  OpenTarget(target.stream, source);
  CheckIo();
  target.pieces = pieces;
  target.pieceCount = count;
  target.current = 0;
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

// True when the line under reading equals the new line that begins at line.
bool HeadEquals(const Presence& presence, const char* line) {
  std::size_t length = static_cast<std::size_t>(LineEndOf(line) - line);
  if (length != presence.length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    if (presence.head[i] != line[i]) return false;
  }
  return true;
}

void EndLine(Presence& presence) {
  bool before = true;  // standing[j - 1] before this line
  const char* line = presence.text;
  for (long j = 1; j <= presence.lines; ++j, line = NextLineOf(line)) {
    bool was = presence.standing[j];
    presence.standing[j] = before && HeadEquals(presence, line);
    before = was;
  }
  if (presence.standing[presence.lines]) presence.found = true;
  presence.length = 0;
}

// The presence test of the new lines, with its room on the heap (FreeMem of standing gives it
// back).
Presence PresenceOf(const NewText& added) {
  std::size_t longest = 0;
  const char* line = added.text;
  for (long j = 0; j < added.lines; ++j, line = NextLineOf(line)) {
    std::size_t length = static_cast<std::size_t>(LineEndOf(line) - line);
    if (length > longest) longest = length;
  }
  std::size_t flags = static_cast<std::size_t>(added.lines) + 1;
  auto* standing = static_cast<bool*>(GetMem(flags + longest + 1));
  for (std::size_t j = 0; j < flags; ++j) standing[j] = false;
  return {added.text,  added.lines, standing, reinterpret_cast<char*>(standing + flags),
          longest + 1, 0,           false};
}

// Appends what fits of count characters at run to text, which holds length of room already.
void Keep(char* text, std::size_t room, std::size_t& length, const char* run, std::size_t count) {
  std::size_t keep = count < room - length ? count : room - length;
  std::memcpy(text + length, run, keep);
  length += keep;
}

void Take(LineUse& use, const char* run, std::size_t count) {
  Keep(use.line, kTextSize - 1, use.kept, run, count);
  if (use.presence != nullptr) {
    Presence& presence = *use.presence;
    std::size_t kept = presence.length < presence.room ? presence.length : presence.room;
    Keep(presence.head, presence.room, kept, run, count);
    presence.length += count;
  }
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
  } else {
    Take(use, target.next, static_cast<std::size_t>(LineEndOf(target.next) - target.next));
    target.next = NextLineOf(target.next);
  }
  use.line[use.kept] = '\0';
  if (use.presence != nullptr) EndLine(*use.presence);
  if (use.output != nullptr) {
    WriteLineEnd(*use.output);
    CheckIo();
  }
}

// What one reading of a target found.
struct Scan {
  long lines;      // of the target
  long after;      // the place of the new lines: after this many lines
  bool found;      // the new lines stand in it already (looked for with presence only)
  bool unmatched;  // no line matches the pattern, which is not the end marker
  bool lineEndChanges;
  bool dropsText;  // it ends at a 1Ah
};

// Reads the target in its pieces from source once: the place of the new text, and with
// lookForIt whether it stands there already, which the line that says so then tells.
Scan Look(const FileEntry& entry, const char* source, const Piece* pieces, long pieceCount,
          const NewText& added, bool lookForIt) {
  Scan scan{0, -1, false, false, false, false};
  Presence presence{};
  if (lookForIt) presence = PresenceOf(added);
  LineUse use{};
  use.presence = lookForIt ? &presence : nullptr;
  VirtualTarget target;
  OpenVirtual(target, source, pieces, pieceCount);
  bool endMarker = IsEndMarker(entry.pattern);
  while (!AtVirtualEnd(target)) {
    ReadVirtualLine(target, use);
    ++scan.lines;
    if (scan.after < 0 && !endMarker && LineMatches(target.stream, use.line, entry.pattern)) {
      scan.after = scan.lines;
    }
  }
  scan.unmatched = scan.after < 0 && !endMarker;
  if (scan.after < 0) scan.after = scan.lines;
  scan.found = presence.found;
  scan.lineEndChanges = use.lineEndChanges;
  scan.dropsText = AtEndOfTextCharacter(target.stream);
  RefuseLfLineEnds(target.stream, entry.fileName);
  CloseText(target.stream);
  CheckIo();
  FreeMem(presence.standing);
  if (scan.found) WriteMessageLine(message::kAlreadyThere, entry.fileName);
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

void WriteDiff(const FileEntry& entry, const char* source, Piece* pieces, long pieceCount,
               const Scan& scan, long edit) {
  long lines = shown[edit].added.lines;
  long before = scan.after < kContext ? scan.after : kContext;
  long behind = scan.lines - scan.after < kContext ? scan.lines - scan.after : kContext;
  WriteMessageLine(message::kDiffOld, entry.fileName);
  WriteMessageLine(message::kDiffNew, entry.fileName);
  WriteText(standardOutput, message::kDiffHunk);
  WriteRange(scan.after - before + (before + behind > 0 ? 1 : 0), before + behind);
  WriteText(standardOutput, message::kDiffHunkNew);
  WriteRange(scan.after - before + 1, before + lines + behind);
  WriteMessageLine(message::kDiffHunkEnd, "");

  // The target as this edit leaves it, from the first line of context to the last.
  Insert(pieces, pieceCount, edit, scan.after, lines);
  VirtualTarget target;
  OpenVirtual(target, source, pieces, pieceCount);
  LineUse use{};
  for (long line = 0; line < scan.after + lines + behind; ++line) {
    bool context = line >= scan.after - before;
    use.output = context ? &standardOutput : nullptr;
    if (context) {
      bool added = line >= scan.after && line < scan.after + lines;
      WriteText(standardOutput, added ? message::kDiffAdded : message::kDiffContext);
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
  NewText added = Expanded(entry);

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
    if (shown[i].after >= 0 && ReachesSameFile(target, shown[i].entry->fileName)) {
      latest = i;
    }
  }
  Drop drop = latest < 0 ? Drop{} : DropEndOfText(shown[latest].added);
  for (long i = 0; i <= latest; ++i) {
    if (shown[i].after >= 0 && ReachesSameFile(target, shown[i].entry->fileName)) {
      Insert(pieces, pieceCount, i, shown[i].after, shown[i].added.lines);
    }
  }
  CloseText(target);
  CheckIo();

  Scan scan = Look(entry, source, pieces, pieceCount, added, editOptions.addOnlyIfMissing);
  long edit = shownCount++;
  shown[edit] = {&entry, added, -1};
  if (!scan.found) {
    if (scan.unmatched) {
      RefuseUnmatched(entry);
      NoteUnmatched(entry);
    }
    // A target rewritten before in this run has only CR LF line ends and no 1Ah but the one that
    // its latest edit may have put at its end.
    bool lineEnds = pieceCount == 1 ? scan.lineEndChanges : drop.lineEnd;
    bool dropsText = pieceCount == 1 ? scan.dropsText : drop.mark != nullptr;
    if (lineEnds || dropsText) {
      WriteText(standardOutput, message::kNote);
      if (lineEnds) WriteText(standardOutput, message::kNoteLineEnds);
      if (lineEnds && dropsText) WriteText(standardOutput, message::kNoteAnd);
      if (dropsText) WriteText(standardOutput, message::kNoteEndOfText);
      WriteMessageLine("", "");
    }
    WriteDiff(entry, source, pieces, pieceCount, scan, edit);
    shown[edit].after = scan.after;
  } else if (drop.mark != nullptr) {
    // Left as it is, the target keeps its 1Ah for the edits after this one.
    *drop.mark = kEndOfText;
    shown[latest].added.lines = drop.lines;
  }
  FreeMem(pieces);
}

bool NewTextAlreadyThere(const FileEntry& entry) {
  NewText added = Expanded(entry);
  const Piece whole{-1, 0, kToTheEnd};
  bool found = Look(entry, entry.fileName, &whole, 1, added, true).found;
  FreeMem(added.text);
  return found;
}
