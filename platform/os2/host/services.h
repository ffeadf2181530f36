// The OS/2 control program services that the OS/2 build's layer calls, with the system's own
// names, return codes and packed formats. No host header here: services.cpp supplies them, with
// what the system itself decides, over the host calls of host.h, which posix/host.cpp supplies
// over POSIX (talvek-os2) and win32/host.cpp over the Win32 API (talvek.exe).
#pragma once

#include <cstdint>

namespace os2 {

using ULONG = std::uint32_t;
using USHORT = std::uint16_t;
using APIRET = ULONG;  // the result of every call: 0 or one of the system's error codes
using HFILE = ULONG;

// Return codes.
constexpr APIRET kNoError = 0;
constexpr APIRET kErrorFileNotFound = 2;
constexpr APIRET kErrorPathNotFound = 3;
constexpr APIRET kErrorTooManyOpenFiles = 4;
constexpr APIRET kErrorAccessDenied = 5;
constexpr APIRET kErrorInvalidHandle = 6;
constexpr APIRET kErrorNotEnoughMemory = 8;
constexpr APIRET kErrorInvalidAccess = 12;
constexpr APIRET kErrorSharingViolation = 32;
constexpr APIRET kErrorLockViolation = 33;
constexpr APIRET kErrorFileExists = 80;
constexpr APIRET kErrorInvalidParameter = 87;
constexpr APIRET kErrorBrokenPipe = 109;
constexpr APIRET kErrorOpenFailed = 110;
constexpr APIRET kErrorBufferOverflow = 111;
constexpr APIRET kErrorDiskFull = 112;
constexpr APIRET kErrorInvalidLevel = 124;
constexpr APIRET kErrorFilenameExceedRange = 206;

// The longest path name the system takes, without its terminator.
constexpr ULONG kMaxPathLength = 259;
// The size of a page of memory.
constexpr ULONG kPageSize = 4096;

// DosOpen: what to do when the file exists (low four bits) and when it does not (next four).
constexpr ULONG kOpenActionFailIfExists = 0x0000;
constexpr ULONG kOpenActionOpenIfExists = 0x0001;
constexpr ULONG kOpenActionReplaceIfExists = 0x0002;
constexpr ULONG kOpenActionFailIfNew = 0x0000;
constexpr ULONG kOpenActionCreateIfNew = 0x0010;

// DosOpen open mode: access, sharing and flags.
constexpr ULONG kOpenAccessReadOnly = 0x0000;
constexpr ULONG kOpenAccessWriteOnly = 0x0001;
constexpr ULONG kOpenAccessReadWrite = 0x0002;
constexpr ULONG kOpenShareDenyReadWrite = 0x0010;
constexpr ULONG kOpenShareDenyWrite = 0x0020;
constexpr ULONG kOpenShareDenyRead = 0x0030;
constexpr ULONG kOpenShareDenyNone = 0x0040;
constexpr ULONG kOpenFlagsNoInherit = 0x0080;

// What DosOpen did.
constexpr ULONG kFileExisted = 1;
constexpr ULONG kFileCreated = 2;
constexpr ULONG kFileTruncated = 3;

// File attributes.
constexpr ULONG kFileNormal = 0x0000;
constexpr ULONG kFileReadOnly = 0x0001;
constexpr ULONG kFileHidden = 0x0002;
constexpr ULONG kFileSystem = 0x0004;
constexpr ULONG kFileDirectory = 0x0010;
constexpr ULONG kFileArchived = 0x0020;

// DosQueryHType: the kind of a handle.
constexpr ULONG kHandleTypeFile = 0;
constexpr ULONG kHandleTypeDevice = 1;
constexpr ULONG kHandleTypePipe = 2;

// DosQueryFileInfo / DosSetFileInfo level of the standard file information.
constexpr ULONG kFileInfoStandard = 1;

// The standard file information. Each date and time is a packed FAT word: date bits 15-9 year
// minus 1980, 8-5 month, 4-0 day; time bits 15-11 hours, 10-5 minutes, 4-0 seconds / 2.
struct FileStatus3 {
  USHORT creationDate;
  USHORT creationTime;
  USHORT lastAccessDate;
  USHORT lastAccessTime;
  USHORT lastWriteDate;
  USHORT lastWriteTime;
  ULONG fileSize;
  ULONG allocationSize;
  ULONG attributes;
};
static_assert(sizeof(FileStatus3) == 24, "the system's layout of the standard file information");

// DosAllocMem flags.
constexpr ULONG kPageRead = 0x0001;
constexpr ULONG kPageWrite = 0x0002;
constexpr ULONG kPageExecute = 0x0004;
constexpr ULONG kPageCommit = 0x0010;

// DosExit: end the calling thread, or the whole process.
constexpr ULONG kExitThread = 0;
constexpr ULONG kExitProcess = 1;

// Exception numbers.
constexpr ULONG kXcptUnableToGrowStack = 0x80010001;
constexpr ULONG kXcptAccessViolation = 0xC0000005;
constexpr ULONG kXcptIllegalInstruction = 0xC000001C;
constexpr ULONG kXcptFloatDenormalOperand = 0xC0000094;
constexpr ULONG kXcptFloatDivideByZero = 0xC0000095;
constexpr ULONG kXcptFloatInexactResult = 0xC0000096;
constexpr ULONG kXcptFloatInvalidOperation = 0xC0000097;
constexpr ULONG kXcptFloatOverflow = 0xC0000098;
constexpr ULONG kXcptFloatStackCheck = 0xC0000099;
constexpr ULONG kXcptFloatUnderflow = 0xC000009A;
constexpr ULONG kXcptIntegerDivideByZero = 0xC000009B;
constexpr ULONG kXcptIntegerOverflow = 0xC000009C;
constexpr ULONG kXcptPrivilegedInstruction = 0xC000009D;
// The signal exception, sent to the process's first thread: Ctrl-C, Ctrl-Break or a request that
// the process end (DosKillProcess; over the hosts also their own: SIGTERM and SIGHUP, a console's
// close, a logoff, a shutdown). exceptionInfo[0] holds the signal number.
constexpr ULONG kXcptSignal = 0xC0010003;
constexpr ULONG kXcptSignalIntr = 1;
constexpr ULONG kXcptSignalKillProc = 3;
constexpr ULONG kXcptSignalBreak = 4;

// What an exception handler answers.
constexpr ULONG kXcptContinueSearch = 0x00000000;
constexpr ULONG kXcptContinueExecution = 0xFFFFFFFF;

// What the system tells a handler about an exception.
struct ExceptionReportRecord {
  ULONG exceptionNumber;
  ULONG handlerFlags;
  ExceptionReportRecord* nestedReport;
  void* exceptionAddress;  // the faulting instruction
  ULONG parameterCount;
  ULONG exceptionInfo[4];
};

struct ExceptionRegistrationRecord;

// An exception handler; context is the processor state, which neither host supplies (null).
using ExceptionHandler = ULONG (*)(ExceptionReportRecord* report,
                                   ExceptionRegistrationRecord* registration, void* context,
                                   void* dispatcherContext);

// A handler in the thread's chain of handlers; the record must stay valid while registered.
struct ExceptionRegistrationRecord {
  ExceptionRegistrationRecord* previous;  // set by DosSetExceptionHandler
  ExceptionHandler handler;
};

// The system knows no symbolic links; the hosts do (on Windows, reparse points). DosOpen takes,
// beyond what the system asks, whether a name that is a link is followed or refused (access
// denied).
enum class Links : std::uint8_t { Follow, Refuse };

// Opens or creates a file; action receives kFileExisted, kFileCreated or kFileTruncated.
// fileSize is the size of a created or replaced file; extendedAttributes must be null.
APIRET DosOpen(const char* fileName, HFILE* file, ULONG* action, ULONG fileSize, ULONG attribute,
               ULONG openFlags, ULONG openMode, void* extendedAttributes,
               Links links = Links::Follow);
// Not a system call: whether two open handles reach the same file, by the host's file identity.
bool SameFile(HFILE first, HFILE second);
// Not a system call: whether an open handle is a file on a disk that only the running user can
// change (one link, the user's own, writable by no one else), as far as the host can tell.
bool OwnFile(HFILE file);
// Reads up to count bytes; actual receives what was read (0 at the end of the file).
APIRET DosRead(HFILE file, void* buffer, ULONG count, ULONG* actual);
// Writes count bytes; actual receives what the file took: on a full disk, less, without an error.
APIRET DosWrite(HFILE file, const void* buffer, ULONG count, ULONG* actual);
APIRET DosClose(HFILE file);
// Writes the system's buffers of the file, and its directory entry (size, date and time), to the
// disk. kResetAllFiles in place of a handle writes those of every file of the process and the
// folder entries of the names it made or removed; over POSIX, where each file is written by its
// own handle, those of the current folder, in which the program makes and removes names.
constexpr HFILE kResetAllFiles = 0xFFFF;
APIRET DosResetBuffer(HFILE file);
// Deletes a file by its name; a read-only file or a directory is refused (access denied).
APIRET DosDelete(const char* fileName);
// A region of a file for DosSetFileLocks: its offset and length in bytes (the system's LONGs).
struct FileLock {
  std::int32_t offset;
  std::int32_t range;
};
// DosSetFileLocks flags: the lock is exclusive unless kLockShared is given.
constexpr ULONG kLockShared = 0x0001;
// Unlocks the region unlock, then locks the region lock (either may be null, not both), waiting
// up to timeout milliseconds while another process holds a lock of it: kErrorLockViolation when
// it still does. A handle's locks end with its close and with the process. Over POSIX the host's
// lock of the whole open file stands for the region (flock): it keeps other processes' locks away
// as the region's does, and no read or write waits for it.
APIRET DosSetFileLocks(HFILE file, const FileLock* unlock, const FileLock* lock, ULONG timeout,
                       ULONG flags);
// The kind of a handle (kHandleType...) and, for a device, its attribute word (0 on both hosts).
APIRET DosQueryHType(HFILE file, ULONG* type, ULONG* deviceAttribute);
// Level kFileInfoStandard: a FileStatus3. The POSIX host keeps no creation date: 0 there.
APIRET DosQueryFileInfo(HFILE file, ULONG infoLevel, void* info, ULONG infoSize);
// Level kFileInfoStandard: sets the last-access and last-write pairs of a FileStatus3; a pair of
// zeros leaves that one unchanged. The creation pair, sizes and attributes are not changed.
APIRET DosSetFileInfo(HFILE file, ULONG infoLevel, void* info, ULONG infoSize);
// Allocates size bytes of private memory, rounded up to whole pages; committed with kPageCommit.
APIRET DosAllocMem(void** base, ULONG size, ULONG flags);
// Puts a handler at the head of the calling thread's chain; it then receives the thread's
// processor exceptions (access violations, a stack that cannot grow, arithmetic faults).
// The handlers also receive the signal exceptions: when none of them has execution continue, the
// system's default action for the signal ends the process.
APIRET DosSetExceptionHandler(ExceptionRegistrationRecord* registration);
// Raises the exception of the report in the calling thread: it goes to the chain of handlers as
// one of the system's would. A signal exception that no handler takes ends the process by the
// system's default action for that signal, as when it came; for another exception that no
// handler takes, the call returns.
APIRET DosRaiseException(ExceptionReportRecord* report);
// Ends the whole process with the result code (the thread action is taken as the process's, as
// the program has only one thread).
[[noreturn]] void DosExit(ULONG action, ULONG result);

// The loader: gives the process its standard handles (one that the host did not hand over open
// stays reserved and invalid) and builds the argument string that the system hands to a starting
// process: the program's name, NUL, the arguments, NUL, NUL. Over POSIX the arguments are the
// host's, joined by single blanks; over Win32 they are the rest of the system's command line, as
// it stands, in the console's code page (argc and argv are not used).
void LoadProgram(int argc, char** argv);
// The argument string of this process (it starts with the program's name); null before loading.
const char* ArgumentString();

// The offset of a code address from the start of the program's image: the same from run to run
// for the same place. Safe to call from an exception handler.
ULONG ImageOffset(const void* address);

}  // namespace os2
