/*
 * Decides whether the computer is connected by matching the kernel's default routes against its
 * interfaces. One pass collects interface flags and PPP links from getifaddrs, another collects
 * the device names of default routes from /proc, and the names join the two. Nothing is sent, so a
 * positive answer means a route exists, not that a remote host can be reached.
 */
#include "platform/net/net_connectivity.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <net/route.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

struct Interface {
  unsigned flags = 0;
  bool ppp = false;
};

std::map<std::string, Interface> ReadInterfaces() {
  std::map<std::string, Interface> interfaces;
  struct ifaddrs *first = nullptr;
  if (getifaddrs(&first) != 0) return interfaces;
  std::unique_ptr<struct ifaddrs, void (*)(struct ifaddrs *)> list(first, freeifaddrs);
  for (struct ifaddrs *entry = first; entry; entry = entry->ifa_next) {
    // An interface appears once per address. Only its AF_PACKET entry tells the link type, so the
    // other entries leave ppp as it is.
    Interface &interface = interfaces[entry->ifa_name];
    interface.flags = entry->ifa_flags;
    if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_PACKET) {
      const auto *link = reinterpret_cast<const struct sockaddr_ll *>(entry->ifa_addr);
      interface.ppp = link->sll_hatype == ARPHRD_PPP;
    }
  }
  return interfaces;
}

// A reject route is listed like others but refuses its traffic, so it must not count as a way out.
bool IsUsableRoute(unsigned flags) {
  return (flags & RTF_UP) && !(flags & RTF_REJECT);
}

using File = std::unique_ptr<FILE, int (*)(FILE *)>;

File OpenTable(const char *path) {
  return File(fopen(path, "re"), fclose);
}

// Interfaces of the default routes of both families, read from the kernel's
// routing tables; a table that cannot be read (IPv6 switched off) has none.
std::vector<std::string> ReadDefaultRouteInterfaces() {
  std::vector<std::string> names;
  char line[512];
  if (File file = OpenTable("/proc/net/route")) {
    while (fgets(line, sizeof line, file.get())) {
      char name[IFNAMSIZ + 1];
      unsigned destination, gateway, flags, mask;
      // Iface Destination Gateway Flags RefCnt Use Metric Mask ...; the
      // heading line does not match.
      if (sscanf(line, "%16s %x %x %x %*d %*d %*d %x", name, &destination, &gateway, &flags, &mask) == 5 &&
          destination == 0 && mask == 0 && IsUsableRoute(flags)) {
        names.emplace_back(name);
      }
    }
  }
  if (File file = OpenTable("/proc/net/ipv6_route")) {
    while (fgets(line, sizeof line, file.get())) {
      // The address is 32 hex digits without colons, plus the terminator. Only ::/0 passes: prefix
      // length 0 and all 32 digits 0.
      char destination[33], name[IFNAMSIZ + 1];
      unsigned prefixLength, flags;
      // Destination, prefix length, source, source prefix length, next hop,
      // metric, references, use, flags, device.
      if (sscanf(line, "%32s %x %*s %*x %*s %*x %*x %*x %x %16s", destination, &prefixLength, &flags, name) ==
              4 &&
          prefixLength == 0 && strspn(destination, "0") == 32 && IsUsableRoute(flags)) {
        names.emplace_back(name);
      }
    }
  }
  return names;
}

}  // namespace

BOOL InternetGetConnectedState(DWORD *flags, DWORD /*reserved*/) try {
  std::map<std::string, Interface> interfaces = ReadInterfaces();
  DWORD found = 0;
  for (const std::string &name : ReadDefaultRouteInterfaces()) {
    auto it = interfaces.find(name);
    // The two lists are read at different moments, so a route may name an interface the first one
    // lacks.
    if (it == interfaces.end()) continue;
    const Interface &interface = it->second;
    if (!(interface.flags & IFF_UP) || !(interface.flags & IFF_RUNNING) || (interface.flags & IFF_LOOPBACK))
      continue;
    // Default routes through both eth0 and ppp0 give 0x02 | 0x01, and with the configured bit
    // *flags is 0x43.
    found |= interface.ppp ? INTERNET_CONNECTION_MODEM : INTERNET_CONNECTION_LAN;
  }
  if (found) {
    if (flags) *flags = found | INTERNET_CONNECTION_CONFIGURED;
    return TRUE;
  }
  // Without a usable default route, a PPP link in any state still reports 0x41, though the result
  // is FALSE.
  bool pppLink = false;
  for (const auto &entry : interfaces) pppLink = pppLink || entry.second.ppp;
  if (flags) *flags = pppLink ? INTERNET_CONNECTION_MODEM | INTERNET_CONNECTION_CONFIGURED : 0;
  return FALSE;
} catch (const std::bad_alloc &) {
  if (flags) *flags = 0;
  return FALSE;
}
