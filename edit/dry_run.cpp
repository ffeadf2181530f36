// The dry run and the test of the switch -u: ShowEdit, NamePendingCopy, NewTextAlreadyThere.
// Nothing here writes a file. A target that edits shown before in the same run would have changed
// is read as a sequence of pieces: runs of its own lines, streamed from the file, and the new lines
// of those edits, held in memory where each edit put them. So the dry run needs no copy of a
// target, and memory does not grow with a target's size.
#include "edit/dry_run.h"

#include <cstring>

#include "config/config_reader.h"
#include "edit/edit_options.h"
#include "edit/edit_pass.h"
#include "edit/line_match.h"
#include "edit/line_template.h"
#include "platform/heap.h"
#include "platform/io_failure.h"
#include "platform/messages.h"
#include "platform/text_stream.h"

namespace {

constexpr long kToTheEnd = 0x7FFFFFFF;
constexpr long kContext = 3;  // lines of context before and after a change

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

// The test whether the new lines stand among the lines read as consecutive whole lines (a search
// for a run of lines, one line at a time, without going back): equal[j] tells whether new line j
// equals the line under reading so far, standing[j] whether the last j lines read equal new lines
// 0 to j - 1.
struct Presence {
  const char* text;
  long lines;
  const char** start;
  std::size_t* length;
  bool* equal;
  bool* standing;
  long equalCount;
  std::size_t offset;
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

void WriteMessageLine(const char* message, const char* text) {
  WriteText(standardOutput, message);
  WriteText(standardOutput, text);
  WriteLineEnd(standardOutput);
  CheckIo();
}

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
    ConfigError(entry.lineNumber, entry.configLine);
  }
  for (const char* line = added.text; *LineEndOf(line) != '\0'; line = NextLineOf(line)) {
    ++added.lines;
  }
  return added;
}

// True when the open target and the file of that name are one file, by whatever names or links.
bool ReachesSameFile(const TextStream& target, const char* name) {
  TextStream other;
  OpenText(other, name);
  if (TakeIoFailure() != 0) return false;
  bool same = SameFile(target, other);
  CloseText(other);
  TakeIoFailure();
  return same;
}

// Puts the lines of shown[edit] (count of them) after the first `after` lines of the pieces.
void Insert(Piece* pieces, long& pieceCount, long edit, long after, long count) {
  long at = 0;
  long lines = 0;
  while (at < pieceCount && after - lines >= pieces[at].count) lines += pieces[at++].count;
  long into = after - lines;  // lines of pieces[at] before the new ones
  long moved = into > 0 ? 2 : 1;
  for (long i = pieceCount - 1; i >= at; --i) pieces[i + moved] = pieces[i];
  pieceCount += moved;
  if (into > 0) {
    pieces[at + 2].first += into;
    if (pieces[at + 2].count != kToTheEnd) pieces[at + 2].count -= into;
    pieces[at].count = into;
    ++at;
  }
  pieces[at] = {edit, 0, count};
}

void EnterPiece(VirtualTarget& target) {
  const Piece& piece = target.pieces[target.current];
  target.left = piece.count;
  if (piece.edit < 0) return;
  target.next = shown[piece.edit].added.text;
  for (long i = 0; i < piece.first; ++i) target.next = NextLineOf(target.next);
}

