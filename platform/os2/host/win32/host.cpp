// The host calls under the OS/2 services over the Win32 API, for the Windows console program
// talvek.exe: files by handle, handle kinds, file information, locks, memory, the processor
// exceptions through a vectored handler, the console's control events as signal exceptions, the
// image start, the exit and the command line in the console's code page. Supplies every host
// call of host.h but HandOnException. Windows error codes are the control program's own for these
// calls, so they pass through, but for the few translated here.
#include "platform/os2/host/host.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace os2::host {

namespace {

// Handles: 0 to 2 are the process's standard handles as GetStdHandle gives them; every other
// value is a Win32 handle, whose significant bits fit into 32 (the system guarantees it, so that
// handles pass between 32-bit and 64-bit processes).
HANDLE HostHandle(HFILE file) {
  static const DWORD kStandard[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  if (file < 3) return GetStdHandle(kStandard[file]);
  return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(static_cast<LONG>(file)));
}

HFILE FileOf(HANDLE handle) {
  return static_cast<HFILE>(reinterpret_cast<ULONG_PTR>(handle) & 0xFFFFFFFFu);
}

APIRET LastError() { return static_cast<APIRET>(GetLastError()); }

// CreateFile's sharing for a DosOpen sharing mode.
DWORD SharingOf(ULONG sharing) {
  switch (sharing) {
    case kOpenShareDenyReadWrite:
      return 0;
    case kOpenShareDenyWrite:
      return FILE_SHARE_READ;
    case kOpenShareDenyRead:
      return FILE_SHARE_WRITE;
    default:  // kOpenShareDenyNone
      return FILE_SHARE_READ | FILE_SHARE_WRITE;
  }
}

DWORD DesiredAccess(const OpenRequest& request) {
  return request.access == kOpenAccessReadOnly    ? GENERIC_READ
         : request.access == kOpenAccessWriteOnly ? GENERIC_WRITE
                                                  : GENERIC_READ | GENERIC_WRITE;
}

// A link refused is opened as itself, to be recognised by its attributes.
DWORD LinkFlag(const OpenRequest& request) {
  return request.links == Links::Refuse ? FILE_FLAG_OPEN_REPARSE_POINT : 0;
}

}  // namespace

// False for a standard handle that the process was started without (null), and for the invalid
// handle.
bool Usable(HFILE file) {
  HANDLE handle = HostHandle(file);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

APIRET OpenExisting(const char* fileName, const OpenRequest& request, HFILE& file,
                    OpenedFile& opened) {
  SECURITY_ATTRIBUTES security = {sizeof security, nullptr, request.inherited};
  HANDLE handle =
      CreateFileA(fileName, DesiredAccess(request), SharingOf(request.sharing), &security,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | LinkFlag(request), nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  // A device or a pipe has no file information to tell.
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    opened = {.directory = false, .readOnly = false, .link = false, .special = true, .links = 1};
    file = FileOf(handle);
    return kNoError;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(handle, &information)) {
    APIRET code = LastError();
    CloseHandle(handle);
    return code;
  }
  DWORD attributes = information.dwFileAttributes;
  opened.directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  opened.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  opened.link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  opened.special = false;
  opened.links = information.nNumberOfLinks;
  file = FileOf(handle);
  return kNoError;
}

APIRET CreateNew(const char* fileName, const OpenRequest& request, ULONG attribute, HFILE& file) {
  SECURITY_ATTRIBUTES security = {sizeof security, nullptr, request.inherited};
  // The OS/2 attribute bits that Windows files have too are the same bits there.
  DWORD attributes = attribute != 0 ? attribute : FILE_ATTRIBUTE_NORMAL;
  HANDLE handle = CreateFileA(fileName, DesiredAccess(request), SharingOf(request.sharing),
                              &security, CREATE_NEW, attributes | LinkFlag(request), nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  file = FileOf(handle);
  return kNoError;
}

APIRET Examine(const char* fileName, OpenedFile& found) {
  DWORD attributes = GetFileAttributesA(fileName);
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
  found.directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  found.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  found.link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  found.special = (attributes & FILE_ATTRIBUTE_DEVICE) != 0;
  found.links = 1;
  return kNoError;
}

APIRET Remove(const char* fileName) {
  if (!DeleteFileA(fileName)) return LastError();
  return kNoError;
}

APIRET MakePrivate(HFILE /*file*/) { return kNoError; }

namespace {

// The region of a lock, for LockFileEx and UnlockFileEx.
OVERLAPPED RegionStart(ULONG offset) {
  OVERLAPPED start{};
  start.Offset = offset;
  return start;
}

}  // namespace

// LockFileEx waits without a limit or not at all: the lock is tried again until the wait is over.
APIRET Lock(HFILE file, ULONG offset, ULONG range, bool shared, ULONG timeout) {
  constexpr DWORD kRetryMilliseconds = 10;
  DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (shared ? 0 : LOCKFILE_EXCLUSIVE_LOCK);
  ULONGLONG start = GetTickCount64();
  for (;;) {
    OVERLAPPED region = RegionStart(offset);
    if (LockFileEx(HostHandle(file), flags, 0, range, 0, &region)) return kNoError;
    APIRET code = LastError();
    if (code != kErrorLockViolation) return code;
    if (GetTickCount64() - start >= timeout) return kErrorLockViolation;
    Sleep(kRetryMilliseconds);
  }
}

APIRET Unlock(HFILE file, ULONG offset, ULONG range) {
  OVERLAPPED region = RegionStart(offset);
  if (!UnlockFileEx(HostHandle(file), 0, range, 0, &region)) return LastError();
  return kNoError;
}

APIRET SetSize(HFILE file, ULONG size) {
  HANDLE handle = HostHandle(file);
  LARGE_INTEGER end{};
  end.QuadPart = size;
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) || !SetEndOfFile(handle) ||
      !SetFilePointerEx(handle, start, nullptr, FILE_BEGIN)) {
    return LastError();
  }
  return kNoError;
}

