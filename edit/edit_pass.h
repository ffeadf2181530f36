// The edit pass: every configured target file gets its new line through the temporary file.
#pragma once

#include "config/tables.h"
#include "platform/text_stream.h"

// The temporary file in the current directory; it is left in place after the run.
constexpr char kTemporaryFile[] = "Talvek.TMP";

// Edits the target of every file edit, in order. Returns when all are done.
void EditAllFiles();

// Copies the target into the temporary file with the new line after the first matching line, or
// after the last line, and copies the result back over the target.
void EditFile(const FileEntry& entry);

// Writes message and text as one line of the standard output.
void WriteMessageLine(const char* message, const char* text);

// True when the open target and the file of that name are one file, by whatever names or links
// the target was opened; under LinkRule::Refuse a name that is a link reaches no file.
bool ReachesSameFile(const TextStream& target, const char* name, LinkRule links = LinkRule::Follow);
