// The pending failure code of file and console operations: ioFailure, TakeIoFailure.
#include "platform/io_failure.h"

std::int32_t ioFailure = 0;

std::int32_t TakeIoFailure() {
  std::int32_t code = ioFailure;
  ioFailure = 0;
  return code;
}
