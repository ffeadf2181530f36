// A fake of the whole table of host calls for the life of a test scope: every entry counts its
// calls and passes them to the real call, but for the faults its plan asks for. The Nth call
// (counted from 1) fails with the plan's errno, and with repeat every later one too; a read or a
// write can also stop at a budget of bytes, as a full disk does. The calls of the entries whose
// plan says logged are written, in the order they are made, into one log.
#pragma once

#include <sys/mman.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/posix/host_calls.h"

namespace host_faults {

constexpr std::size_t kNoBudget = static_cast<std::size_t>(-1);

struct Plan {
  int failAt = 0;  // the number of the call that fails; 0: none
  bool repeat = false;
  int error = EIO;
  // Reads and writes: the bytes that the calls take in all. A call that would go beyond it takes
  // only the rest; once it is spent, every call fails.
  std::size_t budget = kNoBudget;
  int calls = 0;
  // Reads and writes: the count each call was given; mappings: the length.
  std::vector<std::size_t> counts;
  bool logged = false;  // each call goes into the log
};

// One plan per entry of the table.
struct Plans {
  Plan open;
  Plan read;
  Plan write;
  Plan close;
  Plan unlink;
  Plan flock;
  Plan fstat;
  Plan ftruncate;
  Plan lseek;
  Plan futimens;
  Plan mmap;
  Plan exit;  // a failing exit returns, as the real one never does
  Plan fchmod;
  Plan stat;
  Plan lstat;
  Plan getcwd;
  Plan fcntl;
  Plan isatty;  // a failing one answers 0: no terminal
  Plan poll;
  Plan umask;  // counts only: the mask is always set
  Plan fsync;
};

inline Plans plans;

// The logged calls: each as its entry's name, for a read or a write followed by the count asked
// for and what the call gave ("read 128 -1").
inline std::vector<std::string> log;

inline void Log(const Plan& plan, const char* name) {
  if (plan.logged) log.emplace_back(name);
}
inline void LogTransfer(const Plan& plan, const char* name, size_t count, ssize_t done) {
  if (plan.logged) {
    log.push_back(std::string(name) + " " + std::to_string(count) + " " + std::to_string(done));
  }
}

// Counts a call; true when the plan makes it fail, with errno set.
inline bool Fails(Plan& plan) {
  ++plan.calls;
  bool fails =
      plan.failAt != 0 && (plan.calls == plan.failAt || (plan.repeat && plan.calls > plan.failAt));
  if (fails) errno = plan.error;
  return fails;
}

// For a read or a write of count bytes: false when the call fails, with errno set; otherwise
// allowed receives the part of count within the budget.
inline bool Moves(Plan& plan, size_t count, size_t& allowed) {
  plan.counts.push_back(count);
  if (Fails(plan)) return false;
  allowed = count;
  if (plan.budget == kNoBudget) return true;
  if (plan.budget == 0) {
    errno = plan.error;
    return false;
  }
  if (count > plan.budget) allowed = plan.budget;
  return true;
}

inline void Spend(Plan& plan, ssize_t done) {
  if (plan.budget != kNoBudget && done > 0) plan.budget -= static_cast<std::size_t>(done);
}

// Counts and logs a call; true when the plan makes it fail, with errno set.
inline bool Refuses(Plan& plan, const char* name) {
  Log(plan, name);
  return Fails(plan);
}

inline int Open(const char* path, int flags, mode_t mode) {
  if (Refuses(plans.open, "open")) return -1;
  return realHostCalls.open(path, flags, mode);
}
inline ssize_t Read(int fd, void* buffer, size_t count) {
  size_t allowed = 0;
  ssize_t done = -1;
  if (Moves(plans.read, count, allowed)) done = realHostCalls.read(fd, buffer, allowed);
  LogTransfer(plans.read, "read", count, done);
  Spend(plans.read, done);
  return done;
}
inline ssize_t Write(int fd, const void* buffer, size_t count) {
  size_t allowed = 0;
  ssize_t done = -1;
  if (Moves(plans.write, count, allowed)) done = realHostCalls.write(fd, buffer, allowed);
  LogTransfer(plans.write, "write", count, done);
  Spend(plans.write, done);
  return done;
}
inline int Close(int fd) {
  if (Refuses(plans.close, "close")) return -1;
  return realHostCalls.close(fd);
}
inline int Unlink(const char* path) {
  if (Refuses(plans.unlink, "unlink")) return -1;
  return realHostCalls.unlink(path);
}
inline int Flock(int fd, int operation) {
  if (Refuses(plans.flock, "flock")) return -1;
  return realHostCalls.flock(fd, operation);
}
inline int Fstat(int fd, struct stat* status) {
  if (Refuses(plans.fstat, "fstat")) return -1;
  return realHostCalls.fstat(fd, status);
}
inline int Ftruncate(int fd, off_t length) {
  if (Refuses(plans.ftruncate, "ftruncate")) return -1;
  return realHostCalls.ftruncate(fd, length);
}
inline off_t Lseek(int fd, off_t offset, int whence) {
  if (Refuses(plans.lseek, "lseek")) return -1;
  return realHostCalls.lseek(fd, offset, whence);
}
inline int Futimens(int fd, const struct timespec times[2]) {
  if (Refuses(plans.futimens, "futimens")) return -1;
  return realHostCalls.futimens(fd, times);
}
inline void* Mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
  plans.mmap.counts.push_back(length);
  if (Refuses(plans.mmap, "mmap")) return MAP_FAILED;
  return realHostCalls.mmap(address, length, protection, flags, fd, offset);
}
inline void Exit(int status) {
  if (Refuses(plans.exit, "exit")) return;
  realHostCalls.exit(status);
}
inline int Fchmod(int fd, mode_t mode) {
  if (Refuses(plans.fchmod, "fchmod")) return -1;
  return realHostCalls.fchmod(fd, mode);
}
inline int Stat(const char* path, struct stat* status) {
  if (Refuses(plans.stat, "stat")) return -1;
  return realHostCalls.stat(path, status);
}
inline int Lstat(const char* path, struct stat* status) {
  if (Refuses(plans.lstat, "lstat")) return -1;
  return realHostCalls.lstat(path, status);
}
inline char* Getcwd(char* buffer, size_t size) {
  if (Refuses(plans.getcwd, "getcwd")) return nullptr;
  return realHostCalls.getcwd(buffer, size);
}
inline int Fcntl(int fd, int command, int argument) {
  if (Refuses(plans.fcntl, "fcntl")) return -1;
  return realHostCalls.fcntl(fd, command, argument);
}
inline int Isatty(int fd) {
  if (Refuses(plans.isatty, "isatty")) return 0;
  return realHostCalls.isatty(fd);
}
inline int Poll(struct pollfd* descriptors, nfds_t count, int milliseconds) {
  if (Refuses(plans.poll, "poll")) return -1;
  return realHostCalls.poll(descriptors, count, milliseconds);
}
inline mode_t Umask(mode_t mask) {
  Log(plans.umask, "umask");
  ++plans.umask.calls;
  return realHostCalls.umask(mask);
}

