// The DOS services that the DOS layer is built on: the interrupt 21h functions it calls, the
// program segment prefix and the program's free memory, in DOS's own terms. No host header here.
// Two hosts supply them: DOS itself (int21/, TALVEK.COM) and a stand-in over POSIX (posix/).
#pragma once

#include <cstddef>
#include <cstdint>

namespace dos {

using Handle = std::uint16_t;
// The result of a call: 0 when it succeeded (carry clear), otherwise DOS's error code (carry set).
using ErrorCode = std::uint16_t;

constexpr ErrorCode kNoError = 0;
constexpr ErrorCode kInvalidFunction = 1;
constexpr ErrorCode kFileNotFound = 2;
constexpr ErrorCode kPathNotFound = 3;
constexpr ErrorCode kTooManyOpenFiles = 4;
constexpr ErrorCode kAccessDenied = 5;
constexpr ErrorCode kInvalidHandle = 6;
constexpr ErrorCode kInvalidAccessCode = 12;
constexpr ErrorCode kInvalidData = 13;
constexpr ErrorCode kLockViolation = 33;
constexpr ErrorCode kFileExists = 80;
constexpr ErrorCode kFailOnCriticalError = 83;  // the critical-error handler answered "fail"

// The predefined handles, open when the program starts.
constexpr Handle kStandardInput = 0;
constexpr Handle kStandardOutput = 1;
constexpr Handle kStandardError = 2;
constexpr Handle kStandardAux = 3;
constexpr Handle kStandardPrinter = 4;

// Open access mode byte: access in bits 0-2, sharing mode in bits 4-6.
constexpr std::uint8_t kAccessRead = 0x00;
constexpr std::uint8_t kAccessWrite = 0x01;
constexpr std::uint8_t kAccessReadWrite = 0x02;
constexpr std::uint8_t kShareCompatibility = 0x00;

// File attribute word for create.
constexpr std::uint16_t kAttributeNormal = 0x0000;

// Device information word: set for a character device (for a file, bits 0-5 are the drive).
constexpr std::uint16_t kDeviceIsCharacter = 0x0080;

// Whether a name that leads on to another file (a symbolic link of a host that has them) is
// followed or refused (access denied). DOS's own names lead to nothing else: DOS follows both.
// Refuse, for the program's own files, also refuses what is not a regular file (a device); on a
// host of hard links and owners, creating under it refuses a file of more than one link, and
// what it creates or truncates only its owner may read and write. No open waits for a FIFO's other
// end: a FIFO of a host opened by name is a character device to DOS, which has no named pipes.
enum class Links : std::uint8_t { Follow, Refuse };

// INT 21h AH=3Dh: opens an existing file. name is at most 79 characters.
ErrorCode OpenFile(const char* name, std::uint8_t accessMode, Handle& handle,
                   Links links = Links::Follow);
// INT 21h AH=3Ch: creates a file, or truncates an existing one, with the given attributes.
ErrorCode CreateFile(const char* name, std::uint16_t attributes, Handle& handle,
                     Links links = Links::Follow);
// INT 21h AH=5Bh: creates a new file with the given attributes; a file of that name that is there
// is left as it is (file exists, 80).
ErrorCode CreateNewFile(const char* name, std::uint16_t attributes, Handle& handle,
                        Links links = Links::Follow);
// INT 21h AH=3Fh: reads up to count bytes; done receives the number read (AX, 0 at the end). A
// line typed on the console comes with CR LF at its end. done is as wide as the layer's counts,
// so that the layer hands its own on.
ErrorCode ReadFile(Handle handle, void* buffer, std::uint16_t count, std::uint32_t& done);
// INT 21h AH=40h: writes count bytes; done receives the number written (AX), which is less than
// count without an error when the disk is full. A count of 0 writes nothing.
ErrorCode WriteFile(Handle handle, const void* buffer, std::uint16_t count, std::uint32_t& done);
// INT 21h AH=3Eh: closes a handle.
ErrorCode CloseFile(Handle handle);
// INT 21h AH=68h: commits a file: DOS writes its buffers of the file and its directory entry
// (size, date and time) to the disk. A DOS before 3.3 answers invalid function (1).
ErrorCode CommitFile(Handle handle);
// INT 21h AH=42h: moves the file pointer of a handle to offset from the start (kSeekStart), the
// current position (kSeekCurrent) or the end (kSeekEnd); position receives the new one (DX:AX).
constexpr std::uint8_t kSeekStart = 0;
constexpr std::uint8_t kSeekCurrent = 1;
constexpr std::uint8_t kSeekEnd = 2;
ErrorCode SeekFile(Handle handle, std::uint8_t origin, std::uint32_t offset,
                   std::uint32_t& position);
// INT 21h AH=0Dh: the disk reset: DOS writes every buffer that it holds changed (folder entries of
// names made or removed among them) to the disk. It cannot fail.
void ResetDisk();
// INT 21h AH=41h: deletes a file by its name (at most 79 characters); a read-only file or a
// directory is refused (access denied).
ErrorCode DeleteFile(const char* name);

// INT 21h AX=6C00h, the extended open or create, for the one action that the layer asks for:
// open the file when it exists (taken 1), create it when it does not (taken 2). mode is the open
// access mode byte, attributes those of a created file.
constexpr std::uint8_t kOpenIfExistsCreateIfNot = 0x11;
ErrorCode OpenOrCreateFile(const char* name, std::uint8_t mode, std::uint16_t attributes,
                           Handle& handle, std::uint16_t& taken, Links links = Links::Follow);
// INT 21h AH=5Ch, AL=00h: locks length bytes of the file from offset against every other handle
// (lock violation, 33, when another handle holds any of them); AL=01h unlocks them. Without
// SHARE, or in a DOS that locks nothing, the call is an invalid function (1). A handle's locks
// end with its close and with the program.
ErrorCode LockRegion(Handle handle, std::uint32_t offset, std::uint32_t length);
ErrorCode UnlockRegion(Handle handle, std::uint32_t offset, std::uint32_t length);
// INT 21h AH=2Ch: the time of day.
struct TimeOfDay {
  std::uint8_t hours;
  std::uint8_t minutes;
  std::uint8_t seconds;
  std::uint8_t hundredths;
};
TimeOfDay GetTime();
// INT 2Fh AX=1680h: gives the rest of the program's time slice to other programs, where DOS runs
// under a multitasker; otherwise it returns at once.
void ReleaseTimeSlice();
// INT 21h AX=4400h: the device information word of a handle.
ErrorCode GetDeviceInformation(Handle handle, std::uint16_t& information);
// Not a DOS call: whether the file of an open handle is one that only the running user can
// change. DOS has no owners and no links: DOS itself answers true. A host that has them (POSIX)
// answers whether it is a regular file of one link that the user owns and no one else may write.
bool IsOwnFile(Handle handle);
// INT 21h AX=5700h: the last-write time (CX) and date (DX) of an open file, packed FAT form.
ErrorCode GetFileDateTime(Handle handle, std::uint16_t& time, std::uint16_t& date);
// INT 21h AX=5701h: sets the last-write time and date of an open file.
ErrorCode SetFileDateTime(Handle handle, std::uint16_t time, std::uint16_t date);
// INT 21h AH=06h: writes one character to standard output (DL = character). DL = FFh asks for
// console input instead, so that character cannot be written this way.
void DirectConsoleOutput(char character);
// INT 21h AH=4Ch: ends the program with the return code (AL).
[[noreturn]] void Terminate(std::uint8_t returnCode);

// The Ctrl-Break handler (vector 23h). It is called during a DOS call when the user has pressed
// Ctrl-Break or Ctrl-C; when it returns, the call goes on.
using BreakHandler = void (*)();

// Not a DOS call: the host's own requests that the program end, which DOS does not have (a POSIX
// host's SIGTERM and SIGHUP), wait while held is true; when held turns false, one that came ends
// the program as it would have at once. DOS itself has none: nothing happens.
void HoldHostEnds(bool held);

// The answer of a critical-error handler.
enum class CriticalAction : std::uint8_t { Ignore = 0, Retry = 1, Abort = 2, Fail = 3 };
// The critical-error handler (vector 24h). It receives the critical error number (0
// write-protected, 2 drive not ready, 12 general failure, ...) and answers what DOS is to do.
using CriticalErrorHandler = CriticalAction (*)(std::uint8_t errorNumber);

// The vectors as the program finds them at its start hold the system's own handlers; they are
// the null handlers here. The system's Ctrl-Break handler ends the program at once; without a
// critical-error handler of the program, a critical error fails the call (83).
// INT 21h AX=3523h
BreakHandler GetBreakVector();
// INT 21h AX=2523h
void SetBreakVector(BreakHandler handler);
// INT 21h AX=3524h
CriticalErrorHandler GetCriticalErrorVector();
// INT 21h AX=2524h
void SetCriticalErrorVector(CriticalErrorHandler handler);

// INT 21h AH=60h: the canonical name of a file name (drive, full path, upper case as DOS keeps
// it), the one name under which DOS knows the file, whichever name led to it. The file need not
// exist; a name DOS cannot resolve (a missing drive, a bad path) fails.
constexpr std::size_t kCanonicalNameSize = 128;
ErrorCode CanonicalName(const char* name, char (&canonical)[kCanonicalNameSize]);

// The program segment prefix, 256 bytes in front of the program, as DOS lays it out; the fields
// that the layer does not read are left out.
struct ProgramSegmentPrefix {
  std::uint8_t terminateCall[2];  // 00h: INT 20h
  std::uint16_t memoryTop;        // 02h: the segment behind the program's memory
  std::uint8_t unused[0x80 - 0x04];
  // 80h: the length of the command tail. 7Fh when the command line did not fit: the tail then
  // holds its first 127 characters and no CR.
  std::uint8_t tailLength;
  char tail[127];  // 81h: the command tail, followed by CR when it fits
};
static_assert(offsetof(ProgramSegmentPrefix, tailLength) == 0x80);
static_assert(sizeof(ProgramSegmentPrefix) == 0x100);

constexpr std::uint8_t kTailCut = 0x7F;

// INT 21h AH=62h: the program segment prefix of the running program.
const ProgramSegmentPrefix& GetProgramSegmentPrefix();

// The program's start, before its first step, with what the host's C entry received. DOS has
// loaded the program and filled its program segment prefix before the entry, and does nothing
// here. A host that runs the program as one of its own processes fills the command tail from
// argv[1] onwards, joined by single blanks.
void LoadProgram(int argc, char** argv);

// Not a DOS call: the free memory of the program, from the end of its image up to the stack's
// reserve, which the stack alone uses. The heap takes it all, once.
struct MemoryArea {
  unsigned char* start;
  std::size_t size;
};
MemoryArea FreeMemory();

// Not a DOS call: the offset of a code address from the start of the program's image, what the
// linker's map of a DOS program tells.
std::uintptr_t ProgramImageOffset(const void* address);

}  // namespace dos
