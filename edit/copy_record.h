// The record of a copy-back under way: "Talvek.$$$" beside the temporary file names the target
// whose new text the temporary file holds, from before the copy-back begins until it is done, so
// that a run that was ended in the middle of a copy-back can be finished by the next one.
#pragma once

#include "platform/process.h"

// The record's file in the current directory, beside the temporary file.
constexpr char kCopyRecordFile[] = "Talvek.$$$";

// Writes the record that names target, whole and on the disk with its name and that of the
// temporary file beside it, before it returns: the file holds a mark, the name,
// its length, a check of both and an end mark, so that a record cut short anywhere (a run ended
// while writing it) is never taken for one. A failure ends the program with a run-time error (a
// record that the disk has no room for, with 101), after removing what was written of it.
void WriteCopyRecord(const char* target);
// True when the current directory holds a whole record; target then receives the name it holds.
// No record, or one that is not whole, gives false. A record that the run cannot trust (one that
// cannot be opened for writing, is not the running user's own file, or names the temporary file
// or itself) ends the program with RefuseUntrusted; one that cannot be read, with a run-time
// error.
bool ReadCopyRecord(char (&target)[kTextSize]);
// Ends the program with exit code 255, having changed nothing, after the line that names the
// run's own file (the record or the temporary file) that it cannot trust and says what to do.
[[noreturn]] void RefuseUntrusted(const char* name);
// Removes the record, the removal on the disk before it returns; a failure ends the program with
// a run-time error.
void RemoveCopyRecord();
// True when this run has removed the record and written none since: while the run holds the lock
// of the temporary file, no other run makes one, so there is none.
bool CopyRecordRemoved();
