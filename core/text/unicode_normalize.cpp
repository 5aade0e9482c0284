/*
 * Decomposes, orders and composes single UTF-16 units by the canonical Unicode rules. Hangul
 * syllables are computed from their place in the block; the rest comes from binary searches, so
 * the tables must stay sorted by code, and the composition table by first and then second part. A
 * run has to be ordered before it is composed, because composing compares each mark with the last
 * one kept.
 */
#include "core/text/unicode_normalize.h"

#include <algorithm>

#include "core/text/unicode_tables.h"

namespace {

constexpr char16_t kHangulFirst = 0xAC00;
constexpr char16_t kHangulLast = 0xD7A3;
constexpr char16_t kLeadingFirst = 0x1100;
constexpr char16_t kVowelFirst = 0x1161;
constexpr char16_t kTrailingBase = 0x11A7;  // index 0 means "no trailing consonant"
constexpr unsigned kLeadingCount = 19;
constexpr unsigned kVowelCount = 21;
constexpr unsigned kTrailingCount = 28;
constexpr unsigned kSyllablesPerLeading = kVowelCount * kTrailingCount;  // 588

const UnicodeDecomposition *FindDecomposition(char16_t c) {
  const UnicodeDecomposition *end = kUnicodeDecompositions + kUnicodeDecompositionCount;
  const UnicodeDecomposition *it =
      std::lower_bound(kUnicodeDecompositions, end, c,
                       [](const UnicodeDecomposition &e, char16_t key) { return e.code < key; });
  return it != end && it->code == c ? it : nullptr;
}

}  // namespace

uint8_t UnicodeCombiningClassOf(char16_t c) {
  // Combining marks start at U+0300, so common Latin text skips the search.
  if (c < 0x0300) return 0;
  const UnicodeCombiningClass *end = kUnicodeCombiningClasses + kUnicodeCombiningClassCount;
  const UnicodeCombiningClass *it =
      std::lower_bound(kUnicodeCombiningClasses, end, c,
                       [](const UnicodeCombiningClass &e, char16_t key) { return e.code < key; });
  return it != end && it->code == c ? it->combiningClass : 0;
}

size_t UnicodeDecompose(char16_t c, char16_t out[kUnicodeMaxDecomposition]) {
  if (c >= kHangulFirst && c <= kHangulLast) {
    // U+D55C has index 10588: 10588 / 588 = 18 gives U+1112, the remainder 4 / 28 = 0 gives
    // U+1161, and 10588 % 28 = 4 gives U+11AB.
    unsigned index = c - kHangulFirst;
    out[0] = static_cast<char16_t>(kLeadingFirst + index / kSyllablesPerLeading);
    out[1] = static_cast<char16_t>(kVowelFirst + (index % kSyllablesPerLeading) / kTrailingCount);
    if (index % kTrailingCount == 0) return 2;
    out[2] = static_cast<char16_t>(kTrailingBase + index % kTrailingCount);
    return 3;
  }
  if (c < 0x00C0) return 0;
  const UnicodeDecomposition *entry = FindDecomposition(c);
  if (!entry) return 0;
  // The chain of first parts is walked down and its trailing parts are
  // collected innermost first, then written in order.
  const UnicodeDecomposition *chain[kUnicodeMaxDecomposition];
  size_t depth = 0;
  while (entry && depth < kUnicodeMaxDecomposition) {
    chain[depth++] = entry;
    entry = entry->further ? FindDecomposition(entry->parts[0]) : nullptr;
  }
  size_t n = 0;
  out[n++] = chain[depth - 1]->parts[0];
  // Starts at the deepest entry, whose marks stand closest to the base. U+1EA4 splits into U+00C2
  // U+0301 and U+00C2 into U+0041 U+0302, so the result is U+0041 U+0302 U+0301.
  for (size_t level = depth; level-- > 0;) {
    for (size_t k = 1; k < chain[level]->count && n < kUnicodeMaxDecomposition; k++) {
      out[n++] = chain[level]->parts[k];
    }
  }
  return n;
}

char16_t UnicodeCompose(char16_t first, char16_t second) {
  if (first >= kLeadingFirst && first < kLeadingFirst + kLeadingCount && second >= kVowelFirst &&
      second < kVowelFirst + kVowelCount) {
    unsigned index = (first - kLeadingFirst) * kSyllablesPerLeading + (second - kVowelFirst) * kTrailingCount;
    return static_cast<char16_t>(kHangulFirst + index);
  }
  // A remainder of 0 means that the syllable has no trailing consonant yet. `second` must lie
  // above kTrailingBase, as index 0 would add nothing.
  if (first >= kHangulFirst && first <= kHangulLast && (first - kHangulFirst) % kTrailingCount == 0 &&
      second > kTrailingBase && second < kTrailingBase + kTrailingCount) {
    return static_cast<char16_t>(first + (second - kTrailingBase));
  }
  const UnicodeComposition *end = kUnicodeCompositions + kUnicodeCompositionCount;
  const UnicodeComposition *it =
      std::lower_bound(kUnicodeCompositions, end, std::pair{first, second},
                       [](const UnicodeComposition &e, std::pair<char16_t, char16_t> key) {
                         return e.first != key.first ? e.first < key.first : e.second < key.second;
                       });
  return it != end && it->first == first && it->second == second ? it->composite : 0;
}

void UnicodeOrderRun(char16_t *units, size_t count) {
  // Runs are short (bounded by the caller), so an insertion sort is enough
  // and keeps equal classes in their order.
  for (size_t i = 1; i < count; i++) {
    char16_t unit = units[i];
    uint8_t unitClass = UnicodeCombiningClassOf(unit);
    if (unitClass == 0) continue;
    size_t j = i;
    while (j > 0) {
      uint8_t before = UnicodeCombiningClassOf(units[j - 1]);
      // Stopping at an equal class keeps such marks in their order, and stopping at class 0 keeps
      // a mark behind its starter. U+0301 (class 230) followed by U+0323 (220) is swapped.
      if (before == 0 || before <= unitClass) break;
      units[j] = units[j - 1];
      j--;
    }
    units[j] = unit;
  }
}

size_t UnicodeComposeRun(char16_t *units, size_t count) {
  // A run that opens with a mark has no starter to compose with and stays as it is.
  if (count < 2 || UnicodeCombiningClassOf(units[0]) != 0) return count;
  size_t kept = 1;
  uint8_t lastKeptClass = 0;
  for (size_t i = 1; i < count; i++) {
    uint8_t markClass = UnicodeCombiningClassOf(units[i]);
    // A mark reaches the starter unless a kept unit of class 0, or of an equal or higher class,
    // stands between. After a kept 220 a mark of class 230 can still compose; after a kept 230 it
    // cannot.
    bool blocked = kept > 1 && (lastKeptClass == 0 || lastKeptClass >= markClass);
    char16_t composite = blocked ? 0 : UnicodeCompose(units[0], units[i]);
    if (composite) {
      // The mark is absorbed and nothing new stands in between, so lastKeptClass stays. `kept`
      // does not pass i, which makes the work in place possible.
      units[0] = composite;
    } else {
      lastKeptClass = markClass;
      units[kept++] = units[i];
    }
  }
  return kept;
}
