/*
 * Picks one IPv4 and one IPv6 text out of a list of socket addresses, keeping the first of each
 * kind that can be converted and preferring a link-local IPv6 address wherever it stands in the
 * list.
 */
#include "station/discovery/address_texts.h"

#include <netinet/in.h>

#include <cstring>

#include "core/net/sock_addr.h"

void GetAddressTextsOfAddresses(std::span<const sockaddr *const> addresses, int32_t port, std::string *ipv4Text,
                                std::string *ipv6Text) {
  std::string ipv4, linkLocal, routable;
  for (const sockaddr *address : addresses) {
    if (address == nullptr) continue;
    // The entries are const and the port may have to change, so the work is done on a copy;
    // sockaddr_storage has room for both families.
    sockaddr_storage copy{};
    if (address->sa_family == AF_INET) {
      memcpy(&copy, address, sizeof(sockaddr_in));
    } else if (address->sa_family == AF_INET6) {
      memcpy(&copy, address, sizeof(sockaddr_in6));
    } else {
      continue;
    }
    auto *socketAddress = reinterpret_cast<sockaddr *>(&copy);
    if (port >= 0) SockAddrSetPort(socketAddress, static_cast<uint16_t>(port));
    char text[kSockAddrTextSize];
    if (SockAddrToText(socketAddress, 0, text) != 0) continue;
    if (copy.ss_family == AF_INET) {
      if (ipv4.empty()) ipv4 = text;
      continue;
    }
    const uint8_t *bytes = reinterpret_cast<const sockaddr_in6 *>(&copy)->sin6_addr.s6_addr;
    // Tests the ten leading bits of fe80::/10: febf passes, as 0xbf & 0xc0 is 0x80, while fec0
    // gives 0xc0 and does not.
    bool isLinkLocal = bytes[0] == 0xfe && (bytes[1] & 0xc0) == 0x80;
    std::string &kept = isLinkLocal ? linkLocal : routable;
    if (kept.empty()) kept = text;
  }
  if (ipv4Text != nullptr) *ipv4Text = ipv4;
  if (ipv6Text != nullptr) *ipv6Text = !linkLocal.empty() ? linkLocal : routable;
}
