// The table of host calls, filled with the real POSIX calls.
#include "platform/posix/host_calls.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

int OpenFile(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

[[noreturn]] void ExitProcess(int status) { ::_exit(status); }

}  // namespace

const HostCalls realHostCalls = {
    OpenFile, ::read, ::write, ::close, ::unlink, ::fstat, ::ftruncate, ::futimens, ::mmap,
    ExitProcess,
};

HostCalls hostCalls = realHostCalls;