void OpenVirtual(VirtualTarget& target, const char* source, const Piece* pieces, long count) {
  OpenText(target.stream, source);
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

void Compare(Presence& presence, const char* run, std::size_t count) {
  for (std::size_t i = 0; i < count && presence.equalCount > 0; ++i, ++presence.offset) {
    for (long j = 0; j < presence.lines; ++j) {
      if (presence.equal[j] &&
          (presence.offset >= presence.length[j] || presence.start[j][presence.offset] != run[i])) {
        presence.equal[j] = false;
        --presence.equalCount;
      }
    }
  }
}

void StartLine(Presence& presence) {
  for (long j = 0; j < presence.lines; ++j) presence.equal[j] = true;
  presence.equalCount = presence.lines;
  presence.offset = 0;
}

void EndLine(Presence& presence) {
  for (long j = presence.lines; j > 0; --j) {
    presence.standing[j] = presence.standing[j - 1] && presence.equal[j - 1] &&
                           presence.offset == presence.length[j - 1];
  }
  if (presence.standing[presence.lines]) presence.found = true;
  StartLine(presence);
}

// The presence test of the new lines, with its room on the heap (FreeMem of start gives it back).
Presence PresenceOf(const NewText& added) {
  long lines = added.lines;
  void* room = GetMem(lines * (sizeof(const char*) + sizeof(std::size_t) + 2) + 1);
  Presence presence{
      added.text, lines, static_cast<const char**>(room), nullptr, nullptr, nullptr, 0, 0, false};
  presence.length = reinterpret_cast<std::size_t*>(presence.start + lines);
  presence.equal = reinterpret_cast<bool*>(presence.length + lines);
  presence.standing = presence.equal + lines;
  const char* line = added.text;
  for (long j = 0; j < lines; ++j, line = NextLineOf(line)) {
    presence.start[j] = line;
    presence.length[j] = static_cast<std::size_t>(LineEndOf(line) - line);
    presence.standing[j + 1] = false;
  }
  presence.standing[0] = true;
  StartLine(presence);
  return presence;
}

void Take(LineUse& use, const char* run, std::size_t count) {
  std::size_t keep = count < kTextSize - 1 - use.kept ? count : kTextSize - 1 - use.kept;
  std::memcpy(use.line + use.kept, run, keep);
  use.kept += keep;
  if (use.presence != nullptr) Compare(*use.presence, run, count);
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
  long lines;  // of the target
  long after;  // the place of the new lines: after this many lines
  bool found;  // the new lines stand in it already (looked for with presence only)
  bool lineEndChanges;
  bool dropsText;  // it ends at a 1Ah
};

Scan ScanTarget(VirtualTarget& target, const char* pattern, Presence* presence) {
  Scan scan{0, -1, false, false, false};
  LineUse use{};
  use.presence = presence;
  bool endMarker = IsEndMarker(pattern);
  while (!AtVirtualEnd(target)) {
    ReadVirtualLine(target, use);
    ++scan.lines;
    if (scan.after < 0 && !endMarker && LineMatches(target.stream, use.line, pattern)) {
      scan.after = scan.lines;
    }
  }
  if (scan.after < 0) scan.after = scan.lines;
  scan.found = presence != nullptr && presence->found;
  scan.lineEndChanges = use.lineEndChanges;
  scan.dropsText = AtEndOfTextCharacter(target.stream);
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
  for (long i = 0; i < shownCount; ++i) {
    if (shown[i].after >= 0 && ReachesSameFile(target, shown[i].entry->fileName)) {
      Insert(pieces, pieceCount, i, shown[i].after, shown[i].added.lines);
    }
  }
  CloseText(target);
  CheckIo();

  Presence presence{};
  if (editOptions.addOnlyIfMissing) presence = PresenceOf(added);
  VirtualTarget virtualTarget;
  OpenVirtual(virtualTarget, source, pieces, pieceCount);
  Scan scan =
      ScanTarget(virtualTarget, entry.pattern, editOptions.addOnlyIfMissing ? &presence : nullptr);
  FreeMem(presence.start);

  long edit = shownCount++;
  shown[edit] = {&entry, added, -1};
  if (scan.found) {
    WriteMessageLine(message::kAlreadyThere, entry.fileName);
    FreeMem(added.text);
  } else {
    // A target rewritten before in this run has only CR LF line ends and no 1Ah.
    if (pieceCount == 1 && (scan.lineEndChanges || scan.dropsText)) {
      WriteText(standardOutput, message::kNote);
      if (scan.lineEndChanges) WriteText(standardOutput, message::kNoteLineEnds);
      if (scan.lineEndChanges && scan.dropsText) WriteText(standardOutput, message::kNoteAnd);
      if (scan.dropsText) WriteText(standardOutput, message::kNoteEndOfText);
      WriteMessageLine("", "");
    }
    WriteDiff(entry, source, pieces, pieceCount, scan, edit);
    shown[edit].after = scan.after;
  }
  FreeMem(pieces);
}

bool NewTextAlreadyThere(const FileEntry& entry) {
  NewText added = Expanded(entry);
  Presence presence = PresenceOf(added);
  const Piece whole{-1, 0, kToTheEnd};
  VirtualTarget target;
  OpenVirtual(target, entry.fileName, &whole, 1);
  bool found = ScanTarget(target, entry.pattern, &presence).found;
  FreeMem(presence.start);
  FreeMem(added.text);
  if (found) WriteMessageLine(message::kAlreadyThere, entry.fileName);
  return found;
}
