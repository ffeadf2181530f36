// The program's heap: first fit over an address-ordered list of free blocks, merged with their
// neighbours when given back. Its memory comes in regions from the layer; none is ever returned.
// Each region asked for is at least a quarter of the heap so far, so that a heap of n bytes has
// O(log n) regions and the free list (a short rest of each region, the blocks given back) stays
// short: taking and giving back a block does not grow with the heap.
#include "platform/heap.h"

#include <cstdint>

#include "platform/layer.h"
#include "platform/process.h"
#include "platform/text_memory.h"

namespace {

constexpr int kErrorHeapOverflow = 203;
// Blocks hold texts, pointers and records of them: pointer alignment is all they need, and a small
// header keeps the many short texts of a large configuration cheap.
constexpr std::size_t kAlignment = alignof(void*);
// Every block starts with a header of this size that holds the block's size (header included).
constexpr std::size_t kHeaderSize = sizeof(std::size_t);
// A free block holds its size and the link to the next one.
constexpr std::size_t kSmallestBlock = 2 * sizeof(void*);

struct FreeBlock {
  std::size_t size;
  FreeBlock* next;
};

FreeBlock* freeList = nullptr;
std::size_t heapSize = 0;  // the bytes of every region added so far

char* Address(FreeBlock* block) { return reinterpret_cast<char*>(block); }

// Puts a block into the free list at its address, merging it with the free blocks right before
// and right after it.
void Release(FreeBlock* block) {
  FreeBlock* before = nullptr;
  FreeBlock* after = freeList;
  while (after != nullptr && after < block) {
    before = after;
    after = after->next;
  }
  block->next = after;
  if (after != nullptr && Address(block) + block->size == Address(after)) {
    block->size += after->size;
    block->next = after->next;
  }
  if (before == nullptr) {
    freeList = block;
  } else if (Address(before) + before->size == Address(block)) {
    before->size += block->size;
    before->next = block->next;
  } else {
    before->next = block;
  }
}

// Takes a block of exactly size bytes from the first free block that is large enough.
void* TakeFirstFit(std::size_t size) {
  FreeBlock* before = nullptr;
  for (FreeBlock* block = freeList; block != nullptr; before = block, block = block->next) {
    if (block->size < size) continue;
    FreeBlock* rest = block->next;
    if (block->size - size >= kSmallestBlock) {
      rest = reinterpret_cast<FreeBlock*>(Address(block) + size);
      rest->size = block->size - size;
      rest->next = block->next;
      block->size = size;
    }
    if (before == nullptr) {
      freeList = rest;
    } else {
      before->next = rest;
    }
    return block;
  }
  return nullptr;
}

// Adds a region from the layer to the free list, trimmed to the alignment.
void AddRegion(void* region, std::size_t size) {
  auto start = reinterpret_cast<std::uintptr_t>(region);
  std::uintptr_t aligned = (start + kAlignment - 1) & ~(kAlignment - 1);
  if (size < aligned - start + kSmallestBlock) return;
  size = (size - (aligned - start)) & ~(kAlignment - 1);
  auto* block = reinterpret_cast<FreeBlock*>(aligned);
  block->size = size;
  heapSize += size;
  Release(block);
}

// A region that can hold a block of needed bytes: a quarter of the heap so far when the system has
// that much, otherwise just what the block needs. False when the system has not even that.
bool MoreMemory(std::size_t needed) {
  void* region = nullptr;
  std::size_t regionSize = 0;
  std::size_t least = needed + kAlignment;
  if (heapSize / 4 > least && SystemMoreMemory(heapSize / 4, region, regionSize)) {
    AddRegion(region, regionSize);
    return true;
  }
  if (!SystemMoreMemory(least, region, regionSize)) return false;
  AddRegion(region, regionSize);
  return true;
}

// A block of the size, header included, or null when the system has no more memory.
void* TakeBlock(std::size_t size) {
  if (size > SIZE_MAX / 2) return nullptr;
  std::size_t needed = (size + kHeaderSize + kAlignment - 1) & ~(kAlignment - 1);
  void* block = TakeFirstFit(needed);
  while (block == nullptr) {
    if (!MoreMemory(needed)) return nullptr;
    block = TakeFirstFit(needed);
  }
  return static_cast<char*>(block) + kHeaderSize;
}

}  // namespace

[[gnu::noinline]] void* GetMem(std::size_t size) {
  if (size == 0) return nullptr;
  void* block = TakeBlock(size);
  if (block == nullptr) RunTimeErrorAt(kErrorHeapOverflow, __builtin_return_address(0));
  return block;
}

void* TryGetMem(std::size_t size) { return size == 0 ? nullptr : TakeBlock(size); }

void FreeMem(void* block) {
  if (block == nullptr) return;
  Release(reinterpret_cast<FreeBlock*>(static_cast<char*>(block) - kHeaderSize));
}

char* CopyText(const char* text) {
  if (text == nullptr || text[0] == '\0') return nullptr;
  std::size_t length = std::strlen(text);
  auto* copy = static_cast<char*>(GetMem(length + 1));
  std::memcpy(copy, text, length + 1);
  return copy;
}
