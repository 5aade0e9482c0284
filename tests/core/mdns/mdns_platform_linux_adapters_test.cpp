// The choice of the addresses that carry multicast DNS, on made-up adapters.
#include "core/mdns/mdns_platform_linux_adapters.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Both flags are needed for an entry to be chosen; the cases drop one of them to make an entry
// unusable.
constexpr uint32_t kUsable = kAdapterUp | kAdapterMulticast;
constexpr uint32_t kLoopback = kUsable | kAdapterLoopback;

// "name index address/prefix flags"
MDNSAdapterEntry Entry(const char *name, uint32_t index, const std::string &cidr, uint32_t flags) {
  // Zeroed first, because the mask bits are or-ed in below and an IPv4 entry fills just the first
  // four bytes.
  MDNSAdapterEntry e{};
  snprintf(e.name, sizeof e.name, "%s", name);
  e.index = index;
  e.flags = flags;
  std::string text = cidr.substr(0, cidr.find('/'));
  int prefix = std::stoi(cidr.substr(cidr.find('/') + 1));
  // A colon occurs in IPv6 text and never in dotted IPv4 text.
  bool v6 = text.find(':') != std::string::npos;
  e.address.type = e.mask.type = v6 ? kMDNSAddressIPv6 : kMDNSAddressIPv4;
  inet_pton(v6 ? AF_INET6 : AF_INET, text.c_str(), e.address.ip);
  // Sets the mask from the highest bit of each byte down: prefix 24 fills bytes 0 to 2 with 0xFF
  // and leaves the rest zero.
  for (int bit = 0; bit < prefix; bit++) e.mask.ip[bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
  return e;
}

std::string Text(const MDNSAdapterEntry &e) {
  char text[INET6_ADDRSTRLEN];
  inet_ntop(e.address.type == kMDNSAddressIPv6 ? AF_INET6 : AF_INET, e.address.ip, text, sizeof text);
  return std::string(e.name) + " " + text;
}

struct SelectionCase {
  const char *name;
  std::vector<MDNSAdapterEntry> entries;
  // Compared as a vector, so the order of the selection counts as well as its members.
  std::vector<std::string> chosen;
};

class AdapterSelection : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(AdapterSelection, EntersTheUsableAddresses) {
  MDNSAdapterList list{};
  list.entries = GetParam().entries;
  std::vector<std::string> chosen;
  // The selection yields pointers, and the named list outlives the loop that reads through them.
  for (const MDNSAdapterEntry *e : MDNSAdapters_Select(list)) chosen.push_back(Text(*e));
  EXPECT_EQ(chosen, GetParam().chosen);
}

// The loopback entries are up and multicast like the others, so only the loopback flag can hold
// them back.
const MDNSAdapterEntry kLo4 = Entry("lo", 1, "127.0.0.1/8", kLoopback);
const MDNSAdapterEntry kLo6 = Entry("lo", 1, "::1/128", kLoopback);

// Both preferences work per address family. A link-local address gives way to a usable routable
// one of the same family on the same adapter; one on another adapter, of the other family or on an
// adapter that is down doesn't count. Loopback fills in for a family that has no other address,
// and it comes after the real adapters even when listed before them, as in LoopbackPerFamily.
INSTANTIATE_TEST_SUITE_P(
    Rules, AdapterSelection,
    ::testing::Values(
        SelectionCase{"LinkLocalBesideRoutableIsSkipped",
                      {Entry("eth0", 2, "169.254.7.7/16", kUsable), Entry("eth0", 2, "10.1.2.3/24", kUsable)},
                      {"eth0 10.1.2.3"}},
        SelectionCase{
            "LinkLocalAloneIsUsed", {Entry("eth0", 2, "169.254.7.7/16", kUsable)}, {"eth0 169.254.7.7"}},
        SelectionCase{"LinkLocalBesideRoutableOfAnotherAdapterIsUsed",
                      {Entry("eth0", 2, "169.254.7.7/16", kUsable), Entry("eth1", 3, "10.1.2.3/24", kUsable)},
                      {"eth0 169.254.7.7", "eth1 10.1.2.3"}},
        SelectionCase{"IPv6LinkLocalBesideGlobalIsSkipped",
                      {Entry("eth0", 2, "fe80::1/64", kUsable), Entry("eth0", 2, "2001:db8::1/64", kUsable),
                       Entry("eth0", 2, "10.1.2.3/24", kUsable)},
                      {"eth0 2001:db8::1", "eth0 10.1.2.3"}},
        SelectionCase{"IPv6LinkLocalBesideRoutableIPv4IsUsed",
                      {Entry("eth0", 2, "10.1.2.3/24", kUsable), Entry("eth0", 2, "fe80::1/64", kUsable)},
                      {"eth0 10.1.2.3", "eth0 fe80::1"}},
        SelectionCase{
            "LinkLocalBesideUnusableRoutableIsUsed",
            {Entry("eth0", 2, "169.254.7.7/16", kUsable), Entry("eth0", 2, "10.1.2.3/24", kAdapterMulticast)},
            {"eth0 169.254.7.7"}},
        SelectionCase{"LoopbackOnlyWhenNothingElse", {kLo4, kLo6}, {"lo 127.0.0.1", "lo ::1"}},
        SelectionCase{"LoopbackPerFamily",
                      {kLo4, kLo6, Entry("eth0", 2, "10.1.2.3/24", kUsable)},
                      {"eth0 10.1.2.3", "lo ::1"}},
        SelectionCase{"DownPointToPointAndNonMulticastAreSkipped",
                      {kLo4, Entry("eth0", 2, "10.1.2.3/24", kAdapterMulticast),
                       Entry("ppp0", 3, "10.9.9.9/32", kUsable | kAdapterPointToPoint),
                       Entry("eth1", 4, "10.4.4.4/24", kAdapterUp)},
                      {"lo 127.0.0.1"}},
        SelectionCase{"MaskOfAnotherFamilyIsSkipped",
                      {[] {
                        MDNSAdapterEntry e = Entry("eth0", 2, "10.1.2.3/24", kUsable);
                        // The entry would be chosen with its own mask; an IPv4 address with an
                        // IPv6 mask is dropped, which leaves the selection empty.
                        e.mask.type = kMDNSAddressIPv6;
                        return e;
                      }()},
                      {}},
        SelectionCase{"NoAdapters", {}, {}}),
    [](const ::testing::TestParamInfo<SelectionCase> &info) { return std::string(info.param.name); });

TEST(LinkLocalAddress, CoversBothFamiliesRanges) {
  // The IPv6 range is fe80::/10, so febf is the last leading group inside it and fec0 the first
  // one outside. For IPv4 the first two bytes decide.
  struct Case {
    const char *cidr;
    bool linkLocal;
  } cases[] = {{"169.254.0.1/16", true}, {"169.255.0.1/16", false}, {"10.0.0.1/8", false},
               {"fe80::1/64", true},     {"febf::1/64", true},      {"fec0::1/64", false}};
  for (const Case &c : cases) {
    MDNSAdapterEntry e = Entry("x", 1, c.cidr, kUsable);
    // Only the address is passed on, so the prefix in the text has no part in the answer.
    EXPECT_EQ(MDNSAddressIsLinkLocal(&e.address), c.linkLocal) << c.cidr;
  }
}

}  // namespace
