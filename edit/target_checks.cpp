// The refusals of a target that has been read and the dry run's note of a pattern that matched
// nothing: RefuseLfLineEnds, RefuseUnmatched, NoteUnmatched.
#include "edit/target_checks.h"

#include "edit/edit_options.h"
#include "platform/io_failure.h"
#include "platform/messages.h"
#include "platform/process.h"

namespace {

constexpr int kExitRefused = 1;

// Writes the pattern as a FILE line writes it, its escapes for the characters that need one.
void WritePattern(const char* pattern) {
  for (const char* next = pattern; next != nullptr && *next != '\0'; ++next) {
    switch (*next) {
      case '\t':
        WriteText(standardOutput, "\\T");
        break;
      case '\x1A':
        WriteText(standardOutput, "\\E");
        break;
      case '\\':
        WriteText(standardOutput, "\\\\");
        break;
      case '\r':
        if (next[1] == '\n') {
          WriteText(standardOutput, "\\N");
          ++next;
          break;
        }
        [[fallthrough]];
      default:
        WriteChar(standardOutput, *next);
    }
  }
}

void EndLine() {
  WriteLineEnd(standardOutput);
  CheckIo();
}

}  // namespace

void RefuseLfLineEnds(const TextStream& target, const char* fileName) {
  if (!LineEndsAreLfAlone(target)) return;
  WriteText(standardOutput, message::kLfLineEnds);
  WriteText(standardOutput, fileName);
  WriteText(standardOutput, message::kLfLineEndsConvert);
  WriteText(standardOutput, fileName);
  EndLine();
  EndProgram(kExitRefused);
}

void RefuseUnmatched(const FileEntry& entry) {
  if (!editOptions.unmatchedIsError) return;
  WriteText(standardOutput, message::kUnmatched);
  WriteText(standardOutput, entry.fileName);
  WriteText(standardOutput, message::kUnmatchedPattern);
  WritePattern(entry.pattern);
  EndLine();
  EndProgram(kExitRefused);
}

void NoteUnmatched(const FileEntry& entry) {
  WriteText(standardOutput, message::kNote);
  WriteText(standardOutput, message::kNoteUnmatched);
  WritePattern(entry.pattern);
  EndLine();
}
