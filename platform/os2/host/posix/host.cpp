// The host calls under the OS/2 services over POSIX, for talvek-os2: files by descriptor (a
// handle is the descriptor's number), POSIX errors as the system's codes, console line ends from
// a terminal, handle kinds, file information, locks, memory, the fault signals as processor
// exceptions, the image start, the exit and the loader's start of the process. Supplies every host
// call of host.h but HandOnException. Calls on open files go through the table of open files
// (platform/posix/file_table.h), every other call of the host's files, folders and exit through
// hostCalls.
#include "platform/os2/host/host.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/posix/fat_time.h"
#include "platform/posix/file_table.h"
#include "platform/posix/full_disk.h"
#include "platform/posix/host_calls.h"
#include "platform/posix/image.h"
#include "platform/posix/parent_directory.h"
#include "platform/posix/process_start.h"

namespace os2::host {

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
    case EEXIST:
      return kErrorFileExists;
    default:  // EACCES, EPERM, EISDIR, ETXTBSY, EROFS and whatever else the host refuses with
      return kErrorAccessDenied;
  }
}

// The code of an open that failed with error: for a missing name, whether the file or a directory
// on its way is missing.
APIRET OpenErrorCode(int error, const char* fileName) {
  if (error != ENOENT) return ErrorCode(error);
  return ParentDirectoryExists(fileName) ? kErrorFileNotFound : kErrorPathNotFound;
}

int OpenFlags(const OpenRequest& request) {
  int flags = request.access == kOpenAccessReadOnly    ? O_RDONLY
              : request.access == kOpenAccessWriteOnly ? O_WRONLY
                                                       : O_RDWR;
  if (!request.inherited) flags |= O_CLOEXEC;
  if (request.links == Links::Refuse) flags |= O_NOFOLLOW;
  return flags;
}

// The standard handles belong to the process from its start. One that the host did not hand over
// open is kept reserved (its descriptor held), and refuses every call as an invalid handle.
bool standardHandleMissing[3] = {false, false, false};

ULONG HandleTypeOf(FileKind kind) {
  switch (kind) {
    case FileKind::Device:
      return kHandleTypeDevice;
    case FileKind::Fifo:
      return kHandleTypePipe;
    default:
      return kHandleTypeFile;
  }
}

}  // namespace

bool Usable(HFILE file) {
  if (file < 3) return !standardHandleMissing[file];
  return file <= static_cast<HFILE>(INT_MAX);
}

APIRET OpenExisting(const char* fileName, const OpenRequest& request, HFILE& file,
                    OpenedFile& opened) {
  struct stat status {};
  int fd = OpenHostFile(fileName, OpenFlags(request), 0, status);
  if (fd < 0) return OpenErrorCode(errno, fileName);
  opened.directory = S_ISDIR(status.st_mode);
  // A file without its owner's write permission is read-only for every user, root included.
  opened.readOnly = (status.st_mode & S_IWUSR) == 0;
  opened.link = false;  // O_NOFOLLOW has refused a link already
  opened.special = !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
  opened.links = static_cast<ULONG>(status.st_nlink);
  file = static_cast<HFILE>(fd);
  return kNoError;
}

APIRET CreateNew(const char* fileName, const OpenRequest& request, ULONG attribute, HFILE& file) {
  // A file of the program's own is its owner's alone from the start.
  mode_t mode = (attribute & kFileReadOnly) != 0 ? 0444
                : request.links == Links::Refuse ? 0600
                                                 : 0666;
  int fd = CreateNewHostFile(fileName, OpenFlags(request) | O_CREAT | O_EXCL, mode);
  if (fd < 0) return OpenErrorCode(errno, fileName);
  file = static_cast<HFILE>(fd);
  return kNoError;
}

APIRET Examine(const char* fileName, OpenedFile& found) {
  struct stat status {};
  if (hostCalls.lstat(fileName, &status) != 0) return OpenErrorCode(errno, fileName);
  found.directory = S_ISDIR(status.st_mode);
  found.readOnly = !S_ISLNK(status.st_mode) && (status.st_mode & S_IWUSR) == 0;
  found.link = S_ISLNK(status.st_mode);
  found.special = !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode) && !found.link;
  found.links = static_cast<ULONG>(status.st_nlink);
  return kNoError;
}

APIRET Remove(const char* fileName) {
  if (hostCalls.unlink(fileName) != 0) return OpenErrorCode(errno, fileName);
  return kNoError;
}

