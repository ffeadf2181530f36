// The edit pass over the target files: EditAllFiles, EditFile, the check of every template before
// anything is touched, the locks that keep other runs away from the temporary file and from the
// target being edited, the finishing of a copy-back that an earlier run left unfinished, and the
// reports of a target that cannot be opened, a failed copy-back and a lock that another run does
// not give up. With DEL each edit takes its new text out again. The dry run (-n), and the places
// of a new text (-u, DEL), are edit/dry_run.h's.
#include "edit/edit_pass.h"

#include "config/config_reader.h"
#include "edit/backup.h"
#include "edit/copy_back.h"
#include "edit/copy_record.h"
#include "edit/dry_run.h"
#include "edit/edit_options.h"
#include "edit/line_match.h"
#include "edit/line_template.h"
#include "edit/target_checks.h"
#include "platform/file_lock.h"
#include "platform/io_failure.h"
#include "platform/messages.h"
#include "platform/process.h"
#include "platform/text_memory.h"
#include "platform/text_stream.h"

namespace {

constexpr int kExitTargetNotOpened = 1;
constexpr int kExitCopyFailed = 255;
constexpr int kExitStillLocked = 255;
constexpr int kExitBackupFailed = 1;
constexpr IoCode kFailureAccessDenied = 5;
// The longest a run waits for the lock of a file that another run holds.
constexpr std::uint32_t kLongestWaitMilliseconds = 60000;

// The run's lock of the temporary file, from before its first change to the end of the run.
FileLock temporaryLock;

// Reports a copy-back that did not give kCopyDone and ends the program. After a target that could
// not be created or was filled only in part, the temporary file holds the whole new text: the
// report then says so and what to do.
[[noreturn]] void CopyFailed(const char* fileName, int result) {
  WriteMessageLine(message::kNotCopied, fileName);
  if (result == kCopyDestinationNotCreated || result == kCopyDiskFull) {
    WriteMessageLine(message::kNewTextKept, fileName);
  }
  EndProgram(kExitCopyFailed);
}

[[noreturn]] void NotOpened(const char* fileName) {
  WriteMessageLine(message::kNotOpened, fileName);
  EndProgram(kExitTargetNotOpened);
}

// Takes the lock of the file of that name. While another run holds it, says once that it waits,
// and waits; when the other run still holds it after the longest wait, ends the program, having
// changed nothing more.
void WaitForLock(FileLock& lock, const char* fileName) {
  bool held = TakeLock(lock, 0);
  CheckIo();
  if (held) return;
  WriteMessageLine(message::kWaitingForLock, fileName);
  held = TakeLock(lock, kLongestWaitMilliseconds);
  CheckIo();
  if (held) return;
  WriteMessageLine(message::kStillLocked, fileName);
  EndProgram(kExitStillLocked);
}

// Opens lock on the temporary file when the file is there and can be opened as the run's own;
// true when it did. One that is there but that the run cannot trust as its own (a link, a FIFO, a
// folder, a device, a file of two links, another user's or one that others may write) ends the
// run before anything is written.
bool OpenTemporaryLock(FileLock& lock = temporaryLock) {
  OpenLock(lock, kTemporaryFile, LinkRule::Refuse);
  IoCode code = TakeIoFailure();
  if (code == kFailureAccessDenied || (code == 0 && !IsOwnFile(lock))) {
    RefuseUntrusted(kTemporaryFile);
  }
  return code == 0;
}

// True when the target is the temporary file. Once the run holds its lock, the lock's handle is on
// the temporary file, and nothing needs to be opened to tell.
bool IsTemporaryFile(const TextStream& target) {
  if (temporaryLock.open) return IsLockedFile(temporaryLock, target);
  // The run's own files are never reached through a link: they are refused when created.
  return ReachesSameFile(target, kTemporaryFile, LinkRule::Refuse);
}

// True when the target is the record of a copy-back. Once the run holds the temporary file's lock
// and has removed the record, there is none.
bool IsCopyRecord(const TextStream& target) {
  if (temporaryLock.open && CopyRecordRemoved()) return false;
  return ReachesSameFile(target, kCopyRecordFile, LinkRule::Refuse);
}

// True when the temporary file is there and can be opened as the run's own; one that the run
// cannot trust ends it as OpenTemporaryLock does.
bool TemporaryFileThere() {
  FileLock lock;
  bool there = OpenTemporaryLock(lock);
  ReleaseLock(lock);
  return there;
}

// Finishes the copy-back that the record names, when a run ended before it was done, and removes
// the record, breaks waiting meanwhile; the run holds the lock of the temporary file. When it
// fails, the record stays for the next run.
void FinishInterruptedCopy() {
  char target[kTextSize];
  if (!ReadCopyRecord(target)) return;
  WriteMessageLine(message::kFinishingCopy, target);
  FileLock lock;
  OpenLock(lock, target);
  // A target that is gone is made anew by the copy-back; a device never takes the text.
  if (TakeIoFailure() == 0) {
    if (!IsOnDisk(lock)) CopyFailed(target, kCopyDestinationNotCreated);
    WaitForLock(lock, target);
  }
  SystemHoldBreaks();
  int result = CopyFile(kTemporaryFile, target);
  if (result == kCopyDone) RemoveCopyRecord();
  SystemLetBreaksThrough();
  if (result != kCopyDone) CopyFailed(target, result);
  ReleaseLock(lock);
}

// A temporary file that is there is locked first, and a copy-back that an earlier run left
// unfinished is finished before anything else; one that another run makes meanwhile is locked as
// well. Without the temporary file it was written for, a record cannot be finished. Kept out of
// line: its buffer is not on the stack while the targets are edited.
[[gnu::noinline]] void FinishBeforeEditing() {
  char target[kTextSize];
  bool there = OpenTemporaryLock();
  if (!there && ReadCopyRecord(target)) there = OpenTemporaryLock();
  if (there) {
    WaitForLock(temporaryLock, kTemporaryFile);
    FinishInterruptedCopy();
  } else if (ReadCopyRecord(target)) {
    CopyFailed(target, kCopySourceNotOpened);
  }
}

// A dry run locks nothing and finishes nothing: it names a copy-back that an earlier run left
// unfinished, or refuses it as a real run would. Out of line for the same reason.
[[gnu::noinline]] void NameUnfinishedCopy() {
  char target[kTextSize];
  bool there = TemporaryFileThere();
  if (!ReadCopyRecord(target)) return;
  if (!there) CopyFailed(target, kCopySourceNotOpened);
  NamePendingCopy(target);
}

// Copies lines of target to the temporary file, every byte of each: with untilMatch up to and
// including the first line that matches the pattern, otherwise up to the end. True when it
// stopped after a matching line.
bool CopyLines(TextStream& target, TextStream& temporary, const char* pattern, bool untilMatch) {
  char line[kTextSize];
  // The end marker matches the last line: a copy to the end puts the new line in the same place.
  LineTest test = MatchTest(pattern);
  bool toMatch = untilMatch && !IsEndMarker(pattern);
  bool matched = CopyLinesUntil(target, temporary, line, kTextSize - 1, toMatch ? &test : nullptr);
  CheckIo();
  return matched;
}

// With -b, before anything is changed: a backup that would lose a file's content, or share one
// name for two targets, ends the run. Out of line, as the report below: the buffer is not on the
// stack while the targets are edited.
[[gnu::noinline]] void RefuseLosingBackups() {
  char refused[kTextSize];
  if (!FindRefusedBackup(refused)) return;
  WriteMessageLine(message::kBackupRefused, refused);
  EndProgram(kExitBackupFailed);
}

// Reports the backup of target that cannot be written and ends the program.
[[noreturn, gnu::noinline]] void BackupNotWritten(const char* target) {
  char backup[kTextSize];
  BackupName(target, backup);
  WriteMessageLine(message::kBackupNotWritten, backup);
  EndProgram(kExitBackupFailed);
}

// The lines that CopyLineCount has still to copy, and its test, which stops the copy when none is
// left.
long linesToCopy = 0;
bool NoLinesLeft(TextStream&, const char*, std::size_t, const void*) { return --linesToCopy == 0; }

// Copies the next count lines of target to the temporary file, every byte of each. Out of line, as
// SkipLines: the line's buffer is not on the stack during the copy-back.
[[gnu::noinline]] void CopyLineCount(TextStream& target, TextStream& temporary, long count) {
  if (count == 0) return;
  char line[kTextSize];
  linesToCopy = count;
  LineTest test{NoLinesLeft, nullptr, false, {}};
  CopyLinesUntil(target, temporary, line, kTextSize - 1, &test);
  CheckIo();
}

// Reads past the next count lines of target.
[[gnu::noinline]] void SkipLines(TextStream& target, long count) {
  char line[kTextSize];
  for (long i = 0; i < count; ++i) {
    ReadLine(target, line, kTextSize - 1);
    CheckIo();
  }
}

}  // namespace

