// A fake of the whole table of host calls for the life of a test scope: every entry counts its
// calls and passes them to the real call, but for the faults its plan asks for. The Nth call
// (counted from 1) fails with the plan's errno, and with repeat every later one too; a read or a
// write can also stop at a budget of bytes, as a full disk does.
#pragma once

#include <sys/mman.h>

#include <cerrno>
#include <cstddef>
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
  std::vector<std::size_t> counts;  // reads and writes: the count each call was given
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
};

inline Plans plans;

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

inline int Open(const char* path, int flags, mode_t mode) {
  if (Fails(plans.open)) return -1;
  return realHostCalls.open(path, flags, mode);
}
inline ssize_t Read(int fd, void* buffer, size_t count) {
  size_t allowed = 0;
  if (!Moves(plans.read, count, allowed)) return -1;
  ssize_t done = realHostCalls.read(fd, buffer, allowed);
  Spend(plans.read, done);
  return done;
}
inline ssize_t Write(int fd, const void* buffer, size_t count) {
  size_t allowed = 0;
  if (!Moves(plans.write, count, allowed)) return -1;
  ssize_t done = realHostCalls.write(fd, buffer, allowed);
  Spend(plans.write, done);
  return done;
}
inline int Close(int fd) {
  if (Fails(plans.close)) return -1;
  return realHostCalls.close(fd);
}
inline int Unlink(const char* path) {
  if (Fails(plans.unlink)) return -1;
  return realHostCalls.unlink(path);
}
inline int Flock(int fd, int operation) {
  if (Fails(plans.flock)) return -1;
  return realHostCalls.flock(fd, operation);
}
inline int Fstat(int fd, struct stat* status) {
  if (Fails(plans.fstat)) return -1;
  return realHostCalls.fstat(fd, status);
}
inline int Ftruncate(int fd, off_t length) {
  if (Fails(plans.ftruncate)) return -1;
  return realHostCalls.ftruncate(fd, length);
}
inline off_t Lseek(int fd, off_t offset, int whence) {
  if (Fails(plans.lseek)) return -1;
  return realHostCalls.lseek(fd, offset, whence);
}
inline int Futimens(int fd, const struct timespec times[2]) {
  if (Fails(plans.futimens)) return -1;
  return realHostCalls.futimens(fd, times);
}
inline void* Mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
  if (Fails(plans.mmap)) return MAP_FAILED;
  return realHostCalls.mmap(address, length, protection, flags, fd, offset);
}
inline void Exit(int status) {
  if (Fails(plans.exit)) return;
  realHostCalls.exit(status);
}

}  // namespace host_faults

// Scope that puts the fake in place of every host call, with empty plans, and the real calls back
// at its end.
class ScopedHostFaults {
 public:
  ScopedHostFaults() {
    host_faults::plans = {};
    hostCalls = {host_faults::Open,     host_faults::Read,      host_faults::Write,
                 host_faults::Close,    host_faults::Unlink,    host_faults::Flock,
                 host_faults::Fstat,    host_faults::Ftruncate, host_faults::Lseek,
                 host_faults::Futimens, host_faults::Mmap,      host_faults::Exit};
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
};
