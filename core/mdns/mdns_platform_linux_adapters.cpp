#include "core/mdns/mdns_platform_linux_adapters.h"

#include <ifaddrs.h>
#include <linux/if_arp.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <set>
#include <string>

namespace {

// Tunnels carry no multicast DNS.
bool IsTunnel(unsigned short hardwareType) {
  switch (hardwareType) {
    case ARPHRD_TUNNEL:
    case ARPHRD_TUNNEL6:
    case ARPHRD_SIT:
    case ARPHRD_IPGRE:
    case ARPHRD_IP6GRE: return true;
    default: return false;
  }
}

uint32_t FlagsOf(unsigned int kernelFlags) {
  uint32_t flags = 0;
  if ((kernelFlags & IFF_UP) != 0 && (kernelFlags & IFF_RUNNING) != 0) flags |= kAdapterUp;
  if ((kernelFlags & IFF_LOOPBACK) != 0) flags |= kAdapterLoopback | kAdapterMulticast;
  if ((kernelFlags & IFF_POINTOPOINT) != 0) flags |= kAdapterPointToPoint;
  if ((kernelFlags & IFF_MULTICAST) != 0) flags |= kAdapterMulticast;
  return flags;
}

// The stack's form of a socket address (type kMDNSAddressNone for others).
MDNSAddress AddressOf(const struct sockaddr *sa) {
  MDNSAddress address{};
  if (sa == nullptr) return address;
  if (sa->sa_family == AF_INET) {
    address.type = kMDNSAddressIPv4;
    memcpy(address.ip, &reinterpret_cast<const sockaddr_in *>(sa)->sin_addr, 4);
  } else if (sa->sa_family == AF_INET6) {
    address.type = kMDNSAddressIPv6;
    memcpy(address.ip, &reinterpret_cast<const sockaddr_in6 *>(sa)->sin6_addr, 16);
  }
  return address;
}

// A missing netmask: /16 for IPv4, /128 for IPv6.
MDNSAddress DefaultMask(int32_t type) {
  MDNSAddress mask{};
  mask.type = type;
  memset(mask.ip, 0xFF, type == kMDNSAddressIPv4 ? 2 : 16);
  return mask;
}

void ReadLinkLayer(const struct ifaddrs *entry, std::set<std::string> *tunnels, MDNSAdapterList *list) {
  const auto *link = reinterpret_cast<const sockaddr_ll *>(entry->ifa_addr);
  if (IsTunnel(link->sll_hatype)) tunnels->insert(entry->ifa_name);
  bool loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
  if (!list->haveLinkLayer && !loopback && link->sll_halen == kLinkLayerAddressSize) {
    memcpy(list->linkLayer, link->sll_addr, kLinkLayerAddressSize);
    list->haveLinkLayer = true;
  }
}

bool SameAdapterRoutable(const MDNSAdapterList &list, const MDNSAdapterEntry &entry) {
  for (const MDNSAdapterEntry &other : list.entries) {
    if (other.index == entry.index && other.address.type == entry.address.type &&
        (other.flags & kAdapterUsableMask) == kAdapterUsable && !MDNSAddressIsLinkLocal(&other.address)) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool MDNSAddressIsLinkLocal(const MDNSAddress *a) {
  if (a->type == kMDNSAddressIPv4) return a->ip[0] == 169 && a->ip[1] == 254;
  return a->type == kMDNSAddressIPv6 && a->ip[0] == 0xFE && (a->ip[1] & 0xC0) == 0x80;
}

int32_t MDNSAdapters_Read(MDNSAdapterList *list) {
  list->entries.clear();
  list->haveLinkLayer = false;
  struct ifaddrs *first = nullptr;
  if (getifaddrs(&first) != 0) return errno;
  std::unique_ptr<struct ifaddrs, void (*)(struct ifaddrs *)> owner(first, freeifaddrs);
  std::set<std::string> tunnels;
  for (const struct ifaddrs *entry = first; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_PACKET)
      ReadLinkLayer(entry, &tunnels, list);
  }
  for (const struct ifaddrs *entry = first; entry != nullptr; entry = entry->ifa_next) {
    MDNSAddress address = AddressOf(entry->ifa_addr);
    if (address.type == kMDNSAddressNone || tunnels.count(entry->ifa_name) != 0) continue;
    MDNSAdapterEntry adapter{};
    strncpy(adapter.name, entry->ifa_name, sizeof adapter.name - 1);
    adapter.index = if_nametoindex(entry->ifa_name);
    adapter.flags = FlagsOf(entry->ifa_flags);
    adapter.address = address;
    adapter.mask = AddressOf(entry->ifa_netmask);
    if (adapter.mask.type != address.type) adapter.mask = DefaultMask(address.type);
    if (adapter.index != 0) list->entries.push_back(adapter);
  }
  return 0;
}

std::vector<const MDNSAdapterEntry *> MDNSAdapters_Select(const MDNSAdapterList &list) {
  std::vector<const MDNSAdapterEntry *> chosen;
  const MDNSAdapterEntry *loopback4 = nullptr;
  const MDNSAdapterEntry *loopback6 = nullptr;
  bool other4 = false;
  bool other6 = false;
  for (const MDNSAdapterEntry &entry : list.entries) {
    if ((entry.flags & kAdapterUsableMask) != kAdapterUsable) continue;
    if (entry.address.type == kMDNSAddressNone || entry.mask.type != entry.address.type) continue;
    if (MDNSAddressIsLinkLocal(&entry.address) && SameAdapterRoutable(list, entry)) continue;
    bool v4 = entry.address.type == kMDNSAddressIPv4;
    if ((entry.flags & kAdapterLoopback) != 0) {
      const MDNSAdapterEntry *&kept = v4 ? loopback4 : loopback6;
      if (kept == nullptr) kept = &entry;
      continue;
    }
    (v4 ? other4 : other6) = true;
    chosen.push_back(&entry);
  }
  if (!other4 && loopback4 != nullptr) chosen.push_back(loopback4);
  if (!other6 && loopback6 != nullptr) chosen.push_back(loopback6);
  return chosen;
}
