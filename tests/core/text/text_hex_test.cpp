/*
 * Checks the conversions between raw bytes and hexadecimal text for MAC addresses, plain hex
 * strings and UUIDs. The readers take a text length, or kSizeCString for text that ends at its
 * NUL. Besides the values, the tests pin where reading stops, what is counted beyond the capacity,
 * and which error each malformed input gives.
 */
#include "core/text/text_hex.h"

#include <gtest/gtest.h>

#include <string>

#include "core/kv/kv_errors.h"

TEST(MACText, BothWays) {
  const uint8_t mac[6] = {0x00, 0x11, 0x22, 0xAA, 0xBB, 0xCC};
  // Twelve digits, five colons and the NUL make 18.
  char text[18];
  EXPECT_STREQ(MACAddressToText(mac, 6, text), "00:11:22:AA:BB:CC");

  struct Case {
    // A byte may be a single digit when a separator or the end follows it. Colons, hyphens and
    // white space separate bytes; a semicolon or a leading colon does not.
    const char *text;
    int32_t err;
    uint8_t bytes[6];
  } cases[] = {
      {"0:1:2:a:b:c", 0, {0x00, 0x01, 0x02, 0x0A, 0x0B, 0x0C}},
      {"00-11-22-aa-bb-cc", 0, {0x00, 0x11, 0x22, 0xAA, 0xBB, 0xCC}},
      {"001122AABBCC", 0, {0x00, 0x11, 0x22, 0xAA, 0xBB, 0xCC}},
      {"00 : 11 22:aa:bb:cc", 0, {0x00, 0x11, 0x22, 0xAA, 0xBB, 0xCC}},
      {"00:11:22:aa:bb", kMalformedErr, {}},                           // too short
      {"00:11:22:aa:bb:cg", 0, {0x00, 0x11, 0x22, 0xAA, 0xBB, 0x0C}},  // reading stops after six bytes
      {"00:11;22:aa:bb:cc", kMalformedErr, {}},
      {":00:11:22:aa:bb", kMalformedErr, {}},
  };
  for (const Case &c : cases) {
    uint8_t bytes[6] = {};
    EXPECT_EQ(TextToMACAddress(c.text, kSizeCString, 6, bytes), c.err) << c.text;
    if (c.err == 0) {
      EXPECT_EQ(memcmp(bytes, c.bytes, 6), 0) << c.text;
    }
  }
}

TEST(MACText, Scan) {
  uint8_t mac[6];
  const char *rest = nullptr;
  size_t restLength = 0;
  ASSERT_TRUE(ScanMACAddress("  00-11:22 aa bbcc tail", kSizeCString, mac, &rest, &restLength));
  EXPECT_EQ(mac[5], 0xCC);
  // The rest begins right after the sixth byte, so the space before "tail" is still there.
  EXPECT_STREQ(rest, " tail");
  EXPECT_EQ(restLength, 5u);
  // Unlike TextToMACAddress, the scan refuses a single last digit.
  EXPECT_FALSE(ScanMACAddress("00:11:22:aa:bb:c", kSizeCString, mac, &rest, &restLength));
  // The address has 17 characters, so a length of 16 hides its last digit.
  EXPECT_FALSE(ScanMACAddress("00:11:22:aa:bb:cc", 16, mac, &rest, &restLength));
}

TEST(HexText, BothWays) {
  uint8_t bytes[4];
  size_t count = 0;
  // Seven digits leave half a byte over, which is an error; below, a space after six digits simply
  // ends the reading.
  EXPECT_EQ(HexTextToBytes("  01aBff7", kSizeCString, sizeof bytes, bytes, &count), kMalformedErr);
  EXPECT_EQ(HexTextToBytes("  01aBff x", kSizeCString, sizeof bytes, bytes, &count), 0);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(bytes[1], 0xAB);
  // Bytes past the capacity are counted, not stored.
  EXPECT_EQ(HexTextToBytes("0102030405", kSizeCString, 2, bytes, &count), 0);
  EXPECT_EQ(count, 5u);
  // This 0xFF is left from the call before. Storing the third byte, 0x03, despite the capacity of
  // 2 would overwrite it.
  EXPECT_EQ(bytes[2], 0xFF);

  const uint8_t data[] = {0x0F, 0xA0, 0x5C};
  char text[16];
  EXPECT_STREQ(BytesToHexText(data, 3, text, "0123456789abcdef"), "0fa05c");
  size_t digits = 0;
  // The limit is in digits, not bytes: 4 prints only the first two of three bytes, while 26 is
  // more than the six digits available.
  BytesToHexDigits(3, data, 4, text, &digits);
  EXPECT_STREQ(text, "0FA0");
  EXPECT_EQ(digits, 4u);
  BytesToHexDigits(3, data, 26, text, &digits);
  EXPECT_STREQ(text, "0FA05C");
}

TEST(UUIDText, BothWaysAndByteOrder) {
  const uint8_t uuid[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                            0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
  char text[kUUIDTextSize];
  EXPECT_STREQ(UUIDToText(uuid, false, text), "00112233-4455-6677-8899-aabbccddeeff");
  // True reverses the bytes within the first three groups, so 00 11 22 33 prints as "33221100";
  // the last eight bytes keep their order.
  EXPECT_STREQ(UUIDToText(uuid, true, text), "33221100-5544-7766-8899-aabbccddeeff");

  uint8_t parsed[16];
  ASSERT_EQ(TextToUUID("33221100-5544-7766-8899-AABBCCDDEEFF", kSizeCString, true, parsed), 0);
  EXPECT_EQ(memcmp(parsed, uuid, 16), 0);
  // Texts of 35 and 37 characters fail on size; those below have the right 36 but a wrong
  // separator or digit.
  EXPECT_EQ(TextToUUID("00112233-4455-6677-8899-aabbccddeef", kSizeCString, false, nullptr), kSizeErr);
  EXPECT_EQ(TextToUUID("00112233-4455-6677-8899-aabbccddeeffa", kSizeCString, false, nullptr), kSizeErr);
  EXPECT_EQ(TextToUUID("00112233+4455-6677-8899-aabbccddeeff", kSizeCString, false, nullptr), kMalformedErr);
  EXPECT_EQ(TextToUUID("0011223g-4455-6677-8899-aabbccddeeff", kSizeCString, false, nullptr), kMalformedErr);
}
