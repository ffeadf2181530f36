// The OS/2 control program services as the system itself decides them, over the host calls of
// host.h: DosOpen's decoding and checks of its arguments and what it does with an existing or a
// missing file, the short write of a full disk, the levels and sizes of the file information and
// the pairs left unchanged, the regions of DosSetFileLocks, DosDelete's refusals, DosAllocMem's
// flags, the chain of exception handlers, the end of the process, the argument string and the
// image offset. Supplies every call of services.h, and
// HandOnException to the hosts. Nothing here names a host.
#include "platform/os2/host/services.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/os2/host/host.h"

namespace os2 {

namespace {

// The attribute bits that a file can be created with.
constexpr ULONG kCreatedAttributes = kFileReadOnly | kFileHidden | kFileSystem | kFileArchived;

bool KnownSharing(ULONG sharing) {
  return sharing == kOpenShareDenyReadWrite || sharing == kOpenShareDenyWrite ||
         sharing == kOpenShareDenyRead || sharing == kOpenShareDenyNone;
}

// A missing file is "open failed", as DosOpen has it.
APIRET OpenCode(APIRET code) { return code == kErrorFileNotFound ? kErrorOpenFailed : code; }

// Closes a handle that an open is giving up, and answers code.
APIRET GiveUp(HFILE file, APIRET code) {
  host::Close(file);
  return code;
}

}  // namespace

APIRET DosOpen(const char* fileName, HFILE* file, ULONG* action, ULONG fileSize, ULONG attribute,
               ULONG openFlags, ULONG openMode, void* extendedAttributes, Links links) {
  *file = 0;
  *action = 0;
  if (extendedAttributes != nullptr || (openFlags & ~0xFFu) != 0) return kErrorInvalidParameter;
  ULONG ifExists = openFlags & 0x0F;
  ULONG ifNew = openFlags & 0xF0;
  if (ifExists > kOpenActionReplaceIfExists || ifNew > kOpenActionCreateIfNew) {
    return kErrorInvalidParameter;
  }
  host::OpenRequest request{openMode & 0x07, openMode & 0x70, (openMode & kOpenFlagsNoInherit) == 0,
                            links};
  if (request.access > kOpenAccessReadWrite) return kErrorInvalidAccess;
  if (!KnownSharing(request.sharing)) return kErrorInvalidParameter;
  // A longer name is refused, not cut: the cut name could be another file's.
  if (std::strlen(fileName) > kMaxPathLength) return kErrorFilenameExceedRange;

  HFILE opened = 0;
  host::OpenedFile existing{};
  // An open that only creates has nothing to open first: a file that is there fails it.
  bool onlyCreates = ifExists == kOpenActionFailIfExists && ifNew == kOpenActionCreateIfNew;
  APIRET code =
      onlyCreates ? kErrorFileNotFound : host::OpenExisting(fileName, request, opened, existing);
  bool created = false;
  if (code == kErrorFileNotFound && ifNew == kOpenActionCreateIfNew) {
    code = host::CreateNew(fileName, request, attribute & kCreatedAttributes, opened);
    created = code == kNoError;
    if (code == kErrorFileExists && onlyCreates) return kErrorOpenFailed;
    // A file that another process created meanwhile is opened as it is.
    if (code == kErrorFileExists) code = host::OpenExisting(fileName, request, opened, existing);
  }
  if (code != kNoError) return OpenCode(code);
  bool own = links == Links::Refuse;
  if (created) {
    *action = kFileCreated;
  } else {
    if (ifExists == kOpenActionFailIfExists) return GiveUp(opened, kErrorOpenFailed);
    bool writing = request.access != kOpenAccessReadOnly || ifExists == kOpenActionReplaceIfExists;
    bool replacing = ifExists == kOpenActionReplaceIfExists;
    if (existing.directory || (own && (existing.link || existing.special)) ||
        (writing && existing.readOnly) || (own && replacing && existing.links != 1)) {
      return GiveUp(opened, kErrorAccessDenied);
    }
    *action = kFileExisted;
    if (replacing) {
      if (own && (code = host::MakePrivate(opened)) != kNoError) return GiveUp(opened, code);
      code = host::Empty(opened);
      if (code != kNoError) return GiveUp(opened, code);
      *action = kFileTruncated;
    }
  }
  if (own && created && (code = host::MakePrivate(opened)) != kNoError) {
    return GiveUp(opened, code);
  }
  if (fileSize != 0 && *action != kFileExisted) {
    code = host::SetSize(opened, fileSize);
    if (code != kNoError) return GiveUp(opened, code);
  }
  *file = opened;
  return kNoError;
}

bool SameFile(HFILE first, HFILE second) { return host::SameFile(first, second); }

bool OwnFile(HFILE file) { return host::Usable(file) && host::OwnFile(file); }

// The host's read and write take care of an unusable handle themselves, and give actual in every
// case.
APIRET DosRead(HFILE file, void* buffer, ULONG count, ULONG* actual) {
  return host::Read(file, buffer, count, *actual);
}

APIRET DosWrite(HFILE file, const void* buffer, ULONG count, ULONG* actual) {
  if (count == 0) {
    *actual = 0;
    return host::Usable(file) ? kNoError : kErrorInvalidHandle;
  }
  APIRET code = host::Write(file, buffer, count, *actual);
  // A full disk is no failure: the file has taken what it could, and actual tells how much.
  return code == kErrorDiskFull ? kNoError : code;
}

APIRET DosClose(HFILE file) {
  if (!host::Usable(file)) return kErrorInvalidHandle;
  return host::Close(file);
}

APIRET DosResetBuffer(HFILE file) {
  if (file == kResetAllFiles) return host::CommitFolder();
  if (!host::Usable(file)) return kErrorInvalidHandle;
  return host::Commit(file);
}

APIRET DosDelete(const char* fileName) {
  if (std::strlen(fileName) > kMaxPathLength) return kErrorFilenameExceedRange;
  host::OpenedFile found{};
  APIRET code = host::Examine(fileName, found);
  if (code != kNoError) return code;
  if (found.directory || found.readOnly) return kErrorAccessDenied;
  return host::Remove(fileName);
}

APIRET DosSetFileLocks(HFILE file, const FileLock* unlock, const FileLock* lock, ULONG timeout,
                       ULONG flags) {
  if ((unlock == nullptr && lock == nullptr) || (flags & ~0x3u) != 0) {
    return kErrorInvalidParameter;
  }
  for (const FileLock* region : {unlock, lock}) {
    if (region != nullptr && (region->offset < 0 || region->range < 0)) {
      return kErrorInvalidParameter;
    }
  }
  if (!host::Usable(file)) return kErrorInvalidHandle;
  if (unlock != nullptr) {
    APIRET code =
        host::Unlock(file, static_cast<ULONG>(unlock->offset), static_cast<ULONG>(unlock->range));
    if (code != kNoError) return code;
  }
  if (lock == nullptr) return kNoError;
  return host::Lock(file, static_cast<ULONG>(lock->offset), static_cast<ULONG>(lock->range),
                    (flags & kLockShared) != 0, timeout);
}

APIRET DosQueryHType(HFILE file, ULONG* type, ULONG* deviceAttribute) {
  *type = 0;
  *deviceAttribute = 0;
  if (!host::Usable(file)) return kErrorInvalidHandle;
  return host::HandleType(file, *type);
}

namespace {

ULONG Clamped(std::uint64_t value) {
  return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<ULONG>(value);
}

// The time of a pair, or null for a pair of zeros, which leaves that time as it is.
const host::PackedTime* GivenTime(const host::PackedTime& pair) {
  return pair.date == 0 && pair.time == 0 ? nullptr : &pair;
}

}  // namespace

APIRET DosQueryFileInfo(HFILE file, ULONG infoLevel, void* info, ULONG infoSize) {
  if (infoLevel != kFileInfoStandard) return kErrorInvalidLevel;
  if (infoSize < sizeof(FileStatus3)) return kErrorBufferOverflow;
  if (!host::Usable(file)) return kErrorInvalidHandle;
  host::FileInformation information{};
  APIRET code = host::QueryInformation(file, information);
  if (code != kNoError) return code;
  FileStatus3 result{};
  result.creationDate = information.creation.date;
  result.creationTime = information.creation.time;
  result.lastAccessDate = information.lastAccess.date;
  result.lastAccessTime = information.lastAccess.time;
  result.lastWriteDate = information.lastWrite.date;
  result.lastWriteTime = information.lastWrite.time;
  result.fileSize = Clamped(information.size);
  result.allocationSize = Clamped(information.allocated);
  result.attributes = information.attributes;
  std::memcpy(info, &result, sizeof result);
  return kNoError;
}

APIRET DosSetFileInfo(HFILE file, ULONG infoLevel, void* info, ULONG infoSize) {
  if (infoLevel != kFileInfoStandard) return kErrorInvalidLevel;
  if (infoSize < sizeof(FileStatus3)) return kErrorBufferOverflow;
  if (!host::Usable(file)) return kErrorInvalidHandle;
  FileStatus3 wanted{};
  std::memcpy(&wanted, info, sizeof wanted);
  host::PackedTime lastAccess{wanted.lastAccessDate, wanted.lastAccessTime};
  host::PackedTime lastWrite{wanted.lastWriteDate, wanted.lastWriteTime};
  return host::SetTimes(file, GivenTime(lastAccess), GivenTime(lastWrite));
}

APIRET DosAllocMem(void** base, ULONG size, ULONG flags) {
  *base = nullptr;
  ULONG access = flags & (kPageRead | kPageWrite | kPageExecute);
  if (size == 0 || access == 0) return kErrorInvalidParameter;
  void* memory = host::Allocate(size, access, (flags & kPageCommit) != 0);
  if (memory == nullptr) return kErrorNotEnoughMemory;
  *base = memory;
  return kNoError;
}

namespace {

// The thread's chain of exception handlers, the last registered first.
ExceptionRegistrationRecord* handlerChain = nullptr;
bool exceptionsTaken = false;

// Where the program's image starts, noted before any exception can need it.
std::uintptr_t imageStart = 0;
bool imageStartKnown = false;

void NoteImageStart() {
  if (imageStartKnown) return;
  imageStart = host::ImageStart();
  imageStartKnown = true;
}

// The argument string, once the loader has built it.
char* argumentString = nullptr;

}  // namespace

bool host::HandOnException(ExceptionReportRecord& report) {
  for (ExceptionRegistrationRecord* registration = handlerChain; registration != nullptr;
       registration = registration->previous) {
    if (registration->handler(&report, registration, nullptr, nullptr) == kXcptContinueExecution) {
      return true;
    }
  }
  return false;
}

APIRET DosSetExceptionHandler(ExceptionRegistrationRecord* registration) {
  if (registration == nullptr || registration->handler == nullptr) return kErrorInvalidParameter;
  if (!exceptionsTaken) {
    NoteImageStart();
    if (!host::TakeProcessorExceptions()) return kErrorInvalidParameter;
    host::TakeBreaks();
    exceptionsTaken = true;
  }
  registration->previous = handlerChain;
  handlerChain = registration;
  return kNoError;
}

APIRET DosRaiseException(ExceptionReportRecord* report) {
  if (report == nullptr) return kErrorInvalidParameter;
  if (host::HandOnException(*report)) return kNoError;
  if (report->exceptionNumber == kXcptSignal) host::EndByBreak(report->exceptionInfo[0]);
  return kNoError;
}

void DosExit(ULONG /*action*/, ULONG result) { host::Exit(result); }

void LoadProgram(int argc, char** argv) {
  NoteImageStart();
  host::CommandLine line = host::LoadProcess(argc, argv);
  std::size_t nameSize = std::strlen(line.name) + 1;
  std::size_t argumentsSize = std::strlen(line.arguments) + 1;
  // The name, NUL, the arguments, NUL, NUL; without memory for it, the name alone.
  char* whole = static_cast<char*>(std::malloc(nameSize + argumentsSize + 1));
  if (whole == nullptr) {
    static char nameless[3] = {};
    argumentString = nameless;
    return;
  }
  std::memcpy(whole, line.name, nameSize);
  std::memcpy(whole + nameSize, line.arguments, argumentsSize);
  whole[nameSize + argumentsSize] = '\0';
  // A program loads once; a test that loads again gives the earlier string back.
  static char* loaded = nullptr;
  std::free(loaded);
  loaded = whole;
  argumentString = whole;
}

const char* ArgumentString() { return argumentString; }

ULONG ImageOffset(const void* address) {
  NoteImageStart();
  return static_cast<ULONG>(reinterpret_cast<std::uintptr_t>(address) - imageStart);
}

}  // namespace os2
