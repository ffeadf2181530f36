// POSIX helpers shared by both POSIX hosts: the errors of a write on a full disk.
#include "platform/posix/full_disk.h"

#include <cerrno>

bool IsFullDiskError(int error) { return error == ENOSPC || error == EFBIG; }
