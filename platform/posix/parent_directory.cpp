// POSIX helpers shared by both POSIX hosts: the test for the directory of a named file.
#include "platform/posix/parent_directory.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

bool ParentDirectoryExists(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return true;  // the current directory
  std::size_t length = slash == path ? 1 : static_cast<std::size_t>(slash - path);
  std::string directory(path, length);
  struct stat status {};
  return stat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}
