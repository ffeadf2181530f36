// The two tables that the configuration is read into: the constants and variables, and the file
// edits. Both are ordered collections that own their entries; entries own their texts. Data only.
#pragma once

#include <cstddef>
#include <cstdint>

enum class EntryKind : std::uint8_t { Const = 0, Var = 1 };

struct VariableEntry {
  char* name;
  char* value;
  EntryKind kind;
  char* description;  // for kind Var only
};

struct FileEntry {
  char* fileName;
  char* pattern;
  char* lineTemplate;
  // Where the entry was defined, for the report of a faulty template: the number of its line in
  // the configuration file and that line as it was read.
  long lineNumber;
  char* configLine;
};

// Releases an entry and the texts it owns.
void FreeItem(VariableEntry* entry);
void FreeItem(FileEntry* entry);

// Items in the order in which they were appended. The room grows by the growth step when full, up
// to the build's table limit (run-time error 214 beyond it). The item array under it, from the
// heap, grows to twice its size when the room outgrows it (never beyond the limit), so that
// appending n items takes time and memory in proportion to n; only when the heap cannot supply
// the doubled array does it take just the room, and only when it cannot supply that either is the
// run ended with run-time error 203, as a step of the room alone would end it.
template <typename Item>
class OrderedCollection {
 public:
  // Empties the collection, with room for the given number of items and the given growth step.
  void Init(std::size_t room, std::size_t growthStep);
  // Makes the item the last one; the collection owns it from now on.
  void Append(Item* item);
  std::size_t Count() const { return count_; }
  Item* At(std::size_t index) const { return items_[index]; }
  // Runs action on each item that the collection holds when the visit begins, first to last; the
  // action may append to the same collection.
  template <typename Action>
  void VisitInOrder(Action action) const {
    std::size_t end = count_;
    for (std::size_t i = 0; i < end; ++i) action(*items_[i]);
  }
  // The first item in order for which test holds, or null.
  template <typename Test>
  Item* FirstMatch(Test test) const {
    for (std::size_t i = 0; i < count_; ++i) {
      if (test(*items_[i])) return items_[i];
    }
    return nullptr;
  }
  // True when one more item can be appended without a run-time error: the table is below the
  // build's limit, and the heap has room for the item array's growth and itemBytes more, the item
  // and its texts (their blocks' headers included).
  bool RoomForOneMore(std::size_t itemBytes) const;
  // Releases every item through FreeItem, then the item array.
  void Release();

 private:
  // Makes the item array hold at least room_ items.
  void GrowArray();

  Item** items_ = nullptr;
  std::size_t count_ = 0;
  std::size_t room_ = 0;      // the room as the growth step makes it
  std::size_t capacity_ = 0;  // the size of the item array, at least room_
  std::size_t growthStep_ = 0;
};

class VariableTable : public OrderedCollection<VariableEntry> {
 public:
  // Builds an entry from the rest of a CONST or VAR line: its name is the next word at cursor,
  // the rest of the line is the value (Const) or the description (Var).
  void AddEntry(EntryKind kind, char*& cursor);
};

class FileList : public OrderedCollection<FileEntry> {};

extern VariableTable variables;
extern FileList files;

// A new entry with private copies of the given texts (null for none).
VariableEntry* NewVariableEntry(const char* name, const char* value, EntryKind kind,
                                const char* description);
FileEntry* NewFileEntry(const char* fileName, const char* pattern, const char* lineTemplate,
                        long lineNumber, const char* configLine);
