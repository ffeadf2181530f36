// The edit pass: every configured target file gets its new line through the temporary file.
#pragma once

#include "config/tables.h"

// The temporary file in the current directory; it is left in place after the run.
constexpr char kTemporaryFile[] = "Talvek.TMP";

// Edits the target of every file edit, in order. Returns when all are done.
void EditAllFiles();

// Copies the target into the temporary file with the new line after the first matching line, or
// after the last line, and copies the result back over the target.
void EditFile(const FileEntry& entry);
