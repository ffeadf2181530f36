// The OS/2 control program services over the Win32 API, for the Windows console program: files by
// handle, handle types, file information, memory, exception handling, the end of the process and
// the argument string from the system's command line. Windows error codes are the control
// program's own for these calls, so they pass through, but for the few that this file translates.
#include "platform/os2/host/services.h"

#include <windows.h>

#include <cstring>
#include <vector>

namespace os2 {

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

// False for a standard handle that the process was started without (null), and for the invalid
// handle.
bool Usable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

// Closes a handle that an open is giving up, and answers code.
APIRET GiveUp(HANDLE handle, APIRET code) {
  CloseHandle(handle);
  return code;
}

// The system's code of an open that failed; a missing file is "open failed", as DosOpen has it.
APIRET OpenErrorCode(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND ? kErrorOpenFailed : static_cast<APIRET>(error);
}

// CreateFile's sharing for a DosOpen sharing mode; false for a mode that is none of the four.
bool SharingOf(ULONG openMode, DWORD& sharing) {
  switch (openMode & 0x70) {
    case kOpenShareDenyReadWrite:
      sharing = 0;
      return true;
    case kOpenShareDenyWrite:
      sharing = FILE_SHARE_READ;
      return true;
    case kOpenShareDenyRead:
      sharing = FILE_SHARE_WRITE;
      return true;
    case kOpenShareDenyNone:
      sharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
      return true;
    default:
      return false;
  }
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
  DWORD sharing = 0;
  if (!SharingOf(openMode, sharing)) return kErrorInvalidParameter;
  // A longer name is refused, not cut: the cut name could be another file's.
  if (std::strlen(fileName) > kMaxPathLength) return kErrorFilenameExceedRange;

  DWORD desired = access == kOpenAccessReadOnly    ? GENERIC_READ
                  : access == kOpenAccessWriteOnly ? GENERIC_WRITE
                                                   : GENERIC_READ | GENERIC_WRITE;
  SECURITY_ATTRIBUTES security = {sizeof security, nullptr, (openMode & kOpenFlagsNoInherit) == 0};
  // A link refused is opened as itself, to be recognised by its attributes below.
  DWORD linkFlag = links == Links::Refuse ? FILE_FLAG_OPEN_REPARSE_POINT : 0;

  // The file is opened without truncating it: whether it may be written is judged first.
  HANDLE handle = CreateFileA(fileName, desired, sharing, &security, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | linkFlag, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND || ifNew != kOpenActionCreateIfNew) {
      return OpenErrorCode(error);
    }
    // The OS/2 attribute bits that Windows files have too are the same bits there.
    DWORD attributes = attribute & (kFileReadOnly | kFileHidden | kFileSystem | kFileArchived);
    if (attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;
    handle = CreateFileA(fileName, desired, sharing, &security, CREATE_NEW, attributes | linkFlag,
                         nullptr);
    if (handle == INVALID_HANDLE_VALUE) return OpenErrorCode(GetLastError());
    *action = kFileCreated;
  } else {
    if (ifExists == kOpenActionFailIfExists) return GiveUp(handle, kErrorOpenFailed);
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle, &information)) {
      return GiveUp(handle, static_cast<APIRET>(GetLastError()));
    }
    DWORD attributes = information.dwFileAttributes;
    if (links == Links::Refuse && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      return GiveUp(handle, kErrorAccessDenied);
    }
    bool writing = access != kOpenAccessReadOnly || ifExists == kOpenActionReplaceIfExists;
    if (writing && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      return GiveUp(handle, kErrorAccessDenied);
    }
    *action = kFileExisted;
    if (ifExists == kOpenActionReplaceIfExists) {
      if (!SetEndOfFile(handle)) return GiveUp(handle, static_cast<APIRET>(GetLastError()));
      *action = kFileTruncated;
    }
  }
  if (fileSize != 0 && *action != kFileExisted) {
    LARGE_INTEGER size{};
    size.QuadPart = fileSize;
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(handle, size, nullptr, FILE_BEGIN) || !SetEndOfFile(handle) ||
        !SetFilePointerEx(handle, start, nullptr, FILE_BEGIN)) {
      return GiveUp(handle, static_cast<APIRET>(GetLastError()));
    }
  }
  *file = FileOf(handle);
  return kNoError;
}

APIRET DosRead(HFILE file, void* buffer, ULONG count, ULONG* actual) {
  *actual = 0;
  HANDLE handle = HostHandle(file);
  if (!Usable(handle)) return kErrorInvalidHandle;
  DWORD got = 0;
  if (!ReadFile(handle, buffer, count, &got, nullptr)) {
    DWORD error = GetLastError();
    // A pipe whose writer has gone, or a file read past its end: the end of the input.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return kNoError;
    return static_cast<APIRET>(error);
  }
  *actual = got;
  return kNoError;
}

