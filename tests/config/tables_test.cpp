// The ordered collections and their entries.
#include "config/tables.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
