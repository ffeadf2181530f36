// The edit pass over the target files: EditAllFiles, EditFile, and the reports of a target that
// cannot be opened, a faulty template and a failed copy-back.
#include "edit/edit_pass.h"

#include "config/config_reader.h"
#include "edit/copy_back.h"
#include "edit/line_match.h"
#include "edit/line_template.h"
#include "platform/io_failure.h"
#include "platform/messages.h"
#include "platform/process.h"
#include "platform/text_memory.h"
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

[[noreturn]] void CopyFailed(const char* fileName) {
  WriteMessageLine(message::kNotCopied, fileName);
  EndProgram(kExitCopyFailed);
}

// True when the target, opened under whatever name or link, is the temporary file itself. The
// temporary file is never reached through a link: one of that name is refused when it is created.
bool IsTemporaryFile(const TextStream& target) {
  TextStream temporary;
  OpenText(temporary, kTemporaryFile, LinkRule::Refuse);
  if (TakeIoFailure() != 0) return false;
  bool same = SameFile(target, temporary);
  CloseText(temporary);
  TakeIoFailure();
  return same;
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

  // The temporary file cannot be edited through itself: its content would be lost.
  if (IsTemporaryFile(target)) CopyFailed(entry.fileName);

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

  if (CopyFile(kTemporaryFile, entry.fileName) != kCopyDone) CopyFailed(entry.fileName);
}
