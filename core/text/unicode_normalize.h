// Canonical decomposition, composition and ordering of UTF-16 units of the
// Basic Multilingual Plane (Unicode 3.2 tables, Hangul by rule). Pure
// functions over constant tables; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

// Longest full decomposition of one unit (U+1F82 gives four).
constexpr size_t kUnicodeMaxDecomposition = 4;

// Canonical combining class; 0 for starters and for units without an entry.
uint8_t UnicodeCombiningClassOf(char16_t c);

// Writes the full canonical decomposition of `c` to `out` and returns its
// length, or 0 when `c` does not decompose. Characters of U+2000..U+2FFF and
// U+F900..U+FAFF are left as they are.
size_t UnicodeDecompose(char16_t c, char16_t out[kUnicodeMaxDecomposition]);

// The primary composite of `first` followed by `second`, or 0 when they do
// not compose.
char16_t UnicodeCompose(char16_t first, char16_t second);

// Puts the combining marks of a run (optionally led by one starter) in
// canonical order: a stable sort by combining class.
void UnicodeOrderRun(char16_t *units, size_t count);

// Composes the marks of an ordered run with its leading starter where they
// compose and are not blocked by a mark of the same or a higher class.
// Returns the new length.
size_t UnicodeComposeRun(char16_t *units, size_t count);
