/*
 * Checks the conversion between property bytes on the wire, KV objects and plain text. The
 * property code decides the value type, and with it the KV class and the size expected. Reading
 * gives a zero value for a fixed-size property of the wrong size but refuses malformed text and
 * property lists; writing is strict about class and range. Results of the create calls belong to
 * the caller, who holds them in KVOwned or releases them by hand.
 */
#include "station/wcp/wcp_value_codec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_binary.h"
#include "core/kv/kv_callbacks.h"
#include "core/kv/kv_owned.h"
#include "station/common/station_errors.h"
#include "station/wcp/wcp_codes.h"

namespace {

using four_char_codes::C;

uint32_t Code(const char *text) {
  uint32_t code = 0;
  EXPECT_EQ(WCP_StringToCode(text, -1, &code), 0) << text;
  return code;
}

// The marker text makes a wrong class show up as a failed comparison; a null pointer could not
// become a std::string.
std::string TextOf(KVTypeRef object) {
  const char *text = KVStringGetCStringPtr(object, kKVStringEncodingUTF8);
  return text != nullptr ? text : "(not a string)";
}

int64_t NumberOf(KVTypeRef object) {
  // Stays -999 if the object yields no number, so a failed read does not pass for 0.
  int64_t value = -999;
  EXPECT_EQ(KVGetTypeID(object), kKVNumberTypeID);
  KVNumberGetValue(object, kKVNumberSInt64Type, &value);
  return value;
}

// Returns the bytes as a vector and releases the data object itself. On failure the vector is
// empty, so a caller has to look at *err to tell that from an empty value.
std::vector<uint8_t> WireOf(uint32_t code, KVTypeRef object, int32_t *err, int32_t byteOrder = kWCPBigEndian) {
  KVDataRef data = nullptr;
  *err = WCP_CreateWireFromValue(code, object, byteOrder, &data);
  if (*err != 0) return {};
  std::vector<uint8_t> bytes(KVDataGetBytePtr(data), KVDataGetBytePtr(data) + KVDataGetLength(data));
  KVRelease(data);
  return bytes;
}

TEST(WCPValueFromWire, StringRoundTrip) {
  KVOwned value;
  ASSERT_EQ(WCP_CreateValueFromWire(C("raNm"), "Home", 4, kWCPBigEndian, value.out()), 0);
  EXPECT_EQ(TextOf(value.get()), "Home");
  int32_t err;
  std::vector<uint8_t> wire = WireOf(C("raNm"), value.get(), &err);
  ASSERT_EQ(err, 0);
  EXPECT_EQ(std::string(wire.begin(), wire.end()), "Home");
}

TEST(WCPValueFromWire, TextThatIsNotUTF8IsRefused) {
  struct Case {
    const char *bytes;
    size_t size;
  };
  const Case kCases[] = {
      {"\xC3\x28", 2},          // a lead byte without its continuation
      {"ab\x80", 3},             // a continuation byte alone
      {"\xC0\xAF", 2},          // an overlong form
      {"\xE2\x82", 2},          // a sequence cut at the end
      {"\xFF\xFEname", 6},      // bytes that never occur
  };
  for (const Case &c : kCases) {
    KVOwned value;
    EXPECT_EQ(WCP_CreateValueFromWire(C("raNm"), c.bytes, c.size, kWCPBigEndian, value.out()), kMalformedErr)
        << c.bytes;
    // A refused text leaves the output null, with nothing to release.
    EXPECT_EQ(value.get(), nullptr);
  }
  KVOwned accented;
  ASSERT_EQ(WCP_CreateValueFromWire(C("raNm"), "Caf\xC3\xA9", 5, kWCPBigEndian, accented.out()), 0);
  EXPECT_EQ(TextOf(accented.get()), "Caf\xC3\xA9");
}

TEST(WCPValueFromWire, IntegersOnlyFromTheirOwnSize) {
  const uint8_t bytes[4] = {0xFF, 0xFE, 0x01, 0x02};
  // Bytes are read as unsigned: raLC takes FF FE as 0xFFFE, 65534. A size other than the type's
  // own gives 0 and still succeeds. With byte order 0 the four bytes FF FE 01 02 are read from the
  // low end, as 0x0201FEFF.
  struct Case {
    const char *code;
    size_t size;
    int32_t byteOrder;
    int64_t expected;
  } cases[] = {
      {"raTX", 1, 1, 0xFF},        {"raTX", 2, 1, 0},
      {"raLC", 2, 1, 0xFFFE},      {"raLC", 1, 1, 0},     {"raLC", 4, 1, 0},
      {"syFl", 4, 1, 0xFFFE0102},  {"syFl", 2, 1, 0},     {"syFl", 0, 1, 0},
      {"syFl", 4, 0, 0x0201FEFF},  {"raLC", 2, -1, 0xFEFF},
  };
  for (const Case &c : cases) {
    KVOwned value;
    ASSERT_EQ(WCP_CreateValueFromWire(Code(c.code), bytes, c.size, c.byteOrder, value.out()), 0);
    EXPECT_EQ(NumberOf(value.get()), c.expected) << c.code << " " << c.size;
  }
}

TEST(WCPValueFromWire, FixedFormsFallBackToTheirZeroValue) {
  const uint8_t two[2] = {1, 1};
  const uint8_t ip[4] = {192, 168, 1, 254};
  const uint8_t mac[6] = {0x00, 0x1b, 0x63, 0xAB, 0xcd, 0xEF};
  uint8_t ip6[16] = {0x20, 0x01, 0x0d, 0xb8};
  ip6[15] = 1;
  struct Case {
    uint32_t code;
    const void *bytes;
    size_t size;
    std::string expected;
  } cases[] = {
      {C("waIP"), ip, 4, "192.168.1.254"},
      {C("waIP"), ip, 3, "0.0.0.0"},
      {C("raMA"), mac, 6, "00:1B:63:AB:CD:EF"},
      {C("raMA"), mac, 4, "00:00:00:00:00:00"},
      {C("6Wad"), ip6, 16, "2001:db8::1"},
      {C("6Wad"), ip6, 15, "::"},
  };
  for (const Case &c : cases) {
    KVOwned value;
    ASSERT_EQ(WCP_CreateValueFromWire(c.code, c.bytes, c.size, kWCPBigEndian, value.out()), 0);
    EXPECT_EQ(TextOf(value.get()), c.expected);
  }
  KVOwned yes, two_bytes, zero;
  const uint8_t one = 1, none = 0;
  ASSERT_EQ(WCP_CreateValueFromWire(C("raCl"), &one, 1, 1, yes.out()), 0);
  // The two booleans are shared constants, so comparing pointers is enough.
  EXPECT_EQ(yes.get(), kKVBooleanTrue);
  // Two bytes are not a boolean's size, so {1, 1} reads as false.
  ASSERT_EQ(WCP_CreateValueFromWire(C("raCl"), two, 2, 1, two_bytes.out()), 0);
  EXPECT_EQ(two_bytes.get(), kKVBooleanFalse);
  ASSERT_EQ(WCP_CreateValueFromWire(C("raCl"), &none, 1, 1, zero.out()), 0);
  EXPECT_EQ(zero.get(), kKVBooleanFalse);
}

TEST(WCPValueFromWire, PropertyListsCommandsAndData) {
  KVOwned array, dictionary, garbage, unknown, decoded;
  // No bytes stand for an empty container, and the code decides which: an array for MaSt, a
  // dictionary for WiFi.
  ASSERT_EQ(WCP_CreateValueFromWire(C("MaSt"), nullptr, 0, 1, array.out()), 0);
  EXPECT_EQ(KVGetTypeID(array.get()), kKVArrayTypeID);
  EXPECT_EQ(KVArrayGetCount(array.get()), 0);
  ASSERT_EQ(WCP_CreateValueFromWire(C("WiFi"), nullptr, 0, 1, dictionary.out()), 0);
  EXPECT_EQ(KVGetTypeID(dictionary.get()), kKVDictionaryTypeID);
  // Bytes that do not decode are the reader's error, not an empty value.
  EXPECT_EQ(WCP_CreateValueFromWire(C("MaSt"), "junk", 4, 1, garbage.out()), kMalformedErr);
  EXPECT_EQ(garbage.get(), nullptr);

  KVTypeRef values[] = {KVSTR("a")};
  KVArrayRef list = KVArrayCreate(nullptr, values, 1, &kKVTypeArrayCallBacks);
  int32_t err;
  std::vector<uint8_t> wire = WireOf(C("MaSt"), list, &err);
  ASSERT_EQ(err, 0);
  ASSERT_EQ(WCP_CreateValueFromWire(C("MaSt"), wire.data(), wire.size(), 1, decoded.out()), 0);
  EXPECT_TRUE(KVEqual(decoded.get(), list));
  KVRelease(list);

  KVTypeRef never = nullptr;
  // A command carries no value, so there is an error instead of an object.
  EXPECT_EQ(WCP_CreateValueFromWire(C("acRB"), nullptr, 0, 1, &never), kNoValueErr);
  EXPECT_EQ(never, nullptr);

  // A code without a known type is passed on as raw data.
  ASSERT_EQ(WCP_CreateValueFromWire(C("zzzz"), "\x01\x02", 2, 1, unknown.out()), 0);
  ASSERT_EQ(KVGetTypeID(unknown.get()), kKVDataTypeID);
  EXPECT_EQ(KVDataGetLength(unknown.get()), 2);
  // The literal holds 2 bytes, far fewer than the 17 MiB announced, so the size has to be refused
  // before the bytes are read.
  EXPECT_EQ(WCP_CreateValueFromWire(C("uuid"), "x", 17 * 1024 * 1024, 1, &never), kSizeErr);
}

TEST(WCPWireFromValue, NumberRangesAndClasses) {
  // Each width takes signed and unsigned values alike: -129 and 256 fall outside one byte, while
  // two bytes reach from -32768 to 65535 and four from INT32_MIN to 4294967295. The sign is lost
  // on the wire: -1 goes out as FF, which the reader takes as 255.
  struct Case {
    const char *code;
    int64_t value;
    int32_t err;
    std::vector<uint8_t> wire;
  } cases[] = {
      {"raTX", 256, kRangeErr, {}},
      {"raTX", -1, 0, {0xFF}},
      {"raTX", -129, kRangeErr, {}},
      {"raLC", 65535, 0, {0xFF, 0xFF}},
      {"raLC", 65536, kRangeErr, {}},
      {"raLC", -32768, 0, {0x80, 0x00}},
      {"syFl", 4294967295, 0, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"syFl", 4294967296, kRangeErr, {}},
      {"syFl", INT32_MIN, 0, {0x80, 0, 0, 0}},
      {"syFl", int64_t{INT32_MIN} - 1, kRangeErr, {}},
  };
  for (const Case &c : cases) {
    KVNumberRef number = KVNumberCreate(nullptr, kKVNumberSInt64Type, &c.value);
    int32_t err;
    std::vector<uint8_t> wire = WireOf(Code(c.code), number, &err);
    EXPECT_EQ(err, c.err) << c.code << " " << c.value;
    EXPECT_EQ(wire, c.wire) << c.code << " " << c.value;
    KVRelease(number);
  }
  int64_t value = 0x0102;
  KVNumberRef number = KVNumberCreate(nullptr, kKVNumberSInt64Type, &value);
  int32_t err;
  std::vector<uint8_t> little = WireOf(C("raLC"), number, &err, 0);
  uint16_t host = 0x0102;
  // Byte order 0 writes the host's own order, hence the comparison with a native uint16_t.
  EXPECT_EQ(memcmp(little.data(), &host, 2), 0);
  // A number is not converted to suit a string, boolean or data property.
  WireOf(C("raNm"), number, &err);
  EXPECT_EQ(err, kTypeErr);
  WireOf(C("raCl"), number, &err);
  EXPECT_EQ(err, kTypeErr);
  WireOf(C("uuid"), number, &err);
  EXPECT_EQ(err, kTypeErr);
  KVRelease(number);
}

TEST(WCPWireFromValue, AddressesAndBooleans) {
  int32_t err;
  EXPECT_EQ(WireOf(C("waIP"), KVSTR("10.0.1.2"), &err), (std::vector<uint8_t>{10, 0, 1, 2}));
  // Empty text clears the address and writes its zero bytes, while an incomplete one is an error.
  EXPECT_EQ(WireOf(C("waIP"), KVSTR(""), &err), (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_TRUE(WireOf(C("waIP"), KVSTR("10.0.1"), &err).empty());
  EXPECT_NE(err, 0);
  EXPECT_EQ(WireOf(C("raMA"), KVSTR("00:1b:63:ab:cd:ef"), &err),
            (std::vector<uint8_t>{0x00, 0x1b, 0x63, 0xab, 0xcd, 0xef}));
  EXPECT_EQ(WireOf(C("6Wad"), KVSTR(""), &err), std::vector<uint8_t>(16, 0));
  std::vector<uint8_t> ip6 = WireOf(C("6Wad"), KVSTR("fe80::1"), &err);
  ASSERT_EQ(ip6.size(), 16u);
  EXPECT_EQ(ip6[0], 0xfe);
  EXPECT_EQ(ip6[15], 1);
  EXPECT_EQ(WireOf(C("raCl"), kKVBooleanTrue, &err), std::vector<uint8_t>{1});
  EXPECT_EQ(WireOf(C("raCl"), kKVBooleanFalse, &err), std::vector<uint8_t>{0});
  // Text is not parsed into a boolean on this path.
  WireOf(C("raCl"), KVSTR("true"), &err);
  EXPECT_EQ(err, kTypeErr);
}

TEST(WCPValueFromText, TXTRecordForms) {
  // Text is normalised on the way in: 010 is read as decimal 10, not octal 8, MAC dashes become
  // colons and the long IPv6 form is shortened. A boolean is not accepted as text, and zzzz is
  // kAbsentErr although the wire reader takes it as data.
  struct Case {
    const char *code;
    const char *text;
    int32_t err;
    std::string expected;  // text, or the decimal number
  } cases[] = {
      {"syNm", "Office", 0, "Office"},
      {"syFl", "123", 0, "123"},
      {"raTX", "-5", 0, "-5"},
      {"syFl", "x", kMalformedErr, ""},
      {"waIP", "010.0.1.1", 0, "10.0.1.1"},
      {"raMA", "00-1b-63-ab-cd-ef", 0, "00:1B:63:AB:CD:EF"},
      {"6Wad", "2001:DB8:0:0:0:0:0:1", 0, "2001:db8::1"},
      {"raCl", "1", kUnsupportedErr, ""},
      {"zzzz", "1", kAbsentErr, ""},
  };
  for (const Case &c : cases) {
    KVOwned value;
    uint32_t code = Code(c.code);
    ASSERT_EQ(WCP_CreateValueFromText(code, c.text, strlen(c.text), value.out()), c.err) << c.code;
    if (c.err != 0) continue;
    if (KVIsNumber(value.get())) {
      EXPECT_EQ(std::to_string(NumberOf(value.get())), c.expected);
    } else {
      EXPECT_EQ(TextOf(value.get()), c.expected);
    }
  }
  KVOwned cut;
  // Just the 10 characters given count: the text is cut to 4294967295, the largest unsigned 32-bit
  // value, and the trailing 999 is ignored.
  ASSERT_EQ(WCP_CreateValueFromText(C("syFl"), "4294967295999", 10, cut.out()), 0);
  EXPECT_EQ(NumberOf(cut.get()), 4294967295);
}

}  // namespace
