/*
 * Builds a linked list of network interfaces from one snapshot of the interface table, and looks
 * up the interface that holds an IPv4 address. The list takes two passes: Ethernet links, each
 * followed by its addresses, then the addresses of the remaining interfaces. Loopback and tunnel
 * interfaces are left out. The list is delivered whole or not at all, and the caller releases it
 * with FreeInterfaceList.
 */
#include "agent/helpers/interface_list.h"

#include <net/if.h>
#include <linux/if_arp.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/kv/kv_errors.h"
#include "core/net/interface_addresses.h"
#include "core/text/text_utf8.h"

namespace {

constexpr size_t kEthernetAddressSize = 6;

uint32_t FlagsOf(unsigned int kernelFlags) {
  uint32_t flags = 0;
  // Up needs both kernel flags: an interface that is enabled but not running does not count.
  if ((kernelFlags & IFF_UP) && (kernelFlags & IFF_RUNNING)) flags |= kInterfaceUp;
  if (kernelFlags & IFF_LOOPBACK) flags |= kInterfaceLoopback;
  if (kernelFlags & IFF_MULTICAST) flags |= kInterfaceMulticast;
  return flags;
}

bool LeftOut(const InterfaceTable &table, const std::string &name, unsigned int kernelFlags) {
  const InterfaceLink *link = FindInterfaceLink(table, name);
  // An address may have no link entry; then only its loopback flag can exclude it.
  return (kernelFlags & IFF_LOOPBACK) || (link && IsTunnelHardware(link->hardwareType));
}

InterfaceEntry *NewEntry(const std::string &name, const std::string &baseName, unsigned int kernelFlags,
                         uint32_t index) {
  // Zeroed memory leaves next null and the link empty, so a partly filled entry can go straight to
  // FreeInterfaceList.
  auto *entry = static_cast<InterfaceEntry *>(calloc(1, sizeof(InterfaceEntry)));
  if (!entry) return nullptr;
  entry->name = strdup(name.c_str());
  // ValidateUTF8 gives 0 for valid text; a name that is not UTF-8 is displayed as "?" while name
  // keeps the raw bytes.
  bool text = ValidateUTF8(baseName.data(), baseName.size()) == 0;
  entry->displayName = strdup(text ? baseName.c_str() : "?");
  entry->flags = FlagsOf(kernelFlags);
  entry->ipv4Index = index;
  entry->ipv6Index = index;
  if (!entry->name || !entry->displayName) {
    FreeInterfaceList(entry);
    return nullptr;
  }
  return entry;
}

// IPv4: the kernel's mask, 255.255.0.0 when it gives none. IPv6: the mask
// of the address's prefix, all ones when unknown.
void SetNetmask(const InterfaceAddress &from, InterfaceEntry *entry) {
  int family = from.address.ss_family;
  // A mask of another family, or none at all, counts as missing.
  if (from.netmask.ss_family == family) {
    entry->netmask = from.netmask;
    return;
  }
  memset(&entry->netmask, 0, sizeof entry->netmask);
  if (family == AF_INET) {
    auto *mask = reinterpret_cast<struct sockaddr_in *>(&entry->netmask);
    mask->sin_family = AF_INET;
    mask->sin_addr.s_addr = htonl(0xFFFF0000);
  } else {
    auto *mask = reinterpret_cast<struct sockaddr_in6 *>(&entry->netmask);
    mask->sin6_family = AF_INET6;
    memset(mask->sin6_addr.s6_addr, 0xFF, 16);
  }
}

}  // namespace

int32_t GetInterfaceList(InterfaceEntry **list) {
  if (!list) return kParamErr;
  *list = nullptr;
  InterfaceTable table;
  int32_t err = ReadInterfaceTable(&table);
  if (err) return err;
  InterfaceEntry *head = nullptr;
  // Points at the link to fill next, first head and then the last entry's next, so appending keeps
  // the order without a special case for an empty list.
  InterfaceEntry **tail = &head;
  bool complete = true;
  auto appendAddress = [&](const InterfaceAddress &address) {
    InterfaceEntry *item = NewEntry(address.name, address.name, address.kernelFlags, address.index);
    // Sets complete to false and returns false in one step; both passes test complete and stop.
    if (!item) return complete = false;
    item->address = address.address;
    SetNetmask(address, item);
    *tail = item;
    tail = &item->next;
    return true;
  };
  auto isEthernet = [](const InterfaceLink *link) {
    return link && link->hardwareType == ARPHRD_ETHER && link->hardwareAddressLength == kEthernetAddressSize;
  };
  // An Ethernet interface: its link entry, then its addresses.
  for (const InterfaceLink &link : table.links) {
    if (!complete) break;
    if (LeftOut(table, link.name, link.kernelFlags) || !isEthernet(&link)) continue;
    // For eth0 the entry is named "eth0.AF_LINK" and displayed as "eth0"; its address entries
    // follow, named plain "eth0".
    InterfaceEntry *entry = NewEntry(link.name + ".AF_LINK", link.name, link.kernelFlags, link.index);
    if (!entry) {
      complete = false;
      break;
    }
    entry->link.family = kLinkAddressFamily;
    memcpy(entry->link.bytes, link.hardwareAddress, kEthernetAddressSize);
    *tail = entry;
    tail = &entry->next;
    // Addresses with index 0 are skipped here and in the second pass.
    for (const InterfaceAddress &address : table.addresses)
      if (address.name == link.name && address.index != 0 && !appendAddress(address)) break;
  }
  // The addresses of other interfaces (a PPP link, a bridge of another kind).
  for (const InterfaceAddress &address : table.addresses) {
    if (!complete) break;
    // Ethernet addresses were added by the first pass and would otherwise appear twice.
    if (isEthernet(FindInterfaceLink(table, address.name)) || address.index == 0 ||
        LeftOut(table, address.name, address.kernelFlags))
      continue;
    appendAddress(address);
  }
  if (!complete) {
    // Entries built so far are freed, and the caller's pointer stays null from the start of the
    // call.
    FreeInterfaceList(head);
    return kNoMemoryErr;
  }
  *list = head;
  return kNoErr;
}

void FreeInterfaceList(InterfaceEntry *list) {
  while (list) {
    // Read before the entry is freed.
    InterfaceEntry *next = list->next;
    free(list->name);
    free(list->displayName);
    free(list);
    list = next;
  }
}

int32_t IPv4ToIndexAndMask(const struct sockaddr *address, uint32_t *index, uint32_t *mask) {
  if (!address || !index || !mask) return kParamErr;
  if (address->sa_family != AF_INET) return kUnsupportedErr;
  // Kept in network byte order like the table's addresses, so the two compare directly; the mask
  // is returned in that order too.
  uint32_t wanted = reinterpret_cast<const struct sockaddr_in *>(address)->sin_addr.s_addr;
  InterfaceTable table;
  int32_t err = ReadInterfaceTable(&table);
  if (err) return err;
  // Loopback and tunnel addresses are searched as well, unlike in the list; the first match wins.
  for (const InterfaceAddress &entry : table.addresses) {
    if (entry.address.ss_family != AF_INET) continue;
    if (reinterpret_cast<const struct sockaddr_in *>(&entry.address)->sin_addr.s_addr != wanted) continue;
    *index = entry.index;
    *mask = entry.netmask.ss_family == AF_INET
                ? reinterpret_cast<const struct sockaddr_in *>(&entry.netmask)->sin_addr.s_addr
                : htonl(0xFFFF0000);
    return kNoErr;
  }
  // No interface has this address, which gives the same error as a null argument.
  return kParamErr;
}
