// The OS/2 build's files: open, create, read, write and close by handle, the standard handles,
// write-through and disk files by handle type, the last-write stamp, and the locks that keep
// other runs away, through the control program services. Supplies SystemOpen, SystemCreate,
// SystemCreateNew, SystemOpenOrCreate, SystemRead, SystemWrite, SystemClose, SystemDelete,
// SystemSameFile, SystemIsDiskFile, SystemIsOwnFile, SystemIsStandardHandle, SystemIsWriteThrough,
// SystemGetStamp, SystemSetStamp, SystemLock, and the commits of a file and of the folder:
// SystemCommit, SystemCommitFolder.
#include "platform/layer.h"
#include "platform/os2/host/services.h"

namespace {

constexpr os2::APIRET kLargestKeptCode = 88;
constexpr IoCode kStoredFileNotFound = 2;

// The system's code as it is stored: "open failed" becomes "file not found", codes up to 88 are
// kept, a larger code is stored negated.
IoCode Stored(os2::APIRET code) {
  if (code == os2::kErrorOpenFailed) return kStoredFileNotFound;
  if (code <= kLargestKeptCode) return static_cast<IoCode>(code);
  return -static_cast<IoCode>(code);
}

// Stored for a read or write that failed: apart, so that one that succeeds costs little more than
// its system call.
[[gnu::noinline]] IoCode StoredFailure(os2::APIRET code) { return Stored(code); }

IoCode OpenWith(const char* name, os2::ULONG openFlags, os2::ULONG openMode, LinkRule links,
                FileHandle& handle, os2::ULONG& action) {
  os2::HFILE file = 0;
  os2::Links hostLinks = links == LinkRule::Follow ? os2::Links::Follow : os2::Links::Refuse;
  os2::APIRET code = os2::DosOpen(name, &file, &action, 0, os2::kFileNormal, openFlags, openMode,
                                  nullptr, hostLinks);
  if (code != os2::kNoError) return Stored(code);
  handle = file;
  return 0;
}

// The standard file information of an open file; false when the system cannot give it.
bool QueryStatus(FileHandle handle, os2::FileStatus3& status) {
  return os2::DosQueryFileInfo(handle, os2::kFileInfoStandard, &status, sizeof status) ==
         os2::kNoError;
}

}  // namespace

IoCode SystemOpen(const char* name, OpenAccess access, LinkRule links, FileHandle& handle) {
  os2::ULONG mode =
      access == OpenAccess::ReadOnly ? os2::kOpenAccessReadOnly : os2::kOpenAccessReadWrite;
  os2::ULONG action = 0;
  return OpenWith(name, os2::kOpenActionOpenIfExists | os2::kOpenActionFailIfNew,
                  mode | os2::kOpenShareDenyNone, links, handle, action);
}

IoCode SystemCreate(const char* name, LinkRule links, FileHandle& handle) {
  os2::ULONG action = 0;
  return OpenWith(name, os2::kOpenActionReplaceIfExists | os2::kOpenActionCreateIfNew,
                  os2::kOpenAccessReadWrite | os2::kOpenShareDenyNone, links, handle, action);
}

IoCode SystemCreateNew(const char* name, LinkRule links, FileHandle& handle) {
  os2::ULONG action = 0;
  return OpenWith(name, os2::kOpenActionFailIfExists | os2::kOpenActionCreateIfNew,
                  os2::kOpenAccessReadWrite | os2::kOpenShareDenyNone, links, handle, action);
}

IoCode SystemOpenOrCreate(const char* name, LinkRule links, FileHandle& handle, bool& created) {
  os2::ULONG action = 0;
  IoCode code =
      OpenWith(name, os2::kOpenActionOpenIfExists | os2::kOpenActionCreateIfNew,
               os2::kOpenAccessReadWrite | os2::kOpenShareDenyNone, links, handle, action);
  created = code == 0 && action == os2::kFileCreated;
  return code;
}

bool SystemSameFile(FileHandle first, FileHandle second) { return os2::SameFile(first, second); }

// DosRead and DosWrite give done what they read and wrote (DosRead nothing when it fails).
IoCode SystemRead(FileHandle handle, void* buffer, std::uint32_t count, std::uint32_t& done) {
  os2::APIRET code = os2::DosRead(handle, buffer, count, &done);
  if (code != os2::kNoError) return StoredFailure(code);
  return 0;
}

IoCode SystemWrite(FileHandle handle, const void* buffer, std::uint32_t count,
                   std::uint32_t& done) {
  os2::APIRET code = os2::DosWrite(handle, buffer, count, &done);
  if (code != os2::kNoError) return StoredFailure(code);
  return 0;
}

// DosClose gives back the locks of the handle.
IoCode SystemClose(FileHandle handle) { return Stored(os2::DosClose(handle)); }

IoCode SystemDelete(const char* name) { return Stored(os2::DosDelete(name)); }

IoCode SystemCommit(FileHandle handle) { return Stored(os2::DosResetBuffer(handle)); }

IoCode SystemCommitFolder() { return Stored(os2::DosResetBuffer(os2::kResetAllFiles)); }

bool SystemIsStandardHandle(FileHandle handle) { return handle <= 2; }

bool SystemIsDiskFile(FileHandle handle) {
  os2::ULONG type = 0;
  os2::ULONG attribute = 0;
  if (os2::DosQueryHType(handle, &type, &attribute) != os2::kNoError) return false;
  return (type & 0xFF) == os2::kHandleTypeFile;
}

bool SystemIsOwnFile(FileHandle handle) { return SystemIsDiskFile(handle) && os2::OwnFile(handle); }

bool SystemIsWriteThrough(FileHandle handle) {
  os2::ULONG type = 0;
  os2::ULONG attribute = 0;
  if (os2::DosQueryHType(handle, &type, &attribute) != os2::kNoError) return false;
  type &= 0xFF;  // the high bits flag a handle on the network
  return type == os2::kHandleTypeDevice || type == os2::kHandleTypePipe;
}

bool SystemGetStamp(FileHandle handle, FileStamp& stamp) {
  os2::FileStatus3 status{};
  if (!QueryStatus(handle, status)) return false;
  stamp = (static_cast<FileStamp>(status.lastWriteDate) << 16) | status.lastWriteTime;
  return true;
}

void SystemSetStamp(FileHandle handle, FileStamp stamp) {
  // A device or a pipe has no time of its own to set.
  if (!SystemIsDiskFile(handle)) return;
  os2::FileStatus3 status{};
  if (!QueryStatus(handle, status)) return;
  status.lastWriteDate = static_cast<os2::USHORT>(stamp >> 16);
  status.lastWriteTime = static_cast<os2::USHORT>(stamp & 0xFFFF);
  os2::DosSetFileInfo(handle, os2::kFileInfoStandard, &status, sizeof status);
}

namespace {

// The one byte that the lock of a file covers: beyond the end of every file the program writes.
constexpr os2::FileLock kLockRegion = {0x7FFFFFFE, 1};

}  // namespace

LockState SystemLock(FileHandle handle, std::uint32_t waitMilliseconds, IoCode& code) {
  os2::APIRET result = os2::DosSetFileLocks(handle, nullptr, &kLockRegion, waitMilliseconds, 0);
  code = 0;
  if (result == os2::kNoError) return LockState::Held;
  if (result == os2::kErrorLockViolation) return LockState::Busy;
  code = Stored(result);
  return LockState::Failed;
}
