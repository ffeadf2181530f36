// The DOS services over POSIX, for talvek-dos: handles, error codes, devices, console lines, file
// dates, breaks, critical errors, canonical names, the program segment prefix and memory. Supplies
// every call of services.h. File calls go through the table of open files (platform/posix/
// file_table.h), and every other call of the host's files, folders and exit through hostCalls.
#include "platform/dos/host/services.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/posix/fat_time.h"
#include "platform/posix/file_table.h"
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

BreakHandler breakVector = nullptr;
CriticalErrorHandler criticalErrorVector = nullptr;
// -1 while a break that came in waits to be handled, otherwise 0: negative as the descriptor of a
// handle that is not open is, so that ReadFile and WriteFile find either with one test.
volatile std::sig_atomic_t breakPending = 0;

// The program's free memory: what a DOS program of this host could at most have.
constexpr std::size_t kFreeMemorySize = 2 * 1024 * 1024;
alignas(std::max_align_t) unsigned char freeMemory[kFreeMemorySize];

// The memory top is a segment, which this host's addresses have not: it stays 0.
ProgramSegmentPrefix programSegmentPrefix = {{0xCD, 0x20}, 0, {}, 0, {'\r'}};

extern "C" void NoteBreak(int) { breakPending = -1; }

// The host's requests that the program end (SIGTERM, SIGHUP): held while endsHeld is set, the
// last one's number kept in endWaiting; otherwise they end it at once, as their default action.
volatile std::sig_atomic_t endsHeld = 0;
volatile std::sig_atomic_t endWaiting = 0;
extern "C" void NoteEnd(int signal) {
  if (endsHeld == 0) EndHostProcessBySignal(signal);
  endWaiting = signal;
}

