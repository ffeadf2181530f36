// The tables: the ordered collections and their entries (FreeItem, NewVariableEntry,
// NewFileEntry), the globals variables and files, and VariableTable::AddEntry. Data only: nothing
// here talks to the console.
#include "config/tables.h"

#include <new>

#include "config/text_scan.h"
#include "platform/heap.h"
#include "platform/layer.h"
#include "platform/process.h"
#include "platform/text_memory.h"

VariableTable variables;
FileList files;

namespace {

constexpr int kErrorTableFull = 214;

}  // namespace

void FreeItem(VariableEntry* entry) {
  FreeMem(entry->name);
  FreeMem(entry->value);
  if (entry->kind == EntryKind::Var) FreeMem(entry->description);
  FreeMem(entry);
}

void FreeItem(FileEntry* entry) {
  FreeMem(entry->fileName);
  FreeMem(entry->pattern);
  FreeMem(entry->lineTemplate);
  FreeMem(entry->configLine);
  FreeMem(entry);
}

template <typename Item>
void OrderedCollection<Item>::Init(std::size_t room, std::size_t growthStep) {
  items_ = static_cast<Item**>(GetMem(room * sizeof(Item*)));
  count_ = 0;
  room_ = room;
  capacity_ = room;
  growthStep_ = growthStep;
}

template <typename Item>
void OrderedCollection<Item>::GrowArray() {
  std::size_t limit = SystemTableLimit();
  std::size_t doubled = capacity_ < limit / 2 ? 2 * capacity_ : limit;
  std::size_t larger = doubled > room_ ? doubled : room_;
  auto** grown = static_cast<Item**>(TryGetMem(larger * sizeof(Item*)));
  if (grown == nullptr) {
    larger = room_;
    grown = static_cast<Item**>(GetMem(larger * sizeof(Item*)));
  }
  if (count_ > 0) std::memcpy(grown, items_, count_ * sizeof(Item*));
  FreeMem(items_);
  items_ = grown;
  capacity_ = larger;
}

template <typename Item>
[[gnu::noinline]] void OrderedCollection<Item>::Append(Item* item) {
  if (count_ == room_) {
    std::size_t limit = SystemTableLimit();
    if (room_ >= limit) RunTimeErrorAt(kErrorTableFull, __builtin_return_address(0));
    room_ = room_ + growthStep_ < limit ? room_ + growthStep_ : limit;
    if (room_ > capacity_) GrowArray();
  }
  items_[count_++] = item;
}

template <typename Item>
bool OrderedCollection<Item>::RoomForOneMore(std::size_t itemBytes) const {
  bool grows = count_ == room_;
  if (grows && room_ >= SystemTableLimit()) return false;
  std::size_t array = grows ? (room_ + growthStep_) * sizeof(Item*) : 0;
  void* probe = TryGetMem(array + itemBytes);
  FreeMem(probe);
  return probe != nullptr;
}

template <typename Item>
void OrderedCollection<Item>::Release() {
  for (std::size_t i = 0; i < count_; ++i) FreeItem(items_[i]);
  FreeMem(items_);
  items_ = nullptr;
  count_ = 0;
  room_ = 0;
  capacity_ = 0;
}

template class OrderedCollection<VariableEntry>;
template class OrderedCollection<FileEntry>;

VariableEntry* NewVariableEntry(const char* name, const char* value, EntryKind kind,
                                const char* description) {
  return new (GetMem(sizeof(VariableEntry)))
      VariableEntry{CopyText(name), CopyText(value), kind, CopyText(description)};
}

FileEntry* NewFileEntry(const char* fileName, const char* pattern, const char* lineTemplate,
                        long lineNumber, const char* configLine) {
  return new (GetMem(sizeof(FileEntry)))
      FileEntry{CopyText(fileName), CopyText(pattern), CopyText(lineTemplate), lineNumber,
                CopyText(configLine)};
}

void VariableTable::AddEntry(EntryKind kind, char*& cursor) {
  char* name = nullptr;
  NextWord(name, cursor);
  bool constant = kind == EntryKind::Const;
  Append(NewVariableEntry(name, constant ? cursor : nullptr, kind, constant ? nullptr : cursor));
}
