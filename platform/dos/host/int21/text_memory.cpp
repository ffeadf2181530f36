// The C library's byte and text routines for the DOS program, which links no C library: those
// that platform/text_memory.h declares, and memmove, memset and memcmp, which the compiler may
// call on its own. Built without the compiler's loop-to-call rewriting, which would make each of
// them call itself.
#include "platform/text_memory.h"

extern "C" {

void* memcpy(void* destination, const void* source, std::size_t count) noexcept {
  auto* to = static_cast<unsigned char*>(destination);
  const auto* from = static_cast<const unsigned char*>(source);
  while (count-- > 0) *to++ = *from++;
  return destination;
}

void* memmove(void* destination, const void* source, std::size_t count) noexcept {
  auto* to = static_cast<unsigned char*>(destination);
  const auto* from = static_cast<const unsigned char*>(source);
  if (to <= from) return memcpy(destination, source, count);
  while (count-- > 0) to[count] = from[count];
  return destination;
}

void* memset(void* destination, int value, std::size_t count) noexcept {
  auto* to = static_cast<unsigned char*>(destination);
  while (count-- > 0) *to++ = static_cast<unsigned char>(value);
  return destination;
}

int memcmp(const void* first, const void* second, std::size_t count) noexcept {
  const auto* one = static_cast<const unsigned char*>(first);
  const auto* other = static_cast<const unsigned char*>(second);
  for (; count > 0; --count, ++one, ++other) {
    if (*one != *other) return *one - *other;
  }
  return 0;
}

void* memchr(const void* bytes, int value, std::size_t count) noexcept {
  const auto* at = static_cast<const unsigned char*>(bytes);
  for (; count > 0; --count, ++at) {
    if (*at == static_cast<unsigned char>(value)) return const_cast<unsigned char*>(at);
  }
  return nullptr;
}

char* strchr(const char* text, int character) noexcept {
  for (;; ++text) {
    if (*text == static_cast<char>(character)) return const_cast<char*>(text);
    if (*text == '\0') return nullptr;
  }
}

int strcmp(const char* first, const char* second) noexcept {
  while (*first != '\0' && *first == *second) {
    ++first;
    ++second;
  }
  return static_cast<unsigned char>(*first) - static_cast<unsigned char>(*second);
}

char* strcpy(char* destination, const char* source) noexcept {
  char* to = destination;
  while ((*to++ = *source++) != '\0') {
  }
  return destination;
}

std::size_t strlen(const char* text) noexcept {
  std::size_t length = 0;
  while (text[length] != '\0') ++length;
  return length;
}

}  // extern "C"
