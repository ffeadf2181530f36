// The seam between the shared runtime and one system's layer.
// Every layer (platform/dos/, platform/os2/) defines each function declared here; shared code calls
// only these. Nothing in this header names a system, and no layer-only type may appear in it.
#pragma once

#include <cstddef>
#include <cstdint>

using FileHandle = std::uint32_t;
using FileStamp = std::uint32_t;  // FAT date in the high word, FAT time in the low word

constexpr FileHandle kStandardInputHandle = 0;
constexpr FileHandle kStandardOutputHandle = 1;

enum class OpenAccess : std::uint8_t { ReadOnly, ReadWrite };

// How an open takes a name. Follow: a symbolic link is followed to its file. Refuse, for the
// program's own files: a symbolic link, or anything but a regular file (a directory, a FIFO, a
// device, a socket), is refused (access denied), and no open waits for one; SystemCreate also
// refuses a file with more than one link (another name would see what is written), and what it
// creates or truncates, as SystemCreateNew and SystemOpenOrCreate what they create, only its owner
// may read and write.
// Opens under either rule never wait for a FIFO's other end.
enum class LinkRule : std::uint8_t { Follow, Refuse };

// The result of every file call: 0 on success, otherwise the failure code as it is stored in
// ioFailure (the layer has already translated the system's code into its stored form).
using IoCode = std::int32_t;

// Opens an existing file, in the build's sharing mode for that access.
IoCode SystemOpen(const char* name, OpenAccess access, LinkRule links, FileHandle& handle);
// Creates a file, or truncates an existing one, with normal attributes, for reading and writing.
IoCode SystemCreate(const char* name, LinkRule links, FileHandle& handle);
// Creates a file that is not there, with normal attributes, for reading and writing. A file of
// that name that is there is left as it is, and the call fails.
IoCode SystemCreateNew(const char* name, LinkRule links, FileHandle& handle);
// Opens a file for reading and writing, creating it empty when there is none; an existing file
// keeps its content. created tells whether the file was made now.
IoCode SystemOpenOrCreate(const char* name, LinkRule links, FileHandle& handle, bool& created);
// Reads up to count bytes; done receives what was read (0 at the end of the file).
IoCode SystemRead(FileHandle handle, void* buffer, std::uint32_t count, std::uint32_t& done);
// Writes count bytes; done receives what the system took (it may be less: a full disk).
IoCode SystemWrite(FileHandle handle, const void* buffer, std::uint32_t count, std::uint32_t& done);
// Closes the handle, and gives back the lock that it holds (SystemLock). After SystemCommit, a
// file found shorter than what was written gives kIoDiskFull.
IoCode SystemClose(FileHandle handle);
// Removes a file by its name; a name that is a symbolic link removes the link. A read-only file or
// a directory is not removed (access denied).
IoCode SystemDelete(const char* name);

// Puts what was written to the open file, its size and its date and time on the disk before it
// returns, so that a power cut after it finds them there; a device or a pipe has nothing to put.
IoCode SystemCommit(FileHandle handle);
// Puts the entries of the current folder (the names made or removed in it) on the disk, where the
// system has such a call; a system that has none keeps them itself.
IoCode SystemCommitFolder();

// The failure of a write that the system took and lost: the file is shorter than what was written
// (SystemClose after SystemCommit, where the system can lose bytes at the close).
constexpr IoCode kIoDiskFull = 101;

// True when the two open handles reach the same file, whatever names or links led to it.
bool SystemSameFile(FileHandle first, FileHandle second);
// True when the open handle is a file on a disk, not a device, a pipe or a socket.
bool SystemIsDiskFile(FileHandle handle);
// True when the open handle is a file on a disk that only the running user can change: of one
// link, owned by that user, writable by no one else. A system whose files have no owners or links
// answers from what it can tell (a file on a disk).
bool SystemIsOwnFile(FileHandle handle);

// What SystemLock found.
enum class LockState : std::uint8_t { Held, Busy, Failed };
// Takes this run's lock of an open file, waiting up to waitMilliseconds while another run holds
// it. The lock keeps other runs' locks of the file away, nothing else: it lies beyond the end of
// the file, where neither this run's reads and writes through other handles nor its own opens and
// closes of the file touch it. It lasts until SystemClose of the handle, which gives it back, and
// a process that ends gives up its locks. Held: the run holds it now, or the system locks nothing
// (then there is nothing to hold or to wait for). Busy: another run still holds it. Failed: code
// receives the failure.
LockState SystemLock(FileHandle handle, std::uint32_t waitMilliseconds, IoCode& code);

// True for the handles that closing leaves open (the system's standard handles).
bool SystemIsStandardHandle(FileHandle handle);
// True when output on this handle is written out at the end of every output statement.
bool SystemIsWriteThrough(FileHandle handle);

// The last-write date and time of an open file; false when the system cannot give them.
bool SystemGetStamp(FileHandle handle, FileStamp& stamp);
// Sets the last-write date and time of an open file; failures are ignored.
void SystemSetStamp(FileHandle handle, FileStamp stamp);

// The argument text as the system hands it to the program, without the program's name.
struct ArgumentText {
  const char* text;
  std::size_t length;
  bool cut;  // the system kept only the beginning of a longer command line
};
ArgumentText SystemArgumentText();

// Start-up of the layer: receives the host's arguments (the system's loader hands them on as the
// argument text) and puts the build's handling of breaks and faults in place.
void SystemStartUp(int argc, char** argv);

// Breaks (Ctrl-C, Ctrl-Break, and where the system has them its other requests that the program
// end) that come from SystemHoldBreaks on wait; SystemLetBreaksThrough lets them through again and
// then, when one came, ends the program as that break would have ended it at once. At any other
// moment a break acts at once. Holds do not nest.
void SystemHoldBreaks();
void SystemLetBreaksThrough();

// What a run-time error report carries.
struct RunTimeReport {
  int number;              // the error number, 0 to 255
  std::uint32_t location;  // the place of the failure, as SystemCodeLocation gives it
  bool hasException;       // a processor exception caused it
  std::uint32_t exceptionCode;
};

// Ends the process: puts back what start-up took over, writes the report when there is one, and
// ends with the exit code. The standard streams are already closed when this is called.
[[noreturn]] void SystemEnd(int exitCode, const RunTimeReport* report);

// The report location of a code address: the same value from run to run for the same place.
std::uint32_t SystemCodeLocation(const void* address);

// More memory for the heap: a region of at least minimum bytes, or false when the system has
// none left. Regions are never given back.
bool SystemMoreMemory(std::size_t minimum, void*& region, std::size_t& size);

// The largest number of entries one table can hold in this build.
std::size_t SystemTableLimit();
