// Well-formed UTF-8 as RFC 3629 has it: sequences of 1 to 4 bytes, no overlong
// forms, no encoded surrogates, nothing above U+10FFFF.
#pragma once

#include <cstddef>
#include <cstdint>

// The length (1 to 4) of the well-formed sequence that starts at text, with
// its code point in *codePoint; 0 when the bytes there are not one. left > 0.
inline size_t UTF8DecodeSequence(const uint8_t *text, size_t left, uint32_t *codePoint) {
  uint8_t lead = text[0];
  if (lead < 0x80) {
    *codePoint = lead;
    return 1;
  }
  size_t length;
  uint32_t value;
  uint32_t minimum;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1Fu;
    minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0Fu;
    minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07u;
    minimum = 0x10000;
  } else {
    return 0;
  }
  if (left < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((text[i] & 0xC0) != 0x80) return 0;
    value = value << 6 | (text[i] & 0x3Fu);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *codePoint = value;
  return length;
}

inline bool UTF8IsWellFormed(const uint8_t *text, size_t length) {
  size_t i = 0;
  while (i < length) {
    if (text[i] < 0x80) {
      ++i;
      continue;
    }
    uint32_t codePoint;
    size_t sequence = UTF8DecodeSequence(text + i, length - i, &codePoint);
    if (sequence == 0) return false;
    i += sequence;
  }
  return true;
}
