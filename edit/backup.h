// Backups (-b): before the run changes a target for the first time, its bytes as they were are kept
// beside it, under its name with the extension replaced by .BAK.
#pragma once

#include "config/tables.h"
#include "platform/process.h"
#include "platform/text_stream.h"

// The backup's name of target: the name with its extension (from the last dot after the last
// "\", "/" or ":") replaced by ".BAK", or with ".BAK" added where it has none. False when that does
// not fit a text.
bool BackupName(const char* target, char (&backup)[kTextSize]);

// Looks, before the run changes anything, for a backup that would lose something: one whose name
// does not fit, one that two different targets would share, one that is the temporary file, the
// record of a copy-back, the configuration or a target of the run, by whatever names or links.
// True when there is one; refused then receives its name. A backup that is not there yet is made
// empty for the time of the test, and removed again.
bool FindRefusedBackup(char (&refused)[kTextSize]);

// Before the target of entry, open as target, is changed: writes its backup, with the target's
// date and time, unless this run has written one of that file already. False when the backup
// cannot be written: a file in the way that is not a regular file of one link, or a disk that does
// not take it all, which leaves no backup.
bool BackUp(const FileEntry& entry, const TextStream& target);
