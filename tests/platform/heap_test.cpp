// The program's heap: blocks stay apart, given-back blocks are reused, exhaustion is error 203.
#include "platform/heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "tests/support/host_faults.h"

namespace {

TEST(Heap, BlocksStayApartThroughAllocationAndRelease) {
  struct Block {
    unsigned char* data;
    std::size_t size;
    unsigned char fill;
  };
  std::mt19937 random(12345);
  std::vector<Block> blocks;
  for (int round = 0; round < 4000; ++round) {
    if (!blocks.empty() && random() % 3 == 0) {
      std::size_t victim = random() % blocks.size();
      FreeMem(blocks[victim].data);
      blocks.erase(blocks.begin() + static_cast<long>(victim));
      continue;
    }
    std::size_t size = 1 + random() % 300;
    auto* data = static_cast<unsigned char*>(GetMem(size));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(data) % alignof(void*), 0u);
    auto fill = static_cast<unsigned char>(round);
    std::memset(data, fill, size);
    blocks.push_back({data, size, fill});
  }
  for (const auto& block : blocks) {
    for (std::size_t i = 0; i < block.size; ++i) ASSERT_EQ(block.data[i], block.fill);
    FreeMem(block.data);
  }
}

// The number of bytes that the ranges cover together.
std::size_t CoveredBytes(std::vector<std::pair<std::uintptr_t, std::uintptr_t>> ranges) {
  std::sort(ranges.begin(), ranges.end());
  std::size_t covered = 0;
  std::uintptr_t reached = 0;
  for (const auto& [start, end] : ranges) {
    std::uintptr_t from = start > reached ? start : reached;
    if (end > from) covered += end - from;
    if (end > reached) reached = end;
  }
  return covered;
}

// An item array that grows by two at a time, as the tables do, up to the smaller table limit:
// only the reuse of given-back arrays keeps this within a bounded heap. Without it, the 8186 arrays
// would cover about 500 MiB between them.
TEST(Heap, GrowingArrayReusesReleasedMemory) {
  std::size_t capacity = 10;
  auto** items = static_cast<void**>(GetMem(capacity * sizeof(void*)));
  std::vector<std::pair<std::uintptr_t, std::uintptr_t>> arrays;
  auto note = [&] {
    auto start = reinterpret_cast<std::uintptr_t>(items);
    arrays.emplace_back(start, start + capacity * sizeof(void*));
  };
  note();
  for (std::size_t count = 0; count < 16380; ++count) {
    if (count == capacity) {
      auto** larger = static_cast<void**>(GetMem((capacity + 2) * sizeof(void*)));
      std::memcpy(larger, items, capacity * sizeof(void*));
      FreeMem(items);
      items = larger;
      capacity += 2;
      note();
    }
    items[count] = items;
  }
  FreeMem(items);
  // Reused, they lie in a few times the room of the last one, spread over the heap's regions.
  EXPECT_LE(CoveredBytes(arrays), 8 * capacity * sizeof(void*));
}

TEST(Heap, EmptyTextCopiesToNull) {
  EXPECT_EQ(CopyText(""), nullptr);
  EXPECT_EQ(CopyText(nullptr), nullptr);
  char* copy = CopyText("C:\\TOOLS");
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "C:\\TOOLS");
  FreeMem(copy);
}

TEST(Heap, ExhaustionEndsWithRunTimeError203) {
  EXPECT_EXIT(
      {
        ScopedHostFaults faults;
        faults.mmap().failAt = 1;
        faults.mmap().repeat = true;
        for (;;) GetMem(1 << 20);
      },
      ::testing::ExitedWithCode(203), "");
}

}  // namespace
