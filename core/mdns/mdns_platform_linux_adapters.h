// The addresses of this computer's adapters as the platform layer sees them
// (from getifaddrs and the kernel's interface flags), and the choice of the
// ones that carry multicast DNS. The choice is a pure function so that every
// rule can be tried on made-up adapters. Any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "core/mdns/mdns_platform_linux.h"

// Adapter flags of an entry.
constexpr uint32_t kAdapterUp = 0x01;
constexpr uint32_t kAdapterLoopback = 0x04;
constexpr uint32_t kAdapterPointToPoint = 0x08;
constexpr uint32_t kAdapterMulticast = 0x10;
// Up and multicast, not point-to-point: the flags of a usable entry, masked.
constexpr uint32_t kAdapterUsableMask = kAdapterUp | kAdapterPointToPoint | kAdapterMulticast;
constexpr uint32_t kAdapterUsable = kAdapterUp | kAdapterMulticast;

constexpr size_t kLinkLayerAddressSize = 6;

struct MDNSAdapterEntry {
  char name[kMDNSInterfaceNameSize];
  uint32_t index;
  uint32_t flags;  // kAdapter*
  MDNSAddress address;
  MDNSAddress mask;
};

struct MDNSAdapterList {
  std::vector<MDNSAdapterEntry> entries;  // one per IPv4 or IPv6 address
  bool haveLinkLayer;                     // the first 6-byte link-layer address, for the fallback name
  uint8_t linkLayer[kLinkLayerAddressSize];
};

// Reads the adapters: every address of family IPv4 and IPv6 of an interface
// that is not a tunnel, with the kernel's flags (up means up and running;
// loopback counts as multicast-capable). 0, or the errno of getifaddrs.
int32_t MDNSAdapters_Read(MDNSAdapterList *list);

// The entries that are entered, in order: usable ones (kAdapterUsable),
// without a link-local address beside a routable one of the same family on
// the same adapter, loopback entries only for a family that has no other.
std::vector<const MDNSAdapterEntry *> MDNSAdapters_Select(const MDNSAdapterList &list);

// 169.254/16 or FE80::/10.
bool MDNSAddressIsLinkLocal(const MDNSAddress *address);
