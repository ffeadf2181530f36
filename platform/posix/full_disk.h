// POSIX helpers shared by both POSIX hosts: which failures of a write mean that the file can take
// no more, which both systems report as a short write without error.
#pragma once

// True for ENOSPC (the disk is full) and EFBIG (the host's limit on the size of a file).
bool IsFullDiskError(int error);
