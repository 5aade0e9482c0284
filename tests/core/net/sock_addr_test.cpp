/*
 * Tests the conversion of socket addresses from text and back, their length and port access, the
 * private IPv4 ranges and the ordering of addresses. Most inputs go through Parse, which turns
 * text into a sockaddr_storage, so a fault in TextToSockAddr can also show in the tests of the
 * other functions. Besides IPv4 and IPv6, a Unix socket address stands for a family that isn't
 * supported.
 */
#include "core/net/sock_addr.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/un.h>

#include <cstring>

#include "core/kv/kv_errors.h"

namespace {

// The storage is filled with 0xAB first, so a field that TextToSockAddr fails to set shows up as
// garbage instead of passing for zero.
struct sockaddr_storage Parse(const char *text, size_t *length) {
  struct sockaddr_storage storage;
  memset(&storage, 0xAB, sizeof storage);
  EXPECT_EQ(TextToSockAddr(text, reinterpret_cast<struct sockaddr *>(&storage), sizeof storage, length), 0)
      << text;
  return storage;
}

}  // namespace

TEST(SockAddr, TextToSockAddrForms) {
  size_t length = 0;
  struct sockaddr_storage storage = Parse("[fe80::1%4]:5009", &length);
  auto *ipv6 = reinterpret_cast<struct sockaddr_in6 *>(&storage);
  // Lengths are those of the address structures, 28 for sockaddr_in6 and 16 for sockaddr_in, not
  // of the storage around them.
  EXPECT_EQ(length, 28u);
  EXPECT_EQ(ipv6->sin6_family, AF_INET6);
  EXPECT_EQ(ipv6->sin6_scope_id, 4u);
  EXPECT_EQ(ntohs(ipv6->sin6_port), 5009);
  // Text has no place for flow information, so it must be cleared explicitly; untouched it would
  // read 0xABABABAB.
  EXPECT_EQ(ipv6->sin6_flowinfo, 0u);
  EXPECT_EQ(ipv6->sin6_addr.s6_addr[0], 0xFE);
  EXPECT_EQ(ipv6->sin6_addr.s6_addr[15], 0x01);

  storage = Parse("10.0.1.2:80", &length);
  auto *ipv4 = reinterpret_cast<struct sockaddr_in *>(&storage);
  EXPECT_EQ(length, 16u);
  EXPECT_EQ(ipv4->sin_family, AF_INET);
  EXPECT_EQ(ntohs(ipv4->sin_port), 80);
  EXPECT_EQ(ntohl(ipv4->sin_addr.s_addr), 0x0A000102u);
  const uint8_t zero[8] = {};
  EXPECT_EQ(memcmp(ipv4->sin_zero, zero, sizeof zero), 0);

  // A mapped address is kept as IPv6 when parsed; only CompareSockAddr treats it as IPv4. Text
  // without a port gives port 0.
  storage = Parse("::ffff:192.0.2.1", &length);
  EXPECT_EQ(length, 28u);
  EXPECT_EQ(SockAddrGetPort(reinterpret_cast<struct sockaddr *>(&storage)), 0);
}

TEST(SockAddr, TextToSockAddrRefusals) {
  struct Case {
    const char *text;
    size_t capacity;
    int32_t err;
  } cases[] = {
      {"10.0.1.2", 15, kSizeErr},             // IPv4 needs 16 bytes
      {"::1", 27, kSizeErr},                  // IPv6 needs 28
      {"10.0.1.2/24", 28, kUnderrunErr},      // no prefix: not IPv4, and not IPv6 either
      {"[::1]/64", 28, kUnexpectedErr},       // no prefix on IPv6
      {"1.2.3.4.example", 28, kUnderrunErr},  // a host name, not an address
      {"::1 trailing", 28, kMalformedErr},
      {"host.example:5009", 28, kUnderrunErr},
      {"", 28, kUnderrunErr},
  };
  for (const Case &c : cases) {
    struct sockaddr_storage storage;
    // The 99 is a marker: a refused text must leave the caller's length as it was.
    size_t length = 99;
    EXPECT_EQ(TextToSockAddr(c.text, reinterpret_cast<struct sockaddr *>(&storage), c.capacity, &length),
              c.err)
        << c.text;
    EXPECT_EQ(length, 99u) << c.text;
  }
  size_t length;
  EXPECT_EQ(TextToSockAddr(nullptr, nullptr, 28, &length), kParamErr);
}

