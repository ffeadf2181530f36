// POSIX helpers shared by both POSIX hosts: every file, folder and exit call of the host that the
// DOS and OS/2 services over POSIX and these helpers make, reached through one table so that a
// test can replace any of them (make the Nth write short, refuse an open). Only the POSIX hosts
// and tests include this header.
#pragma once

#include <poll.h>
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
  int (*fchmod)(int fd, mode_t mode);
  int (*stat)(const char* path, struct stat* status);
  int (*lstat)(const char* path, struct stat* status);
  char* (*getcwd)(char* buffer, size_t size);
  int (*fcntl)(int fd, int command, int argument);  // the commands that take an int or nothing
  int (*isatty)(int fd);
  int (*poll)(struct pollfd* descriptors, nfds_t count, int milliseconds);
  mode_t (*umask)(mode_t mask);
  int (*fsync)(int fd);  // of a file or of a folder opened for reading
};

// The calls in use; initialised with the real ones.
extern HostCalls hostCalls;
// The real calls, for putting the table back.
extern const HostCalls realHostCalls;

// Ends the process with status through the table's exit, after the pending cuts of the open files
// (file_table.h) are made, as the system's closing of the process's files makes them; should a
// replaced exit return, the process aborts.
[[noreturn]] void EndHostProcess(int status);
// Ends the process by the default action of signal, one that ends it, as if it had not been
// caught; also from that signal's own handler. No pending cut is made.
[[noreturn]] void EndHostProcessBySignal(int signal);
