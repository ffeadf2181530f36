// The host calls under the OS/2 services, in the system's types and codes: what services.cpp needs
// of a host to give the system's calls. posix/host.cpp supplies them over POSIX (talvek-os2),
// win32/host.cpp over the Win32 API (talvek.exe); services.cpp supplies HandOnException to both.
// What the system itself decides (argument checks, levels, the exception chain, the argument
// string) is services.cpp's, never a host's. Only the OS/2 services include this header.
#pragma once

#include <cstdint>

#include "platform/os2/host/services.h"

namespace os2::host {

// How DosOpen asks for a file, decoded from its open mode.
struct OpenRequest {
  ULONG access;    // kOpenAccessReadOnly, kOpenAccessWriteOnly or kOpenAccessReadWrite
  ULONG sharing;   // kOpenShareDenyReadWrite, kOpenShareDenyWrite, ...DenyRead or ...DenyNone
  bool inherited;  // child processes inherit the handle
  Links links;
};

// What an open needs to know of an existing file it opened.
struct OpenedFile {
  bool directory;
  bool readOnly;  // the file may not be written
  bool link;      // a link that Links::Refuse had opened as itself
  bool special;   // not a regular file: a device, a FIFO, a socket
  ULONG links;    // the number of names the file has
};

// A packed FAT date and time, as FileStatus3 holds them.
struct PackedTime {
  USHORT date;
  USHORT time;
};

// A file's information, with its sizes as the host has them.
struct FileInformation {
  PackedTime creation;  // 0 and 0 where the host keeps no creation time
  PackedTime lastAccess;
  PackedTime lastWrite;
  std::uint64_t size;
  std::uint64_t allocated;
  ULONG attributes;  // kFileReadOnly, kFileHidden, kFileSystem, kFileDirectory, kFileArchived
};

// The program's name and its arguments, as the host handed them to the process, each
// zero-terminated; they stay where they are to the end of the process.
struct CommandLine {
  const char* name;
  const char* arguments;
};

// False for a handle that cannot be one of the host's open files (a standard handle the process
// was started without); every call below but Read and Write, which answer kErrorInvalidHandle
// for such a handle themselves, takes only handles for which this is true.
bool Usable(HFILE file);

// Opens an existing file as it is, without truncating it, and tells what it opened. The open does
// not wait for a FIFO's other end; what it gives then waits as the system's handles do.
// kErrorFileNotFound when no file has the name but its directory exists; kErrorPathNotFound when
// the directory does not exist.
APIRET OpenExisting(const char* fileName, const OpenRequest& request, HFILE& file,
                    OpenedFile& opened);
// Creates a new file with the attribute bits (kFileReadOnly, kFileHidden, kFileSystem,
// kFileArchived); kErrorFileExists when the name exists. The codes for a missing name are
// OpenExisting's.
APIRET CreateNew(const char* fileName, const OpenRequest& request, ULONG attribute, HFILE& file);
// What the name is, without following a link (a link is a file here): the codes for a missing
// name are OpenExisting's.
APIRET Examine(const char* fileName, OpenedFile& found);
// Removes the name: a file, or a link without its file.
APIRET Remove(const char* fileName);
// Makes a file that an open has just given readable and writable by its owner alone, where the
// host's files have owners (over Win32 the folder's rights hold, and nothing changes).
APIRET MakePrivate(HFILE file);
// Sets the size of a file that an open has just given; its position stays at the start.
APIRET SetSize(HFILE file, ULONG size);
// Empties a file that an open has just given for replacing it. A host may do it late, writing
// the new bytes over the old ones and cutting the file where they end, before anything of the
// process could see the old ones (platform/posix/file_table.h).
APIRET Empty(HFILE file);
APIRET Close(HFILE file);
// Puts the file's bytes, size, date and time on the disk.
APIRET Commit(HFILE file);
// Puts the entries of the current folder (names made or removed in it) on the disk, where the host
// can: Windows has no sync of a folder, and its file system keeps its folders' entries itself.
APIRET CommitFolder();

// Reads up to count bytes; actual receives what was read (0 at the end of the input, and when the
// read fails).
APIRET Read(HFILE file, void* buffer, ULONG count, ULONG& actual);
// Writes count bytes (at least one), in as many host calls as the host needs, until the file has
// taken them all, a call takes nothing, or one fails; put receives what the file took, also when
// the write fails. kErrorDiskFull when the file can take no more (a full disk, or the host's limit
// on the size of a file).
APIRET Write(HFILE file, const void* bytes, ULONG count, ULONG& put);

// The kind of a handle: kHandleTypeFile, kHandleTypeDevice or kHandleTypePipe.
APIRET HandleType(HFILE file, ULONG& type);
APIRET QueryInformation(HFILE file, FileInformation& information);
// Sets the last access and the last write of a file; a null time is left as it is.
// kErrorInvalidParameter for a date or time that the host cannot take.
APIRET SetTimes(HFILE file, const PackedTime* lastAccess, const PackedTime* lastWrite);
// Locks the region of an open file, exclusively or shared, waiting up to timeout milliseconds
// while another process holds a lock of it that excludes this one (kErrorLockViolation when it
// still does); Unlock gives it back.
APIRET Lock(HFILE file, ULONG offset, ULONG range, bool shared, ULONG timeout);
APIRET Unlock(HFILE file, ULONG offset, ULONG range);
// Whether two open handles reach the same file, by the host's file identity.
bool SameFile(HFILE first, HFILE second);
// Whether an open handle is a file on a disk of one link that only the running user can change.
// Over POSIX by its owner, mode and links; over Win32 by its kind and links alone: the owner
// stands in the file's security descriptor, which this host does not read.
bool OwnFile(HFILE file);

// Private memory of size bytes, whole pages, with the access bits (kPageRead, kPageWrite,
// kPageExecute) when committed, reserved without access otherwise; null when the host has none.
void* Allocate(ULONG size, ULONG access, bool commit);

// Takes the host's processor exceptions, once: each is then given, by its OS/2 number and the
// address of the faulting instruction, to HandOnException. False when the host refuses.
bool TakeProcessorExceptions();
// Supplied by services.cpp: gives an exception to the chain of registered handlers; true when one
// of them has execution continue. Safe to call from the host's fault handling.
bool HandOnException(ExceptionReportRecord& report);

// Takes the host's breaks, once (over POSIX SIGINT, SIGTERM and SIGHUP; over Win32 the console's
// control events): each is then given to HandOnException as a signal exception, on whatever
// thread the host runs it, and when no handler takes it, the host's default for that break ends
// the process. A break that the process was started to ignore stays ignored; where the host
// refuses, its breaks keep their default.
void TakeBreaks();
// Ends the process by the host's default for the last break of that signal number that a handler
// took, as when it came.
[[noreturn]] void EndByBreak(ULONG signalNumber);

// Where the program's image starts in the host's memory.
std::uintptr_t ImageStart();

// Ends the whole process with the result code.
[[noreturn]] void Exit(ULONG result);

// Starts the process as the system's loader would (standard handles, signals, code pages) and
// gives the program's name and arguments: over POSIX argv[0] and the other host arguments joined
// by single blanks; over Win32 the system's command line, cut after the program's name.
CommandLine LoadProcess(int argc, char** argv);

}  // namespace os2::host