// Each address is parsed and then written with the flags. Port 0 counts as no port and isn't
// printed. IPv6 needs brackets only to set off a port, so without one they go unless
// kSockAddrTextKeepBrackets is given: "[fe80::1%4]:5009" without its port becomes "fe80::1%4". The
// bracket flag has no effect on IPv4.
TEST(SockAddr, ToText) {
  struct Case {
    const char *address;
    uint32_t flags;
    const char *text;
  } cases[] = {
      {"10.0.1.2:5009", 0, "10.0.1.2:5009"},
      {"10.0.1.2:5009", kSockAddrTextNoPort, "10.0.1.2"},
      {"10.0.1.2", 0, "10.0.1.2"},
      {"10.0.1.2", kSockAddrTextKeepBrackets, "10.0.1.2"},
      {"[fe80::1%4]:5009", 0, "[fe80::1%4]:5009"},
      {"[fe80::1%4]:5009", kSockAddrTextNoScope, "[fe80::1]:5009"},
      {"[fe80::1%4]:5009", kSockAddrTextNoPort, "fe80::1%4"},
      {"[fe80::1%4]:5009", kSockAddrTextNoPort | kSockAddrTextKeepBrackets, "[fe80::1%4]"},
      {"fe80::1%4", kSockAddrTextKeepBrackets, "[fe80::1%4]"},
      {"fe80::1%4", 0, "fe80::1%4"},
      {"[2001:db8::5]:80", kSockAddrTextNoScope | kSockAddrTextKeepBrackets, "[2001:db8::5]:80"},
  };
  for (const Case &c : cases) {
    size_t length;
    struct sockaddr_storage storage = Parse(c.address, &length);
    // SockAddrToText isn't told the size of the buffer, so it has to be of this size.
    char text[kSockAddrTextSize];
    ASSERT_EQ(SockAddrToText(reinterpret_cast<struct sockaddr *>(&storage), c.flags, text), 0) << c.address;
    EXPECT_STREQ(text, c.text) << c.address << " flags " << c.flags;
  }
  struct sockaddr_un local = {};
  local.sun_family = AF_UNIX;
  char text[kSockAddrTextSize];
  EXPECT_EQ(SockAddrToText(reinterpret_cast<struct sockaddr *>(&local), 0, text), kUnsupportedErr);
  EXPECT_EQ(SockAddrToText(nullptr, 0, text), kParamErr);
}

TEST(SockAddr, LengthAndPort) {
  size_t length;
  struct sockaddr_storage ipv4 = Parse("192.0.2.1:7", &length);
  struct sockaddr_storage ipv6 = Parse("[::1]:7", &length);
  struct sockaddr_un local = {};
  local.sun_family = AF_UNIX;
  auto *v4 = reinterpret_cast<struct sockaddr *>(&ipv4);
  auto *v6 = reinterpret_cast<struct sockaddr *>(&ipv6);
  auto *other = reinterpret_cast<struct sockaddr *>(&local);

  EXPECT_EQ(SockAddrGetLength(v4), 16u);
  EXPECT_EQ(SockAddrGetLength(v6), 28u);
  EXPECT_EQ(SockAddrGetLength(other), 0u);
  // The highest port must come back as 65535. Read as a signed 16-bit number it would be -1, the
  // answer for a family without ports.
  SockAddrSetPort(v4, 65535);
  SockAddrSetPort(v6, 5009);
  SockAddrSetPort(other, 1);
  EXPECT_EQ(SockAddrGetPort(v4), 65535);
  EXPECT_EQ(SockAddrGetPort(v6), 5009);
  EXPECT_EQ(SockAddrGetPort(other), -1);
  EXPECT_EQ(local.sun_path[0], 0);
  // Reads the field directly to show that the port is stored in network order, which a set and get
  // that both skipped the swap would hide.
  EXPECT_EQ(reinterpret_cast<struct sockaddr_in6 *>(&ipv6)->sin6_port, htons(5009));
}

