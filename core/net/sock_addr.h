// Socket addresses (IPv4 and IPv6 of Linux's own layout: 16 and 28 bytes) as
// text, their ports and lengths, and the private IPv4 ranges. Pure
// functions; any thread.
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>

#include "core/text/ip_text.h"

// Flags of SockAddrToText.
enum SockAddrTextFlags : uint32_t {
  kSockAddrTextNoPort = 0x1,
  kSockAddrTextNoScope = 0x2,       // IPv6 only
  kSockAddrTextKeepBrackets = 0x4,  // IPv6 only: brackets also without a port
};

// Room for the longest text SockAddrToText writes, the NUL included.
constexpr size_t kSockAddrTextSize = kIPv6TextSize;

// IPv4: "a.b.c.d", with ":port" unless kSockAddrTextNoPort or the port is 0.
// IPv6: the text of IPv6AddressToText with "%scope" (unless
// kSockAddrTextNoScope and when the scope is not 0) and "[...]:port" for a
// port other than 0 (unless kSockAddrTextNoPort). 0, kParamErr for null
// arguments, kUnsupportedErr for other families. text holds kSockAddrTextSize bytes.
int32_t SockAddrToText(const struct sockaddr *address, uint32_t flags, char *text);

// An IPv4 address with an optional ":port", else an IPv6 address with
// optional brackets, "%scope" and port; the whole text must be the address.
// Writes a 16-byte (IPv4) or 28-byte (IPv6) socket address with the port in
// network order and reports its length. kSizeErr when capacity is too small for
// it, the error of the IPv6 text when neither form fits (kMalformedErr for text after
// a valid address), kParamErr for null arguments.
int32_t TextToSockAddr(const char *text, struct sockaddr *address, size_t capacity, size_t *length);

// 16 for IPv4, 28 for IPv6, 0 for other families and null.
size_t SockAddrGetLength(const struct sockaddr *address);
// The port in host order; -1 for other families and null.
int SockAddrGetPort(const struct sockaddr *address);
// Stores the port in network order; other families are left alone.
void SockAddrSetPort(struct sockaddr *address, uint16_t port);

// Orders two addresses: negative, 0 (equal) or positive. Families first
// (IPv4 before IPv6), then the address bytes; ports and scopes are not
// compared. An IPv6 address in IPv4-mapped (::ffff:a.b.c.d) or
// IPv4-compatible (::a.b.c.d, not :: or ::1) form counts as that IPv4
// address. Null and other families order before everything else.
int CompareSockAddr(const struct sockaddr *a, const struct sockaddr *b);

// 10.0.0.0/8, 172.16.0.0/12 and 192.168.0.0/16; the address in network order.
bool IsPrivateIPv4Address(uint32_t address);
