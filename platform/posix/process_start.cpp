// POSIX helpers shared by both POSIX hosts: closed standard descriptors held on the null device,
// and no signal for a pipe without reader or for the file-size limit.
#include "platform/posix/process_start.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "platform/posix/host_calls.h"

bool HoldClosedStandardDescriptor(int fd) {
  if (hostCalls.fcntl(fd, F_GETFD, 0) != -1) return false;
  int held = hostCalls.open("/dev/null", O_RDWR | O_CLOEXEC, 0);
  if (held == fd) return true;
  if (held >= 0) hostCalls.close(held);
  return false;
}

void IgnoreBrokenPipeSignal() { signal(SIGPIPE, SIG_IGN); }

void IgnoreFileSizeSignal() { signal(SIGXFSZ, SIG_IGN); }
