// Unicode 3.2 data of the Basic Multilingual Plane used by the UTF-8/UTF-16
// converters. The arrays are generated (scripts/gen-unicode-tables.py) and
// each is sorted by its key, for binary search.
#pragma once

#include <cstddef>
#include <cstdint>

// Canonical decomposition of one character. When `further` is set, parts[0]
// has an entry of its own and decomposes again.
struct UnicodeDecomposition {
  char16_t code;
  uint8_t count;  // 1 to 3 used entries of parts
  bool further;
  char16_t parts[3];
};

// Canonical combining class of a character from U+0300 up; characters not
// listed have class 0.
struct UnicodeCombiningClass {
  char16_t code;
  uint8_t combiningClass;
};

// first + second compose to `composite`; sorted by (first, second).
struct UnicodeComposition {
  char16_t first;
  char16_t second;
  char16_t composite;
};

extern const UnicodeDecomposition kUnicodeDecompositions[];
extern const size_t kUnicodeDecompositionCount;
extern const UnicodeCombiningClass kUnicodeCombiningClasses[];
extern const size_t kUnicodeCombiningClassCount;
extern const UnicodeComposition kUnicodeCompositions[];
extern const size_t kUnicodeCompositionCount;
