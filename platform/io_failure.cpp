// The pending failure code of file and console operations, and its two ways out.
#include "platform/io_failure.h"

#include "platform/process.h"

std::int32_t ioFailure = 0;

// Not inlined, so that its return address is the place of the check in its caller.
[[gnu::noinline]] void CheckIo() {
  if (ioFailure != 0) RunTimeErrorAt(ioFailure, __builtin_return_address(0));
}

std::int32_t TakeIoFailure() {
  std::int32_t code = ioFailure;
  ioFailure = 0;
  return code;
}
