// Text forms of a resolved address list, as discovery stores them in a
// station: the first IPv4 address, and the first link-local IPv6 address or
// else the first other IPv6 address. Pure functions; any thread.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The texts of the addresses in their order; null entries and families other
// than IPv4 and IPv6 are skipped. With a port of 0 or more it is set in each
// address first; -1 keeps the ports of the list. An output is emptied when
// the list holds no address of its kind; either may be null.
void GetAddressTextsOfAddresses(std::span<const sockaddr *const> addresses, int32_t port, std::string *ipv4Text,
                                std::string *ipv6Text);

// The same over a linked address list whose entries carry `next` and
// `address` (TallyhoAddressEntry, as TallyhoManager_Resolve returns it).
template <typename Entry>
void GetAddressTexts(const Entry *list, int32_t port, std::string *ipv4Text, std::string *ipv6Text) {
  std::vector<const sockaddr *> addresses;
  for (const Entry *entry = list; entry != nullptr; entry = entry->next) addresses.push_back(entry->address);
  GetAddressTextsOfAddresses(addresses, port, ipv4Text, ipv6Text);
}

template <typename Entry>
void GetAddressTextsNoPort(const Entry *list, std::string *ipv4Text, std::string *ipv6Text) {
  GetAddressTexts(list, -1, ipv4Text, ipv6Text);
}
