/*
 * Checks the decomposition, combining class and composition tables entry by entry, then the lookup
 * functions on chosen characters. The decomposition test expands each entry with a linear search
 * and a recursion of its own, so UnicodeDecompose is compared with a result it did not produce.
 * The table walks demand strictly ascending keys, which also rules out duplicates. The composition
 * walk crosses into the decomposition table, so that joining and splitting a pair agree.
 */
#include "core/text/unicode_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/text/unicode_normalize.h"

namespace {

const UnicodeDecomposition *Find(char16_t c) {
  for (size_t i = 0; i < kUnicodeDecompositionCount; i++) {
    if (kUnicodeDecompositions[i].code == c) return &kUnicodeDecompositions[i];
  }
  return nullptr;
}

// Only the first part is expanded again; the others are appended as they stand, which holds
// because the table test requires that no later part has an entry. An entry X = A + m with A = B +
// n comes out as B, n, m. The recursion ends at a character without an entry.
void FullDecomposition(char16_t c, std::vector<char16_t> &out) {
  const UnicodeDecomposition *e = Find(c);
  if (!e) {
    out.push_back(c);
    return;
  }
  FullDecomposition(e->parts[0], out);
  out.insert(out.end(), e->parts + 1, e->parts + e->count);
}

// Both ends of every range count. The Hangul syllables from 0xAC00 to 0xD7A3 have no table
// entries, yet UnicodeDecompose splits them, as LookupsByRule shows.
bool InDecompositionRange(char16_t c) {
  return c >= 0x00C0 && c <= 0xFB4E && !(c >= 0x2000 && c <= 0x2FFF) && !(c >= 0xF900 && c <= 0xFAFF) &&
         !(c >= 0xAC00 && c <= 0xD7A3);
}

}  // namespace

TEST(UnicodeTables, DecompositionTableHasItsShape) {
  ASSERT_EQ(kUnicodeDecompositionCount, 970u);
  for (size_t i = 0; i < kUnicodeDecompositionCount; i++) {
    const UnicodeDecomposition &e = kUnicodeDecompositions[i];
    SCOPED_TRACE(testing::Message() << std::hex << unsigned(e.code));
    if (i > 0) {
      EXPECT_LT(kUnicodeDecompositions[i - 1].code, e.code);
    }
    EXPECT_TRUE(InDecompositionRange(e.code));
    EXPECT_GE(e.count, 1);
    EXPECT_LE(e.count, 3);
    EXPECT_EQ(e.further, Find(e.parts[0]) != nullptr);
    for (size_t k = 1; k < e.count; k++) EXPECT_EQ(Find(e.parts[k]), nullptr) << "only first parts recurse";

    std::vector<char16_t> expected;
    FullDecomposition(e.code, expected);
    char16_t got[kUnicodeMaxDecomposition];
    // The returned count decides how much of the buffer is compared, so a wrong length fails as
    // well as a wrong character.
    size_t n = UnicodeDecompose(e.code, got);
    EXPECT_EQ(std::vector<char16_t>(got, got + n), expected);
  }
}

TEST(UnicodeTables, CombiningClassesAndCompositionsAreSorted) {
  for (size_t i = 0; i < kUnicodeCombiningClassCount; i++) {
    const UnicodeCombiningClass &e = kUnicodeCombiningClasses[i];
    EXPECT_GE(e.code, 0x0300);
    EXPECT_NE(e.combiningClass, 0);
    if (i > 0) {
      EXPECT_LT(kUnicodeCombiningClasses[i - 1].code, e.code);
    }
  }
  for (size_t i = 0; i < kUnicodeCompositionCount; i++) {
    const UnicodeComposition &e = kUnicodeCompositions[i];
    EXPECT_GE(e.second, 0x0300);
    EXPECT_LE(e.second, 0x309A);
    if (i > 0) {
      const UnicodeComposition &p = kUnicodeCompositions[i - 1];
      EXPECT_TRUE(p.first < e.first || (p.first == e.first && p.second < e.second));
    }
    // Every composite in the decomposition range decomposes back to its pair.
    if (const UnicodeDecomposition *d = Find(e.composite)) {
      EXPECT_EQ(d->count, 2);
      EXPECT_EQ(d->parts[0], e.first);
      EXPECT_EQ(d->parts[1], e.second);
    }
    EXPECT_EQ(UnicodeCompose(e.first, e.second), e.composite);
  }
}

TEST(UnicodeTables, LookupsByRule) {
  EXPECT_EQ(UnicodeCombiningClassOf(u'a'), 0);
  EXPECT_EQ(UnicodeCombiningClassOf(0x0301), 230);
  EXPECT_EQ(UnicodeCombiningClassOf(0x0327), 202);
  EXPECT_EQ(UnicodeCombiningClassOf(0x3099), 8);

  // Hangul pairs join by arithmetic: the T index is 0x11A8 - 0x11A7 = 1, so 0xAC00 + 1 gives
  // 0xAC01.
  EXPECT_EQ(UnicodeCompose(0x1100, 0x1161), 0xAC00);  // L + V
  EXPECT_EQ(UnicodeCompose(0xAC00, 0x11A8), 0xAC01);  // LV + T
  EXPECT_EQ(UnicodeCompose(0xAC01, 0x11A8), 0);       // LVT takes no T
  EXPECT_EQ(UnicodeCompose(0xAC00, 0x11A7), 0);       // the "no T" index is no consonant
  EXPECT_EQ(UnicodeCompose(0x0915, 0x093C), 0);       // excluded from composition
  EXPECT_EQ(UnicodeCompose(u'=', 0x0338), 0x2260);

  char16_t out[kUnicodeMaxDecomposition];
  EXPECT_EQ(UnicodeDecompose(0xAC00, out), 2u);
  // 0xD7A3 - 0xAC00 is 11171, which leaves 27 when divided by 28, so the last part is 0x11A7 + 27
  // = 0x11C2. For 0xAC00 the remainder is 0 and only two parts come out.
  EXPECT_EQ(UnicodeDecompose(0xD7A3, out), 3u);
  EXPECT_EQ(out[2], 0x11C2);
  EXPECT_EQ(UnicodeDecompose(0x2126, out), 0u);  // excluded range
  EXPECT_EQ(UnicodeDecompose(0xF900, out), 0u);
}
