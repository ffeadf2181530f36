// POSIX helpers shared by both POSIX hosts: where the program's image lies in the host's memory.
// Only the POSIX hosts and tests include this header.
#pragma once

#include <cstdint>

// The offset of a code address from the start of the program's image: the same value from run to
// run for the same place, whatever address the host loaded the image at.
std::uintptr_t HostImageOffset(const void* address);
