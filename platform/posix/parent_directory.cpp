// POSIX helpers shared by both POSIX hosts: the test for the directory of a named file.
#include "platform/posix/parent_directory.h"

#include <limits.h>
#include <sys/stat.h>

#include <cstring>

#include "platform/posix/host_calls.h"

bool ParentDirectoryExists(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return true;  // the current directory
  std::size_t length = slash == path ? 1 : static_cast<std::size_t>(slash - path);
  // A directory name longer than the host takes names no directory.
  char directory[PATH_MAX];
  if (length >= sizeof directory) return false;
  std::memcpy(directory, path, length);
  directory[length] = '\0';
  struct stat status {};
  return hostCalls.stat(directory, &status) == 0 && S_ISDIR(status.st_mode);
}
