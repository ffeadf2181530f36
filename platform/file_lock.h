// Locks that keep other runs away from a file while this run works on it. Each is held through a
// handle of its own, opened for nothing else, so that the run's own opens and closes of the file
// leave it as it is; a lock ends with its release or with the process.
#pragma once

#include <cstdint>

#include "platform/layer.h"

struct FileLock {
  FileHandle handle = 0;
  bool open = false;
};

// Opens the lock's handle on an existing file, for reading. A failure is recorded in ioFailure.
void OpenLock(FileLock& lock, const char* name, LinkRule links = LinkRule::Follow);
// Opens it on the file, creating the file empty when there is none but never changing an existing
// one; created tells whether the file was made now. A failure is recorded in ioFailure.
void OpenOrCreateLock(FileLock& lock, const char* name, LinkRule links, bool& created);
// True when the lock's handle is on a file on a disk, not a device, a pipe or a socket.
bool IsOnDisk(const FileLock& lock);
// Takes the lock, waiting up to waitMilliseconds while another run holds it: true when this run
// holds it now (or the system locks nothing), false when the other run still holds it. A failure
// is recorded in ioFailure (and answers true: the caller's check ends the program).
bool TakeLock(FileLock& lock, std::uint32_t waitMilliseconds);
// Gives the lock back and closes its handle; nothing for a lock that is not open.
void ReleaseLock(FileLock& lock);
