// The OS/2 build's memory: heap regions from the system's private memory, and the table limit.
// Supplies SystemMoreMemory, SystemTableLimit.
#include "platform/layer.h"
#include "platform/os2/host/services.h"

namespace {

constexpr std::size_t kSmallestRegion = 256 * 1024;
constexpr std::size_t kTableLimit = 134217728;

}  // namespace

bool SystemMoreMemory(std::size_t minimum, void*& region, std::size_t& size) {
  // Twice what is needed: a block that grows a little at a time (a table's item array) then finds
  // room in the region it left, instead of taking a new region for every step.
  if (minimum > (0xFFFFFFFFu - (os2::kPageSize - 1)) / 2) return false;
  std::size_t wanted = minimum > kSmallestRegion / 2 ? 2 * minimum : kSmallestRegion;
  wanted = (wanted + os2::kPageSize - 1) / os2::kPageSize * os2::kPageSize;
  void* base = nullptr;
  os2::APIRET code = os2::DosAllocMem(&base, static_cast<os2::ULONG>(wanted),
                                      os2::kPageCommit | os2::kPageRead | os2::kPageWrite);
  if (code != os2::kNoError) return false;
  region = base;
  size = wanted;
  return true;
}

std::size_t SystemTableLimit() { return kTableLimit; }
