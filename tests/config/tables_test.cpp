// The ordered collections and their entries.
#include "config/tables.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <numeric>
#include <string>
#include <vector>

#include "platform/heap.h"
#include "platform/layer.h"
#include "tests/support/host_faults.h"

namespace {

TEST(OrderedCollection, VisitCoversOnlyTheEntriesAtItsStartWhileTheTableGrows) {
  VariableTable table;
  table.Init(10, 2);
  for (int i = 0; i < 10; ++i)
    table.Append(NewVariableEntry("_N", "a_b", EntryKind::Const, nullptr));
  ASSERT_EQ(table.Count(), 10u);  // full to its room: the first append of the visit grows it
  int visited = 0;
  table.VisitInOrder([&](VariableEntry& entry) {
    ++visited;
    table.Append(NewVariableEntry(entry.name + 1, entry.value, EntryKind::Const, nullptr));
  });
  EXPECT_EQ(visited, 10);
  EXPECT_EQ(table.Count(), 20u);
  EXPECT_STREQ(table.At(19)->name, "N");
  table.Release();
}

TEST(OrderedCollection, FirstMatchTakesTheEarliest) {
  VariableTable table;
  table.Init(10, 2);
  table.Append(NewVariableEntry("A", "1", EntryKind::Const, nullptr));
  table.Append(NewVariableEntry("A", "2", EntryKind::Const, nullptr));
  VariableEntry* found =
      table.FirstMatch([](const VariableEntry& e) { return std::string(e.name) == "A"; });
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found->value, "1");
  EXPECT_EQ(table.FirstMatch([](const VariableEntry&) { return false; }), nullptr);
  table.Release();
}

TEST(OrderedCollection, EmptyTextsAreNull) {
  VariableEntry* entry = NewVariableEntry("X", "", EntryKind::Var, "");
  EXPECT_EQ(entry->value, nullptr);
  EXPECT_EQ(entry->description, nullptr);
  FreeItem(entry);
}

// 200,000 entries, or as many as the build's table holds, with texts as a configuration line
// gives them: the heap stays within a small multiple of what the entries need. An item array that
// grew by the growth step alone took gigabytes here, four times as much with each doubling.
TEST(OrderedCollection, AppendingManyEntriesTakesMemoryInProportion) {
  EXPECT_EXIT(
      {
        // The memory that the system's layer maps for the heap (the OS/2 build's regions; the DOS
        // build has its conventional memory and maps nothing).
        ScopedHostFaults faults;
        VariableTable table;
        table.Init(10, 2);
        std::size_t count = std::min<std::size_t>(SystemTableLimit(), 200000);
        for (std::size_t i = 0; i < count; ++i) {
          std::string name = "N" + std::to_string(i);
          table.Append(NewVariableEntry(name.c_str(), "value", EntryKind::Const, nullptr));
        }
        bool inOrder = table.Count() == count &&
                       std::string(table.At(count - 1)->name) == "N" + std::to_string(count - 1);
        const std::vector<std::size_t>& mapped = faults.mmap().counts;
        std::size_t mappedBytes = std::accumulate(mapped.begin(), mapped.end(), std::size_t{0});
        _exit(inOrder && mappedBytes < 64u * 1024 * 1024 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The shortest of three times that appending count entries to a new table takes, in seconds.
double AppendingTime(std::size_t count) {
  double shortest = 1e9;
  for (int round = 0; round < 3; ++round) {
    std::vector<VariableEntry*> entries;
    for (std::size_t i = 0; i < count; ++i) {
      entries.push_back(NewVariableEntry("A", nullptr, EntryKind::Const, nullptr));
    }
    VariableTable table;
    table.Init(10, 2);
    auto start = std::chrono::steady_clock::now();
    for (VariableEntry* entry : entries) table.Append(entry);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    shortest = std::min(shortest, took.count());
    table.Release();
  }
  return shortest;
}

// Eight times the entries take about eight times as long, not sixty-four times: the item array is
// not copied whole for every step of the room.
TEST(OrderedCollection, AppendingTakesTimeInProportion) {
  std::size_t many = std::min<std::size_t>(SystemTableLimit(), 160000);
  double few = AppendingTime(many / 8);
  double all = AppendingTime(many);
  EXPECT_LT(all, 24 * few + 0.001)
      << many / 8 << " entries: " << few << " s, " << many << " entries: " << all << " s";
}

// Takes every block the heap can still give, largest first, so that nothing is left.
void ExhaustHeap() {
  for (std::size_t size = 1 << 20; size > 0; size /= 2) {
    while (TryGetMem(size) != nullptr) {
    }
  }
}

// A full array that cannot double in what memory is left takes just one step more of room; the
// next step, for which no memory is left at all, ends the run with run-time error 203.
TEST(OrderedCollection, WhenTheArrayCannotDoubleItGrowsByTheStepUntilMemoryEnds) {
  EXPECT_EXIT(
      {
        VariableEntry* entry = NewVariableEntry("A", "1", EntryKind::Const, nullptr);
        VariableTable table;
        table.Init(10, 2);
        // Room and array of 5120 (10 doubled nine times), full.
        while (table.Count() < 5120) table.Append(entry);
        // Memory for an array of 5122 items but not for one of 10240.
        void* reserve = GetMem(6000 * sizeof(void*));
        ScopedHostFaults faults;
        faults.mmap().failAt = 1;
        faults.mmap().repeat = true;
        faults.mmap().error = ENOMEM;
        ExhaustHeap();
        FreeMem(reserve);
        table.Append(entry);
        table.Append(entry);
        if (table.Count() != 5122 || table.At(5121) != entry) _exit(1);
        constexpr char kGrown[] = "grown by the step\n";
        if (write(2, kGrown, sizeof kGrown - 1) < 0) _exit(1);
        table.Append(entry);  // room 5124: the array of 5122 still holds the memory
        _exit(2);
      },
      ::testing::ExitedWithCode(203), "grown by the step");
}

}  // namespace
