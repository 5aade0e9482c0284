/*
 * Feeds hand-built address lists to GetAddressTexts and checks the one IPv4 and one IPv6 text it
 * picks, with the port kept, replaced or dropped.
 */
#include "station/discovery/address_texts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/net/sock_addr.h"

namespace {

// The shape of the resolver's list entries.
struct Entry {
  Entry *next;
  char *text;
  sockaddr *address;
};

struct List {
  explicit List(const std::vector<const char *> &texts) {
    // Both vectors get their full size before any address is taken, because the entries point into
    // them and a later reallocation would leave those pointers dangling.
    storage.resize(texts.size());
    entries.resize(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
      size_t length = 0;
      sockaddr *address = reinterpret_cast<sockaddr *>(&storage[i]);
      // A null or unreadable text becomes an entry with a null address, which the lookup has to
      // step over.
      bool numeric = texts[i] != nullptr && TextToSockAddr(texts[i], address, sizeof storage[i], &length) == 0;
      entries[i] = {i + 1 < texts.size() ? &entries[i + 1] : nullptr, nullptr, numeric ? address : nullptr};
    }
  }
  const Entry *head() const { return entries.empty() ? nullptr : &entries[0]; }
  std::vector<sockaddr_storage> storage;
  std::vector<Entry> entries;
};

TEST(AddressTexts, FirstOfEachKindLinkLocalPreferred) {
  struct Case {
    std::vector<const char *> list;
    int32_t port;
    const char *ipv4;
    const char *ipv6;
  } cases[] = {
      {{"2001:db8::1", "fe80::1", "10.0.1.1", "10.0.1.2"}, -1, "10.0.1.1", "fe80::1"},
      {{"fe80::1", "2001:db8::1"}, -1, "", "fe80::1"},
      {{"2001:db8::1", "2001:db8::2", nullptr}, -1, "", "2001:db8::1"},
      {{"febf::1", "fec0::1"}, -1, "", "febf::1"},
      {{"10.0.1.1:5009", "[2001:db8::1]:5009"}, -1, "10.0.1.1:5009", "[2001:db8::1]:5009"},
      {{"10.0.1.1:80", "2001:db8::1"}, 5009, "10.0.1.1:5009", "[2001:db8::1]:5009"},
      {{"10.0.1.1:80"}, 0, "10.0.1.1", ""},
      {{}, -1, "", ""},
  };
  for (const Case &c : cases) {
    List list(c.list);
    // The old contents prove that a kind missing from the list is written as empty, not left
    // alone.
    std::string ipv4 = "old", ipv6 = "old";
    GetAddressTexts(list.head(), c.port, &ipv4, &ipv6);
    EXPECT_EQ(ipv4, c.ipv4);
    EXPECT_EQ(ipv6, c.ipv6);
  }
  List list({"10.0.1.1:80"});
  std::string ipv4;
  GetAddressTextsNoPort(list.head(), &ipv4, nullptr);
  EXPECT_EQ(ipv4, "10.0.1.1:80");
}

}  // namespace
