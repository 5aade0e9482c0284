// This computer's interfaces as the kernel lists them (getifaddrs): each
// interface's link-layer entry (index, kernel flags, hardware type and
// address) and each IPv4 and IPv6 address with its netmask. The multicast
// DNS stack and the agent build their own views on it. Any thread.
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct InterfaceLink {
  std::string name;
  uint32_t index;
  unsigned int kernelFlags;     // IFF_*
  unsigned short hardwareType;  // ARPHRD_*
  uint8_t hardwareAddress[8];
  size_t hardwareAddressLength;
};

struct InterfaceAddress {
  std::string name;
  uint32_t index;  // 0 when the interface is gone meanwhile
  unsigned int kernelFlags;
  struct sockaddr_storage address;  // AF_INET or AF_INET6
  struct sockaddr_storage netmask;  // family 0 when the kernel gives none
};

struct InterfaceTable {
  std::vector<InterfaceLink> links;
  std::vector<InterfaceAddress> addresses;  // in the kernel's order
};

// 0, or the errno of getifaddrs.
int32_t ReadInterfaceTable(InterfaceTable *table);

// Tunnels (IPIP, IPv6-in-IPv6, SIT, GRE): they carry no local discovery.
bool IsTunnelHardware(unsigned short hardwareType);
// The link of the named interface; null when it has none.
const InterfaceLink *FindInterfaceLink(const InterfaceTable &table, const std::string &name);
