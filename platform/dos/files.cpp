// The DOS layer's files over the handle calls, with the stored form of DOS's codes (a critical
// error as 150 plus its number). Supplies SystemOpen, SystemCreate, SystemCreateNew, SystemRead,
// SystemWrite, SystemClose, SystemDelete, SystemSameFile, SystemIsDiskFile, SystemIsOwnFile,
// SystemIsStandardHandle, SystemIsWriteThrough, SystemGetStamp, SystemSetStamp, and the locks of
// other runs: SystemOpenOrCreate, SystemLock, and the commits: SystemCommit, SystemCommitFolder.
#include "platform/dos/dos_layer.h"
#include "platform/dos/host/services.h"
#include "platform/layer.h"
#include "platform/text_memory.h"

namespace {

constexpr dos::Handle kLastStandardHandle = dos::kStandardPrinter;
constexpr std::uint32_t kLargestTransfer = 0xFFFF;  // one call moves at most FFFFh bytes
constexpr FileHandle kLargestHandle = 0xFFFF;       // a DOS handle is a word
constexpr IoCode kCriticalErrorBase = 150;

// The stored form of a DOS error: as DOS gives it, except that a call failed through the
// critical-error handler stores 150 plus the critical error number, whatever code DOS returns.
IoCode Stored(dos::ErrorCode error) {
  int critical = dos_layer::TakeCriticalError();
  if (error != dos::kNoError && critical >= 0) return kCriticalErrorBase + critical;
  return error;
}

// Stored for a read or write that failed: apart, so that one that succeeds costs little more than
// its DOS call.
[[gnu::noinline]] IoCode StoredFailure(dos::ErrorCode error) { return Stored(error); }

// DOS tells whether two handles reach one file only by their names: the canonical names of the
// names that the files were opened by, asked for when the question comes (most files are never
// compared), and kept in place of the name once known (when it fits): the file that an open
// handle reaches does not change. The program keeps few files open at once; a file opened while
// every place is taken has no name here and is the same as no other.
constexpr int kNamedFiles = 6;
constexpr std::size_t kLongestName = 79;  // the longest name that DOS opens
struct NamedFile {
  bool used;
  bool canonical;  // name holds the canonical name
  dos::Handle handle;
  // The size that the file must have after its close: what DOS took of the writes through the
  // handle up to its commit (SystemCommit), as the program writes its files from their start; 0
  // for a file that was not committed.
  std::uint32_t committedSize;
  char name[kLongestName + 1];
};
NamedFile namedFiles[kNamedFiles];

NamedFile* NamedFileOf(dos::Handle handle) {
  for (NamedFile& file : namedFiles) {
    if (file.used && file.handle == handle) return &file;
  }
  return nullptr;
}

void RememberName(dos::Handle handle, const char* name) {
  if (std::strlen(name) > kLongestName) return;
  for (NamedFile& file : namedFiles) {
    if (file.used) continue;
    std::strcpy(file.name, name);
    file.used = true;
    file.canonical = false;
    file.committedSize = 0;
    file.handle = handle;
    return;
  }
}

bool CanonicalNameOf(NamedFile& file, char (&canonical)[dos::kCanonicalNameSize]) {
  if (file.canonical) {
    std::strcpy(canonical, file.name);
    return true;
  }
  if (Stored(dos::CanonicalName(file.name, canonical)) != 0) return false;
  if (std::strlen(canonical) <= kLongestName) {
    std::strcpy(file.name, canonical);
    file.canonical = true;
  }
  return true;
}

void ForgetName(dos::Handle handle) {
  if (NamedFile* file = NamedFileOf(handle)) file->used = false;
}

// What DOS took of the writes through each handle of the prefix's table since its open.
constexpr dos::Handle kCountedHandles = 20;
std::uint32_t writtenThrough[kCountedHandles];

void CountWritten(FileHandle handle, std::uint32_t done) {
  if (handle < kCountedHandles) writtenThrough[handle] += done;
}

// The DOS handle of a layer handle; false for a number that no DOS handle has.
bool DosHandle(FileHandle handle, dos::Handle& dosHandle) {
  if (handle > kLargestHandle) return false;
  dosHandle = static_cast<dos::Handle>(handle);
  return true;
}

// SystemRead and SystemWrite of nothing, of more than one call moves, or on a number that is no
// DOS handle: in pieces of FFFFh bytes at most; a short piece (end of file, a console line, a
// full disk) ends the transfer. Apart, so that the one call of every other transfer takes few
// instructions.
[[gnu::noinline]] IoCode ReadInPieces(FileHandle fileHandle, void* buffer, std::uint32_t count,
                                      std::uint32_t& done) {
  done = 0;
  dos::Handle handle = 0;
  if (!DosHandle(fileHandle, handle)) return dos::kInvalidHandle;
  while (done < count) {
    std::uint32_t piece = count - done < kLargestTransfer ? count - done : kLargestTransfer;
    std::uint32_t got = 0;
    IoCode code = Stored(dos::ReadFile(handle, static_cast<char*>(buffer) + done,
                                       static_cast<std::uint16_t>(piece), got));
    done += got;
    if (code != 0) return code;
    if (got < piece) break;
  }
  return 0;
}

[[gnu::noinline]] IoCode WriteInPieces(FileHandle fileHandle, const void* buffer,
                                       std::uint32_t count, std::uint32_t& done) {
  done = 0;
  dos::Handle handle = 0;
  if (!DosHandle(fileHandle, handle)) return dos::kInvalidHandle;
  while (done < count) {
    std::uint32_t piece = count - done < kLargestTransfer ? count - done : kLargestTransfer;
    std::uint32_t put = 0;
    IoCode code = Stored(dos::WriteFile(handle, static_cast<const char*>(buffer) + done,
                                        static_cast<std::uint16_t>(piece), put));
    done += put;
    CountWritten(handle, put);
    if (code != 0) return code;
    if (put < piece) break;  // the disk is full
  }
  return 0;
}

dos::Links DosLinks(LinkRule links) {
  return links == LinkRule::Follow ? dos::Links::Follow : dos::Links::Refuse;
}

// The one byte that the lock of a file covers: beyond the end of every file the program writes.
constexpr std::uint32_t kLockOffset = 0x7FFFFFFE;
constexpr std::uint32_t kLockLength = 1;

// The handles that hold the lock, one bit each: DOS leaves a region that is still locked when its
// file is closed undefined, so the close gives it back first. A program has the 20 handles of its
// prefix's table.
std::uint32_t lockedHandles = 0;

std::uint32_t LockBit(dos::Handle handle) { return handle < 32 ? 1u << handle : 0; }

void GiveLockBack(dos::Handle handle) {
  if ((lockedHandles & LockBit(handle)) == 0) return;
  lockedHandles &= ~LockBit(handle);
  Stored(dos::UnlockRegion(handle, kLockOffset, kLockLength));
}

// The result of an open that gave the handle opened, or failed with code: the handle takes the
// name it was opened by.
IoCode Opened(IoCode code, dos::Handle opened, const char* name, FileHandle& handle) {
  if (code != 0) return code;
  ForgetName(opened);
  RememberName(opened, name);
  if (opened < kCountedHandles) writtenThrough[opened] = 0;
  handle = opened;
  return 0;
}

// True when the file of that name, opened anew, is shorter than size.
bool ShortAfterClose(const char* name, std::uint32_t size) {
  dos::Handle handle = 0;
  if (Stored(dos::OpenFile(name, dos::kAccessRead | dos::kShareCompatibility, handle)) != 0) {
    return true;
  }
  std::uint32_t end = 0;
  IoCode code = Stored(dos::SeekFile(handle, dos::kSeekEnd, 0, end));
  Stored(dos::CloseFile(handle));
  return code != 0 || end < size;
}

}  // namespace

