// The edit pass over the target files: EditAllFiles, EditFile, the finishing of a copy-back that an
// earlier run left unfinished, and the reports of a target that cannot be opened, a faulty
// template and a failed copy-back.
#include "edit/edit_pass.h"

#include "config/config_reader.h"
#include "edit/copy_back.h"
#include "edit/copy_record.h"
#include "edit/line_match.h"
#include "edit/line_template.h"
#include "platform/io_failure.h"
#include "platform/messages.h"
#include "platform/process.h"
#include "platform/text_stream.h"

namespace {

constexpr int kExitTargetNotOpened = 1;
constexpr int kExitCopyFailed = 255;

void WriteMessageLine(const char* message, const char* fileName) {
  WriteText(standardOutput, message);
  WriteText(standardOutput, fileName);
  WriteLineEnd(standardOutput);
  CheckIo();
}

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

// True when the target, opened under whatever name or link, is the file of that name in the
// current directory. Those files are never reached through a link: they are refused when created.
bool IsFile(const TextStream& target, const char* name) {
  TextStream own;
  OpenText(own, name, LinkRule::Refuse);
  if (TakeIoFailure() != 0) return false;
  bool same = SameFile(target, own);
  CloseText(own);
  TakeIoFailure();
  return same;
}

// Finishes the copy-back that the record names, when a run ended before it was done, and removes
// the record. When it fails again, the record stays for the next run.
void FinishInterruptedCopy() {
  char target[kTextSize];
  if (!ReadCopyRecord(target)) return;
  WriteMessageLine(message::kFinishingCopy, target);
  int result = CopyFile(kTemporaryFile, target);
  if (result != kCopyDone) CopyFailed(target, result);
  RemoveCopyRecord();
}

// Copies lines of target to the temporary file, every byte of each: with untilMatch up to and
// including the first line that matches the pattern, otherwise up to the end.
void CopyLines(TextStream& target, TextStream& temporary, const char* pattern, bool untilMatch) {
  char line[kTextSize];
  for (;;) {
    bool atEnd = AtEnd(target);
    CheckIo();
    if (atEnd) return;
    CopyLine(target, temporary, line, kTextSize - 1);
    CheckIo();
    if (untilMatch && LineMatches(target, line, pattern)) return;
  }
}

}  // namespace

void EditAllFiles() {
  FinishInterruptedCopy();
  files.VisitInOrder([](const FileEntry& entry) { EditFile(entry); });
}

void EditFile(const FileEntry& entry) {
  WriteMessageLine(message::kEditing, entry.fileName);

  TextStream target;
  OpenText(target, entry.fileName);
  if (TakeIoFailure() != 0) {
    WriteMessageLine(message::kNotOpened, entry.fileName);
    EndProgram(kExitTargetNotOpened);
  }

  // Neither the temporary file nor the record can be edited through itself: the content would be
  // lost.
  if (IsFile(target, kTemporaryFile) || IsFile(target, kCopyRecordFile)) {
    CopyFailed(entry.fileName, kCopySameName);
  }

  TextStream temporary;
  CreateText(temporary, kTemporaryFile, LinkRule::Refuse);
  CheckIo();
  CopyLines(target, temporary, entry.pattern, true);
  // A faulty template is reported with the FILE line that holds it.
  if (WriteExpandedLine(temporary, entry.lineTemplate) != TemplateResult::Done) {
    ConfigError(entry.lineNumber, entry.configLine);
  }
  CopyLines(target, temporary, nullptr, false);
  CloseText(temporary);
  CheckIo();
  CloseText(target);
  CheckIo();

  // From the record's end to its removal a run ended at any moment leaves the copy-back to the
  // next run. A target filled only in part keeps the record; one that was not touched needs none.
  WriteCopyRecord(entry.fileName);
  int result = CopyFile(kTemporaryFile, entry.fileName);
  if (result != kCopyDiskFull) RemoveCopyRecord();
  if (result != kCopyDone) CopyFailed(entry.fileName, result);
}
