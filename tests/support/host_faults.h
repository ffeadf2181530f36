// Replaces one call of the host table for the life of a test scope: the Nth call (counted from 1)
// and, with repeat, every later one fails with the given errno.
#pragma once

#include <cerrno>

#include "platform/posix/host_calls.h"

namespace host_faults {

struct Plan {
  int failAt = 0;      // the number of the call that fails; 0: none
  bool repeat = false;
  int error = EIO;
  int calls = 0;
};

inline Plan writePlan;
inline Plan readPlan;
inline Plan openPlan;

inline bool Fails(Plan& plan) {
  ++plan.calls;
  return plan.failAt != 0 && (plan.calls == plan.failAt || (plan.repeat && plan.calls > plan.failAt));
}

inline ssize_t FaultyWrite(int fd, const void* buffer, size_t count) {
  if (Fails(writePlan)) { errno = writePlan.error; return -1; }
  return realHostCalls.write(fd, buffer, count);
}
inline ssize_t FaultyRead(int fd, void* buffer, size_t count) {
  if (Fails(readPlan)) { errno = readPlan.error; return -1; }
  return realHostCalls.read(fd, buffer, count);
}
inline int FaultyOpen(const char* path, int flags, mode_t mode) {
  if (Fails(openPlan)) { errno = openPlan.error; return -1; }
  return realHostCalls.open(path, flags, mode);
}

}  // namespace host_faults

// Scope that installs the faulty versions of write, read and open with the given plans.
class ScopedHostFaults {
 public:
  ScopedHostFaults() {
    host_faults::writePlan = {};
    host_faults::readPlan = {};
    host_faults::openPlan = {};
    hostCalls.write = host_faults::FaultyWrite;
    hostCalls.read = host_faults::FaultyRead;
    hostCalls.open = host_faults::FaultyOpen;
  }
  ~ScopedHostFaults() { hostCalls = realHostCalls; }
  ScopedHostFaults(const ScopedHostFaults&) = delete;
  ScopedHostFaults& operator=(const ScopedHostFaults&) = delete;

  host_faults::Plan& write() { return host_faults::writePlan; }
  host_faults::Plan& read() { return host_faults::readPlan; }
  host_faults::Plan& open() { return host_faults::openPlan; }
};
