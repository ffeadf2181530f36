// What refuses a target for its edit once it has been read, before anything of it is changed:
// lines that end with LF alone, and with -s a pattern that matches none of its lines; and the
// dry run's note of such a pattern. The edit pass and the dry run ask the same.
#pragma once

#include "config/tables.h"
#include "platform/text_stream.h"

// Ends the program with exit code 1 when the target, read to the end of its text, ends its lines
// with LF alone (LineEndsAreLfAlone); the message names it and the conversion that mends it.
void RefuseLfLineEnds(const TextStream& target, const char* fileName);

// For an edit whose pattern, not the end marker, matched no line of its target: with -s, ends the
// program with exit code 1, the message naming the target and the pattern; otherwise returns.
void RefuseUnmatched(const FileEntry& entry);

// The dry run's note line for such an edit: the new line goes after the last line.
void NoteUnmatched(const FileEntry& entry);
