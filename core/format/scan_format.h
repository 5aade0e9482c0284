// A scanf-like scanner over a text of known length (kSizeCString: up to the
// NUL; a NUL always ends the text).
//
// Format: white space skips any white space; other characters must match.
// After '%': flags '*' (do not store), '#' (s and [: an empty field is
// accepted), '&' (c, s and [: store a const char * into the text and a
// size_t length instead of copying); a decimal width, or '.' to take it from
// the next int argument (a negative one ends the scan); length modifiers hh,
// h, l, ll, j, t, z (8, 16, 32 without, 64 bits: LP64).
// Conversions: d u (decimal with sign), i (0x, 0b, 0 prefixes), o, x X p
// (optional 0x), b (optional 0b), c (width characters, default 1, no NUL),
// s (a word after white space), [set] (with ^ and a leading ]), n (bytes
// consumed so far; not counted), %%.
// A copying s or [ needs a width: it writes at most width bytes and a NUL;
// without one the scan ends there.
//
// Returns the number of stored conversions; the scan ends at the first
// mismatch.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "core/text/text_length.h"

int32_t ScanFormat(const char *text, size_t length, const char *format, ...);
int32_t ScanFormatV(const char *text, size_t length, const char *format, va_list args);