IoCode SystemOpen(const char* name, OpenAccess access, LinkRule links, FileHandle& handle) {
  std::uint8_t mode = access == OpenAccess::ReadOnly ? dos::kAccessRead : dos::kAccessReadWrite;
  dos::Handle opened = 0;
  IoCode code =
      Stored(dos::OpenFile(name, mode | dos::kShareCompatibility, opened, DosLinks(links)));
  return Opened(code, opened, name, handle);
}

IoCode SystemCreate(const char* name, LinkRule links, FileHandle& handle) {
  dos::Handle created = 0;
  IoCode code = Stored(dos::CreateFile(name, dos::kAttributeNormal, created, DosLinks(links)));
  return Opened(code, created, name, handle);
}

IoCode SystemCreateNew(const char* name, LinkRule links, FileHandle& handle) {
  dos::Handle created = 0;
  IoCode code = Stored(dos::CreateNewFile(name, dos::kAttributeNormal, created, DosLinks(links)));
  return Opened(code, created, name, handle);
}

IoCode SystemOpenOrCreate(const char* name, LinkRule links, FileHandle& handle, bool& created) {
  dos::Handle opened = 0;
  std::uint16_t taken = 0;
  IoCode code =
      Stored(dos::OpenOrCreateFile(name, dos::kAccessReadWrite | dos::kShareCompatibility,
                                   dos::kAttributeNormal, opened, taken, DosLinks(links)));
  created = code == 0 && taken == 2;
  return Opened(code, opened, name, handle);
}

