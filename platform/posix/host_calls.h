// POSIX helpers shared by both POSIX hosts: the host's POSIX calls that the DOS and OS/2 services
// over POSIX are built on, reached through one table so that a test can replace any of them (make
// the Nth write short, refuse an open). Only the POSIX hosts and tests include this header.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

struct HostCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*read)(int fd, void* buffer, size_t count);
  ssize_t (*write)(int fd, const void* buffer, size_t count);
  int (*close)(int fd);
  int (*unlink)(const char* path);
  int (*flock)(int fd, int operation);
  int (*fstat)(int fd, struct stat* status);
  int (*ftruncate)(int fd, off_t length);
  off_t (*lseek)(int fd, off_t offset, int whence);
  int (*futimens)(int fd, const struct timespec times[2]);
  void* (*mmap)(void* address, size_t length, int protection, int flags, int fd, off_t offset);
  void (*exit)(int status);  // never returns
};

// The calls in use; initialised with the real ones.
extern HostCalls hostCalls;
// The real calls, for putting the table back.
extern const HostCalls realHostCalls;

// Ends the process with status through the table's exit; should a replaced exit return, the
// process aborts.
[[noreturn]] void EndHostProcess(int status);
