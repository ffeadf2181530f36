// POSIX helpers shared by both POSIX hosts: the table of open files, its records and the late cut
// (file_table.h).
#include "platform/posix/file_table.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/posix/created_mode.h"

HostFile hostFiles[kHostFileCount] = {};
// Every descriptor reads otherwise until an open finds it a disk file.
constinit std::array<int, kHostFileCount> hostFileReadsDirectly = [] {
  std::array<int, kHostFileCount> none{};
  none.fill(kReadsOtherwise);
  return none;
}();

namespace {

// The number of records with a pending cut.
int pendingCuts = 0;

FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::Disk;
  if (S_ISCHR(mode)) return FileKind::Device;
  if (S_ISFIFO(mode) || S_ISSOCK(mode)) return FileKind::Fifo;
  return FileKind::Unknown;  // a directory: the hosts refuse it
}

bool OwnersAlone(mode_t mode) { return (mode & 07777) == (S_IRUSR | S_IWUSR); }

// Whether reads of a record go straight to the host.
void Settle(const HostFile& file) {
  auto fd = static_cast<int>(&file - hostFiles);
  bool direct = file.kind == FileKind::Disk && !file.seesCut;
  hostFileReadsDirectly[fd] = direct ? fd : kReadsOtherwise;
}

// A record made anew by an open.
void Begin(HostFile& file, FileKind kind) {
  file = {};
  file.kind = kind;
  Settle(file);
}

void Learn(HostFile& file, const struct stat& status) {
  file.identityKnown = true;
  file.device = status.st_dev;
  file.inode = status.st_ino;
  file.ownersAlone = OwnersAlone(status.st_mode);
}

// Makes the pending cut of record fd: the file is cut at its position when that is short of its
// size before. The cut is gone either way: one that fails leaves the file as it is. 0, or the
// host's error number.
int MakeCut(int fd) {
  HostFile& file = hostFiles[fd];
  off_t size = file.cutFrom;
  file.cutFrom = 0;
  file.seesCut = false;  // the only cut of its file: an open of the file makes any other first
  --pendingCuts;
  Settle(file);
  off_t written = -1;
  do {
    written = hostCalls.lseek(fd, 0, SEEK_CUR);
  } while (written < 0 && errno == EINTR);
  if (written < 0) return errno;
  if (written >= size) return 0;
  int result = 0;
  do {
    result = hostCalls.ftruncate(fd, written);
  } while (result != 0 && errno == EINTR);
  return result == 0 ? 0 : errno;
}

// Makes the pending cuts of the file of device and inode. 0, or the first failure's error number.
int MakeCutsOfFile(dev_t device, ino_t inode) {
  int first = 0;
  for (int fd = 0; fd < static_cast<int>(kHostFileCount) && pendingCuts != 0; ++fd) {
    const HostFile& file = hostFiles[fd];
    if (file.cutFrom == 0 || file.device != device || file.inode != inode) continue;
    int error = MakeCut(fd);
    if (first == 0) first = error;
  }
  return first;
}

// Makes the pending cuts that fd could see: those of its file. 0, or -1 with errno set.
int MakeCutsSeenBy(int fd) {
  if (pendingCuts == 0) return 0;
  dev_t device = 0;
  ino_t inode = 0;
  if (IdentityOfHostFile(fd, device, inode) != 0) return -1;
  int error = MakeCutsOfFile(device, inode);
  if (error == 0) return 0;
  errno = error;
  return -1;
}

// Makes the cuts that fd could see when a cut was noted since it looked last.
int MakeCutsIfSeen(int fd) {
  HostFile* file = HostFileOf(fd);
  if (file != nullptr && !file->seesCut) {
    Settle(*file);
    return 0;
  }
  if (MakeCutsSeenBy(fd) != 0) return -1;
  if (file != nullptr) {
    file->seesCut = false;
    Settle(*file);
  }
  return 0;
}

// Has every disk file that could see the cut just noted for the file of device and inode look
// for it before its next read or write: those of that file, and those whose file is not known.
void NoteCutSeen(dev_t device, ino_t inode) {
  for (HostFile& file : hostFiles) {
    if (file.kind != FileKind::Disk) continue;
    if (!file.identityKnown || (file.device == device && file.inode == inode)) {
      file.seesCut = true;
      Settle(file);
    }
  }
}

// Closes a descriptor that an open gave and gives its failure on: errno stays the failure's.
int GiveBack(int fd) {
  int error = errno;
  hostCalls.close(fd);
  errno = error;
  return -1;
}

// The host's sync of fd, made again when a signal interrupts it.
int Sync(int fd) {
  int result = 0;
  do {
    result = hostCalls.fsync(fd);
  } while (result != 0 && errno == EINTR);
  return result;
}

}  // namespace

