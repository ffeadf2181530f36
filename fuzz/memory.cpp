// The heap's memory in the fuzz targets, in place of the layer's: every region exactly as large as
// the heap asks, from the host's allocator, so that AddressSanitizer knows where each one ends.
// Supplies SystemMoreMemory and SystemTableLimit (the DOS build's limit, the smaller one).
#include <cstdlib>

#include "platform/layer.h"

bool SystemMoreMemory(std::size_t minimum, void*& region, std::size_t& size) {
  region = std::malloc(minimum);
  size = minimum;
  return region != nullptr;
}

std::size_t SystemTableLimit() { return 16380; }
