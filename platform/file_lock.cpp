// Locks that keep other runs away from a file: OpenLock, OpenOrCreateLock, LockThrough, IsOnDisk,
// IsOwnFile, IsLockedFile, TakeLock, ReleaseLock. Holds only system-independent code; the system
// is reached through layer.h.
#include "platform/file_lock.h"

#include "platform/io_failure.h"

namespace {

void Record(IoCode code) {
  if (code != 0 && ioFailure == 0) ioFailure = code;
}

}  // namespace

void OpenLock(FileLock& lock, const char* name, LinkRule links) {
  ReleaseLock(lock);
  IoCode code = SystemOpen(name, OpenAccess::ReadOnly, links, lock.handle);
  Record(code);
  lock.open = code == 0;
  lock.throughStream = false;
}

void OpenOrCreateLock(FileLock& lock, const char* name, LinkRule links, bool& created) {
  ReleaseLock(lock);
  created = false;
  IoCode code = SystemOpenOrCreate(name, links, lock.handle, created);
  Record(code);
  lock.open = code == 0;
  lock.throughStream = false;
}

FileLock LockThrough(const TextStream& stream) {
  return {stream.handle, stream.mode != StreamMode::Closed, true};
}

bool IsOnDisk(const FileLock& lock) { return lock.open && SystemIsDiskFile(lock.handle); }

bool IsOwnFile(const FileLock& lock) { return lock.open && SystemIsOwnFile(lock.handle); }

bool IsLockedFile(const FileLock& lock, const TextStream& stream) {
  return lock.open && stream.mode != StreamMode::Closed &&
         SystemSameFile(lock.handle, stream.handle);
}

bool TakeLock(FileLock& lock, std::uint32_t waitMilliseconds) {
  IoCode code = 0;
  switch (SystemLock(lock.handle, waitMilliseconds, code)) {
    case LockState::Held:
      return true;
    case LockState::Busy:
      return false;
    case LockState::Failed:
      break;
  }
  Record(code);
  return true;
}

void ReleaseLock(FileLock& lock) {
  if (!lock.open) return;
  // The close gives the lock back.
  if (!lock.throughStream) SystemClose(lock.handle);
  lock.open = false;
}