// Takes the requests that the program end, but those that the program was started to ignore.
void TakeHostEnds() {
  struct sigaction action {};
  action.sa_handler = NoteEnd;
  action.sa_flags = SA_RESTART;  // a held end lets the interrupted call go on
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGTERM);
  sigaddset(&action.sa_mask, SIGHUP);
  for (int signal : {SIGTERM, SIGHUP}) {
    struct sigaction before {};
    if (sigaction(signal, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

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
    int ready = hostCalls.poll(&wanted, 1, kBreakLookMilliseconds);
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

// A file whose owner may not write it carries the read-only attribute, for every user.
bool IsReadOnlyFile(const struct stat& status) {
  return S_ISREG(status.st_mode) && (status.st_mode & S_IWUSR) == 0;
}

ErrorCode Refuse(int fd, ErrorCode error) {
  CloseHostFile(fd);
  return error;
}

// Opens name on the host with flags and checks what it opened: a directory is refused, so is a
// read-only file for writing, and under Links::Refuse anything but a regular file. The open does
// not wait for a FIFO's other end; what it gives then waits as DOS's handles do. fd and status
// receive the descriptor and its status.
ErrorCode OpenChecked(const char* name, int flags, Links links, int& fd, struct stat& status,
                      mode_t mode = 0666) {
  if (links == Links::Refuse) flags |= O_NOFOLLOW;
  for (;;) {
    fd = OpenHostFile(name, flags | O_NOCTTY, mode, status);
    if (fd >= 0) break;
    int verdict = JudgeHostError(errno, name, false);
    if (verdict != kRetry) return static_cast<ErrorCode>(verdict);
  }
  if (S_ISDIR(status.st_mode)) return Refuse(fd, kAccessDenied);
  if ((flags & O_ACCMODE) != O_RDONLY && IsReadOnlyFile(status)) return Refuse(fd, kAccessDenied);
  if (links == Links::Refuse && !S_ISREG(status.st_mode)) return Refuse(fd, kAccessDenied);
  return kNoError;
}

// Under Links::Refuse, a file of that many links that is about to be written from its start: only
// with one link, and then for its owner alone.
ErrorCode MakePrivate(int fd, nlink_t links) {
  if (links != 1) return kAccessDenied;
  while (MakeHostFilePrivate(fd) != 0) {
    int verdict = JudgeHostError(errno, nullptr, false);
    if (verdict != kRetry) return static_cast<ErrorCode>(verdict);
  }
  return kNoError;
}

// The standard handles belong to the program from its start. One whose host descriptor was not
// handed over open stays reserved: its descriptor is held, and every call on the handle fails as
// an invalid handle.
void ReserveMissingStandardHandles() {
  for (int fd = 0; fd <= kStandardError; ++fd) {
    if (handleTable[fd] == fd && HoldClosedStandardDescriptor(fd)) handleTable[fd] = kReserved;
  }
}

// Enters fd into the handle table.
Handle TakeHandle(Handle handle, int fd) {
  handleTable[handle] = fd;
  return handle;
}

// A read or write: its host descriptor, the caller's buffer and the count; for a write also what
// the first host call took (-1: it failed) when that fell short.
struct ReadTransfer {
  int fd;
  void* buffer;
  std::uint16_t count;
};
struct WriteTransfer {
  int fd;
  const void* buffer;
  std::uint16_t count;
  ssize_t put;
};

// The read or write in progress, kept in memory as DOS keeps a caller's registers for the time of
// a call, rather than in registers saved around the host call: what a host call that failed or
// fell short needs to be judged and made again. A host call that does all then costs little more
// than itself.
ReadTransfer reading;
WriteTransfer writing;

// The rest of the read in progress after a host read that failed: the failure judged, the read
// made again when the verdict is to retry. It works on a copy of the transfer: a break handler
// that the judging runs may make calls of its own.
[[gnu::noinline]] ErrorCode ReadAgain(std::uint32_t& done) {
  ReadTransfer transfer = reading;
  done = 0;
  for (;;) {
    int verdict = JudgeHostError(errno, nullptr, true);
    if (verdict != kRetry) return static_cast<ErrorCode>(verdict);
    ssize_t got = ReadHostFile(transfer.fd, transfer.buffer, transfer.count);
    if (got >= 0) {
      done = static_cast<std::uint32_t>(got);
      return kNoError;
    }
  }
}

// ReadFile the longer way: after a break, on a handle that is not open, and on a handle on no
// disk file (a console, a device, a pipe), which waits for input, and where a line typed on the
// console ends with CR LF, as DOS delivers it (the host's ends with LF).
[[gnu::noinline]] ErrorCode ReadOther(Handle handle, void* buffer, std::uint16_t count,
                                      std::uint32_t& done) {
  CheckBreak();
  done = 0;
  int fd = HostDescriptor(handle);
  if (fd < 0) return kInvalidHandle;
  if (IsDiskHostFile(fd)) {
    ssize_t got = ReadHostFile(fd, buffer, count);
    if (got < 0) {
      reading = {fd, buffer, count};
      return ReadAgain(done);
    }
    done = static_cast<std::uint32_t>(got);
    return kNoError;
  }
  char* bytes = static_cast<char*>(buffer);
  HostFile* file = HostFileOf(fd);
  if (file != nullptr && file->lineFeedOwed && count > 0) {
    file->lineFeedOwed = false;
    bytes[0] = '\n';
    done = 1;
    return kNoError;
  }
  for (;;) {
    WaitForInput(fd);
    ssize_t got = ReadHostFile(fd, buffer, count);
    if (got >= 0) {
      done = static_cast<std::uint16_t>(got);
      break;
    }
    int verdict = JudgeHostError(errno, nullptr, true);
    if (verdict != kRetry) return static_cast<ErrorCode>(verdict);
  }
  if (done > 0 && bytes[done - 1] == '\n' && hostCalls.isatty(fd)) {
    bytes[done - 1] = '\r';
    if (done < count) {
      bytes[done++] = '\n';
    } else if (file != nullptr) {
      file->lineFeedOwed = true;
    }
  }
  return kNoError;
}

// The rest of the write in progress after a first host write that fell short: the remainder
// written on, a failure judged. A full disk is no error: done tells how much went out. It works
// on a copy of the transfer, as ReadAgain does.
[[gnu::noinline]] ErrorCode WriteRest(std::uint32_t& done) {
  WriteTransfer transfer = writing;
  const char* bytes = static_cast<const char*>(transfer.buffer);
  ssize_t put = transfer.put;
  done = 0;
  for (;;) {
    if (put > 0) {
      done += static_cast<std::uint32_t>(put);
    } else if (put == 0 || IsFullDiskError(errno)) {
      return kNoError;
    } else {
      int verdict = JudgeHostError(errno, nullptr, true);
      if (verdict != kRetry) return static_cast<ErrorCode>(verdict);
    }
    if (done == transfer.count) return kNoError;
    put = WriteHostFile(transfer.fd, bytes + done, transfer.count - done);
  }
}

// WriteFile the longer way: after a break, on a handle that is not open, and of nothing.
[[gnu::noinline]] ErrorCode WriteOther(Handle handle, const void* buffer, std::uint16_t count,
                                       std::uint32_t& done) {
  CheckBreak();
  done = 0;
  int fd = HostDescriptor(handle);
  if (fd < 0) return kInvalidHandle;
  if (count == 0) return kNoError;
  ssize_t put = WriteHostFile(fd, buffer, count);
  writing = {fd, buffer, count, put};
  return WriteRest(done);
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
  struct stat status;
  ErrorCode error = OpenChecked(name, flags, links, fd, status);
  if (error != kNoError) return error;
  handle = TakeHandle(free, fd);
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
  struct stat status;
  bool own = links == Links::Refuse;
  ErrorCode error = OpenChecked(name, O_RDWR | O_CREAT, links, fd, status, own ? 0600 : 0666);
  if (error != kNoError) return error;
  if (own && (error = MakePrivate(fd, status.st_nlink)) != kNoError) return Refuse(fd, error);
  // A device or a FIFO takes the new text as it comes; a disk file is emptied (late: where the
  // writing of the handle ends, platform/posix/file_table.h).
  while (S_ISREG(status.st_mode) && EmptyHostFile(fd) != 0) {
    int verdict = JudgeHostError(errno, nullptr, false);
    if (verdict != kRetry) return Refuse(fd, static_cast<ErrorCode>(verdict));
  }
  handle = TakeHandle(free, fd);
  return kNoError;
}

ErrorCode CreateNewFile(const char* name, std::uint16_t /*attributes*/, Handle& handle,
                        Links links) {
  CheckBreak();
  if (std::strlen(name) > kNameLimit) return kPathNotFound;
  Handle free = FreeHandle();
  if (free == kHandleCount) return kTooManyOpenFiles;
  // Whatever is there under the name, a link or a FIFO as well, is left as it is: what is made is a
  // regular file of one link.
  bool own = links == Links::Refuse;
  int fd = -1;
  for (;;) {
    fd = CreateNewHostFile(name, O_RDWR | O_CREAT | O_EXCL | O_NOCTTY, own ? 0600 : 0666);
    if (fd >= 0) break;
    if (errno == EEXIST) return kFileExists;
    int verdict = JudgeHostError(errno, name, false);
    if (verdict != kRetry) return static_cast<ErrorCode>(verdict);
  }
  ErrorCode error = kNoError;
  if (own && (error = MakePrivate(fd, 1)) != kNoError) return Refuse(fd, error);
  handle = TakeHandle(free, fd);
  return kNoError;
}

ErrorCode ReadFile(Handle handle, void* buffer, std::uint16_t count, std::uint32_t& done) {
  // A disk file needs no host call but the read itself; the rest goes the longer way.
  // A pending break (-1) makes the descriptor negative, as a handle that is not open has one.
  std::size_t index = handle;
  int fd = (index < kHandleCount ? handleTable[index] : -1) | breakPending;
  if (!ReadsDirectly(fd)) return ReadOther(handle, buffer, count, done);
  reading = {fd, buffer, count};
  ssize_t got = ReadDirectly(fd, buffer, count);
  if (got < 0) return ReadAgain(done);
  done = static_cast<std::uint32_t>(got);
  return kNoError;
}

ErrorCode WriteFile(Handle handle, const void* buffer, std::uint16_t count, std::uint32_t& done) {
  // A write that the host takes whole in one call is the common case; the rest goes the longer
  // way.
  std::size_t index = handle;
  int fd = index < kHandleCount ? handleTable[index] : -1;
  if ((fd | breakPending) < 0 || count == 0) return WriteOther(handle, buffer, count, done);
  writing.fd = fd;
  writing.buffer = buffer;
  writing.count = count;
  ssize_t put = WriteHostFile(fd, buffer, count);
  if (put != writing.count) {
    writing.put = put;
    return WriteRest(done);
  }
  done = static_cast<std::uint32_t>(put);
  return kNoError;
}

ErrorCode CloseFile(Handle handle) {
  CheckBreak();
  int fd = HostDescriptor(handle);
  if (fd < 0) return kInvalidHandle;
  handleTable[handle] = kFree;
  // The descriptor is gone whatever close answers; an interruption only lets a break in.
  if (CloseHostFile(fd) == 0) return kNoError;
  int verdict = JudgeHostError(errno, nullptr, true);
  return verdict == kRetry ? kNoError : static_cast<ErrorCode>(verdict);
}

ErrorCode CommitFile(Handle handle) {
  CheckBreak();
  int fd = HostDescriptor(handle);
  if (fd < 0) return kInvalidHandle;
  // A console, a pipe or a device has nothing to put on a disk.
  if (!IsDiskHostFile(fd)) return kNoError;
  while (SyncHostFile(fd) != 0) {
    int verdict = JudgeHostError(errno, nullptr, false);
    if (verdict != kRetry) return static_cast<ErrorCode>(verdict);
  }
  return kNoError;
}

ErrorCode SeekFile(Handle handle, std::uint8_t origin, std::uint32_t offset,
                   std::uint32_t& position) {
  CheckBreak();
  int fd = HostDescriptor(handle);
  if (fd < 0) return kInvalidHandle;
  if (origin > kSeekEnd) return kInvalidFunction;
  int whence = origin == kSeekStart ? SEEK_SET : origin == kSeekCurrent ? SEEK_CUR : SEEK_END;
  // The pending cuts first: the end is then the size that DOS would tell, and a cut is never
  // made at a position that was not where the writing ended.
  struct stat status {};
  if (StatusOfHostFile(fd, status) != 0) return kAccessDenied;
  off_t moved = hostCalls.lseek(fd, static_cast<std::int32_t>(offset), whence);
  if (moved < 0) return kAccessDenied;
  position = static_cast<std::uint32_t>(moved);
  return kNoError;
}

// DOS's buffers hold the folder entries of every drive; the program makes and removes names in the
// current folder alone, so the stand-in puts that folder's on the disk. A failure cannot be told to
// the program: DOS's disk reset has none.
void ResetDisk() {
  CheckBreak();
  while (SyncHostFolder(".") != 0 && errno == EINTR) CheckBreak();
}

ErrorCode DeleteFile(const char* name) {
  CheckBreak();
  if (std::strlen(name) > kNameLimit) return kPathNotFound;
  struct stat status;
  if (hostCalls.lstat(name, &status) == 0 && (S_ISDIR(status.st_mode) || IsReadOnlyFile(status))) {
    return kAccessDenied;
  }
  for (;;) {
    if (hostCalls.unlink(name) == 0) return kNoError;
    int verdict = JudgeHostError(errno, name, false);
    if (verdict != kRetry) return static_cast<ErrorCode>(verdict);
  }
}

ErrorCode OpenOrCreateFile(const char* name, std::uint8_t mode, std::uint16_t /*attributes*/,
                           Handle& handle, std::uint16_t& taken, Links links) {
  CheckBreak();
  taken = 0;
  if ((mode & 0x07) != kAccessReadWrite) return kInvalidAccessCode;
  if (std::strlen(name) > kNameLimit) return kPathNotFound;
  Handle free = FreeHandle();
  if (free == kHandleCount) return kTooManyOpenFiles;
  int fd = -1;
  struct stat status;
  mode_t created = links == Links::Refuse ? 0600 : 0666;
  ErrorCode error = OpenChecked(name, O_RDWR, links, fd, status);
  taken = 1;
  if (error == kFileNotFound) {
    error = OpenChecked(name, O_RDWR | O_CREAT | O_EXCL, links, fd, status, created);
    taken = 2;
    // A file that another program created meanwhile is opened as it is.
    if (error == kAccessDenied) {
      ErrorCode again = OpenChecked(name, O_RDWR, links, fd, status);
      if (again != kFileNotFound) {
        error = again;
        taken = 1;
      }
    }
  }
  if (error != kNoError) {
    taken = 0;
    return error;
  }
  handle = TakeHandle(free, fd);
  return kNoError;
}

ErrorCode LockRegion(Handle handle, std::uint32_t /*offset*/, std::uint32_t /*length*/) {
  // The host's lock of the whole open file stands for the region: it keeps other programs' locks
  // away as the region's does, and no read or write of any handle waits for it.
  CheckBreak();
  int fd = HostDescriptor(handle);
  if (fd < 0) return kInvalidHandle;
  for (;;) {
    if (hostCalls.flock(fd, LOCK_EX | LOCK_NB) == 0) return kNoError;
    if (errno == EWOULDBLOCK) return kLockViolation;
    // A file system that locks nothing is a DOS without SHARE.
    if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS) return kInvalidFunction;
    int verdict = JudgeHostError(errno, nullptr, false);
    if (verdict != kRetry) return static_cast<ErrorCode>(verdict);
  }
}

ErrorCode UnlockRegion(Handle handle, std::uint32_t /*offset*/, std::uint32_t /*length*/) {
  CheckBreak();
  int fd = HostDescriptor(handle);
  if (fd < 0) return kInvalidHandle;
  while (hostCalls.flock(fd, LOCK_UN) != 0) {
    int verdict = JudgeHostError(errno, nullptr, false);
    if (verdict != kRetry) return static_cast<ErrorCode>(verdict);
  }
  return kNoError;
}

TimeOfDay GetTime() {
  CheckBreak();
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm local {};
  localtime_r(&now.tv_sec, &local);
  return {static_cast<std::uint8_t>(local.tm_hour), static_cast<std::uint8_t>(local.tm_min),
          static_cast<std::uint8_t>(local.tm_sec),
          static_cast<std::uint8_t>(now.tv_nsec / 10000000)};
}

void ReleaseTimeSlice() {
  // As a multitasker would: the other programs run for a while.
  struct timespec slice = {0, 10 * 1000 * 1000};
  nanosleep(&slice, nullptr);
}

// A planted file is a threat on this host as on any other of owners and links: its own answer.
bool IsOwnFile(Handle handle) {
  int fd = HostDescriptor(handle);
  return fd >= 0 && IsOwnHostFile(fd);
}

ErrorCode GetDeviceInformation(Handle handle, std::uint16_t& information) {
  CheckBreak();
  int fd = HostDescriptor(handle);
  if (fd < 0) return kInvalidHandle;
  FileKind kind = FileKind::Unknown;
  while (KindOfHostFile(fd, kind) != 0) {
    int verdict = JudgeHostError(errno, nullptr, false);
    if (verdict != kRetry) return static_cast<ErrorCode>(verdict);
  }
  // A pipe or a socket of a redirection is no device: DOS's redirections go to files. A FIFO
  // opened by name is, as DOS has no named pipes.
  const HostFile* file = HostFileOf(fd);
  bool openedByName = file != nullptr && file->kind != FileKind::Unknown;
  bool device = kind == FileKind::Device || (openedByName && kind == FileKind::Fifo);
  information = device ? kDeviceIsCharacter : 0;
  return kNoError;
}

ErrorCode GetFileDateTime(Handle handle, std::uint16_t& time, std::uint16_t& date) {
  CheckBreak();
  int fd = HostDescriptor(handle);
  if (fd < 0) return kInvalidHandle;
  struct stat status;
  while (StatusOfHostFile(fd, status) != 0) {
    int verdict = JudgeHostError(errno, nullptr, false);
    if (verdict != kRetry) return static_cast<ErrorCode>(verdict);
  }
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
  while (SetHostFileTimes(fd, times) != 0) {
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
  while (WriteHostFile(fd, &character, 1) < 0 && errno == EINTR) {
    CheckBreak();
  }
}

void Terminate(std::uint8_t returnCode) {
  // The system closes the program's files: the pending cuts are made.
  EndHostProcess(returnCode);
}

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

void HoldHostEnds(bool held) {
  endsHeld = held ? 1 : 0;
  if (held || endWaiting == 0) return;
  // One that came ends the process with its default action now, as the system's end: the
  // pending cuts are made first.
  MakeEveryPendingCut();
  EndHostProcessBySignal(endWaiting);
}

CriticalErrorHandler GetCriticalErrorVector() { return criticalErrorVector; }

void SetCriticalErrorVector(CriticalErrorHandler handler) { criticalErrorVector = handler; }

const ProgramSegmentPrefix& GetProgramSegmentPrefix() { return programSegmentPrefix; }

void LoadProgram(int argc, char** argv) {
  // DOS knows no signal for a pipe without reader: the write fails instead (write fault).
  IgnoreBrokenPipeSignal();
  TakeHostEnds();
  // Nor for a file that reaches the host's size limit: the disk is full there.
  IgnoreFileSizeSignal();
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

ErrorCode CanonicalName(const char* name, char (&canonical)[kCanonicalNameSize]) {
  CheckBreak();
  if (std::strlen(name) > kNameLimit) return kPathNotFound;
  // This host reaches one file by many names (links): the one name of an existing file is its
  // identity, device and file number, written as a network name. Any other name is made whole.
  struct stat status;
  int length = 0;
  if (hostCalls.stat(name, &status) == 0) {
    length = std::snprintf(canonical, sizeof canonical, "\\\\FILE\\%jX\\%jX",
                           static_cast<std::uintmax_t>(status.st_dev),
                           static_cast<std::uintmax_t>(status.st_ino));
  } else if (name[0] == '/') {
    length = std::snprintf(canonical, sizeof canonical, "%s", name);
  } else {
    char directory[kCanonicalNameSize];
    if (hostCalls.getcwd(directory, sizeof directory) == nullptr) return kPathNotFound;
    length = std::snprintf(canonical, sizeof canonical, "%s/%s", directory, name);
  }
  return length > 0 && static_cast<std::size_t>(length) < sizeof canonical ? kNoError
                                                                           : kPathNotFound;
}

MemoryArea FreeMemory() { return {freeMemory, kFreeMemorySize}; }

std::uintptr_t ProgramImageOffset(const void* address) { return HostImageOffset(address); }

}  // namespace dos
