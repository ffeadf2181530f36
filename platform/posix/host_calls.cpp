// POSIX helpers shared by both POSIX hosts: the table of host calls, filled with the real POSIX
// calls, and the end of the process through it.
#include "platform/posix/host_calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "platform/posix/file_table.h"

namespace {

int OpenFile(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

int ControlFile(int fd, int command, int argument) { return ::fcntl(fd, command, argument); }

[[noreturn]] void ExitProcess(int status) { ::_exit(status); }

}  // namespace

const HostCalls realHostCalls = {
    OpenFile,    ::read,   ::write,     ::close,  ::unlink,    ::flock,  ::fstat,
    ::ftruncate, ::lseek,  ::futimens,  ::mmap,   ExitProcess, ::fchmod, ::stat,
    ::lstat,     ::getcwd, ControlFile, ::isatty, ::poll,      ::umask,  ::fsync,
};

HostCalls hostCalls = realHostCalls;

void EndHostProcess(int status) {
  MakeEveryPendingCut();
  hostCalls.exit(status);
  std::abort();  // not reached: the host's exit does not return
}

void EndHostProcessBySignal(int signal) {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  hostCalls.exit(128 + signal);  // not reached: the default action of the signal ends the process
  std::abort();
}
