// Decoding of well-formed UTF-8 as the converters and XML take it: sequences
// of 1 to 4 bytes, no overlong forms, no encoded surrogates, no U+FFFE or
// U+FFFF, nothing past U+10FFFF. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

// Decodes the sequence at s, of at most available bytes (at least 1), into
// *cp and its length in *length; false for a sequence that is cut short,
// overlong, has a bad continuation byte, or encodes a character above.
inline bool DecodeUTF8(const uint8_t *s, size_t available, uint32_t *cp, size_t *length) {
  uint8_t lead = s[0];
  size_t extra;
  uint32_t value, minimum;
  if (lead < 0x80) {
    *cp = lead;
    *length = 1;
    return true;
  } else if (lead >= 0xC0 && lead < 0xE0) {
    extra = 1, value = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    extra = 2, value = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead < 0xF8) {
    extra = 3, value = lead & 0x07, minimum = 0x10000;
  } else {
    return false;
  }
  if (available < extra + 1) return false;
  for (size_t k = 1; k <= extra; k++) {
    if ((s[k] & 0xC0) != 0x80) return false;
    value = value << 6 | (s[k] & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF) || value == 0xFFFE ||
      value == 0xFFFF) {
    return false;
  }
  *cp = value;
  *length = extra + 1;
  return true;
}

inline bool UTF8IsWellFormed(const uint8_t *text, size_t length) {
  size_t i = 0;
  while (i < length) {
    if (text[i] < 0x80) {
      ++i;
      continue;
    }
    uint32_t cp;
    size_t sequence;
    if (!DecodeUTF8(text + i, length - i, &cp, &sequence)) return false;
    i += sequence;
  }
  return true;
}