int OpenHostFile(const char* path, int flags, mode_t mode, struct stat& status) {
  int fd = hostCalls.open(path, flags | O_NONBLOCK, mode);
  if (fd < 0) return -1;
  if (hostCalls.fstat(fd, &status) != 0) return GiveBack(fd);
  if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
    hostCalls.fcntl(fd, F_SETFL, hostCalls.fcntl(fd, F_GETFL, 0) & ~O_NONBLOCK);
  } else if (pendingCuts != 0 && S_ISREG(status.st_mode)) {
    // The status told the size before the cuts: it is asked again after one.
    int before = pendingCuts;
    int error = MakeCutsOfFile(status.st_dev, status.st_ino);
    if (error == 0 && pendingCuts != before && hostCalls.fstat(fd, &status) != 0) error = errno;
    if (error != 0) {
      errno = error;
      return GiveBack(fd);
    }
  }
  if (HostFile* file = HostFileOf(fd)) {
    Begin(*file, KindOf(status.st_mode));
    Learn(*file, status);
    file->sizeKnown = true;
    file->size = status.st_size;
  }
  return fd;
}

int CreateNewHostFile(const char* path, int flags, mode_t mode) {
  int fd = hostCalls.open(path, flags, mode);
  if (fd < 0) return -1;
  if (HostFile* file = HostFileOf(fd)) {
    Begin(*file, FileKind::Disk);
    file->ownersAlone = (mode & 07777) == (S_IRUSR | S_IWUSR) && CreatedKeepsOwnersBits();
  }
  return fd;
}

int CloseHostFile(int fd) {
  HostFile* file = HostFileOf(fd);
  int cutError = file != nullptr && file->cutFrom != 0 ? MakeCut(fd) : 0;
  if (file != nullptr) {
    *file = {};
    Settle(*file);
  }
  if (hostCalls.close(fd) == 0 && cutError == 0) return 0;
  if (cutError != 0) errno = cutError;
  return -1;
}

ssize_t ReadAfterCuts(int fd, void* buffer, size_t count) {
  if (MakeCutsIfSeen(fd) != 0) return -1;
  return hostCalls.read(fd, buffer, count);
}

int KindOfHostFile(int fd, FileKind& kind) {
  HostFile* file = HostFileOf(fd);
  if (file != nullptr && file->kind != FileKind::Unknown) {
    kind = file->kind;
    return 0;
  }
  struct stat status {};
  if (hostCalls.fstat(fd, &status) != 0) return -1;
  kind = KindOf(status.st_mode);
  return 0;
}

int IdentityOfHostFile(int fd, dev_t& device, ino_t& inode) {
  HostFile* file = HostFileOf(fd);
  if (file == nullptr || !file->identityKnown) {
    struct stat status {};
    if (hostCalls.fstat(fd, &status) != 0) return -1;
    if (file != nullptr) Learn(*file, status);
    device = status.st_dev;
    inode = status.st_ino;
    return 0;
  }
  device = file->device;
  inode = file->inode;
  return 0;
}

int StatusOfHostFile(int fd, struct stat& status) {
  if (MakeCutsSeenBy(fd) != 0) return -1;
  return hostCalls.fstat(fd, &status);
}

int SetHostFileTimes(int fd, const struct timespec times[2]) {
  if (MakeCutsSeenBy(fd) != 0) return -1;
  return hostCalls.futimens(fd, times);
}

int SetHostFileSize(int fd, off_t size) {
  if (MakeCutsSeenBy(fd) != 0) return -1;
  return hostCalls.ftruncate(fd, size);
}

int SyncHostFile(int fd) {
  if (MakeCutsSeenBy(fd) != 0) return -1;
  return Sync(fd);
}

int SyncHostFolder(const char* path) {
  int fd = hostCalls.open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (Sync(fd) != 0) return GiveBack(fd);
  return hostCalls.close(fd) == 0 || errno == EINTR ? 0 : -1;
}

int EmptyHostFile(int fd) {
  HostFile* file = HostFileOf(fd);
  if (file == nullptr || file->kind != FileKind::Disk || !file->sizeKnown) {
    return SetHostFileSize(fd, 0);
  }
  if (file->size == 0 || file->cutFrom != 0) return 0;
  file->cutFrom = file->size;
  ++pendingCuts;
  NoteCutSeen(file->device, file->inode);
  return 0;
}

int MakeHostFilePrivate(int fd) {
  HostFile* file = HostFileOf(fd);
  if (file != nullptr && file->ownersAlone) return 0;
  if (hostCalls.fchmod(fd, S_IRUSR | S_IWUSR) != 0) return -1;
  if (file != nullptr) file->ownersAlone = true;
  return 0;
}

bool IsOwnHostFile(int fd) {
  struct stat status {};
  if (hostCalls.fstat(fd, &status) != 0) return false;
  return S_ISREG(status.st_mode) && status.st_nlink == 1 && status.st_uid == geteuid() &&
         (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

void MakeEveryPendingCut() {
  for (int fd = 0; fd < static_cast<int>(kHostFileCount) && pendingCuts != 0; ++fd) {
    if (hostFiles[fd].cutFrom != 0) MakeCut(fd);
  }
}
