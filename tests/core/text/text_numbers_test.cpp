#include "core/text/text_numbers.h"

#include <gtest/gtest.h>

#include <string>

#include "core/kv/kv_errors.h"

TEST(TextToInteger, BasesPrefixesAndSeparators) {
  struct Case {
    const char *text;
    int base;
    int32_t expected;
  } cases[] = {
      {"0x1F", 10, 31},                                       // the prefix wins over the base asked
      {"017", 0, 15},                                         // leading 0 and an octal digit
      {"-1,234", 10, -1234},                                  // sign and separators
      {"  +42abc", 10, 42},                                   // white space skipped, stops at a letter
      {"0b101", 16, 5},                                       // "0b" chooses binary even for base 16
      {"0", 0, 0},                                            // a lone 0 is decimal
      {"09", 0, 9},                                           // 0 and a non-octal digit: decimal
      {"ff", 16, 255},       {"777", 8, 511}, {"-5", 16, 0},  // no sign outside base 10
      {"12", 7, 0},                                           // unsupported base
      {",12", 10, 0},                                         // a separator needs a digit before it
      {"0xFFFFFFFF", 0, -1},                                  // wraps to 32 bits
      {"", 10, 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(TextToInteger(c.text, kSizeCString, c.base), c.expected) << c.text << " base " << c.base;
  }
  EXPECT_EQ(TextToInteger("12345", 3, 10), 123);  // the length bounds the text
}

TEST(TextToFourCharCode, PadsWithSpaces) {
  EXPECT_EQ(TextToFourCharCode("syNm", kSizeCString), 0x73794E6Du);
  EXPECT_EQ(TextToFourCharCode("ab", kSizeCString), 0x61622020u);
  EXPECT_EQ(TextToFourCharCode("abcdef", 3), 0x61626320u);
  EXPECT_EQ(TextToFourCharCode("a\0cd", 4), 0x61202020u);
}

TEST(NumVersion, TextBothWays) {
  struct Case {
    const char *text;
    uint32_t version;
    const char *printed;
  } cases[] = {
      {"7.4.2b3", 0x07426003, "7.4.2b3"},
      {"7.4", 0x07408000, "7.4"},
      {" 1.0d12", 0x0100200C, "1.0d12"},
      {"2.1.1A7", 0x02114007, "2.1.1a7"},
      {"7.6f2", 0x07608002, "7.6f2"},
      {"7.6x", 0x07608000, "7.6"},     // a stage without build is final 0
      {"7.6b256", 0x07608000, "7.6"},  // so is a build out of range
      {"255.15.15", 0xFFFF8000, "255.15.15"},
  };
  for (const Case &c : cases) {
    uint32_t version = 0;
    ASSERT_EQ(TextToNumVersion(c.text, kSizeCString, &version), 0) << c.text;
    EXPECT_EQ(version, c.version) << c.text;
    char text[kNumVersionTextSize];
    EXPECT_STREQ(NumVersionToText(c.version, text), c.printed);
  }
  struct Bad {
    const char *text;
    int32_t err;
  } bad[] = {{"300.0", kRangeErr},
             {"7.16", kRangeErr},
             {"7.4.16", kRangeErr},
             {"x7", kMalformedErr},
             {"", kMalformedErr}};
  for (const Bad &b : bad) {
    uint32_t version = 0xDEAD;
    EXPECT_EQ(TextToNumVersion(b.text, kSizeCString, &version), b.err) << b.text;
    EXPECT_EQ(version, 0xDEADu);
  }
  // Stages outside the four known ones print no stage.
  char text[kNumVersionTextSize];
  EXPECT_STREQ(NumVersionToText(0x01203005, text), "1.2");
  EXPECT_STREQ(NumVersionToText(0xFFFF40FF, text), "255.15.15a255");
}

TEST(DecimalVersion, TextBothWays) {
  EXPECT_EQ(TextToVersion("7.4.2", kSizeCString), 70402u);
  EXPECT_EQ(TextToVersion(" 7.4", kSizeCString), 70400u);
  EXPECT_EQ(TextToVersion("7", kSizeCString), 70000u);
  EXPECT_EQ(TextToVersion("214747.99.99", kSizeCString), 2147479999u);
  EXPECT_EQ(TextToVersion("214748.0.0", kSizeCString), 0u);
  EXPECT_EQ(TextToVersion("7.100", kSizeCString), 0u);
  EXPECT_EQ(TextToVersion("7.4.100", kSizeCString), 0u);
  EXPECT_EQ(TextToVersion("7.4.2", 3), 70400u);

  char text[kVersionTextSize];
  EXPECT_STREQ(VersionToText(70400, text), "7.4");
  EXPECT_STREQ(VersionToText(70402, text), "7.4.2");
  EXPECT_STREQ(VersionToText(70002, text), "7.0.2");
  EXPECT_STREQ(VersionToText(70000, text), "7");
  EXPECT_STREQ(VersionToText(UINT32_MAX, text), "429496.72.95");
}