IoCode SystemRead(FileHandle handle, void* buffer, std::uint32_t count, std::uint32_t& done) {
  if (handle > kLargestHandle || count - 1 >= kLargestTransfer) {
    return ReadInPieces(handle, buffer, count, done);
  }
  dos::ErrorCode error = dos::ReadFile(static_cast<dos::Handle>(handle), buffer,
                                       static_cast<std::uint16_t>(count), done);
  // A call that succeeds came without a critical error: there is none to take.
  if (error != dos::kNoError) return StoredFailure(error);
  return 0;
}

IoCode SystemWrite(FileHandle handle, const void* buffer, std::uint32_t count,
                   std::uint32_t& done) {
  if (handle > kLargestHandle || count - 1 >= kLargestTransfer) {
    return WriteInPieces(handle, buffer, count, done);
  }
  dos::ErrorCode error = dos::WriteFile(static_cast<dos::Handle>(handle), buffer,
                                        static_cast<std::uint16_t>(count), done);
  CountWritten(handle, done);
  // A call that succeeds came without a critical error: there is none to take.
  if (error != dos::kNoError) return StoredFailure(error);
  return 0;
}

IoCode SystemClose(FileHandle handle) {
  dos::Handle dosHandle = 0;
  if (!DosHandle(handle, dosHandle)) return dos::kInvalidHandle;
  NamedFile* named = NamedFileOf(dosHandle);
  std::uint32_t committedSize = named != nullptr ? named->committedSize : 0;
  ForgetName(dosHandle);
  GiveLockBack(dosHandle);
  IoCode code = Stored(dos::CloseFile(dosHandle));
  if (code != 0 || committedSize == 0) return code;
  // DOS may report every byte as written and lose some at the close, when the disk is full: the
  // file is opened again and its size told by a seek to its end. The name stays where it was.
  return ShortAfterClose(named->name, committedSize) ? kIoDiskFull : 0;
}

IoCode SystemDelete(const char* name) { return Stored(dos::DeleteFile(name)); }

IoCode SystemCommit(FileHandle handle) {
  dos::Handle dosHandle = 0;
  if (!DosHandle(handle, dosHandle)) return dos::kInvalidHandle;
  IoCode code = Stored(dos::CommitFile(dosHandle));
  // A DOS that has no commit writes a file's buffers at its close, as it always did.
  if (code != 0 && code != dos::kInvalidFunction) return code;
  NamedFile* named = NamedFileOf(dosHandle);
  if (named != nullptr && dosHandle < kCountedHandles) {
    named->committedSize = writtenThrough[dosHandle];
  }
  return 0;
}

IoCode SystemCommitFolder() {
  dos::ResetDisk();
  return 0;
}

