// The DOS layer's memory: the program's free memory, handed to the heap once, and DOS's table
// limit. Supplies SystemMoreMemory, SystemTableLimit.
#include "platform/dos/host/services.h"
#include "platform/layer.h"

namespace {

// A table's item array lies in one 64 KiB segment: 16380 far pointers of four bytes.
constexpr std::size_t kTableLimit = 16380;

bool memoryHandedOut = false;

}  // namespace

bool SystemMoreMemory(std::size_t minimum, void*& region, std::size_t& size) {
  dos::MemoryArea memory = dos::FreeMemory();
  if (memoryHandedOut || memory.start == nullptr || minimum > memory.size) return false;
  memoryHandedOut = true;
  region = memory.start;
  size = memory.size;
  return true;
}

std::size_t SystemTableLimit() { return kTableLimit; }