APIRET Empty(HFILE file) { return SetSize(file, 0); }

APIRET Close(HFILE file) {
  if (!CloseHandle(HostHandle(file))) return LastError();
  return kNoError;
}

APIRET Commit(HFILE file) {
  HANDLE handle = HostHandle(file);
  if (GetFileType(handle) != FILE_TYPE_DISK) return kNoError;
  if (!FlushFileBuffers(handle)) return LastError();
  return kNoError;
}

APIRET CommitFolder() { return kNoError; }

APIRET Read(HFILE file, void* buffer, ULONG count, ULONG& actual) {
  actual = 0;
  if (!Usable(file)) return kErrorInvalidHandle;
  DWORD got = 0;
  if (!ReadFile(HostHandle(file), buffer, count, &got, nullptr)) {
    DWORD error = GetLastError();
    // A pipe whose writer has gone, or a file read past its end: the end of the input.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return kNoError;
    return static_cast<APIRET>(error);
  }
  actual = got;
  return kNoError;
}

APIRET Write(HFILE file, const void* bytes, ULONG count, ULONG& put) {
  put = 0;
  if (!Usable(file)) return kErrorInvalidHandle;
  const char* next = static_cast<const char*>(bytes);
  while (put < count) {
    DWORD taken = 0;
    if (!WriteFile(HostHandle(file), next + put, count - put, &taken, nullptr)) {
      DWORD error = GetLastError();
      if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) return kErrorDiskFull;
      // A pipe whose reader has gone is, in the control program's terms, a broken pipe.
      if (error == ERROR_NO_DATA || error == ERROR_PIPE_NOT_CONNECTED) return kErrorBrokenPipe;
      return static_cast<APIRET>(error);
    }
    if (taken == 0) break;
    put += taken;
  }
  return kNoError;
}

APIRET HandleType(HFILE file, ULONG& type) {
  SetLastError(NO_ERROR);
  DWORD kind = GetFileType(HostHandle(file));
  if (kind == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) return LastError();
  if (kind == FILE_TYPE_CHAR) {
    type = kHandleTypeDevice;
  } else if (kind == FILE_TYPE_PIPE) {
    type = kHandleTypePipe;
  } else {
    type = kHandleTypeFile;
  }
  return kNoError;
}

namespace {

// The local FAT date and time of a file time, through the system's own conversions; a time
// outside the packed form's years 1980 to 2107 is clamped to the nearest end.
PackedTime PackedOf(const FILETIME& fileTime) {
  FILETIME local{};
  WORD packedDate = 0;
  WORD packedTime = 0;
  if (FileTimeToLocalFileTime(&fileTime, &local) &&
      FileTimeToDosDateTime(&local, &packedDate, &packedTime)) {
    return {packedDate, packedTime};
  }
  constexpr USHORT kFirstDate = (0 << 9) | (1 << 5) | 1;     // 1 January 1980
  constexpr USHORT kLastDate = (127 << 9) | (12 << 5) | 31;  // 31 December 2107
  constexpr USHORT kLastTime = (23 << 11) | (59 << 5) | 29;  // 23:59:58
  FILETIME first{};
  DosDateTimeToFileTime(kFirstDate, 0, &first);
  bool early = CompareFileTime(&local, &first) < 0;
  return early ? PackedTime{kFirstDate, 0} : PackedTime{kLastDate, kLastTime};
}

// The file time of a packed local date and time; false when the system finds its fields out of
// range.
bool FileTimeOf(const PackedTime& packed, FILETIME& fileTime) {
  FILETIME local{};
  return DosDateTimeToFileTime(packed.date, packed.time, &local) &&
         LocalFileTimeToFileTime(&local, &fileTime);
}

}  // namespace

