// POSIX helpers shared by both POSIX hosts: the offset of a code address inside the program's
// image, through the dynamic loader.
#include "platform/posix/image.h"

#include <dlfcn.h>

std::uintptr_t HostImageOffset(const void* address) {
  Dl_info info{};
  auto value = reinterpret_cast<std::uintptr_t>(address);
  if (dladdr(address, &info) == 0 || info.dli_fbase == nullptr) return value;
  return value - reinterpret_cast<std::uintptr_t>(info.dli_fbase);
}