void WriteMessageLine(const char* message, const char* text) {
  WriteText(standardOutput, message);
  WriteText(standardOutput, text);
  WriteLineEnd(standardOutput);
  CheckIo();
}

bool ReachesSameFile(const TextStream& target, const char* name, LinkRule links) {
  TextStream other;
  OpenText(other, name, links);
  if (TakeIoFailure() != 0) return false;
  bool same = SameFile(target, other);
  CloseText(other);
  TakeIoFailure();
  return same;
}

void EditAllFiles() {
  // A faulty template ends the run before anything is touched, and so does a backup that would
  // lose a file's content.
  files.VisitInOrder([](const FileEntry& entry) { CheckTemplate(entry); });
  if (editOptions.backup && !editOptions.dryRun) RefuseLosingBackups();
  if (editOptions.dryRun) {
    NameUnfinishedCopy();
  } else {
    FinishBeforeEditing();
  }
  files.VisitInOrder([](const FileEntry& entry) { EditFile(entry); });
}

void EditFile(const FileEntry& entry) {
  WriteMessageLine(message::kEditing, entry.fileName);

  // A device, a FIFO or a socket is no file to edit: it is refused as one that cannot be opened,
  // before anything waits for it.
  TextStream target;
  OpenTarget(target, entry.fileName);
  if (TakeIoFailure() != 0 || !IsDiskFile(target)) NotOpened(entry.fileName);

  // Neither the temporary file nor the record can be edited through itself: the content would be
  // lost.
  if (IsTemporaryFile(target) || IsCopyRecord(target)) {
    CopyFailed(entry.fileName, kCopySameName);
  }
  if (editOptions.dryRun) {
    CloseText(target);
    CheckIo();
    ShowEdit(entry);
    return;
  }

  // The temporary file that the run makes is locked before it is made, and before the target:
  // a run holds the lock of one target at most, and takes it last. A temporary file that another
  // run has made is one in which that run may have left a copy-back unfinished.
  if (!temporaryLock.open) {
    bool created = false;
    OpenOrCreateLock(temporaryLock, kTemporaryFile, LinkRule::Refuse, created);
    CheckIo();
    if (!created && !IsOwnFile(temporaryLock)) RefuseUntrusted(kTemporaryFile);
    WaitForLock(temporaryLock, kTemporaryFile);
    if (!created) FinishInterruptedCopy();
  }

  // Nothing is read before no other run edits the target. The target's lock is held through the
  // handle it is read by, which stays open until the copy-back is done: its close gives the lock
  // back.
  FileLock lock = LockThrough(target);
  WaitForLock(lock, entry.fileName);
  // DEL takes out the lines where they stand; -u and DEL leave a target as it is where there is
  // nothing to do.
  long lines = 0;
  long place = -1;
  if (editOptions.remove || editOptions.addOnlyIfMissing) {
    place = PlaceOfBlock(entry, lines);
    if ((place < 0) == editOptions.remove) {
      CloseText(target);
      CheckIo();
      return;
    }
  }

  TextStream temporary;
  CreateText(temporary, kTemporaryFile, LinkRule::Refuse);
  CheckIo();
  bool matched = true;
  if (editOptions.remove) {
    CopyLineCount(target, temporary, place);
    SkipLines(target, lines);
  } else {
    matched = CopyLines(target, temporary, entry.pattern, true);
    if (WriteExpandedLine(temporary, entry.lineTemplate) != TemplateResult::Done) {
      ReportFaultyTemplate(entry);
    }
  }
  CopyLines(target, temporary, nullptr, false);
  // The new text is on the disk before the record that points to it.
  CommitText(temporary);
  CloseText(temporary);
  CheckIo();
  // The whole text has been read, and nothing of the target is changed yet.
  RefuseLfLineEnds(target, entry.fileName);
  if (!matched && !IsEndMarker(entry.pattern)) RefuseUnmatched(entry);
  // The backup is closed before the copy-back begins, as the temporary file is.
  if (editOptions.backup && !BackUp(entry, target)) BackupNotWritten(entry.fileName);

  // From the record's end to its removal a run ended at any moment leaves the copy-back to the
  // next run. A target filled only in part keeps the record; one that was not touched needs none.
  // A break waits from the record's start to its removal, so that the run it ends leaves the
  // target whole and no record.
  SystemHoldBreaks();
  WriteCopyRecord(entry.fileName);
  int result = CopyFile(kTemporaryFile, entry.fileName);
  if (result != kCopyDiskFull) RemoveCopyRecord();
  SystemLetBreaksThrough();
  if (result != kCopyDone) CopyFailed(entry.fileName, result);
  CloseText(target);
  CheckIo();
}
