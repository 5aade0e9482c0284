// The agent's list of this computer's interfaces: one entry per address,
// and before the addresses of an Ethernet interface a link entry with its
// hardware address. Loopback interfaces and tunnels are left out. Any thread.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>

// Flags of an entry.
constexpr uint32_t kInterfaceUp = 0x1;
constexpr uint32_t kInterfaceLoopback = 0x4;
constexpr uint32_t kInterfaceMulticast = 0x10;

// The family of a link entry's address.
constexpr uint16_t kLinkAddressFamily = 32;

// A link entry's address: family kLinkAddressFamily and 6 bytes.
struct LinkLayerAddress {
  uint16_t family;
  uint8_t bytes[6];
};

struct InterfaceEntry {
  InterfaceEntry *next;
  char *name;         // the interface's name; "<name>.AF_LINK" for a link entry
  char *displayName;  // UTF-8, "?" when the name is no text
  uint32_t flags;     // kInterface*
  union {
    struct sockaddr_storage address;  // AF_INET or AF_INET6
    LinkLayerAddress link;
  };
  struct sockaddr_storage netmask;  // IPv4: the address's mask (255.255.0.0 when unknown); IPv6: from its prefix
  uint32_t ipv4Index;
  uint32_t ipv6Index;
};

// kNoMemoryErr, or the errno of reading the kernel's list. *list is null for
// a computer without other interfaces; FreeInterfaceList frees it.
int32_t GetInterfaceList(InterfaceEntry **list);
void FreeInterfaceList(InterfaceEntry *list);

// The interface index and netmask of one of this computer's IPv4
// addresses (in network order). kUnsupportedErr for an address that is not
// IPv4, kParamErr when no interface has it.
int32_t IPv4ToIndexAndMask(const struct sockaddr *address, uint32_t *index, uint32_t *mask);
