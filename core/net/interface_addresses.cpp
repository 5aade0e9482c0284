/*
 * Copies the getifaddrs list into a table the caller owns, link-layer entries in one vector and IP
 * addresses in the other, and answers questions on the result. An interface with several addresses
 * has one address entry for each, and its name ties them to its link.
 */
#include "core/net/interface_addresses.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <linux/if_arp.h>
#include <linux/if_packet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace {

void CopySocketAddress(const struct sockaddr *from, struct sockaddr_storage *to) {
  // A null address, such as a missing netmask, thus leaves family 0.
  memset(to, 0, sizeof *to);
  if (!from) return;
  if (from->sa_family == AF_INET) memcpy(to, from, sizeof(struct sockaddr_in));
  if (from->sa_family == AF_INET6) memcpy(to, from, sizeof(struct sockaddr_in6));
}

}  // namespace

int32_t ReadInterfaceTable(InterfaceTable *table) {
  table->links.clear();
  table->addresses.clear();
  struct ifaddrs *first = nullptr;
  if (getifaddrs(&first) != 0) return errno;
  // Frees the list on every way out, also when a vector or string throws. The names are copied
  // into the items, so the table outlives the list.
  std::unique_ptr<struct ifaddrs, void (*)(struct ifaddrs *)> owner(first, freeifaddrs);
  for (const struct ifaddrs *entry = first; entry != nullptr; entry = entry->ifa_next) {
    // getifaddrs gives a null address for an interface that has none.
    if (entry->ifa_addr == nullptr) continue;
    int family = entry->ifa_addr->sa_family;
    if (family == AF_PACKET) {
      const auto *link = reinterpret_cast<const sockaddr_ll *>(entry->ifa_addr);
      InterfaceLink item{entry->ifa_name, if_nametoindex(entry->ifa_name), entry->ifa_flags, link->sll_hatype, {}, 0};
      // The kernel may report a length beyond the 8 bytes held here; longer addresses are cut.
      item.hardwareAddressLength = std::min<size_t>(link->sll_halen, sizeof item.hardwareAddress);
      memcpy(item.hardwareAddress, link->sll_addr, item.hardwareAddressLength);
      table->links.push_back(std::move(item));
    } else if (family == AF_INET || family == AF_INET6) {
      InterfaceAddress item{entry->ifa_name, if_nametoindex(entry->ifa_name), entry->ifa_flags, {}, {}};
      CopySocketAddress(entry->ifa_addr, &item.address);
      CopySocketAddress(entry->ifa_netmask, &item.netmask);
      table->addresses.push_back(std::move(item));
    }
  }
  return 0;
}

bool IsTunnelHardware(unsigned short hardwareType) {
  switch (hardwareType) {
    case ARPHRD_TUNNEL:
    case ARPHRD_TUNNEL6:
    case ARPHRD_SIT:
    case ARPHRD_IPGRE:
    case ARPHRD_IP6GRE: return true;
    default: return false;
  }
}

// The pointer goes into table.links, so it is valid only until the table is read again or changed.
const InterfaceLink *FindInterfaceLink(const InterfaceTable &table, const std::string &name) {
  for (const InterfaceLink &link : table.links)
    if (link.name == name) return &link;
  return nullptr;
}