bool SystemSameFile(FileHandle first, FileHandle second) {
  dos::Handle one = 0;
  dos::Handle other = 0;
  if (!DosHandle(first, one) || !DosHandle(second, other)) return false;
  NamedFile* oneFile = NamedFileOf(one);
  NamedFile* otherFile = NamedFileOf(other);
  if (oneFile == nullptr || otherFile == nullptr) return false;
  char oneName[dos::kCanonicalNameSize];
  char otherName[dos::kCanonicalNameSize];
  return CanonicalNameOf(*oneFile, oneName) && CanonicalNameOf(*otherFile, otherName) &&
         std::strcmp(oneName, otherName) == 0;
}

bool SystemIsDiskFile(FileHandle handle) {
  dos::Handle dosHandle = 0;
  std::uint16_t information = 0;
  if (!DosHandle(handle, dosHandle)) return false;
  if (Stored(dos::GetDeviceInformation(dosHandle, information)) != 0) return false;
  return (information & dos::kDeviceIsCharacter) == 0;
}

// DOS tells only a file from a device; a host of owners and links tells more.
bool SystemIsOwnFile(FileHandle handle) {
  return SystemIsDiskFile(handle) && dos::IsOwnFile(static_cast<dos::Handle>(handle));
}

bool SystemIsStandardHandle(FileHandle handle) { return handle <= kLastStandardHandle; }

bool SystemIsWriteThrough(FileHandle handle) {
  dos::Handle dosHandle = 0;
  std::uint16_t information = 0;
  if (!DosHandle(handle, dosHandle)) return false;
  if (Stored(dos::GetDeviceInformation(dosHandle, information)) != 0) return false;
  return (information & dos::kDeviceIsCharacter) != 0;
}

bool SystemGetStamp(FileHandle handle, FileStamp& stamp) {
  dos::Handle dosHandle = 0;
  std::uint16_t time = 0;
  std::uint16_t date = 0;
  if (!DosHandle(handle, dosHandle)) return false;
  if (Stored(dos::GetFileDateTime(dosHandle, time, date)) != 0) return false;
  stamp = (static_cast<FileStamp>(date) << 16) | time;
  return true;
}

void SystemSetStamp(FileHandle handle, FileStamp stamp) {
  dos::Handle dosHandle = 0;
  // A device has no time of its own to set.
  if (!DosHandle(handle, dosHandle) || !SystemIsDiskFile(handle)) return;
  Stored(dos::SetFileDateTime(dosHandle, static_cast<std::uint16_t>(stamp & 0xFFFF),
                              static_cast<std::uint16_t>(stamp >> 16)));
}

namespace {

constexpr std::uint32_t kHundredthsADay = 24 * 60 * 60 * 100;
// DOS's clock moves in ticks of 55 ms: a wait measured on it is over one tick after it shows so.
constexpr std::uint32_t kClockTickHundredths = 6;

std::uint32_t HundredthsOfTheDay() {
  dos::TimeOfDay now = dos::GetTime();
  return ((now.hours * 60u + now.minutes) * 60u + now.seconds) * 100u + now.hundredths;
}

}  // namespace

LockState SystemLock(FileHandle handle, std::uint32_t waitMilliseconds, IoCode& code) {
  code = 0;
  dos::Handle dosHandle = 0;
  if (!DosHandle(handle, dosHandle)) {
    code = dos::kInvalidHandle;
    return LockState::Failed;
  }
  // DOS waits for no lock: the lock is tried again until the wait is over, the time slice given
  // to other programs in between.
  std::uint32_t start = HundredthsOfTheDay();
  for (;;) {
    dos::ErrorCode error = dos::LockRegion(dosHandle, kLockOffset, kLockLength);
    if (error == dos::kNoError) {
      lockedHandles |= LockBit(dosHandle);
      return LockState::Held;
    }
    // Without SHARE DOS locks nothing, and runs one program at a time.
    if (error == dos::kInvalidFunction) return LockState::Held;
    if (error != dos::kLockViolation) {
      code = Stored(error);
      return LockState::Failed;
    }
    std::uint32_t waited = (HundredthsOfTheDay() + kHundredthsADay - start) % kHundredthsADay;
    if (waited >= kClockTickHundredths + waitMilliseconds / 10) return LockState::Busy;
    dos::ReleaseTimeSlice();
  }
}
