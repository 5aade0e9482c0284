/*
 * Checks UTF-8 validation and truncation at the byte level, then the small helpers for printable
 * ASCII, bounded copying and comparison. The validator's table ties each kind of bad sequence to
 * its own error code, so callers can tell them apart.
 */
#include "core/text/text_utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "core/kv/kv_errors.h"
#include "core/text/text_utils.h"

TEST(TextUTF8, Validate) {
  struct Case {
    std::string text;
    // Overlong means a value that fits a shorter form: E0 80 AF holds 0x2F, which needs one byte.
    // F8 88 80 80 80 holds 0x200000, the first value too big for four bytes, so it passes.
    int32_t err;
  } cases[] = {
      {"plain", 0},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 0},
      {"\xED\xA0\x80", 0},              // encoded surrogates are not checked here
      {"\xF8\x88\x80\x80\x80", 0},      // 5-byte form
      {"\xFC\x84\x80\x80\x80\x80", 0},  // 6-byte form
      {"\x80", kValueErr},              // continuation where none is expected
      {"\xC3(", kValueErr},             // missing continuation
      {"\xC0\xAF", kRangeErr},
      {"\xC1\xBF", kRangeErr},
      {"\xE0\x80\xAF", kFlagErr},  // other overlong forms
      {"\xF0\x80\x80\xAF", kFlagErr},
      {"\xF8\x80\x80\x80\xAF", kFlagErr},
      {"\xFC\x80\x80\x80\x80\xAF", kFlagErr},
      {"\xFE", kUnderrunErr},
      {"a\xFF", kUnderrunErr},
      {"\xE2\x82", kMalformedErr},  // cut at the end
      {"\xF0\x9F\x98", kMalformedErr},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(ValidateUTF8(c.text.data(), c.text.size()), c.err) << c.text;
  }
  EXPECT_EQ(ValidateUTF8("\xC3\xA9", kSizeCString), 0);
  EXPECT_EQ(ValidateUTF8("\xC3\xA9", 1), kMalformedErr);
}

TEST(TextUTF8, TruncatedLength) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC";  // a é €
  // Indexed by the limit: at 2 the é would be split, giving 1, and the € counts only once all 6
  // bytes fit.
  size_t expected[] = {0, 1, 1, 3, 3, 3, 6, 6};
  for (size_t max = 0; max < 8; max++) {
    EXPECT_EQ(UTF8TruncatedLength(text.data(), text.size(), max), expected[max]) << max;
  }
  // Never ends on an encoded surrogate, whole or not.
  const std::string pair = "x\xED\xA0\xBD\xED\xB8\x80";
  // Even with room for all 7 bytes, both surrogates are dropped, back to the "x".
  EXPECT_EQ(UTF8TruncatedLength(pair.data(), pair.size(), 7), 1u);
  EXPECT_EQ(UTF8TruncatedLength(pair.data(), pair.size(), 4), 1u);
  // Stray continuation bytes are not a sequence to keep whole.
  EXPECT_EQ(UTF8TruncatedLength("ab\x80\x80", kSizeCString, 4), 4u);
  EXPECT_EQ(UTF8TruncatedLength("\xC3\xA9", kSizeCString, 100), 2u);
}

TEST(TextUtils, PrintableCopyCompare) {
  EXPECT_TRUE(IsPrintableASCII("", 0));
  // Space and '~' are the two ends of the accepted range.
  EXPECT_TRUE(IsPrintableASCII(" ~", 2));
  EXPECT_FALSE(IsPrintableASCII("a\x7F", 2));
  EXPECT_FALSE(IsPrintableASCII("\t", 1));
  EXPECT_FALSE(IsPrintableASCII("\xC3\xA9", 2));

  char buffer[4];
  // The result is the source's length, not the bytes copied, so 6 against a size of 4 reveals the
  // cut.
  EXPECT_EQ(StrLCopy(buffer, "abcdef", sizeof buffer), 6u);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(StrLCopy(buffer, "ab", sizeof buffer), 2u);
  EXPECT_STREQ(buffer, "ab");
  // Marks the buffer to show that size 0 writes nothing, not even a NUL.
  buffer[0] = 'x';
  EXPECT_EQ(StrLCopy(buffer, "ab", 0), 2u);
  EXPECT_EQ(buffer[0], 'x');

  EXPECT_EQ(CompareTextWithLength("abcdef", 3, "abc"), 0);
  // Only the first three bytes of the first text count; when one text begins the other, the
  // shorter sorts first.
  EXPECT_EQ(CompareTextWithLength("abcdef", 3, "abcd"), -1);
  EXPECT_EQ(CompareTextWithLength("abcdef", 4, "abc"), 1);
  EXPECT_EQ(CompareTextWithLength("abd", 3, "abc"), 1);
  // As signed bytes, 0xE9 would be negative and sort before 'z'.
  EXPECT_EQ(CompareTextWithLength("ab\xE9", 3, "abz"), 1);  // bytes compare unsigned
  EXPECT_EQ(CompareTextWithLength("", 0, ""), 0);
}
