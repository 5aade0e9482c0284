// Small byte-text helpers. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/text/text_length.h"

// True when every byte is 0x20 to 0x7E (also for length 0).
bool IsPrintableASCII(const void *bytes, size_t length);

// Copies at most size - 1 bytes and a NUL (nothing when size is 0); returns
// the length of the source, so a result >= size means it was cut.
size_t StrLCopy(char *destination, const char *source, size_t size);

// Byte-wise order of text[0, length) and a NUL-terminated text: -1, 0 or 1;
// 0 only when `other` has exactly that length and the same bytes.
int CompareTextWithLength(const char *text, size_t length, const char *other);
