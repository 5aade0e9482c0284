// IPv4 and IPv6 addresses as text, with port, scope and prefix length. Texts
// are NUL-terminated; `*end` gets where reading stopped. Outputs are written
// only on success and may be null. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

// Flags of TextToIPv4Address and TextToIPv6Address: parts to refuse (kUnexpectedErr).
enum IPTextFlags : uint32_t {
  kIPTextNoPort = 0x1,
  kIPTextNoPrefix = 0x2,
  kIPTextNoScope = 0x4,  // IPv6 only
  kIPTextNoIPv4 = 0x8,   // IPv6 only: no dotted quad at the end
};

// "[" address "%" scope "]:" port "/" prefix and the NUL.
constexpr size_t kIPv6TextSize = 64;

// Ports of IPv6AddressToText besides a real one.
constexpr int kIPv6TextNoPort = -1;
constexpr int kIPv6TextBracketsOnly = -2;

// Four decimal octets below 256 (kRangeErr) separated by '.'; fewer is kUnderrunErr, a
// fifth kOverflowErr.
int32_t ParseIPv4Octets(const char *text, uint8_t octets[4], const char **end);

// A dotted quad, then optionally ':' and a port (at most 65535), then
// optionally '/' and a prefix length (0 to 32). The address is in host byte
// order. Without a prefix the netmask and first host are 0; with one, the
// first host is (address & netmask) | 1. The port is 0 when absent.
int32_t TextToIPv4Address(const char *text, uint32_t flags, uint32_t *address, uint16_t *port,
                          uint32_t *netmask, uint32_t *firstHost, const char **end);

// An optional '[', up to eight groups of hex digits with at most one "::"
// (optionally ending in a dotted quad), then in any order '%' and a decimal
// scope, ':' and a port, '/' and a prefix length (at most 128), and the ']'.
// The address is in network byte order; absent parts give scope 0, port 0
// and prefix length -1.
int32_t TextToIPv6Address(const char *text, uint32_t flags, uint8_t address[16], uint32_t *scope,
                          uint16_t *port, int *prefixLength, const char **end);
// True when the whole text is one IPv6 address: no brackets, port, prefix,
// scope or anything after it.
bool IsIPv6AddressText(const char *text);

// Lower-case groups with the first longest run of zero groups (even a single
// one) as "::"; "::ffff:a.b.c.d" for IPv4-mapped and "::a.b.c.d" for other
// addresses whose first 12 bytes are zero (but :: and ::1). A scope other
// than 0 adds "%scope"; a port above 0 adds brackets and ":port",
// kIPv6TextBracketsOnly the brackets alone; a prefix length of 0 or more adds
// "/prefix". `text` holds kIPv6TextSize bytes.
char *IPv6AddressToText(const uint8_t address[16], uint32_t scope, int port, int prefixLength, char *text);
