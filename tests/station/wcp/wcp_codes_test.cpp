/*
 * Converts WCP codes between 32-bit numbers and four-byte texts in both directions, with the first
 * character in the highest byte. The last test sends each code of the property table through both
 * conversions.
 */
#include "station/wcp/wcp_codes.h"

#include <gtest/gtest.h>

#include <cstring>

#include "station/wcp/wcp_property_types.h"

namespace {

TEST(WCPCodes, CodeToStringWritesTheFourBytesAndANul) {
  char buffer[kWCPCodeTextSize];
  // The filler makes a missing terminator visible, since a zeroed buffer would hide it.
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(WCP_CodeToString(0x72614E6Du, buffer), buffer);
  EXPECT_STREQ(buffer, "raNm");

  // A zero first byte would end a string comparison at once, so all five bytes are compared.
  WCP_CodeToString(0x006D6F4Du, buffer);
  EXPECT_EQ(std::memcmp(buffer, "\0moM\0", 5), 0);
  WCP_CodeToString(0xFF00017Fu, buffer);
  EXPECT_EQ(std::memcmp(buffer, "\xFF\0\x01\x7F\0", 5), 0);

  EXPECT_EQ(WCP_CodeToString(1, nullptr), nullptr);
}

TEST(WCPCodes, StringToCode) {
  const struct {
    const char *text;
    ptrdiff_t length;
    int32_t result;
    uint32_t code;
  } cases[] = {
      {"raNm", -1, 0, 0x72614E6Du},
      {"WAU ", -1, 0, 0x57415520u},
      {"raNmX", 4, 0, 0x72614E6Du},  // only the given length counts
      {"\0moM", 4, 0, 0x006D6F4Du},  // a zero byte inside an explicit length
      {"\xFF\x80\x01\x7F", 4, 0, 0xFF80017Fu},
      {"raN", -1, -6743, 0},
      {"raNmX", -1, -6743, 0},
      {"\0moM", -1, -6743, 0},  // as a NUL-terminated text it is empty
      {"", -1, -6743, 0},
      {"raNm", 3, -6743, 0},
      {"raNm", 5, -6743, 0},
      {"raNm", -2, -6705, 0},
  };
  // A length of -1 measures the text up to its NUL: "\0moM" then counts as empty and is refused,
  // while length 4 accepts it.
  for (const auto &c : cases) {
    uint32_t code = 0xDEADBEEF;
    EXPECT_EQ(WCP_StringToCode(c.text, c.length, &code), c.result) << c.text << " " << c.length;
    if (c.result == 0) {
      EXPECT_EQ(code, c.code) << c.text;
    }
  }
  uint32_t code = 0;
  EXPECT_EQ(WCP_StringToCode(nullptr, 4, &code), -6705);
  EXPECT_EQ(WCP_StringToCode("raNm", 4, nullptr), -6705);
}

TEST(WCPCodes, EveryTableCodeRoundTrips) {
  for (size_t i = 0; i < kWCPPropertyTypeCount; ++i) {
    char buffer[kWCPCodeTextSize];
    uint32_t code = 0;
    // The explicit length keeps codes with a zero byte intact.
    ASSERT_EQ(WCP_StringToCode(WCP_CodeToString(kWCPPropertyTypes[i].code, buffer), 4, &code), 0);
    EXPECT_EQ(code, kWCPPropertyTypes[i].code) << "row " << i;
  }
}

}  // namespace
