// What an edit would change, and whether a target already holds an edit's new text: the dry run
// (switch -n) and the edit that adds only what is missing (switch -u).
#pragma once

#include "config/tables.h"
#include "platform/process.h"

// The dry run of one edit, after the edit pass has announced it, opened its target and found
// nothing to refuse: writes what the edit would change as a unified diff with three lines of
// context, each line ending with CR LF, and changes nothing. The target is read as the edits shown
// before in this run would have left it, and as the pending copy-back (NamePendingCopy) would have
// left it. With -u, a new text that already stands in the target gets the line that says so in
// place of a diff, and counts as not added. A line says so when the rewrite would also change
// line ends or drop text behind a 1Ah. A faulty template is reported as a configuration error.
void ShowEdit(const FileEntry& entry);

// Writes the line that names a copy-back that an earlier run did not finish (kept in target), for
// the dry run, which reads that target as the copy-back would leave it.
void NamePendingCopy(const char* target);

// True when the target holds every line of the entry's new text, in order, as consecutive whole
// lines, byte for byte as the lines are read; the line that says so has then been written. The
// target is read once, line by line. A faulty template is reported as a configuration error.
bool NewTextAlreadyThere(const FileEntry& entry);
