/*
 * Checks the conversion between text and IP addresses with tables of inputs, results and error
 * codes. The IPv4 tests look at the parsed numbers directly. IPv6 parsing mostly goes through the
 * IPv6 helper, which prints the parsed address again, so the expected text is in the printer's
 * short form. The print test goes the other way and parses what was printed.
 */
#include "core/text/ip_text.h"

#include <gtest/gtest.h>

#include <string>

#include "core/kv/kv_errors.h"

TEST(IPv4Text, Octets) {
  // A number above 255 gives kRangeErr, a fifth octet kOverflowErr, and an octet without digits
  // kUnderrunErr, even where the count of dots is right as in "1..2.3". 99999999999 doesn't fit in
  // 32 bits and must give the range error too, not a wrapped value.
  struct Case {
    const char *text;
    int32_t err;
  } cases[] = {
      {"192.168.1.254", 0},        {"256.0.0.1", kRangeErr},
      {"1.2.3.4.5", kOverflowErr}, {"1.2.3", kUnderrunErr},
      {"", kUnderrunErr},          {"1..2.3", kUnderrunErr},
      {"1.2.3.x", kUnderrunErr},   {"99999999999.1.1.1", kRangeErr},
  };
  for (const Case &c : cases) {
    uint8_t octets[4];
    const char *end = nullptr;
    EXPECT_EQ(ParseIPv4Octets(c.text, octets, &end), c.err) << c.text;
  }
  uint8_t octets[4];
  const char *end = nullptr;
  ASSERT_EQ(ParseIPv4Octets("10.0.1.2.", octets, &end), 0);  // a '.' without a fifth octet ends the text
  EXPECT_STREQ(end, ".");
  EXPECT_EQ(octets[3], 2);
}