APIRET QueryInformation(HFILE file, FileInformation& information) {
  HANDLE handle = HostHandle(file);
  BY_HANDLE_FILE_INFORMATION byHandle{};
  if (!GetFileInformationByHandle(handle, &byHandle)) return LastError();
  FILE_STANDARD_INFO standard{};
  if (!GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard)) {
    return LastError();
  }
  information.creation = PackedOf(byHandle.ftCreationTime);
  information.lastAccess = PackedOf(byHandle.ftLastAccessTime);
  information.lastWrite = PackedOf(byHandle.ftLastWriteTime);
  information.size = static_cast<std::uint64_t>(standard.EndOfFile.QuadPart);
  information.allocated = static_cast<std::uint64_t>(standard.AllocationSize.QuadPart);
  // The attribute bits that the two systems share are the same bits.
  information.attributes = byHandle.dwFileAttributes & (kFileReadOnly | kFileHidden | kFileSystem |
                                                        kFileDirectory | kFileArchived);
  return kNoError;
}

APIRET SetTimes(HFILE file, const PackedTime* lastAccess, const PackedTime* lastWrite) {
  // A time not given stays as it is: SetFileTime takes none for it.
  FILETIME access{};
  FILETIME write{};
  if ((lastAccess != nullptr && !FileTimeOf(*lastAccess, access)) ||
      (lastWrite != nullptr && !FileTimeOf(*lastWrite, write))) {
    return kErrorInvalidParameter;
  }
  if (!SetFileTime(HostHandle(file), nullptr, lastAccess != nullptr ? &access : nullptr,
                   lastWrite != nullptr ? &write : nullptr)) {
    return LastError();
  }
  return kNoError;
}

bool SameFile(HFILE first, HFILE second) {
  BY_HANDLE_FILE_INFORMATION one{};
  BY_HANDLE_FILE_INFORMATION other{};
  if (!GetFileInformationByHandle(HostHandle(first), &one) ||
      !GetFileInformationByHandle(HostHandle(second), &other)) {
    return false;
  }
  return one.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
         one.nFileIndexHigh == other.nFileIndexHigh && one.nFileIndexLow == other.nFileIndexLow;
}

bool OwnFile(HFILE file) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileType(HostHandle(file)) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(HostHandle(file), &information)) {
    return false;
  }
  return (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
         information.nNumberOfLinks == 1;
}

void* Allocate(ULONG size, ULONG access, bool commit) {
  DWORD protection = PAGE_NOACCESS;  // reserved only, until committed
  DWORD allocation = MEM_RESERVE;
  if (commit) {
    allocation |= MEM_COMMIT;
    bool write = (access & kPageWrite) != 0;
    if ((access & kPageExecute) != 0) {
      protection = write ? PAGE_EXECUTE_READWRITE : PAGE_EXECUTE_READ;
    } else {
      protection = write ? PAGE_READWRITE : PAGE_READONLY;
    }
  }
  return VirtualAlloc(nullptr, size, allocation, protection);
}

