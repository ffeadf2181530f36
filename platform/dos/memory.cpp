// The DOS layer's memory: the conventional memory above the program (as the program segment
// prefix gives it), handed to the heap once, and DOS's table limit. Supplies SystemMoreMemory,
// SystemTableLimit.
#include "platform/dos/host/services.h"
#include "platform/layer.h"

namespace {

// A table's item array lies in one 64 KiB segment: 16380 far pointers of four bytes.
constexpr std::size_t kTableLimit = 16380;

bool memoryHandedOut = false;

}  // namespace

bool SystemMoreMemory(std::size_t minimum, void*& region, std::size_t& size) {
  const dos::ProgramSegmentPrefix& prefix = dos::GetProgramSegmentPrefix();
  if (memoryHandedOut || prefix.memoryStart == nullptr || minimum > prefix.memorySize) {
    return false;
  }
  memoryHandedOut = true;
  region = prefix.memoryStart;
  size = prefix.memorySize;
  return true;
}

std::size_t SystemTableLimit() { return kTableLimit; }