TEST(IPv4Text, PortAndPrefix) {
  struct Case {
    const char *text;
    uint32_t flags;
    int32_t err;
    // Rows that expect an error leave out the fields from here on, since the loop doesn't compare
    // them after a failure.
    uint32_t address = 0;
    uint16_t port = 0;
    uint32_t netmask = 0, firstHost = 0;
    const char *rest = nullptr;
  } cases[] = {
      {"10.0.1.1:5009/24", 0, 0, 0x0A000101, 5009, 0xFFFFFF00, 0x0A000101, ""},
      {"10.0.1.77/24", 0, 0, 0x0A00014D, 0, 0xFFFFFF00, 0x0A000101, ""},
      {"10.0.1.1/32", 0, 0, 0x0A000101, 0, 0xFFFFFFFF, 0x0A000101, ""},
      {"10.0.1.1/0", 0, 0, 0x0A000101, 0, 0, 1, ""},  // prefix 0: no shift by 32
      {"10.0.1.1 rest", 0, 0, 0x0A000101, 0, 0, 0, " rest"},
      {"10.0.1.1:65535", 0, 0, 0x0A000101, 65535, 0, 0, ""},
      {"10.0.1.1:65536", 0, kRangeErr},
      {"10.0.1.1/33", 0, kRangeErr},
      {"10.0.1.1:", 0, kMalformedErr},
      {"10.0.1.1/", 0, kMalformedErr},
      {"10.0.1.1:80", kIPTextNoPort, kUnexpectedErr},
      {"10.0.1.1/8", kIPTextNoPrefix, kUnexpectedErr},
      {"256.0.0.1", 0, kRangeErr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // No row expects 7 in an output, so one that was left unwritten shows.
    uint32_t address = 7, netmask = 7, firstHost = 7;
    uint16_t port = 7;
    const char *end = nullptr;
    ASSERT_EQ(TextToIPv4Address(c.text, c.flags, &address, &port, &netmask, &firstHost, &end), c.err);
    if (c.err) {
      EXPECT_EQ(address, 7u);  // nothing written on failure
      continue;
    }
    EXPECT_EQ(address, c.address);
    EXPECT_EQ(port, c.port);
    EXPECT_EQ(netmask, c.netmask);
    EXPECT_EQ(firstHost, c.firstHost);
    EXPECT_STREQ(end, c.rest);
  }
}

namespace {

// Parses text and prints the address again without scope, port or prefix, so the result shows just
// the 16 address bytes. The parsed extras go out through the pointers. A failure gives "error",
// which can't be mistaken for an address.
std::string IPv6(const char *text, uint32_t *scope = nullptr, uint16_t *port = nullptr, int *prefix = nullptr,
                 int32_t *err = nullptr, uint32_t flags = 0) {
  uint8_t address[16];
  int32_t result = TextToIPv6Address(text, flags, address, scope, port, prefix, nullptr);
  if (err) *err = result;
  if (result) return "error";
  char out[kIPv6TextSize];
  return IPv6AddressToText(address, 0, kIPv6TextNoPort, -1, out);
}

int32_t IPv6Error(const char *text, uint32_t flags = 0) {
  // Needs no start value, as IPv6 stores the result before it checks for failure.
  int32_t err;
  IPv6(text, nullptr, nullptr, nullptr, &err, flags);
  return err;
}

}  // namespace

TEST(IPv6Text, Parse) {
  EXPECT_EQ(IPv6("::"), "::");
  EXPECT_EQ(IPv6("::1"), "::1");
  EXPECT_EQ(IPv6("FE80:0:0:0:0200:5EFF:FE00:5301"), "fe80::200:5eff:fe00:5301");
  EXPECT_EQ(IPv6("1:2:3:4:5:6:7::"), "1:2:3:4:5:6:7::");
  EXPECT_EQ(IPv6("::ffff:10.0.1.1"), "::ffff:10.0.1.1");
  EXPECT_EQ(IPv6("::10.0.1.1"), "::10.0.1.1");
  EXPECT_EQ(IPv6("1:2:3:4:5:6:1.2.3.4"), "1:2:3:4:5:6:102:304");

  uint32_t scope = 0;
  uint16_t port = 0;
  int prefix = 0;
  EXPECT_EQ(IPv6("[fe80::1%4]:5009", &scope, &port, &prefix), "fe80::1");
  EXPECT_EQ(scope, 4u);
  EXPECT_EQ(port, 5009);
  // -1 means that no prefix was given, since 0 is a valid length. A missing port is reported as 0.
  EXPECT_EQ(prefix, -1);
  // The extras aren't tied to the order in which the printer writes them: here the prefix comes
  // before the scope, and further down before the port.
  EXPECT_EQ(IPv6("2001:db8::/32%7", &scope, &port, &prefix), "2001:db8::");
  EXPECT_EQ(scope, 7u);
  EXPECT_EQ(port, 0);
  EXPECT_EQ(prefix, 32);
  EXPECT_EQ(IPv6("[::1]/128:80", &scope, &port, &prefix), "::1");
  EXPECT_EQ(port, 80);
  EXPECT_EQ(prefix, 128);

  // Too few groups give kUnderrunErr, too many kOverflowErr, too large a number kRangeErr,
  // misplaced or repeated punctuation kMalformedErr, and a part that the flags forbid
  // kUnexpectedErr.
  struct Bad {
    const char *text;
    uint32_t flags;
    int32_t err;
  } bad[] = {
      {"/129", 0, kUnderrunErr},  // no address at all
      {"fe80::1/129", 0, kRangeErr},
      {"::/129", 0, kRangeErr},
      {"1::2::3", 0, kMalformedErr},           // a second "::"
      {"12345::", 0, kRangeErr},               // group above 0xFFFF
      {"1:2:3:4:5:6:7:8:9", 0, kOverflowErr},  // nine groups
      {"1:2:3:4:5:6:7:8::", 0, kOverflowErr},  // "::" with eight groups
      {"1:2:3:4:5:6:7", 0, kUnderrunErr},      // seven groups without "::"
      {":1::", 0, kMalformedErr},
      {"1:2:3:4:5:6:7:1.2.3.4", 0, kOverflowErr},  // the quad needs two groups
      {"::1.2.3.256", 0, kRangeErr},
      {"::1%1%2", 0, kMalformedErr},    // two scopes
      {"[::1]:1:2", 0, kMalformedErr},  // two ports
      {"::1%x", 0, kMalformedErr},
      {"[::1", 0, kMalformedErr},
      {"[::1]:65536", 0, kRangeErr},
      {"[::1]:80", kIPTextNoPort, kUnexpectedErr},
      {"::/64", kIPTextNoPrefix, kUnexpectedErr},
      {"::1%4", kIPTextNoScope, kUnexpectedErr},
      {"::10.0.0.1", kIPTextNoIPv4, kUnexpectedErr},
  };
  for (const Bad &b : bad) EXPECT_EQ(IPv6Error(b.text, b.flags), b.err) << b.text;
}

TEST(IPv6Text, Print) {
  struct Case {
    uint8_t address[16];
    uint32_t scope;
    // A port of -1 prints neither port nor brackets, while -2 prints the brackets alone. A prefix
    // of -1 is left out.
    int port, prefix;
    // Of two equally long runs of zero groups the first is shortened: 2001:db8:0:0:1:0:0:1 becomes
    // "2001:db8::1:0:0:1".
    const char *text;
  } cases[] = {
      {{}, 0, -1, -1, "::"},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 0, -1, -1, "::1"},
      {{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}, 0, -1, -1, "2001:db8::1:0:0:1"},
      // A single zero group is compressed too.
      {{0, 1, 0, 0, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7}, 0, -1, -1, "1::2:3:4:5:6:7"},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 10, 0, 1, 1}, 0, -1, -1, "::ffff:10.0.1.1"},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 0, 1, 1}, 0, -1, -1, "::10.0.1.1"},
      {{0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 4, 5009, -1, "[fe80::1%4]:5009"},
      {{0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 4, -2, -1, "[fe80::1%4]"},
      {{0x20, 0x01, 0x0d, 0xb8}, 0, -1, 32, "2001:db8::/32"},
      {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},
       4294967295u,
       65535,
       128,
       "[ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff%4294967295]:65535/128"},
  };
  for (const Case &c : cases) {
    // The last row has the widest groups, scope, port and prefix, so kIPv6TextSize has to leave
    // room for that text and its NUL.
    char text[kIPv6TextSize];
    EXPECT_STREQ(IPv6AddressToText(c.address, c.scope, c.port, c.prefix, text), c.text);
    // What is printed reads back as the same address.
    uint8_t back[16];
    uint32_t scope;
    ASSERT_EQ(TextToIPv6Address(text, 0, back, &scope, nullptr, nullptr, nullptr), 0) << text;
    EXPECT_EQ(memcmp(back, c.address, 16), 0) << text;
    EXPECT_EQ(scope, c.scope);
  }
}
