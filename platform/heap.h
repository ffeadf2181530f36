// The program's heap: every table entry, text copy and item array comes from here. Its memory
// comes from the layer (SystemMoreMemory); running out ends the program with run-time error 203.
#pragma once

#include <cstddef>

// A block of at least size bytes, aligned for a pointer. Never returns null for size > 0.
void* GetMem(std::size_t size);
// The same, but null when the heap cannot supply the block (the run goes on).
void* TryGetMem(std::size_t size);
// Gives back a block that GetMem returned; null is ignored.
void FreeMem(void* block);
// A private copy of text on the heap; the copy of an empty or null text is the null text.
char* CopyText(const char* text);
