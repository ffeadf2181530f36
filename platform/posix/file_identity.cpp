// POSIX helpers shared by both POSIX hosts: two descriptors compared by device and inode.
#include "platform/posix/file_identity.h"

#include <sys/stat.h>

#include "platform/posix/host_calls.h"

bool SameHostFile(int first, int second) {
  struct stat one {};
  struct stat other {};
  if (hostCalls.fstat(first, &one) != 0 || hostCalls.fstat(second, &other) != 0) return false;
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}