APIRET DosWrite(HFILE file, const void* buffer, ULONG count, ULONG* actual) {
  *actual = 0;
  HANDLE handle = HostHandle(file);
  if (!Usable(handle)) return kErrorInvalidHandle;
  const char* bytes = static_cast<const char*>(buffer);
  ULONG done = 0;
  while (done < count) {
    DWORD put = 0;
    if (WriteFile(handle, bytes + done, count - done, &put, nullptr)) {
      if (put == 0) break;
      done += put;
      continue;
    }
    DWORD error = GetLastError();
    // A full disk: the file has taken what it could.
    if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) break;
    *actual = done;
    // A pipe whose reader has gone is, in the control program's terms, a broken pipe.
    if (error == ERROR_NO_DATA || error == ERROR_PIPE_NOT_CONNECTED) return kErrorBrokenPipe;
    return static_cast<APIRET>(error);
  }
  *actual = done;
  return kNoError;
}

APIRET DosClose(HFILE file) {
  HANDLE handle = HostHandle(file);
  if (!Usable(handle)) return kErrorInvalidHandle;
  if (!CloseHandle(handle)) return static_cast<APIRET>(GetLastError());
  return kNoError;
}

APIRET DosDelete(const char* fileName) {
  if (std::strlen(fileName) > kMaxPathLength) return kErrorFilenameExceedRange;
  return DeleteFileA(fileName) ? kNoError : static_cast<APIRET>(GetLastError());
}

APIRET DosQueryHType(HFILE file, ULONG* type, ULONG* deviceAttribute) {
  *type = 0;
  *deviceAttribute = 0;
  HANDLE handle = HostHandle(file);
  if (!Usable(handle)) return kErrorInvalidHandle;
  SetLastError(NO_ERROR);
  DWORD kind = GetFileType(handle);
  if (kind == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) {
    return static_cast<APIRET>(GetLastError());
  }
  if (kind == FILE_TYPE_CHAR) {
    *type = kHandleTypeDevice;
  } else if (kind == FILE_TYPE_PIPE) {
    *type = kHandleTypePipe;
  } else {
    *type = kHandleTypeFile;
  }
  return kNoError;
}

namespace {

// Local FAT date and time of a file time, through the system's own conversions; a time outside
// the packed form's years 1980 to 2107 is clamped to the nearest end.
void PackedOf(const FILETIME& fileTime, USHORT& date, USHORT& time) {
  FILETIME local{};
  WORD packedDate = 0;
  WORD packedTime = 0;
  if (FileTimeToLocalFileTime(&fileTime, &local) &&
      FileTimeToDosDateTime(&local, &packedDate, &packedTime)) {
    date = packedDate;
    time = packedTime;
    return;
  }
  constexpr USHORT kFirstDate = (0 << 9) | (1 << 5) | 1;     // 1 January 1980
  constexpr USHORT kLastDate = (127 << 9) | (12 << 5) | 31;  // 31 December 2107
  constexpr USHORT kLastTime = (23 << 11) | (59 << 5) | 29;  // 23:59:58
  FILETIME first{};
  DosDateTimeToFileTime(kFirstDate, 0, &first);
  bool early = CompareFileTime(&local, &first) < 0;
  date = early ? kFirstDate : kLastDate;
  time = early ? 0 : kLastTime;
}

// The file time of one packed local date and time pair; false when the system finds its fields
// out of range.
bool FileTimeOf(USHORT date, USHORT time, FILETIME& fileTime) {
  FILETIME local{};
  return DosDateTimeToFileTime(date, time, &local) && LocalFileTimeToFileTime(&local, &fileTime);
}

ULONG Clamped(ULONGLONG value) {
  return value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<ULONG>(value);
}

}  // namespace

APIRET DosQueryFileInfo(HFILE file, ULONG infoLevel, void* info, ULONG infoSize) {
  if (infoLevel != kFileInfoStandard) return kErrorInvalidLevel;
  if (infoSize < sizeof(FileStatus3)) return kErrorBufferOverflow;
  HANDLE handle = HostHandle(file);
  if (!Usable(handle)) return kErrorInvalidHandle;
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(handle, &information)) {
    return static_cast<APIRET>(GetLastError());
  }
  FILE_STANDARD_INFO standard{};
  if (!GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard)) {
    return static_cast<APIRET>(GetLastError());
  }
  FileStatus3 result{};
  PackedOf(information.ftCreationTime, result.creationDate, result.creationTime);
  PackedOf(information.ftLastAccessTime, result.lastAccessDate, result.lastAccessTime);
  PackedOf(information.ftLastWriteTime, result.lastWriteDate, result.lastWriteTime);
  result.fileSize = Clamped(static_cast<ULONGLONG>(standard.EndOfFile.QuadPart));
  result.allocationSize = Clamped(static_cast<ULONGLONG>(standard.AllocationSize.QuadPart));
  // The attribute bits that the two systems share are the same bits.
  result.attributes = information.dwFileAttributes &
                      (kFileReadOnly | kFileHidden | kFileSystem | kFileDirectory | kFileArchived);
  std::memcpy(info, &result, sizeof result);
  return kNoError;
}

