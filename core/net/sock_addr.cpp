/*
 * Converts socket addresses to and from text, reads and changes their ports, and compares them.
 * Each function picks the IPv4 or IPv6 layout from the family field, so that field must be set
 * before any other is used. Ports and IPv4 addresses are in network order inside the structures
 * and are converted at the edges, except that IsPrivateIPv4Address takes its argument in network
 * order.
 */
#include "core/net/sock_addr.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdio>
#include <cstring>

#include "core/kv/kv_errors.h"

int32_t SockAddrToText(const struct sockaddr *address, uint32_t flags, char *text) {
  if (!address || !text) return kParamErr;
  if (address->sa_family == AF_INET) {
    const auto *ipv4 = reinterpret_cast<const struct sockaddr_in *>(address);
    const auto *octets = reinterpret_cast<const uint8_t *>(&ipv4->sin_addr);
    uint16_t port = ntohs(ipv4->sin_port);
    // Port 0 counts as no port and is left out of the text.
    if (!(flags & kSockAddrTextNoPort) && port != 0) {
      snprintf(text, kSockAddrTextSize, "%u.%u.%u.%u:%u", octets[0], octets[1], octets[2], octets[3], port);
    } else {
      snprintf(text, kSockAddrTextSize, "%u.%u.%u.%u", octets[0], octets[1], octets[2], octets[3]);
    }
    return kNoErr;
  }
  if (address->sa_family == AF_INET6) {
    const auto *ipv6 = reinterpret_cast<const struct sockaddr_in6 *>(address);
    uint16_t port = ntohs(ipv6->sin6_port);
    int portArgument = port;
    // Brackets without a port are asked for only when there is no port to show. With a port to
    // show, the number itself is passed and this flag changes nothing.
    if ((flags & kSockAddrTextKeepBrackets) && ((flags & kSockAddrTextNoPort) || port == 0)) {
      portArgument = kIPv6TextBracketsOnly;
    } else if (flags & kSockAddrTextNoPort) {
      portArgument = kIPv6TextNoPort;
    }
    uint32_t scope = (flags & kSockAddrTextNoScope) ? 0 : ipv6->sin6_scope_id;
    IPv6AddressToText(ipv6->sin6_addr.s6_addr, scope, portArgument, -1, text);
    return kNoErr;
  }
  return kUnsupportedErr;
}

int32_t TextToSockAddr(const char *text, struct sockaddr *address, size_t capacity, size_t *length) {
  if (!text || !address || !length) return kParamErr;
  uint32_t ipv4;
  uint16_t port;
  const char *end;
  // IPv4 is tried first and must use up the whole text; anything left over sends the text to the
  // IPv6 parser, whose error is then the one the caller sees.
  if (TextToIPv4Address(text, kIPTextNoPrefix, &ipv4, &port, nullptr, nullptr, &end) == kNoErr &&
      *end == '\0') {
    if (capacity < sizeof(struct sockaddr_in)) return kSizeErr;
    struct sockaddr_in result = {};
    result.sin_family = AF_INET;
    result.sin_port = htons(port);
    // The parser gives address and port in host order, hence the conversions here.
    result.sin_addr.s_addr = htonl(ipv4);
    // The result is built in a local and copied last, so a failed call leaves the caller's address
    // untouched.
    memcpy(address, &result, sizeof result);
    *length = sizeof result;
    return kNoErr;
  }
  // Checked before parsing, so a buffer with room only for IPv4 gives kSizeErr even when the text
  // is malformed.
  if (capacity < sizeof(struct sockaddr_in6)) return kSizeErr;
  struct sockaddr_in6 result = {};
  uint32_t scope;
  int32_t err =
      TextToIPv6Address(text, kIPTextNoPrefix, result.sin6_addr.s6_addr, &scope, &port, nullptr, &end);
  if (err) return err;
  if (*end != '\0') return kMalformedErr;
  result.sin6_family = AF_INET6;
  result.sin6_port = htons(port);
  result.sin6_scope_id = scope;
  memcpy(address, &result, sizeof result);
  *length = sizeof result;
  return kNoErr;
}

size_t SockAddrGetLength(const struct sockaddr *address) {
  if (!address) return 0;
  if (address->sa_family == AF_INET) return sizeof(struct sockaddr_in);
  if (address->sa_family == AF_INET6) return sizeof(struct sockaddr_in6);
  return 0;
}

// -1 stands for a null address or another family, which keeps it apart from a port of 0.
int SockAddrGetPort(const struct sockaddr *address) {
  if (!address) return -1;
  if (address->sa_family == AF_INET)
    return ntohs(reinterpret_cast<const struct sockaddr_in *>(address)->sin_port);
  if (address->sa_family == AF_INET6)
    return ntohs(reinterpret_cast<const struct sockaddr_in6 *>(address)->sin6_port);
  return -1;
}

// Null and other families are ignored without any report.
void SockAddrSetPort(struct sockaddr *address, uint16_t port) {
  if (!address) return;
  if (address->sa_family == AF_INET) reinterpret_cast<struct sockaddr_in *>(address)->sin_port = htons(port);
  if (address->sa_family == AF_INET6)
    reinterpret_cast<struct sockaddr_in6 *>(address)->sin6_port = htons(port);
}

namespace {

// The family and address bytes a comparison looks at: an IPv6 form of an
// IPv4 address gives the IPv4 address.
struct ComparableAddress {
  // Also the sort order between families: none before IPv4 before IPv6.
  int rank = 0;  // 0 none, 1 IPv4, 2 IPv6
  uint8_t bytes[16] = {};
  size_t size = 0;
};

ComparableAddress Comparable(const struct sockaddr *address) {
  ComparableAddress result;
  if (!address) return result;
  if (address->sa_family == AF_INET) {
    result.rank = 1;
    result.size = 4;
    memcpy(result.bytes, &reinterpret_cast<const struct sockaddr_in *>(address)->sin_addr, 4);
    return result;
  }
  if (address->sa_family != AF_INET6) return result;
  const uint8_t *v6 = reinterpret_cast<const struct sockaddr_in6 *>(address)->sin6_addr.s6_addr;
  static const uint8_t kZeros[12] = {};
  static const uint8_t kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  bool mapped = memcmp(v6, kMappedPrefix, 12) == 0;
  bool compatible = memcmp(v6, kZeros, 12) == 0 && (v6[12] | v6[13] | v6[14]) != 0;
  if (mapped || compatible) {
    result.rank = 1;
    result.size = 4;
    memcpy(result.bytes, v6 + 12, 4);
  } else {
    result.rank = 2;
    result.size = 16;
    memcpy(result.bytes, v6, 16);
  }
  return result;
}

}  // namespace

// Ports and scopes play no part, so two addresses that differ only there are equal. Two null or
// unsupported addresses are equal as well: their size is 0 and memcmp compares nothing.
int CompareSockAddr(const struct sockaddr *a, const struct sockaddr *b) {
  ComparableAddress left = Comparable(a), right = Comparable(b);
  if (left.rank != right.rank) return left.rank < right.rank ? -1 : 1;
  return memcmp(left.bytes, right.bytes, left.size);
}

bool IsPrivateIPv4Address(uint32_t address) {
  uint32_t host = ntohl(address);
  return (host & 0xFF000000) == 0x0A000000 || (host & 0xFFF00000) == 0xAC100000 ||
         (host & 0xFFFF0000) == 0xC0A80000;
}
