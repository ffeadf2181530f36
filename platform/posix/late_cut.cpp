// POSIX helpers shared by both POSIX hosts: the cuts of created files, noted and made late.
#include "platform/posix/late_cut.h"

#include <unistd.h>

#include <cerrno>

#include "platform/posix/host_calls.h"

namespace {

// A run has at most a few created files open at a time.
constexpr int kLateCutRoom = 8;
LateCut lateCuts[kLateCutRoom];
int lateCutCount = 0;

}  // namespace

bool NoteLateCut(int fd, off_t size, dev_t device, ino_t inode) {
  if (lateCutCount == kLateCutRoom) return false;
  lateCuts[lateCutCount++] = {fd, size, device, inode};
  return true;
}

const LateCut* FirstLateCut() { return lateCutCount != 0 ? &lateCuts[0] : nullptr; }

const LateCut* LateCutOf(int fd) {
  for (int i = 0; i < lateCutCount; ++i) {
    if (lateCuts[i].fd == fd) return &lateCuts[i];
  }
  return nullptr;
}

const LateCut* LateCutOfFile(dev_t device, ino_t inode) {
  for (int i = 0; i < lateCutCount; ++i) {
    if (lateCuts[i].device == device && lateCuts[i].inode == inode) return &lateCuts[i];
  }
  return nullptr;
}

int MakeLateCut(const LateCut& cut) {
  off_t written = hostCalls.lseek(cut.fd, 0, SEEK_CUR);
  if (written < 0) return errno;
  if (written < cut.size && hostCalls.ftruncate(cut.fd, written) != 0) return errno;
  ForgetLateCut(cut);
  return 0;
}

void ForgetLateCut(const LateCut& cut) {
  int index = static_cast<int>(&cut - lateCuts);
  lateCuts[index] = lateCuts[--lateCutCount];
}

void MakeEveryLateCut() {
  while (lateCutCount != 0) {
    const LateCut& cut = lateCuts[lateCutCount - 1];
    int error = MakeLateCut(cut);
    while (error == EINTR) error = MakeLateCut(cut);
    if (error != 0) ForgetLateCut(cut);
  }
}
