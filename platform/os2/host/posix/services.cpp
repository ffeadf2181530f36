// The OS/2 control program services over POSIX: files by handle, handle types, file information,
// memory, exception handlers, the end of the process and the loader's argument string.
// Every host call that a test may make fail goes through hostCalls.
#include "platform/os2/host/services.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/posix/fat_time.h"
#include "platform/posix/host_calls.h"
#include "platform/posix/image.h"

namespace os2 {

namespace {

// The system's code for a failed host call.
APIRET ErrorCode(int error) {
  switch (error) {
    case ENOENT:
      return kErrorFileNotFound;
    case ENOTDIR:
      return kErrorPathNotFound;
    case EMFILE:
    case ENFILE:
      return kErrorTooManyOpenFiles;
    case EBADF:
      return kErrorInvalidHandle;
    case ENOMEM:
      return kErrorNotEnoughMemory;
    case ENOSPC:
      return kErrorDiskFull;
    case ENAMETOOLONG:
      return kErrorFilenameExceedRange;
    case EPIPE:  // a pipe whose reader is gone
      return kErrorBrokenPipe;
    default:  // EACCES, EPERM, EISDIR, ETXTBSY, EROFS and whatever else the host refuses with
      return kErrorAccessDenied;
  }
}

// True when the directory that would hold the named file exists.
bool DirectoryOfExists(const char* fileName) {
  char directory[kMaxPathLength + 1];
  std::size_t length = std::strlen(fileName);
  while (length > 0 && fileName[length - 1] != '/') --length;
  if (length == 0) return true;  // the current directory
  if (length > 1) --length;      // drop the slash, but keep the root "/"
  std::memcpy(directory, fileName, length);
  directory[length] = '\0';
  struct stat status {};
  return stat(directory, &status) == 0 && S_ISDIR(status.st_mode);
}

// The code of an open that found no file: the file is missing, or a directory on its way.
APIRET MissingFileCode(const char* fileName) {
  return DirectoryOfExists(fileName) ? kErrorOpenFailed : kErrorPathNotFound;
}

// The standard handles belong to the process from its start. One that the host did not hand over
// open is kept reserved (on the null device), so that no file opened later takes its number, and
// refuses every call as an invalid handle.
bool standardHandleMissing[3] = {false, false, false};

bool ValidHandle(HFILE file) {
  if (file < 3) return !standardHandleMissing[file];
  return file <= static_cast<HFILE>(INT_MAX);
}

void ReserveMissingStandardHandles() {
  for (int fd = 0; fd < 3; ++fd) {
    if (standardHandleMissing[fd] || fcntl(fd, F_GETFD) != -1) continue;
    int reserved = open("/dev/null", O_RDWR | O_CLOEXEC);
    standardHandleMissing[fd] = reserved == fd;
    if (reserved >= 0 && reserved != fd) close(reserved);
  }
}

// Handles that DosOpen gave on a disk file, among the first kNotedHandles: a read on one cannot
// come from a terminal, so it needs no host call but the read itself.
constexpr int kNotedHandles = 256;
bool onDiskFile[kNotedHandles] = {};

bool MayBeTerminal(int fd) { return fd >= kNotedHandles || !onDiskFile[fd]; }

// Closes a handle that an open is giving up, and answers code.
APIRET GiveUp(int fd, APIRET code) {
  hostCalls.close(fd);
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
  ULONG access = openMode & 0x07;
  if (access > kOpenAccessReadWrite) return kErrorInvalidAccess;
  // A longer name is refused, not cut: the cut name could be another file's.
  if (std::strlen(fileName) > kMaxPathLength) return kErrorFilenameExceedRange;

  int flags = access == kOpenAccessReadOnly    ? O_RDONLY
              : access == kOpenAccessWriteOnly ? O_WRONLY
                                               : O_RDWR;
  if ((openMode & kOpenFlagsNoInherit) != 0) flags |= O_CLOEXEC;
  if (links == Links::Refuse) flags |= O_NOFOLLOW;

  // The file is opened without truncating it: whether it may be written is judged first.
  int fd = hostCalls.open(fileName, flags, 0);
  bool diskFile = true;  // as a file that the open creates
  if (fd < 0) {
    if (errno != ENOENT) return ErrorCode(errno);
    if (ifNew != kOpenActionCreateIfNew) return MissingFileCode(fileName);
    mode_t mode = (attribute & kFileReadOnly) != 0 ? 0444 : 0666;
    fd = hostCalls.open(fileName, flags | O_CREAT | O_EXCL, mode);
    if (fd < 0) return errno == ENOENT ? MissingFileCode(fileName) : ErrorCode(errno);
    *action = kFileCreated;
  } else {
    if (ifExists == kOpenActionFailIfExists) return GiveUp(fd, kErrorOpenFailed);
    struct stat status {};
    if (hostCalls.fstat(fd, &status) != 0) return GiveUp(fd, ErrorCode(errno));
    if (S_ISDIR(status.st_mode)) return GiveUp(fd, kErrorAccessDenied);
    diskFile = S_ISREG(status.st_mode);
    // A file without its owner's write permission is read-only for every user, root included.
    bool writing = access != kOpenAccessReadOnly || ifExists == kOpenActionReplaceIfExists;
    if (writing && (status.st_mode & S_IWUSR) == 0) return GiveUp(fd, kErrorAccessDenied);
    *action = kFileExisted;
    if (ifExists == kOpenActionReplaceIfExists) {
      if (hostCalls.ftruncate(fd, 0) != 0) return GiveUp(fd, ErrorCode(errno));
      *action = kFileTruncated;
    }
  }
  if (fileSize != 0 && *action != kFileExisted && hostCalls.ftruncate(fd, fileSize) != 0) {
    return GiveUp(fd, ErrorCode(errno));
  }
  if (fd < kNotedHandles) onDiskFile[fd] = diskFile;
  *file = static_cast<HFILE>(fd);
  return kNoError;
}

namespace {

// A terminal ends a typed line with LF; the system's console gives CR LF. An LF that did not fit
// into the caller's buffer waits here for the next read of its handle.
int lineFeedWaitsFor = -1;

// Turns each LF of the count bytes read into CR LF, in a buffer of room bytes; returns the new
// count. Only a single LF read into a buffer of one byte does not fit.
ULONG WithConsoleLineEnds(char* bytes, ULONG count, ULONG room, int fd) {
  ULONG length = count;
  for (ULONG i = 0; i < count; ++i) {
    if (bytes[i] == '\n') ++length;
  }
  if (length > room) {
    bytes[0] = '\r';
    lineFeedWaitsFor = fd;
    return 1;
  }
  for (ULONG from = count, to = length; from > 0;) {
    char character = bytes[--from];
    bytes[--to] = character;
    if (character == '\n') bytes[--to] = '\r';
  }
  return length;
}

}  // namespace

APIRET DosRead(HFILE file, void* buffer, ULONG count, ULONG* actual) {
  *actual = 0;
  if (!ValidHandle(file)) return kErrorInvalidHandle;
  int fd = static_cast<int>(file);
  char* bytes = static_cast<char*>(buffer);
  bool terminal = MayBeTerminal(fd) && isatty(fd) == 1;
  if (terminal && lineFeedWaitsFor == fd && count > 0) {
    lineFeedWaitsFor = -1;
    bytes[0] = '\n';
    *actual = 1;
    return kNoError;
  }
  // From a terminal, half the room at most: its line ends may double.
  ULONG wanted = terminal && count > 1 ? count / 2 : count;
  ssize_t got = 0;
  do {
    got = hostCalls.read(fd, buffer, wanted);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return ErrorCode(errno);
  ULONG done = static_cast<ULONG>(got);
  *actual = terminal ? WithConsoleLineEnds(bytes, done, count, fd) : done;
  return kNoError;
}

APIRET DosWrite(HFILE file, const void* buffer, ULONG count, ULONG* actual) {
  *actual = 0;
  if (!ValidHandle(file)) return kErrorInvalidHandle;
  const char* bytes = static_cast<const char*>(buffer);
  ULONG done = 0;
  while (done < count) {
    ssize_t put = hostCalls.write(static_cast<int>(file), bytes + done, count - done);
    if (put > 0) {
      done += static_cast<ULONG>(put);
      continue;
    }
    if (put == 0) break;
    if (errno == EINTR) continue;
    // A full disk, or the host's file-size limit: the file has taken what it could.
    if (errno == ENOSPC || errno == EFBIG) break;
    *actual = done;
    return ErrorCode(errno);
  }
  *actual = done;
  return kNoError;
}

APIRET DosClose(HFILE file) {
  if (!ValidHandle(file)) return kErrorInvalidHandle;
  if (file < kNotedHandles) onDiskFile[file] = false;
  if (hostCalls.close(static_cast<int>(file)) != 0 && errno != EINTR) return ErrorCode(errno);
  return kNoError;
}

APIRET DosDelete(const char* fileName) {
  if (std::strlen(fileName) > kMaxPathLength) return kErrorFilenameExceedRange;
  struct stat status {};
  if (lstat(fileName, &status) == 0 &&
      (S_ISDIR(status.st_mode) || (status.st_mode & S_IWUSR) == 0)) {
    return kErrorAccessDenied;
  }
  if (hostCalls.unlink(fileName) == 0) return kNoError;
  if (errno == ENOENT) return DirectoryOfExists(fileName) ? kErrorFileNotFound : kErrorPathNotFound;
  return ErrorCode(errno);
}

APIRET DosQueryHType(HFILE file, ULONG* type, ULONG* deviceAttribute) {
  *type = 0;
  *deviceAttribute = 0;
  if (!ValidHandle(file)) return kErrorInvalidHandle;
  struct stat status {};
  if (hostCalls.fstat(static_cast<int>(file), &status) != 0) return ErrorCode(errno);
  if (S_ISCHR(status.st_mode)) {
    *type = kHandleTypeDevice;
  } else if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) {
    *type = kHandleTypePipe;
  } else {
    *type = kHandleTypeFile;
  }
  return kNoError;
}

APIRET DosQueryFileInfo(HFILE file, ULONG infoLevel, void* info, ULONG infoSize) {
  if (infoLevel != kFileInfoStandard) return kErrorInvalidLevel;
  if (infoSize < sizeof(FileStatus3)) return kErrorBufferOverflow;
  if (!ValidHandle(file)) return kErrorInvalidHandle;
  struct stat status {};
  if (hostCalls.fstat(static_cast<int>(file), &status) != 0) return ErrorCode(errno);
  FatDateTime lastAccess = FatFromHostTime(status.st_atime);
  FatDateTime lastWrite = FatFromHostTime(status.st_mtime);
  auto clamp = [](long long value) {
    return value > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<ULONG>(value);
  };
  FileStatus3 result{};
  result.lastAccessDate = lastAccess.date;
  result.lastAccessTime = lastAccess.time;
  result.lastWriteDate = lastWrite.date;
  result.lastWriteTime = lastWrite.time;
  result.fileSize = clamp(status.st_size);
  result.allocationSize = clamp(static_cast<long long>(status.st_blocks) * 512);
  result.attributes = kFileNormal;
  if ((status.st_mode & S_IWUSR) == 0) result.attributes |= kFileReadOnly;
  if (S_ISDIR(status.st_mode)) result.attributes |= kFileDirectory;
  std::memcpy(info, &result, sizeof result);
  return kNoError;
}

namespace {

// The host time of one date and time pair; a pair of zeros leaves the time as it is.
bool HostTimeOfPair(USHORT date, USHORT time, struct timespec& host) {
  host.tv_sec = 0;
  host.tv_nsec = UTIME_OMIT;
  if (date == 0 && time == 0) return true;
  std::time_t seconds = 0;
  if (!HostTimeFromFat({date, time}, seconds)) return false;
  host.tv_sec = seconds;
  host.tv_nsec = 0;
  return true;
}

}  // namespace

APIRET DosSetFileInfo(HFILE file, ULONG infoLevel, void* info, ULONG infoSize) {
  if (infoLevel != kFileInfoStandard) return kErrorInvalidLevel;
  if (infoSize < sizeof(FileStatus3)) return kErrorBufferOverflow;
  if (!ValidHandle(file)) return kErrorInvalidHandle;
  FileStatus3 wanted{};
  std::memcpy(&wanted, info, sizeof wanted);
  struct timespec times[2] = {};  // last access, last write
  if (!HostTimeOfPair(wanted.lastAccessDate, wanted.lastAccessTime, times[0]) ||
      !HostTimeOfPair(wanted.lastWriteDate, wanted.lastWriteTime, times[1])) {
    return kErrorInvalidParameter;
  }
  if (hostCalls.futimens(static_cast<int>(file), times) != 0) return ErrorCode(errno);
  return kNoError;
}

APIRET DosAllocMem(void** base, ULONG size, ULONG flags) {
  *base = nullptr;
  ULONG access = flags & (kPageRead | kPageWrite | kPageExecute);
  if (size == 0 || access == 0) return kErrorInvalidParameter;
  int protection = PROT_NONE;  // reserved only, until committed
  if ((flags & kPageCommit) != 0) {
    if ((access & kPageRead) != 0) protection |= PROT_READ;
    if ((access & kPageWrite) != 0) protection |= PROT_WRITE;
    if ((access & kPageExecute) != 0) protection |= PROT_EXEC;
  }
  void* memory = hostCalls.mmap(nullptr, size, protection, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return kErrorNotEnoughMemory;
  *base = memory;
  return kNoError;
}

// Exceptions. The host's fault signals arrive on an alternate stack, so that a stack that cannot
// grow can still be handled; everything from here to the handlers is async-signal-safe.
namespace {

ExceptionRegistrationRecord* handlerChain = nullptr;
bool signalsTaken = false;
alignas(16) char alternateStack[64 * 1024];

const int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// Memory this close to the stack pointer is the stack itself: a fault there is the stack reaching
// the guard region below it, where it cannot grow.
constexpr std::uintptr_t kStackFaultBelow = 64 * 1024;
constexpr std::uintptr_t kStackFaultAbove = 256 * 1024;

// The faulting instruction and the stack pointer of the interrupted code, where the host's
// processor state is known; otherwise the fault address and no stack pointer.
struct Interrupted {
  void* instruction;
  std::uintptr_t stackPointer;  // 0 when unknown
};

Interrupted InterruptedState([[maybe_unused]] const siginfo_t* info, void* context) {
  [[maybe_unused]] auto* state = static_cast<ucontext_t*>(context);
#if defined(__x86_64__)
  return {reinterpret_cast<void*>(state->uc_mcontext.gregs[REG_RIP]),
          static_cast<std::uintptr_t>(state->uc_mcontext.gregs[REG_RSP])};
#elif defined(__aarch64__)
  return {reinterpret_cast<void*>(state->uc_mcontext.pc),
          static_cast<std::uintptr_t>(state->uc_mcontext.sp)};
#else
  return {info->si_addr, 0};
#endif
}

bool IsStackFault(const siginfo_t* info, std::uintptr_t stackPointer) {
  if (stackPointer == 0) return false;
  auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  std::uintptr_t low = stackPointer > kStackFaultBelow ? stackPointer - kStackFaultBelow : 0;
  return address >= low && address - low < kStackFaultBelow + kStackFaultAbove;
}

ULONG ExceptionNumber(int signal, const siginfo_t* info, std::uintptr_t stackPointer) {
  switch (signal) {
    case SIGSEGV:
      return IsStackFault(info, stackPointer) ? kXcptUnableToGrowStack : kXcptAccessViolation;
    case SIGFPE:
      switch (info->si_code) {
        case FPE_INTDIV:
          return kXcptIntegerDivideByZero;
        case FPE_INTOVF:
          return kXcptIntegerOverflow;
        case FPE_FLTDIV:
          return kXcptFloatDivideByZero;
        case FPE_FLTOVF:
          return kXcptFloatOverflow;
        case FPE_FLTUND:
          return kXcptFloatUnderflow;
        case FPE_FLTRES:
          return kXcptFloatInexactResult;
        default:
          return kXcptFloatInvalidOperation;
      }
    case SIGILL:
      return info->si_code == ILL_PRVOPC || info->si_code == ILL_PRVREG ? kXcptPrivilegedInstruction
                                                                        : kXcptIllegalInstruction;
    default:  // SIGBUS
      return kXcptAccessViolation;
  }
}

void DispatchException(int signal, siginfo_t* info, void* context) {
  Interrupted interrupted = InterruptedState(info, context);
  ExceptionReportRecord report{};
  report.exceptionNumber = ExceptionNumber(signal, info, interrupted.stackPointer);
  report.exceptionAddress = interrupted.instruction;
  for (ExceptionRegistrationRecord* record = handlerChain; record != nullptr;
       record = record->previous) {
    if (record->handler(&report, record, nullptr, nullptr) == kXcptContinueExecution) return;
  }
  // No handler took it: the host's default action ends the process once this handler returns.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  raise(signal);
}

// Where the program's image starts, for offsets that must be found inside an exception handler.
const char imageAnchor = 0;
std::uintptr_t imageStart = 0;
bool imageStartKnown = false;

void NoteImageStart() {
  if (imageStartKnown) return;
  imageStart = reinterpret_cast<std::uintptr_t>(&imageAnchor) - HostImageOffset(&imageAnchor);
  imageStartKnown = true;
}

bool TakeFaultSignals() {
  stack_t alternate{};
  alternate.ss_sp = alternateStack;
  alternate.ss_size = sizeof alternateStack;
  if (sigaltstack(&alternate, nullptr) != 0) return false;
  struct sigaction action {};
  action.sa_sigaction = DispatchException;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signal : kFaultSignals) sigaddset(&action.sa_mask, signal);
  for (int signal : kFaultSignals) {
    if (sigaction(signal, &action, nullptr) != 0) return false;
  }
  return true;
}

}  // namespace

APIRET DosSetExceptionHandler(ExceptionRegistrationRecord* registration) {
  if (registration == nullptr || registration->handler == nullptr) return kErrorInvalidParameter;
  if (!signalsTaken) {
    NoteImageStart();
    if (!TakeFaultSignals()) return kErrorInvalidParameter;
    signalsTaken = true;
  }
  registration->previous = handlerChain;
  handlerChain = registration;
  return kNoError;
}

void DosExit(ULONG /*action*/, ULONG result) {
  hostCalls.exit(static_cast<int>(result));
  std::abort();  // not reached: the host's exit does not return
}

namespace {

std::vector<char> argumentString;

}  // namespace

void LoadProgram(int argc, char** argv) {
  // The system has no signal for a pipe without reader: the write fails with broken pipe.
  signal(SIGPIPE, SIG_IGN);
  ReserveMissingStandardHandles();
  argumentString.clear();
  if (argc > 0 && argv[0] != nullptr) {
    argumentString.insert(argumentString.end(), argv[0], argv[0] + std::strlen(argv[0]));
  }
  argumentString.push_back('\0');
  for (int i = 1; i < argc; ++i) {
    if (i > 1) argumentString.push_back(' ');
    argumentString.insert(argumentString.end(), argv[i], argv[i] + std::strlen(argv[i]));
  }
  argumentString.push_back('\0');
  argumentString.push_back('\0');
}

const char* ArgumentString() { return argumentString.empty() ? nullptr : argumentString.data(); }

ULONG ImageOffset(const void* address) {
  NoteImageStart();
  return static_cast<ULONG>(reinterpret_cast<std::uintptr_t>(address) - imageStart);
}

bool SameFile(HFILE first, HFILE second) {
  struct stat one {};
  struct stat other {};
  if (hostCalls.fstat(static_cast<int>(first), &one) != 0 ||
      hostCalls.fstat(static_cast<int>(second), &other) != 0) {
    return false;
  }
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

}  // namespace os2
