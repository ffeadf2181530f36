// What an edit would change, and whether a target already holds an edit's new text: the dry run
// (switch -n), the edit that adds only what is missing (switch -u), and the place of the lines that
// DEL takes out.
#pragma once

#include "config/tables.h"
#include "platform/process.h"
#include "platform/text_stream.h"

// The dry run of one edit, after the edit pass has announced it, opened its target and found
// nothing to refuse: writes what the edit would change as a unified diff with three lines of
// context, each line ending with CR LF, and changes nothing. The target is read as the edits shown
// before in this run would have left it, and as the pending copy-back (NamePendingCopy) would have
// left it. With -u, a new text that already stands in the target gets the line that says so in
// place of a diff, and counts as not added; with DEL the diff shows the lines taken out, and a new
// text that stands nowhere gets the line that says so and counts as not taken out. A line says so
// when the rewrite would also change line ends or drop text behind a 1Ah. A faulty template is
// reported as a configuration error.
void ShowEdit(const FileEntry& entry);

// Writes the line that names a copy-back that an earlier run did not finish (kept in target), for
// the dry run, which reads that target as the copy-back would leave it.
void NamePendingCopy(const char* target);

// Where the entry's block (its template expanded) stands in the target, read once, line by line:
// the number of lines before it, or -1 when it stands nowhere, as consecutive whole lines that are
// equal under the case rule of the pattern matching once the blanks at their ends are left out.
// For -u that is the first place that holds it, and a place found gets the line that says so; with
// DEL the place that PlaceOfAdded (edit/line_block.h) gives, and a block not found gets the line
// that says so. lines receives the block's number of lines. A faulty template is reported as a
// configuration error.
long PlaceOfBlock(const FileEntry& entry, long& lines);
