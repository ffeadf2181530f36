// The copy of the temporary file back over a target, with the temporary file's date and time.
#pragma once

#include "platform/block_file.h"

// Results of CopyFile.
constexpr int kCopyDone = 0;
constexpr int kCopySameName = 1;
constexpr int kCopySourceNotOpened = 2;
constexpr int kCopyDestinationNotCreated = 3;
constexpr int kCopyDiskFull = 4;

// Copies source over destination byte for byte and gives destination the last-write date and time
// of source, and a whole copy is on the disk before it returns. A source name that is a symbolic
// link is not followed. Prints nothing; returns one of the results above.
int CopyFile(const char* source, const char* destination);

// Copies the rest of from to to, gives to the last-write date and time of from and closes both;
// false when the disk took fewer bytes than were read. Any other failure ends the program with a
// run-time error.
bool CopyBlocks(BlockFile& from, BlockFile& to);
