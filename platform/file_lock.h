// Locks that keep other runs away from a file while this run works on it. A lock is held through
// a handle of its own, opened for nothing else, so that the run's own opens and closes of the file
// leave it as it is; or through the handle of a text stream that reads the file, which then stays
// open for as long as the lock is needed. A lock ends with the close of its handle or with the
// process.
#pragma once

#include <cstdint>

#include "platform/layer.h"
#include "platform/text_stream.h"

struct FileLock {
  FileHandle handle = 0;
  bool open = false;
  bool throughStream = false;  // the handle is a text stream's (LockThrough), which closes it
};

// Opens the lock's handle on an existing file, for reading. A failure is recorded in ioFailure.
void OpenLock(FileLock& lock, const char* name, LinkRule links = LinkRule::Follow);
// Opens it on the file, creating the file empty when there is none but never changing an existing
// one; created tells whether the file was made now. A failure is recorded in ioFailure.
void OpenOrCreateLock(FileLock& lock, const char* name, LinkRule links, bool& created);
// The lock of the file that the open stream reads, held through the stream's handle: it needs no
// handle of its own, and ends when the stream is closed (CloseText).
FileLock LockThrough(const TextStream& stream);
// True when the lock's handle is on a file on a disk, not a device, a pipe or a socket.
bool IsOnDisk(const FileLock& lock);
// True when the lock's handle is on a file that only the running user can change (SystemIsOwnFile).
bool IsOwnFile(const FileLock& lock);
// True when the open stream reads the file of the open lock, whatever names or links led to each.
bool IsLockedFile(const FileLock& lock, const TextStream& stream);
// Takes the lock, waiting up to waitMilliseconds while another run holds it: true when this run
// holds it now (or the system locks nothing), false when the other run still holds it. A failure
// is recorded in ioFailure (and answers true: the caller's check ends the program).
bool TakeLock(FileLock& lock, std::uint32_t waitMilliseconds);
// Gives the lock back by closing its own handle; nothing for a lock that is not open, and nothing
// for a lock through a stream, which the stream's close gives back.
void ReleaseLock(FileLock& lock);
