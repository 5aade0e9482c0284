/*
 * Tests, copies and orders plain bytes with three independent helpers that keep no state.
 */
#include "core/text/text_utils.h"

#include <cstring>

bool IsPrintableASCII(const void *bytes, size_t length) {
  const uint8_t *p = static_cast<const uint8_t *>(bytes);
  for (size_t i = 0; i < length; i++) {
    if (p[i] < 0x20 || p[i] > 0x7E) return false;
  }
  return true;
}

size_t StrLCopy(char *destination, const char *source, size_t size) {
  size_t length = strlen(source);
  if (size) {
    size_t n = length < size - 1 ? length : size - 1;
    memcpy(destination, source, n);
    destination[n] = '\0';
  }
  return length;
}

int CompareTextWithLength(const char *text, size_t length, const char *other) {
  length = ResolveTextLength(text, length);
  for (size_t i = 0; i < length; i++) {
    uint8_t a = static_cast<uint8_t>(text[i]), b = static_cast<uint8_t>(other[i]);
    // `other` ended first, so the longer text sorts after it. Returning here also keeps the loop
    // from reading past that NUL.
    if (b == 0) return 1;
    if (a != b) return a < b ? -1 : 1;
  }
  // All counted bytes matched, so the next byte of `other` decides: "ab" against "abc" finds 'c'
  // there and gives -1.
  return other[length] == '\0' ? 0 : -1;
}