// Exceptions: one vectored handler of the process takes the processor exceptions and hands them
// on by their OS/2 numbers; every other exception is left to the system.
namespace {

// Room on the stack for the handlers when the stack itself has run out.
constexpr ULONG kStackKeptForHandlers = 64 * 1024;

struct ExceptionNumbers {
  DWORD windows;
  ULONG os2;
};

// The processor exceptions, from the Windows number to the control program's. The last two have
// no number of the control program's among these services: they keep their own.
constexpr ExceptionNumbers kProcessorExceptions[] = {
    {EXCEPTION_ACCESS_VIOLATION, kXcptAccessViolation},
    {EXCEPTION_IN_PAGE_ERROR, kXcptAccessViolation},
    {EXCEPTION_STACK_OVERFLOW, kXcptUnableToGrowStack},
    {EXCEPTION_ILLEGAL_INSTRUCTION, kXcptIllegalInstruction},
    {EXCEPTION_PRIV_INSTRUCTION, kXcptPrivilegedInstruction},
    {EXCEPTION_INT_DIVIDE_BY_ZERO, kXcptIntegerDivideByZero},
    {EXCEPTION_INT_OVERFLOW, kXcptIntegerOverflow},
    {EXCEPTION_FLT_DENORMAL_OPERAND, kXcptFloatDenormalOperand},
    {EXCEPTION_FLT_DIVIDE_BY_ZERO, kXcptFloatDivideByZero},
    {EXCEPTION_FLT_INEXACT_RESULT, kXcptFloatInexactResult},
    {EXCEPTION_FLT_INVALID_OPERATION, kXcptFloatInvalidOperation},
    {EXCEPTION_FLT_OVERFLOW, kXcptFloatOverflow},
    {EXCEPTION_FLT_STACK_CHECK, kXcptFloatStackCheck},
    {EXCEPTION_FLT_UNDERFLOW, kXcptFloatUnderflow},
    {EXCEPTION_DATATYPE_MISALIGNMENT, EXCEPTION_DATATYPE_MISALIGNMENT},
    {EXCEPTION_ARRAY_BOUNDS_EXCEEDED, EXCEPTION_ARRAY_BOUNDS_EXCEEDED},
};

LONG WINAPI DispatchException(EXCEPTION_POINTERS* pointers) {
  const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
  ExceptionReportRecord report{};
  bool processor = false;
  for (const ExceptionNumbers& numbers : kProcessorExceptions) {
    if (record->ExceptionCode != numbers.windows) continue;
    report.exceptionNumber = numbers.os2;
    processor = true;
  }
  if (!processor) return EXCEPTION_CONTINUE_SEARCH;
  report.exceptionAddress = record->ExceptionAddress;
  // No handler that takes it: the system ends the process.
  return HandOnException(report) ? EXCEPTION_CONTINUE_EXECUTION : EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

bool TakeProcessorExceptions() {
  ::ULONG kept = kStackKeptForHandlers;
  SetThreadStackGuarantee(&kept);
  return AddVectoredExceptionHandler(1, DispatchException) != nullptr;
}

// Breaks: the console's control events, each handed on as a signal exception on the thread that
// the system runs the control handler on. A break that a handler takes keeps that thread until
// the program acts on it; the system's default handler then ends the process as it would have.
namespace {

// Set when the program acts on the breaks it took.
HANDLE breaksActedOn = nullptr;

// The longest the program waits for the system's default handler to end the process.
constexpr DWORD kDefaultHandlerWait = 10000;

BOOL WINAPI DispatchBreak(DWORD event) {
  ExceptionReportRecord report{};
  report.exceptionNumber = kXcptSignal;
  report.parameterCount = 1;
  report.exceptionInfo[0] = event == CTRL_C_EVENT       ? kXcptSignalIntr
                            : event == CTRL_BREAK_EVENT ? kXcptSignalBreak
                                                        : kXcptSignalKillProc;
  // A closed console, a logoff or a shutdown waits here as long as the system lets it.
  if (HandOnException(report)) WaitForSingleObject(breaksActedOn, INFINITE);
  return FALSE;
}

}  // namespace

void TakeBreaks() {
  breaksActedOn = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (breaksActedOn != nullptr) SetConsoleCtrlHandler(DispatchBreak, TRUE);
}

void EndByBreak(ULONG /*signalNumber*/) {
  SetEvent(breaksActedOn);
  Sleep(kDefaultHandlerWait);
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

std::uintptr_t ImageStart() { return reinterpret_cast<std::uintptr_t>(GetModuleHandleW(nullptr)); }

void Exit(ULONG result) { ExitProcess(result); }

namespace {

// The length of the program's name at the start of a command line: up to the first blank or TAB
// outside quote marks, which the system puts around a name that holds a blank.
std::size_t NameLength(const char* commandLine) {
  bool quoted = false;
  std::size_t length = 0;
  for (; commandLine[length] != '\0'; ++length) {
    char character = commandLine[length];
    if (character == '"') quoted = !quoted;
    if (!quoted && (character == ' ' || character == '\t')) break;
  }
  return length;
}

}  // namespace

// The command line in the console's code page: Windows keeps it in Unicode. The arguments are the
// rest of it as it stands (argc and argv are not used).
CommandLine LoadProcess(int /*argc*/, char** /*argv*/) {
  // File names reach the system in the console's code page too, as the configuration holds them.
  SetFileApisToOEM();
  const wchar_t* wide = GetCommandLineW();
  int size = WideCharToMultiByte(CP_OEMCP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {"", ""};
  // The name and the arguments, each with its terminator, in memory that the process keeps.
  char* line = static_cast<char*>(std::malloc(static_cast<std::size_t>(size) + 1));
  if (line == nullptr) return {"", ""};
  WideCharToMultiByte(CP_OEMCP, 0, wide, -1, line, size, nullptr, nullptr);
  std::size_t nameLength = NameLength(line);
  std::memmove(line + nameLength + 1, line + nameLength,
               static_cast<std::size_t>(size) - nameLength);
  line[nameLength] = '\0';
  return {line, line + nameLength + 1};
}

}  // namespace os2::host