inline int Fsync(int fd) {
  if (Refuses(plans.fsync, "fsync")) return -1;
  return realHostCalls.fsync(fd);
}

}  // namespace host_faults

// Scope that puts the fake in place of every host call, with empty plans and an empty log, and
// the real calls back at its end.
class ScopedHostFaults {
 public:
  ScopedHostFaults() {
    host_faults::plans = {};
    host_faults::log.clear();
    hostCalls = {host_faults::Open,     host_faults::Read,      host_faults::Write,
                 host_faults::Close,    host_faults::Unlink,    host_faults::Flock,
                 host_faults::Fstat,    host_faults::Ftruncate, host_faults::Lseek,
                 host_faults::Futimens, host_faults::Mmap,      host_faults::Exit,
                 host_faults::Fchmod,   host_faults::Stat,      host_faults::Lstat,
                 host_faults::Getcwd,   host_faults::Fcntl,     host_faults::Isatty,
                 host_faults::Poll,     host_faults::Umask,     host_faults::Fsync};
  }
  ~ScopedHostFaults() { hostCalls = realHostCalls; }
  ScopedHostFaults(const ScopedHostFaults&) = delete;
  ScopedHostFaults& operator=(const ScopedHostFaults&) = delete;

  host_faults::Plan& open() { return host_faults::plans.open; }
  host_faults::Plan& read() { return host_faults::plans.read; }
  host_faults::Plan& write() { return host_faults::plans.write; }
  host_faults::Plan& close() { return host_faults::plans.close; }
  host_faults::Plan& unlink() { return host_faults::plans.unlink; }
  host_faults::Plan& flock() { return host_faults::plans.flock; }
  host_faults::Plan& fstat() { return host_faults::plans.fstat; }
  host_faults::Plan& ftruncate() { return host_faults::plans.ftruncate; }
  host_faults::Plan& lseek() { return host_faults::plans.lseek; }
  host_faults::Plan& futimens() { return host_faults::plans.futimens; }
  host_faults::Plan& mmap() { return host_faults::plans.mmap; }
  host_faults::Plan& exit() { return host_faults::plans.exit; }
  host_faults::Plan& fchmod() { return host_faults::plans.fchmod; }
  host_faults::Plan& stat() { return host_faults::plans.stat; }
  host_faults::Plan& lstat() { return host_faults::plans.lstat; }
  host_faults::Plan& getcwd() { return host_faults::plans.getcwd; }
  host_faults::Plan& fcntl() { return host_faults::plans.fcntl; }
  host_faults::Plan& isatty() { return host_faults::plans.isatty; }
  host_faults::Plan& poll() { return host_faults::plans.poll; }
  host_faults::Plan& umask() { return host_faults::plans.umask; }
  host_faults::Plan& fsync() { return host_faults::plans.fsync; }
  // The logged calls so far.
  const std::vector<std::string>& log() const { return host_faults::log; }
};
