// Links of a private network for the stack's netns tests (EnterPrivateNetwork
// first): veth pairs, their addresses and the kernel's settings.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/mdns/mdns_types.h"
#include "tests/support/private_network.h"

inline bool Ip(const std::string &arguments) {
  bool ok = RunIp(arguments);
  EXPECT_TRUE(ok) << "ip " << arguments;
  return ok;
}

// A veth pair with multicast on, both ends up.
inline void AddPair(const char *a, const char *b) {
  Ip(std::string("link add ") + a + " type veth peer name " + b);
  for (const char *end : {a, b}) Ip(std::string("link set ") + end + " multicast on up");
  WaitForLinkRunning(a, true);
  WaitForLinkRunning(b, true);
}

// The link-local IPv6 address of the interface as text, "" when it has none.
inline std::string LinkLocalOf(const char *interface) {
  std::string command = std::string("ip -6 -o addr show dev ") + interface + " scope link";
  FILE *pipe = popen(command.c_str(), "r");
  char line[512] = "";
  std::string address;
  if (pipe != nullptr && fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    size_t at = text.find("inet6 ");
    if (at != std::string::npos) address = text.substr(at + 6, text.find('/', at) - at - 6);
  }
  if (pipe != nullptr) pclose(pipe);
  return address;
}

inline MDNSAddress AddressFromText(const char *text) {
  MDNSAddress a{};
  a.type = strchr(text, ':') != nullptr ? kMDNSAddressIPv6 : kMDNSAddressIPv4;
  inet_pton(a.type == kMDNSAddressIPv6 ? AF_INET6 : AF_INET, text, a.ip);
  return a;
}

// Writes a setting under /proc/sys ("net/ipv6/conf/all/accept_dad").
inline bool WriteSysctl(const std::string &key, const char *value) {
  FILE *file = fopen(("/proc/sys/" + key).c_str(), "w");
  if (file == nullptr) return false;
  bool ok = fputs(value, file) >= 0;
  return fclose(file) == 0 && ok;
}
