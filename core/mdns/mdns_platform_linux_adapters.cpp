/*
 * Turns the kernel's interface table into a list of adapter entries and picks the ones that should
 * carry multicast DNS. MDNSAdapters_Read fills the list, translating kernel flags, addresses and
 * netmasks into the stack's own forms. MDNSAdapters_Select then filters that list without any
 * system call. Its result points into the list, so the list must stay alive and unchanged while
 * the result is in use.
 */
#include "core/mdns/mdns_platform_linux_adapters.h"

#include <net/if.h>
#include <netinet/in.h>

#include <cstring>

#include "core/net/interface_addresses.h"

namespace {

// IFF_UP alone is not enough for kAdapterUp: an interface that is switched on but not running,
// such as one without a carrier, would otherwise be chosen.
uint32_t FlagsOf(unsigned int kernelFlags) {
  uint32_t flags = 0;
  if ((kernelFlags & IFF_UP) != 0 && (kernelFlags & IFF_RUNNING) != 0) flags |= kAdapterUp;
  // Linux normally does not set IFF_MULTICAST on its loopback interface. Without the added flag
  // the usable test in MDNSAdapters_Select would drop loopback before it could serve as the last
  // resort.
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
  // The mask keeps the top two bits of the second byte, so FE80 to FEBF match: 0xBF & 0xC0 is
  // 0x80, while 0xC0 & 0xC0 is not.
  return a->type == kMDNSAddressIPv6 && a->ip[0] == 0xFE && (a->ip[1] & 0xC0) == 0x80;
}

int32_t MDNSAdapters_Read(MDNSAdapterList *list) {
  list->entries.clear();
  list->haveLinkLayer = false;
  InterfaceTable table;
  int32_t err = ReadInterfaceTable(&table);
  // On failure the list is already empty and haveLinkLayer false, so the caller never sees entries
  // of an earlier read.
  if (err) return err;
  for (const InterfaceLink &link : table.links) {
    bool loopback = (link.kernelFlags & IFF_LOOPBACK) != 0;
    if (!list->haveLinkLayer && !loopback && link.hardwareAddressLength == kLinkLayerAddressSize) {
      memcpy(list->linkLayer, link.hardwareAddress, kLinkLayerAddressSize);
      list->haveLinkLayer = true;
    }
  }
  for (const InterfaceAddress &entry : table.addresses) {
    const InterfaceLink *link = FindInterfaceLink(table, entry.name);
    // A missing link record does not exclude the address; it only means that the tunnel test
    // cannot be made.
    if (entry.index == 0 || (link && IsTunnelHardware(link->hardwareType))) continue;
    MDNSAdapterEntry adapter{};
    // The entry starts zeroed and the last byte is not written, so a name that is too long is cut
    // and still terminated.
    strncpy(adapter.name, entry.name.c_str(), sizeof adapter.name - 1);
    adapter.index = entry.index;
    adapter.flags = FlagsOf(entry.kernelFlags);
    adapter.address = AddressOf(reinterpret_cast<const struct sockaddr *>(&entry.address));
    adapter.mask = AddressOf(reinterpret_cast<const struct sockaddr *>(&entry.netmask));
    if (adapter.mask.type != adapter.address.type) adapter.mask = DefaultMask(adapter.address.type);
    list->entries.push_back(adapter);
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
      // A reference to the pointer, so that the assignment below sets loopback4 or loopback6
      // itself; the first entry of each family is kept.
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
