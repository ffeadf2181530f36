// The C library's byte and text routines that the shared code uses, declared here as the C library
// declares them, so that code without a C library's headers builds: the DOS program, which links
// its own (platform/dos/host/int21/), and every other program, which links the host's.
#pragma once

#include <cstddef>

extern "C" {
void* memcpy(void* destination, const void* source, std::size_t count) noexcept;
void* memmove(void* destination, const void* source, std::size_t count) noexcept;
void* memchr(const void* bytes, int value, std::size_t count) noexcept;
char* strchr(const char* text, int character) noexcept;
int strcmp(const char* first, const char* second) noexcept;
char* strcpy(char* destination, const char* source) noexcept;
std::size_t strlen(const char* text) noexcept;
}

namespace std {
using ::memchr;
using ::memcpy;
using ::memmove;
using ::strchr;
using ::strcmp;
using ::strcpy;
using ::strlen;
}  // namespace std