APIRET DosSetFileInfo(HFILE file, ULONG infoLevel, void* info, ULONG infoSize) {
  if (infoLevel != kFileInfoStandard) return kErrorInvalidLevel;
  if (infoSize < sizeof(FileStatus3)) return kErrorBufferOverflow;
  HANDLE handle = HostHandle(file);
  if (!Usable(handle)) return kErrorInvalidHandle;
  FileStatus3 wanted{};
  std::memcpy(&wanted, info, sizeof wanted);
  // A pair of zeros leaves that time as it is: SetFileTime takes no time for it.
  FILETIME lastAccess{};
  FILETIME lastWrite{};
  bool accessGiven = wanted.lastAccessDate != 0 || wanted.lastAccessTime != 0;
  bool writeGiven = wanted.lastWriteDate != 0 || wanted.lastWriteTime != 0;
  if ((accessGiven && !FileTimeOf(wanted.lastAccessDate, wanted.lastAccessTime, lastAccess)) ||
      (writeGiven && !FileTimeOf(wanted.lastWriteDate, wanted.lastWriteTime, lastWrite))) {
    return kErrorInvalidParameter;
  }
  if (!SetFileTime(handle, nullptr, accessGiven ? &lastAccess : nullptr,
                   writeGiven ? &lastWrite : nullptr)) {
    return static_cast<APIRET>(GetLastError());
  }
  return kNoError;
}

APIRET DosAllocMem(void** base, ULONG size, ULONG flags) {
  *base = nullptr;
  ULONG access = flags & (kPageRead | kPageWrite | kPageExecute);
  if (size == 0 || access == 0) return kErrorInvalidParameter;
  DWORD protection = PAGE_NOACCESS;  // reserved only, until committed
  DWORD allocation = MEM_RESERVE;
  if ((flags & kPageCommit) != 0) {
    allocation |= MEM_COMMIT;
    bool write = (access & kPageWrite) != 0;
    if ((access & kPageExecute) != 0) {
      protection = write ? PAGE_EXECUTE_READWRITE : PAGE_EXECUTE_READ;
    } else {
      protection = write ? PAGE_READWRITE : PAGE_READONLY;
    }
  }
  void* memory = VirtualAlloc(nullptr, size, allocation, protection);
  if (memory == nullptr) return kErrorNotEnoughMemory;
  *base = memory;
  return kNoError;
}

// Exceptions: one vectored handler of the process takes the processor exceptions and hands them,
// by their OS/2 numbers, to the chain of registered handlers; every other exception is left to
// the system.
namespace {

ExceptionRegistrationRecord* handlerChain = nullptr;
bool vectoredHandlerAdded = false;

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
  for (ExceptionRegistrationRecord* registration = handlerChain; registration != nullptr;
       registration = registration->previous) {
    if (registration->handler(&report, registration, nullptr, nullptr) == kXcptContinueExecution) {
      return EXCEPTION_CONTINUE_EXECUTION;
    }
  }
  return EXCEPTION_CONTINUE_SEARCH;  // no handler took it: the system ends the process
}

// Where the program's image starts, for offsets that must be found inside an exception handler.
ULONG_PTR imageStart = 0;

void NoteImageStart() {
  if (imageStart == 0) imageStart = reinterpret_cast<ULONG_PTR>(GetModuleHandleW(nullptr));
}

}  // namespace

APIRET DosSetExceptionHandler(ExceptionRegistrationRecord* registration) {
  if (registration == nullptr || registration->handler == nullptr) return kErrorInvalidParameter;
  if (!vectoredHandlerAdded) {
    NoteImageStart();
    ::ULONG kept = kStackKeptForHandlers;
    SetThreadStackGuarantee(&kept);
    if (AddVectoredExceptionHandler(1, DispatchException) == nullptr) {
      return kErrorInvalidParameter;
    }
    vectoredHandlerAdded = true;
  }
  registration->previous = handlerChain;
  handlerChain = registration;
  return kNoError;
}

void DosExit(ULONG /*action*/, ULONG result) { ExitProcess(result); }

namespace {

std::vector<char> argumentString;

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

// The command line in the console's code page: Windows keeps it in Unicode.
void LoadProgram(int /*argc*/, char** /*argv*/) {
  NoteImageStart();
  // File names reach the system in the console's code page too, as the configuration holds them.
  SetFileApisToOEM();
  const wchar_t* wide = GetCommandLineW();
  int size = WideCharToMultiByte(CP_OEMCP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  std::vector<char> line(size > 0 ? static_cast<std::size_t>(size) : 1, '\0');
  if (size > 0) WideCharToMultiByte(CP_OEMCP, 0, wide, -1, line.data(), size, nullptr, nullptr);
  std::size_t nameLength = NameLength(line.data());
  const char* arguments = line.data() + nameLength;
  argumentString.assign(line.data(), line.data() + nameLength);
  argumentString.push_back('\0');
  argumentString.insert(argumentString.end(), arguments, arguments + std::strlen(arguments));
  argumentString.push_back('\0');
  argumentString.push_back('\0');
}

const char* ArgumentString() { return argumentString.empty() ? nullptr : argumentString.data(); }

ULONG ImageOffset(const void* address) {
  NoteImageStart();
  return static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(address) - imageStart);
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

}  // namespace os2
