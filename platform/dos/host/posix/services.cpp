// The DOS services over POSIX, for talvek-dos: handles, error codes, devices, console lines, file
// dates, breaks, critical errors, the program segment prefix and memory. Supplies every call of
// services.h. File calls go through hostCalls.
#include "platform/dos/host/services.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/posix/fat_time.h"
#include "platform/posix/file_identity.h"
#include "platform/posix/full_disk.h"
#include "platform/posix/host_calls.h"
#include "platform/posix/image.h"
#include "platform/posix/parent_directory.h"
#include "platform/posix/process_start.h"

namespace dos {

namespace {

constexpr std::size_t kNameLimit = 79;

// DOS's handle table of the process: the host descriptor behind each handle.
constexpr int kHandleCount = 20;
constexpr Handle kFirstFileHandle = 5;
constexpr int kFree = -1;
constexpr int kReserved = -2;  // AUX and PRN: devices that this host does not have
int handleTable[kHandleCount] = {0,     1,     2,     kReserved, kReserved, kFree, kFree,
                                 kFree, kFree, kFree, kFree,     kFree,     kFree, kFree,
                                 kFree, kFree, kFree, kFree,     kFree,     kFree};

// A console read that ended in the middle of a CR LF: the LF comes with the next read.
bool lineFeedOwed[kHandleCount] = {};

// Handles opened on a disk file: a read on one neither waits for input nor comes from a terminal,
// so it needs no host call but the read itself.
bool onDiskFile[kHandleCount] = {};

BreakHandler breakVector = nullptr;
CriticalErrorHandler criticalErrorVector = nullptr;
volatile std::sig_atomic_t breakPending = 0;

alignas(std::max_align_t) unsigned char conventionalMemory[kConventionalMemorySize];

ProgramSegmentPrefix programSegmentPrefix = {
    {0xCD, 0x20}, 0, {}, conventionalMemory, kConventionalMemorySize, {}, 0, {'\r'},
};

extern "C" void NoteBreak(int) { breakPending = 1; }

// Runs the Ctrl-Break handler when a break has come in since the last look, as DOS does at the
// start of a call and when a console call is interrupted.
void CheckBreak() {
  if (breakPending == 0) return;
  breakPending = 0;
  if (breakVector != nullptr) breakVector();
}

// The host descriptor of an open handle, or -1.
int HostDescriptor(Handle handle) {
  if (handle >= kHandleCount || handleTable[handle] < 0) return -1;
  return handleTable[handle];
}

// A host call either goes on (retry) or ends with a DOS error (0: the error is ignored).
constexpr int kRetry = -1;

// The critical error number of a host error, or -1 when it is an ordinary error.
int CriticalErrorNumber(int hostError) {
  switch (hostError) {
    case EROFS:
      return 0;  // write-protected
    case ENXIO:
    case ENODEV:
      return 2;  // drive not ready
    case EIO:
      return 12;  // general failure
    case EPIPE:
      // DOS has no pipes of its own: a pipe whose reader is gone is a device that takes no more.
      return 10;  // write fault
    default:
      return -1;
  }
}

ErrorCode OrdinaryError(int hostError, const char* name) {
  switch (hostError) {
    case ENOENT:
      return name != nullptr && !ParentDirectoryExists(name) ? kPathNotFound : kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EBADF:
      return kInvalidHandle;
    default:
      return kAccessDenied;  // EACCES, EPERM, EISDIR, ETXTBSY and the rest
  }
}

// What a failed host call comes to. An interrupted call is retried after a pending break has been
// handled; a critical error goes to the critical-error handler. Ignore is not offered where the
// call cannot pretend to have succeeded (canIgnore false): it is taken as fail, as DOS does.
int JudgeHostError(int hostError, const char* name, bool canIgnore) {
  if (hostError == EINTR) {
    CheckBreak();
    return kRetry;
  }
  int critical = CriticalErrorNumber(hostError);
  if (critical < 0) return OrdinaryError(hostError, name);
  if (criticalErrorVector == nullptr) return kFailOnCriticalError;
  switch (criticalErrorVector(static_cast<std::uint8_t>(critical))) {
    case CriticalAction::Ignore:
      return canIgnore ? kNoError : kFailOnCriticalError;
    case CriticalAction::Retry:
      return kRetry;
    case CriticalAction::Abort:
      Terminate(0);  // the program ends at once
    case CriticalAction::Fail:
      break;
  }
  return kFailOnCriticalError;
}

// Waits until fd has input. DOS looks for Ctrl-C while it waits for console input, so a break
// that came in too early to interrupt the wait (just before it began) is seen all the same.
void WaitForInput(int fd) {
  constexpr int kBreakLookMilliseconds = 50;
  pollfd wanted{fd, POLLIN, 0};
  for (;;) {
    int ready = ::poll(&wanted, 1, kBreakLookMilliseconds);
    if (ready > 0 || (ready < 0 && errno != EINTR)) return;
    CheckBreak();
  }
}

// The lowest free handle from the first file handle up, or kHandleCount when none is free.
Handle FreeHandle() {
  Handle handle = kFirstFileHandle;
  while (handle < kHandleCount && handleTable[handle] != kFree) ++handle;
  return handle;
}

// Opens name on the host with flags, retrying after breaks; fd receives the descriptor.
ErrorCode OpenOnHost(const char* name, int flags, int& fd) {
  for (;;) {
    fd = hostCalls.open(name, flags, 0666);
    if (fd >= 0) return kNoError;
    int verdict = JudgeHostError(errno, name, false);
    if (verdict != kRetry) return static_cast<ErrorCode>(verdict);
  }
}

// Status of an open descriptor; a failure is judged like any other.
ErrorCode StatusOnHost(int fd, struct stat& status) {
  for (;;) {
    if (hostCalls.fstat(fd, &status) == 0) return kNoError;
    int verdict = JudgeHostError(errno, nullptr, false);
    if (verdict != kRetry) return static_cast<ErrorCode>(verdict);
  }
}

// A file whose owner may not write it carries the read-only attribute, for every user.
bool IsReadOnlyFile(const struct stat& status) {
  return S_ISREG(status.st_mode) && (status.st_mode & S_IWUSR) == 0;
}

ErrorCode Refuse(int fd, ErrorCode error) {
  hostCalls.close(fd);
  return error;
}

// The standard handles belong to the program from its start. One whose host descriptor was not
// handed over open stays reserved: its descriptor is held, and every call on the handle fails as
// an invalid handle.
void ReserveMissingStandardHandles() {
  for (int fd = 0; fd <= kStandardError; ++fd) {
    if (handleTable[fd] == fd && HoldClosedStandardDescriptor(fd)) handleTable[fd] = kReserved;
  }
}

// Enters fd, opened on a file of the given status, into the handle table.
Handle TakeHandle(Handle handle, int fd, const struct stat& status) {
  handleTable[handle] = fd;
  onDiskFile[handle] = S_ISREG(status.st_mode);
  return handle;
}

}  // namespace

ErrorCode OpenFile(const char* name, std::uint8_t accessMode, Handle& handle, Links links) {
  CheckBreak();
  int flags = 0;
  switch (accessMode & 0x07) {
    case kAccessRead:
      flags = O_RDONLY;
      break;
    case kAccessWrite:
      flags = O_WRONLY;
      break;
    case kAccessReadWrite:
      flags = O_RDWR;
      break;
    default:
      return kInvalidAccessCode;
  }
  if (std::strlen(name) > kNameLimit) return kPathNotFound;
  Handle free = FreeHandle();
  if (free == kHandleCount) return kTooManyOpenFiles;
  int fd = -1;
  if (links == Links::Refuse) flags |= O_NOFOLLOW;
  ErrorCode error = OpenOnHost(name, flags | O_NOCTTY, fd);
  if (error != kNoError) return error;
  struct stat status;
  error = StatusOnHost(fd, status);
  if (error != kNoError) return Refuse(fd, error);
  if (S_ISDIR(status.st_mode)) return Refuse(fd, kAccessDenied);
  if (flags != O_RDONLY && IsReadOnlyFile(status)) return Refuse(fd, kAccessDenied);
  handle = TakeHandle(free, fd, status);
  return kNoError;
}

ErrorCode CreateFile(const char* name, std::uint16_t /*attributes*/, Handle& handle, Links links) {
  // The attributes other than normal (read-only, hidden, system, archive) have no meaning here.
  CheckBreak();
  if (std::strlen(name) > kNameLimit) return kPathNotFound;
  Handle free = FreeHandle();
  if (free == kHandleCount) return kTooManyOpenFiles;
  // Opened without truncating, so that a read-only file is refused before it is changed.
  int fd = -1;
  int flags = O_RDWR | O_CREAT | O_NOCTTY | (links == Links::Refuse ? O_NOFOLLOW : 0);
  ErrorCode error = OpenOnHost(name, flags, fd);
  if (error != kNoError) return error;
  struct stat status;
  error = StatusOnHost(fd, status);
  if (error != kNoError) return Refuse(fd, error);
  if (IsReadOnlyFile(status)) return Refuse(fd, kAccessDenied);
  if (S_ISREG(status.st_mode)) {
    while (hostCalls.ftruncate(fd, 0) != 0) {
      int verdict = JudgeHostError(errno, nullptr, false);
      if (verdict != kRetry) return Refuse(fd, static_cast<ErrorCode>(verdict));
    }
  }
  handle = TakeHandle(free, fd, status);
  return kNoError;
}

ErrorCode ReadFile(Handle handle, void* buffer, std::uint16_t count, std::uint16_t& done) {
  CheckBreak();
  done = 0;
  int fd = HostDescriptor(handle);
  if (fd < 0) return kInvalidHandle;
  char* bytes = static_cast<char*>(buffer);
  if (lineFeedOwed[handle] && count > 0) {
    lineFeedOwed[handle] = false;
    bytes[0] = '\n';
    done = 1;
    return kNoError;
  }
  for (;;) {
    if (!onDiskFile[handle]) WaitForInput(fd);
    ssize_t got = hostCalls.read(fd, buffer, count);
    if (got >= 0) {
      done = static_cast<std::uint16_t>(got);
      break;
    }
    int verdict = JudgeHostError(errno, nullptr, true);
    if (verdict != kRetry) return static_cast<ErrorCode>(verdict);
  }
  // A line typed on the console ends with CR LF, as DOS delivers it; the host's ends with LF.
  if (done > 0 && bytes[done - 1] == '\n' && !onDiskFile[handle] && isatty(fd)) {
    bytes[done - 1] = '\r';
    if (done < count) {
      bytes[done++] = '\n';
    } else {
      lineFeedOwed[handle] = true;
    }
  }
  return kNoError;
}

ErrorCode WriteFile(Handle handle, const void* buffer, std::uint16_t count, std::uint16_t& done) {
  CheckBreak();
  done = 0;
  int fd = HostDescriptor(handle);
  if (fd < 0) return kInvalidHandle;
  const char* bytes = static_cast<const char*>(buffer);
  while (done < count) {
    ssize_t put = hostCalls.write(fd, bytes + done, count - done);
    if (put > 0) {
      done = static_cast<std::uint16_t>(done + put);
      continue;
    }
    // A full disk is no error: the count tells how much went out.
    if (put == 0 || IsFullDiskError(errno)) return kNoError;
    int verdict = JudgeHostError(errno, nullptr, true);
    if (verdict != kRetry) return static_cast<ErrorCode>(verdict);
  }
  return kNoError;
}

ErrorCode CloseFile(Handle handle) {
  CheckBreak();
  int fd = HostDescriptor(handle);
  if (fd < 0) return kInvalidHandle;
  handleTable[handle] = kFree;
  lineFeedOwed[handle] = false;
  // The descriptor is gone whatever close answers; an interruption only lets a break in.
  if (hostCalls.close(fd) == 0) return kNoError;
  int verdict = JudgeHostError(errno, nullptr, true);
  return verdict == kRetry ? kNoError : static_cast<ErrorCode>(verdict);
}

ErrorCode GetDeviceInformation(Handle handle, std::uint16_t& information) {
  CheckBreak();
  int fd = HostDescriptor(handle);
  if (fd < 0) return kInvalidHandle;
  struct stat status;
  ErrorCode error = StatusOnHost(fd, status);
  if (error != kNoError) return error;
  // A pipe or a socket is no device: DOS's redirections go to files.
  information = S_ISCHR(status.st_mode) ? kDeviceIsCharacter : 0;
  return kNoError;
}

ErrorCode GetFileDateTime(Handle handle, std::uint16_t& time, std::uint16_t& date) {
  CheckBreak();
  int fd = HostDescriptor(handle);
  if (fd < 0) return kInvalidHandle;
  struct stat status;
  ErrorCode error = StatusOnHost(fd, status);
  if (error != kNoError) return error;
  FatDateTime packed = FatFromHostTime(status.st_mtime);
  time = packed.time;
  date = packed.date;
  return kNoError;
}

ErrorCode SetFileDateTime(Handle handle, std::uint16_t time, std::uint16_t date) {
  CheckBreak();
  int fd = HostDescriptor(handle);
  if (fd < 0) return kInvalidHandle;
  std::time_t seconds = 0;
  if (!HostTimeFromFat({date, time}, seconds)) return kInvalidData;
  struct timespec times[2] = {};
  times[0].tv_nsec = UTIME_OMIT;  // the last access stays as it is
  times[1].tv_sec = seconds;
  while (hostCalls.futimens(fd, times) != 0) {
    int verdict = JudgeHostError(errno, nullptr, true);
    if (verdict != kRetry) return static_cast<ErrorCode>(verdict);
  }
  return kNoError;
}

void DirectConsoleOutput(char character) {
  CheckBreak();
  if (static_cast<unsigned char>(character) == 0xFF) return;
  int fd = HostDescriptor(kStandardOutput);
  if (fd < 0) return;
  while (hostCalls.write(fd, &character, 1) < 0 && errno == EINTR) {
    CheckBreak();
  }
}

void Terminate(std::uint8_t returnCode) { EndHostProcess(returnCode); }

BreakHandler GetBreakVector() { return breakVector; }

void SetBreakVector(BreakHandler handler) {
  breakVector = handler;
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  if (handler == nullptr) {
    // The system's own handling again: the interrupt ends the program.
    action.sa_handler = SIG_DFL;
    breakPending = 0;
  } else {
    // No restarting: a console read that the break interrupts returns, so the break is seen.
    action.sa_handler = NoteBreak;
    action.sa_flags = 0;
  }
  sigaction(SIGINT, &action, nullptr);
}

CriticalErrorHandler GetCriticalErrorVector() { return criticalErrorVector; }

void SetCriticalErrorVector(CriticalErrorHandler handler) { criticalErrorVector = handler; }

const ProgramSegmentPrefix& GetProgramSegmentPrefix() { return programSegmentPrefix; }

void LoadProgram(int argc, char** argv) {
  // DOS knows no signal for a pipe without reader: the write fails instead (write fault).
  IgnoreBrokenPipeSignal();
  ReserveMissingStandardHandles();
  char line[sizeof programSegmentPrefix.tail + 1];
  std::size_t length = 0;
  for (int i = 1; i < argc && length < sizeof line; ++i) {
    if (i > 1) line[length++] = ' ';
    for (const char* c = argv[i]; *c != '\0' && length < sizeof line; ++c) line[length++] = *c;
  }
  // The tail holds 127 characters; one of them is the CR when the command line fits.
  std::memset(programSegmentPrefix.tail, 0, sizeof programSegmentPrefix.tail);
  if (length < sizeof programSegmentPrefix.tail) {
    std::memcpy(programSegmentPrefix.tail, line, length);
    programSegmentPrefix.tail[length] = '\r';
    programSegmentPrefix.tailLength = static_cast<std::uint8_t>(length);
  } else {
    std::memcpy(programSegmentPrefix.tail, line, sizeof programSegmentPrefix.tail);
    programSegmentPrefix.tailLength = kTailCut;
  }
}

bool SameFile(Handle first, Handle second) {
  int firstFd = HostDescriptor(first);
  int secondFd = HostDescriptor(second);
  return firstFd >= 0 && secondFd >= 0 && SameHostFile(firstFd, secondFd);
}

std::uintptr_t ProgramImageOffset(const void* address) { return HostImageOffset(address); }

}  // namespace dos