TEST(SockAddr, PrivateIPv4Ranges) {
  struct Case {
    const char *address;
    bool isPrivate;
  } cases[] = {
      {"10.0.0.0", true},         {"10.255.255.255", true}, {"9.255.255.255", false},  {"11.0.0.0", false},
      {"172.15.255.255", false},  {"172.16.0.0", true},     {"172.31.255.255", true},  {"172.32.0.0", false},
      {"192.167.255.255", false}, {"192.168.0.0", true},    {"192.168.255.255", true}, {"192.169.0.0", false},
      {"127.0.0.1", false},       {"169.254.1.1", false},
  };
  for (const Case &c : cases) {
    struct in_addr address;
    ASSERT_EQ(inet_pton(AF_INET, c.address, &address), 1);
    // The address is passed in network order, as inet_pton stores it.
    EXPECT_EQ(IsPrivateIPv4Address(address.s_addr), c.isPrivate) << c.address;
  }
}

// An IPv6 address that embeds an IPv4 one is compared as IPv4: the last four bytes of ::2:1 are 0,
// 2, 0, 1, so it equals 0.2.0.1. The addresses ::1 and :: have the same shape but are excepted,
// and so sort after every IPv4 address in the table. Numeric order differs from text order in the
// row where 10 comes after 9.
TEST(SockAddr, CompareSockAddrOrdersFamiliesThenBytes) {
  struct Case {
    const char *a;
    const char *b;
    int sign;
  } cases[] = {
      {"10.0.0.1:80", "10.0.0.1:5009", 0},                // ports do not count
      {"[fe80::1%2]:1", "[fe80::1%7]:2", 0},             // nor scopes
      {"10.0.0.1", "10.0.0.2", -1},
      {"10.0.0.2", "9.255.255.255", 1},                  // bytes, not text
      {"255.255.255.255", "2001:db8::1", -1},            // IPv4 before IPv6
      {"::2:1", "0.2.0.1", 0},                           // compatible form of 0.2.0.1
      {"::ffff:169.254.3.4", "169.254.3.4", 0},          // mapped form
      {"::169.254.3.4", "169.254.3.4", 0},               // compatible form
      {"::ffff:10.0.0.1", "10.0.0.2", -1},
      {"::1", "0.0.0.1", 1},                             // loopback stays IPv6
      {"::", "0.0.0.0", 1},                              // so does the unspecified address
      {"fe80::1", "fe80::2", -1},
  };
  for (const Case &c : cases) {
    size_t length = 0;
    struct sockaddr_storage a = Parse(c.a, &length), b = Parse(c.b, &length);
    int result = CompareSockAddr(reinterpret_cast<sockaddr *>(&a), reinterpret_cast<sockaddr *>(&b));
    int reverse = CompareSockAddr(reinterpret_cast<sockaddr *>(&b), reinterpret_cast<sockaddr *>(&a));
    // Only the sign of the result has a meaning, so it is reduced to -1, 0 or 1. The swapped call
    // must give the opposite sign, which a sort relies on.
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
    EXPECT_EQ((reverse > 0) - (reverse < 0), -c.sign) << c.b << " vs " << c.a;
  }
  struct sockaddr_un local{};
  local.sun_family = AF_UNIX;
  size_t length = 0;
  struct sockaddr_storage v4 = Parse("0.0.0.0", &length);
  // A family other than the two IP ones is still ordered, here before even the lowest IPv4
  // address. A null argument compares as equal.
  EXPECT_LT(CompareSockAddr(reinterpret_cast<sockaddr *>(&local), reinterpret_cast<sockaddr *>(&v4)), 0);
  EXPECT_EQ(CompareSockAddr(nullptr, reinterpret_cast<sockaddr *>(&local)), 0);
}
