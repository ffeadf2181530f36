// POSIX helpers shared by both POSIX hosts: the table of the process's open files, one record per
// descriptor, and the calls on a file that both hosts make through it (open, read, write, status,
// date and time, size, close). Every one of them reaches the host through hostCalls.
//
// The late cut. A file emptied and filled again costs this host's file system more (its blocks
// given up, then taken again) than one whose new bytes are written over the old ones and that is
// cut once, where the writing ended. So EmptyHostFile of a file that its open found not empty
// only notes the cut as pending in the file's record, and the calls here make it before anything
// of this process could see the old bytes behind the new ones: a read of the file, its status,
// its date and time set, its size set, another open of it, the close of the descriptor, the end
// of the process (EndHostProcess). Other programs may see them until then, as they may see a
// file half written. Neither host moves a position but by reading and writing, or after the cuts
// (the DOS stand-in's seek), so the writing of an emptied file ended at its position. A write shows
// nothing of the file and makes no cut, so that the write of every piece stays the host's call
// alone: neither host writes one file through two descriptors. A call added here later that shows a
// file's bytes, size or times, or makes them last (a sync of a file), makes the cuts that the
// descriptor could see first, as the others do (MakeCutsSeenBy in file_table.cpp); one of a folder
// has no cut to make.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <climits>
#include <cstdint>
#include <ctime>

#include "platform/posix/host_calls.h"

enum class FileKind : std::uint8_t {
  Unknown,  // not opened through the table: a standard descriptor (a console, a pipe, a file)
  Disk,     // a regular file
  Device,   // a character device
  Fifo,     // a FIFO or a socket
};

// What the table knows of one open descriptor, from its open to its close. An open file's kind
// and identity do not change, so they are learnt once. Only file_table.cpp changes a record, but
// for lineFeedOwed, which is the DOS stand-in's own.
struct HostFile {
  FileKind kind;
  bool identityKnown;  // device and inode
  bool sizeKnown;      // size: at its open, which asked for its status
  bool ownersAlone;    // known to be readable and writable by its owner alone
  // A console read of the descriptor ended between a CR and its LF: the LF comes with the next.
  bool lineFeedOwed;
  bool seesCut;  // a cut was noted that the descriptor could see
  dev_t device;
  ino_t inode;
  off_t size;
  off_t cutFrom;  // a pending cut of its own: the file's size before the emptying; 0 for none
};

// Records are kept for the first kHostFileCount descriptors; a call on a later one works without
// a record, learning what it needs from the host each time.
constexpr unsigned kHostFileCount = 256;
extern HostFile hostFiles[kHostFileCount];

// The record of fd, or null beyond the table.
inline HostFile* HostFileOf(int fd) {
  return static_cast<unsigned>(fd) < kHostFileCount ? &hostFiles[fd] : nullptr;
}

// Of each record, apart from it, so that the read of every piece of a file finds it in one
// place: the descriptor itself when a read is the host's call alone, of a disk file (the rest may
// wait for input or come from a terminal) with no pending cut that the descriptor could see;
// otherwise kReadsOtherwise, which no open descriptor is (a handle of that number reads as the
// host reads a handle that is not open). Found by the low bits of the descriptor, so that one
// comparison tells it for any descriptor, negative ones included.
constexpr int kReadsOtherwise = INT_MIN;
extern std::array<int, kHostFileCount> hostFileReadsDirectly;

// True when a read of fd is the host's read of a disk file alone (false for every negative fd).
inline bool ReadsDirectly(int fd) {
  return hostFileReadsDirectly[static_cast<unsigned>(fd) % kHostFileCount] == fd;
}
// The read of a descriptor for which ReadsDirectly has just answered true, which the hosts' reads
// of every piece of a file take: the host's read alone.
inline ssize_t ReadDirectly(int fd, void* buffer, size_t count) {
  return hostCalls.read(fd, buffer, count);
}

// Opens an existing file or one that flags may create (not O_EXCL) as open does and asks for its
// status, which status receives. The open does not wait for a FIFO's other end; what it gives
// then waits as the systems' handles do. What the new descriptor reads is what the file holds
// after the pending cuts of its file. The descriptor, or -1 with errno set; after a failure past
// the host's open, the descriptor is closed again.
int OpenHostFile(const char* path, int flags, mode_t mode, struct stat& status);
// Creates a new file (flags hold O_CREAT | O_EXCL) with mode, as open does, without asking for
// its status: the descriptor, or -1 with errno set.
int CreateNewHostFile(const char* path, int flags, mode_t mode);
// Closes fd, after making its own pending cut. 0, or -1 with errno set: the cut's error when it
// failed (the file is then left as it is), otherwise the host's close's. The record is dropped
// either way, and the descriptor is gone whatever the host's close answers.
int CloseHostFile(int fd);

ssize_t ReadAfterCuts(int fd, void* buffer, size_t count);
// A read as the host's, made after the pending cuts that fd could see.
inline ssize_t ReadHostFile(int fd, void* buffer, size_t count) {
  if (ReadsDirectly(fd)) return ReadDirectly(fd, buffer, count);
  return ReadAfterCuts(fd, buffer, count);
}
// A write as the host's.
inline ssize_t WriteHostFile(int fd, const void* buffer, size_t count) {
  return hostCalls.write(fd, buffer, count);
}
// True for a descriptor that an open gave on a disk file.
inline bool IsDiskHostFile(int fd) {
  HostFile* file = HostFileOf(fd);
  return file != nullptr && file->kind == FileKind::Disk;
}

// The kind of fd: known from its open, otherwise asked for (and not kept: a standard descriptor's
// kind is asked each time). 0, or -1 with errno set.
int KindOfHostFile(int fd, FileKind& kind);
// The file of fd: device and inode, known from its open or asked for once. 0, or -1 with errno.
int IdentityOfHostFile(int fd, dev_t& device, ino_t& inode);
// The status of fd (its size and times as well) after the pending cuts it could see. 0, or -1
// with errno set.
int StatusOfHostFile(int fd, struct stat& status);
// Sets the last access and the last write of fd, as futimens does, after the pending cuts it
// could see: a cut made later would set the last write again. 0, or -1 with errno set.
int SetHostFileTimes(int fd, const struct timespec times[2]);
// Sets the size of fd after the pending cuts it could see. 0, or -1 with errno set.
int SetHostFileSize(int fd, off_t size);
// Empties fd, which an open has just given for writing the file anew: a disk file whose open
// asked for its size is cut late (nothing at all when it is empty); any other is cut now, by
// SetHostFileSize. 0, or -1 with errno set.
int EmptyHostFile(int fd);
// Puts fd's bytes, size and times on the disk (fsync, not fdatasync: the date and time as well),
// after the pending cuts it could see. 0, or -1 with errno set.
int SyncHostFile(int fd);
// Puts the entries of the folder path (names made or removed in it) on the disk. 0, or -1 with
// errno set.
int SyncHostFolder(const char* path);
// Makes fd readable and writable by its owner alone, unless it is known to be. 0, or -1 with
// errno set.
int MakeHostFilePrivate(int fd);

// True when fd is a regular file of one link that the running user owns and no one else may write
// (a read-only one included: only its owner can make it writable): its status is asked for now, as
// its links may have changed since its open.
bool IsOwnHostFile(int fd);

// Makes every pending cut, as the end of the process does; a failure leaves that file as it is.
void MakeEveryPendingCut();
