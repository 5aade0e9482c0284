/*
 * Checks the text formatter against expected strings: the usual printf conversions, the extra ones
 * for DNS names, labels and addresses, and the result for null or malformed values. Cases whose
 * text fits go through a variadic helper with a roomy buffer, while the cutting cases call the
 * formatter with a small buffer of their own. Malformed values are expected to leave a marker in
 * the text.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

#include "core/mdns/mdns_format.h"
#include "core/mdns/mdns_types.h"
#include "tests/core/mdns/mdns_test_names.h"

namespace {

std::string Text(const char *format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  size_t length = mDNSCore_FormatTextV(buffer, sizeof buffer, format, args);
  va_end(args);
  // The returned length must leave out the terminator.
  EXPECT_EQ(length, strlen(buffer)) << format;
  return buffer;
}

TEST(MDNSFormat, UsualConversions) {
  EXPECT_EQ(Text("%d|%5d|%-5d|%05d|%+d", -42, 42, 42, 42, 42), "-42|   42|42   |00042|+42");
  EXPECT_EQ(Text("%u %x %X %o %#x", 4000000000u, 255u, 255u, 8u, 255u), "4000000000 ff FF 10 0xff");
  // The h conversions keep the low 16 bits: 70000 - 65536 = 4464.
  EXPECT_EQ(Text("%ld %lu %lld %hd %hu", -1L, 1UL << 40, -(1LL << 40), 70000, 70000), "-1 1099511627776 -1099511627776 4464 4464");
  EXPECT_EQ(Text("%c%c %s|%.3s|%6s|%-6s|", 'o', 'k', "text", "abcdef", "ab", "ab"), "ok text|abc|    ab|ab    |");
  EXPECT_EQ(Text("%*d|%-*d|%.*s", 4, 7, 3, 7, 2, "xyz"), "   7|7  |xy");
  EXPECT_EQ(Text("100%% %i", 5), "100% 5");
  EXPECT_EQ(Text("%p", reinterpret_cast<void *>(0x1234)), "0x0000000000001234");  // the whole pointer
  EXPECT_EQ(Text("%s", static_cast<const char *>(nullptr)), "<<NULL>>");
}

TEST(MDNSFormat, NamesAndLabels) {
  MDNSName service = NameFromText("My Printer._ipp._tcp.local.");
  EXPECT_EQ(Text("%##s", &service), "My\\032Printer._ipp._tcp.local.");
  MDNSName root = NameFromText(".");
  EXPECT_EQ(Text("[%##s]", &root), "[.]");
  EXPECT_EQ(Text("[%-##12s]", &root), "[.           ]");
  MDNSLabel label = LabelFromText("a.b");
  EXPECT_EQ(Text("%#s", &label), "a\\.b");
  EXPECT_EQ(Text("%##s %#s", static_cast<MDNSName *>(nullptr), static_cast<MDNSLabel *>(nullptr)), "<<NULL>> <<NULL>>");

  // Length 1 and 'a', then 64, one more than a label may have; the good label is still printed.
  MDNSName bad = NameFromWire("\x01" "a\x40" + std::string(64, 'x'));
  EXPECT_EQ(Text("%##s", &bad), "a.<<INVALID LABEL LENGTH 64>>");
  MDNSLabel badLabel = LabelFromText(std::string(63, 'x'));
  badLabel.bytes[0] = 200;
  EXPECT_EQ(Text("%#s", &badLabel), "<<INVALID LABEL LENGTH 200>>");

  // Five labels of 63 bytes run past 255 bytes.
  uint8_t tooLong[5 * 64 + 1] = {};
  // Each label takes 64 bytes with its length byte: three make 192 and a fourth would reach 256,
  // so the text stops after the third.
  for (int i = 0; i < 5; ++i) {
    tooLong[i * 64] = 63;
    memset(tooLong + i * 64 + 1, 'n', 63);
  }
  std::string text = Text("%##s", reinterpret_cast<MDNSName *>(tooLong));
  std::string label63(63, 'n');
  EXPECT_EQ(text, label63 + "." + label63 + "." + label63 + ".<<NAME TOO LONG>>");
}

TEST(MDNSFormat, Addresses) {
  const uint8_t ipv4[4] = {192, 0, 2, 9};
  const uint8_t ethernet[6] = {0x00, 0x11, 0x22, 0xaa, 0xbb, 0xcc};
  const uint8_t ipv6[16] = {0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0x90, 0x11, 0xcd, 0xff, 0xfe, 0x87, 0x12, 0xa1};
  // The precision is the number of bytes and picks the form; %#a takes the form from the address's
  // type instead.
  EXPECT_EQ(Text("%.4a", ipv4), "192.0.2.9");
  EXPECT_EQ(Text("%.6a", ethernet), "00:11:22:AA:BB:CC");
  EXPECT_EQ(Text("%.16a", ipv6), "fe80::9011:cdff:fe87:12a1");
  MDNSAddress v4 = {kMDNSAddressIPv4, {192, 0, 2, 9}};
  MDNSAddress v6 = {kMDNSAddressIPv6, {}};
  memcpy(v6.ip, ipv6, sizeof ipv6);
  MDNSAddress none = {kMDNSAddressNone, {}};
  EXPECT_EQ(Text("%#a %#a", &v4, &v6), "192.0.2.9 fe80::9011:cdff:fe87:12a1");
  EXPECT_EQ(Text("%#a", &none), "<<UNKNOWN ADDRESS TYPE 0>>");
  EXPECT_EQ(Text("%a", ipv4), "<<ERROR: Must specify address size (i.e. %.4a=IPv4, %.6a=Enet, %.16a=IPv6)>>");
  EXPECT_EQ(Text("%.4a", static_cast<const void *>(nullptr)), "<<NULL>>");
}

TEST(MDNSFormat, UnknownConversions) {
  EXPECT_EQ(Text("a%qb"), "a<<UNKNOWN FORMAT CONVERSION CODE %q>>b");
  // The format ends right after the percent sign, so the marker shows a space in place of the
  // code.
  EXPECT_EQ(Text("end%"), "end<<UNKNOWN FORMAT CONVERSION CODE % >>");
}

TEST(MDNSFormat, FixedBufferCuts) {
  char buffer[8];
  // Seven characters and the terminator fill the buffer. Unlike with snprintf, the result is the
  // length written, not the length wanted.
  EXPECT_EQ(mDNSCore_FormatText(buffer, sizeof buffer, "abcdefghij"), 7u);
  EXPECT_STREQ(buffer, "abcdefg");
  EXPECT_EQ(mDNSCore_FormatText(buffer, sizeof buffer, "%d%s", 12345, "6789"), 7u);
  EXPECT_STREQ(buffer, "1234567");
  // Seven bytes would fit, but the seventh is the first half of the third two-byte character.
  EXPECT_EQ(mDNSCore_FormatText(buffer, sizeof buffer, "ab\xC3\xA9\xC3\xA9\xC3\xA9"), 6u);  // no half character
  EXPECT_STREQ(buffer, "ab\xC3\xA9\xC3\xA9");
  EXPECT_EQ(mDNSCore_FormatText(buffer, 1, "abc"), 0u);
  EXPECT_STREQ(buffer, "");
}

}  // namespace