APIRET MakePrivate(HFILE file) {
  if (MakeHostFilePrivate(static_cast<int>(file)) != 0) return ErrorCode(errno);
  return kNoError;
}

// The host's lock of the whole open file (flock) stands for any region: it is the only region the
// program locks, and no read or write waits for it.
APIRET Lock(HFILE file, ULONG /*offset*/, ULONG /*range*/, bool shared, ULONG timeout) {
  constexpr long kRetryNanoseconds = 10 * 1000 * 1000;
  struct timespec start {};
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    if (hostCalls.flock(static_cast<int>(file), (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0) {
      return kNoError;
    }
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return ErrorCode(errno);
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Whole milliseconds of the time gone by, rounded down: the nanoseconds are taken together
    // first, so that a second begun does not count as whole.
    long long waited =
        ((now.tv_sec - start.tv_sec) * 1000000000LL + (now.tv_nsec - start.tv_nsec)) / 1000000;
    if (waited >= timeout) return kErrorLockViolation;
    struct timespec pause = {0, kRetryNanoseconds};
    nanosleep(&pause, nullptr);
  }
}

APIRET Unlock(HFILE file, ULONG /*offset*/, ULONG /*range*/) {
  if (hostCalls.flock(static_cast<int>(file), LOCK_UN) != 0) return ErrorCode(errno);
  return kNoError;
}

APIRET SetSize(HFILE file, ULONG size) {
  if (SetHostFileSize(static_cast<int>(file), size) != 0) return ErrorCode(errno);
  return kNoError;
}

APIRET Empty(HFILE file) {
  if (EmptyHostFile(static_cast<int>(file)) != 0) return ErrorCode(errno);
  return kNoError;
}

APIRET Close(HFILE file) {
  // The descriptor is gone whatever the host's close answers; an interrupted one is closed.
  if (CloseHostFile(static_cast<int>(file)) == 0 || errno == EINTR) return kNoError;
  return ErrorCode(errno);
}

APIRET Commit(HFILE file) {
  // A console, a pipe or a device has nothing to put on a disk.
  if (!IsDiskHostFile(static_cast<int>(file))) return kNoError;
  if (SyncHostFile(static_cast<int>(file)) != 0) return ErrorCode(errno);
  return kNoError;
}

APIRET CommitFolder() {
  if (SyncHostFolder(".") != 0) return ErrorCode(errno);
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

// Read of a handle that may be a terminal, and of a disk file whose read the host interrupted:
// a terminal's typed line gets CR LF line ends.
[[gnu::noinline]] APIRET ReadAny(int fd, void* buffer, ULONG count, ULONG& actual) {
  char* bytes = static_cast<char*>(buffer);
  bool terminal = !IsDiskHostFile(fd) && hostCalls.isatty(fd) == 1;
  if (terminal && lineFeedWaitsFor == fd && count > 0) {
    lineFeedWaitsFor = -1;
    bytes[0] = '\n';
    actual = 1;
    return kNoError;
  }
  // From a terminal, half the room at most: its line ends may double.
  ULONG wanted = terminal && count > 1 ? count / 2 : count;
  ssize_t got = 0;
  do {
    got = ReadHostFile(fd, buffer, wanted);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return ErrorCode(errno);
  ULONG done = static_cast<ULONG>(got);
  actual = terminal ? WithConsoleLineEnds(bytes, done, count, fd) : done;
  return kNoError;
}

// A read or write: its descriptor, the caller's buffer (void* for a read, const void* for a
// write) and the count.
template <typename Buffer>
struct Transfer {
  int fd;
  Buffer buffer;
  ULONG count;
};
using ReadTransfer = Transfer<void*>;
using WriteTransfer = Transfer<const void*>;

// The read or write in progress, kept in memory rather than in registers saved around the host
// call: what a host call that failed or fell short needs to be made again. A host call that does
// all then costs little more than itself.
ReadTransfer reading;
WriteTransfer writing;

// The read in progress after a host read of a disk file that failed: again when the host
// interrupted it.
[[gnu::noinline]] APIRET ReadAgain(ULONG& actual) {
  actual = 0;
  if (errno != EINTR) return ErrorCode(errno);
  return ReadAny(reading.fd, reading.buffer, reading.count, actual);
}

// Read of any handle but a disk file's: one that may be a terminal, or no usable handle.
[[gnu::noinline]] APIRET ReadOther(HFILE file, void* buffer, ULONG count, ULONG& actual) {
  actual = 0;
  if (!Usable(file)) return kErrorInvalidHandle;
  return ReadAny(static_cast<int>(file), buffer, count, actual);
}

// The rest of the write in progress after a first host call that took taken (-1: failed) of its
// count: the remainder written on, and a call that the host interrupted made again, until the
// file has taken all, a call takes nothing or one fails.
[[gnu::noinline]] APIRET WriteRest(ssize_t taken, ULONG& put) {
  WriteTransfer transfer = writing;
  const char* bytes = static_cast<const char*>(transfer.buffer);
  put = 0;
  for (;;) {
    if (taken < 0) {
      if (errno != EINTR) return IsFullDiskError(errno) ? kErrorDiskFull : ErrorCode(errno);
    } else {
      put += static_cast<ULONG>(taken);
      if (taken == 0 || put == transfer.count) return kNoError;
    }
    taken = WriteHostFile(transfer.fd, bytes + put, transfer.count - put);
  }
}

}  // namespace

APIRET Read(HFILE file, void* buffer, ULONG count, ULONG& actual) {
  // A disk file needs no host call but the read itself (a disk file of the table is a usable
  // handle); every other handle goes the longer way.
  int fd = static_cast<int>(file);
  if (!ReadsDirectly(fd)) return ReadOther(file, buffer, count, actual);
  reading = {fd, buffer, count};
  ssize_t got = ReadDirectly(fd, buffer, count);
  if (got < 0) return ReadAgain(actual);
  actual = static_cast<ULONG>(got);
  return kNoError;
}

APIRET Write(HFILE file, const void* bytes, ULONG count, ULONG& put) {
  if (!Usable(file)) {
    put = 0;
    return kErrorInvalidHandle;
  }
  // A write that the host takes whole in one call is the common case.
  writing = {static_cast<int>(file), bytes, count};
  ssize_t taken = WriteHostFile(static_cast<int>(file), bytes, count);
  if (taken != writing.count) return WriteRest(taken, put);
  put = static_cast<ULONG>(taken);
  return kNoError;
}

APIRET HandleType(HFILE file, ULONG& type) {
  FileKind kind = FileKind::Unknown;
  if (KindOfHostFile(static_cast<int>(file), kind) != 0) return ErrorCode(errno);
  type = HandleTypeOf(kind);
  return kNoError;
}

namespace {

PackedTime PackedOf(std::time_t seconds) {
  FatDateTime packed = FatFromHostTime(seconds);
  return {packed.date, packed.time};
}

// The host time of a packed time; a null time is left as it is.
bool HostTimeOf(const PackedTime* packed, struct timespec& host) {
  host.tv_sec = 0;
  host.tv_nsec = UTIME_OMIT;
  if (packed == nullptr) return true;
  std::time_t seconds = 0;
  if (!HostTimeFromFat({packed->date, packed->time}, seconds)) return false;
  host.tv_sec = seconds;
  host.tv_nsec = 0;
  return true;
}

}  // namespace

APIRET QueryInformation(HFILE file, FileInformation& information) {
  struct stat status {};
  if (StatusOfHostFile(static_cast<int>(file), status) != 0) return ErrorCode(errno);
  // POSIX keeps no creation time: the creation pair stays 0.
  information.lastAccess = PackedOf(status.st_atime);
  information.lastWrite = PackedOf(status.st_mtime);
  information.size = status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
  information.allocated = static_cast<std::uint64_t>(status.st_blocks) * 512;
  information.attributes = kFileNormal;
  if ((status.st_mode & S_IWUSR) == 0) information.attributes |= kFileReadOnly;
  if (S_ISDIR(status.st_mode)) information.attributes |= kFileDirectory;
  return kNoError;
}

APIRET SetTimes(HFILE file, const PackedTime* lastAccess, const PackedTime* lastWrite) {
  struct timespec times[2] = {};  // last access, last write
  // Each time converted on its own, also when both are the same: every conversion asks the host
  // for its time zone (a status call), and a run makes the same calls whatever the times are.
  if (!HostTimeOf(lastAccess, times[0]) || !HostTimeOf(lastWrite, times[1])) {
    return kErrorInvalidParameter;
  }
  if (SetHostFileTimes(static_cast<int>(file), times) != 0) return ErrorCode(errno);
  return kNoError;
}

bool SameFile(HFILE first, HFILE second) {
  dev_t oneDevice = 0;
  dev_t otherDevice = 0;
  ino_t oneInode = 0;
  ino_t otherInode = 0;
  return IdentityOfHostFile(static_cast<int>(first), oneDevice, oneInode) == 0 &&
         IdentityOfHostFile(static_cast<int>(second), otherDevice, otherInode) == 0 &&
         oneDevice == otherDevice && oneInode == otherInode;
}

bool OwnFile(HFILE file) { return IsOwnHostFile(static_cast<int>(file)); }

void* Allocate(ULONG size, ULONG access, bool commit) {
  int protection = PROT_NONE;  // reserved only, until committed
  if (commit) {
    if ((access & kPageRead) != 0) protection |= PROT_READ;
    if ((access & kPageWrite) != 0) protection |= PROT_WRITE;
    if ((access & kPageExecute) != 0) protection |= PROT_EXEC;
  }
  void* memory = hostCalls.mmap(nullptr, size, protection, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return memory == MAP_FAILED ? nullptr : memory;
}

// Exceptions. The host's fault signals arrive on an alternate stack, so that a stack that cannot
// grow can still be handled; everything from here to the handlers is async-signal-safe.
namespace {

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
  // No handler took it: the host's default action ends the process.
  if (!HandOnException(report)) EndHostProcessBySignal(signal);
}

}  // namespace

bool TakeProcessorExceptions() {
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

// Breaks: SIGINT is Ctrl-C, SIGTERM and SIGHUP are requests that the process end. Each is handed
// on as a signal exception; one that no handler takes ends the process by its default action.
namespace {

struct BreakSignal {
  int host;
  ULONG os2;
};

constexpr BreakSignal kBreakSignals[] = {
    {SIGINT, kXcptSignalIntr}, {SIGTERM, kXcptSignalKillProc}, {SIGHUP, kXcptSignalKillProc}};

// The host's signal of the last break of each signal number that a handler took.
volatile sig_atomic_t heldSignal[kXcptSignalBreak + 1] = {};

void DispatchBreak(int signal) {
  for (const BreakSignal& known : kBreakSignals) {
    if (known.host != signal) continue;
    ExceptionReportRecord report{};
    report.exceptionNumber = kXcptSignal;
    report.parameterCount = 1;
    report.exceptionInfo[0] = known.os2;
    if (!HandOnException(report)) EndHostProcessBySignal(signal);
    heldSignal[known.os2] = signal;
  }
}

}  // namespace

void TakeBreaks() {
  struct sigaction action {};
  action.sa_handler = DispatchBreak;
  // A held break lets the interrupted call go on.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (const BreakSignal& known : kBreakSignals) sigaddset(&action.sa_mask, known.host);
  for (const BreakSignal& known : kBreakSignals) {
    // A break that the process was started to ignore stays ignored.
    struct sigaction before {};
    if (sigaction(known.host, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) continue;
    sigaction(known.host, &action, nullptr);
  }
}

void EndByBreak(ULONG signalNumber) {
  int signal = signalNumber <= kXcptSignalBreak ? heldSignal[signalNumber] : 0;
  // The system closes the process's files: the pending cuts are made.
  MakeEveryPendingCut();
  EndHostProcessBySignal(signal != 0 ? signal : SIGINT);
}

namespace {

// A place inside the program's image.
const char imageAnchor = 0;

}  // namespace

std::uintptr_t ImageStart() {
  return reinterpret_cast<std::uintptr_t>(&imageAnchor) - HostImageOffset(&imageAnchor);
}

void Exit(ULONG result) {
  // The system closes the process's files: the pending cuts are made.
  EndHostProcess(static_cast<int>(result));
}

CommandLine LoadProcess(int argc, char** argv) {
  // The system has no signal for a pipe without reader: the write fails with broken pipe.
  IgnoreBrokenPipeSignal();
  // Nor for a file that reaches the host's size limit: the disk is full there.
  IgnoreFileSizeSignal();
  for (int fd = 0; fd < 3; ++fd) {
    if (HoldClosedStandardDescriptor(fd)) standardHandleMissing[fd] = true;
  }
  // The arguments joined by single blanks, in memory that the process keeps.
  std::size_t length = 0;
  for (int i = 1; i < argc; ++i) length += std::strlen(argv[i]) + 1;
  // A program loads once; a test that loads again gives the earlier text back.
  static char* arguments = nullptr;
  std::free(arguments);
  arguments = static_cast<char*>(std::malloc(length + 1));
  if (arguments == nullptr) return {"", ""};
  char* next = arguments;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) *next++ = ' ';
    std::size_t size = std::strlen(argv[i]);
    std::memcpy(next, argv[i], size);
    next += size;
  }
  *next = '\0';
  return {argc > 0 && argv[0] != nullptr ? argv[0] : "", arguments};
}

}  // namespace os2::host
