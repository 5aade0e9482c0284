// GetAdaptersInfo and GetAdaptersAddresses: the lists they pack from a
// lookup, their buffer sizes, and the machine's own loopback adapter.
#include "platform/net/net_adapters.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

uint32_t Address(const char *text) {
  in_addr value{};
  inet_pton(AF_INET, text, &value);
  return value.s_addr;
}

// The two entries differ on purpose. wlan0 has a hardware address but no IP address, and eth0 has
// two IP addresses, one more than an IP_ADAPTER_INFO holds in itself. Each mask belongs to the
// address at the same position in the other list.
bool TwoAdapters(std::vector<NetAdapter> *adapters) {
  *adapters = {NetAdapter{"wlan0", 3, {0, 0x11, 0x22, 0x33, 0x44, 0x55}, {}, {}},
               NetAdapter{"eth0",
                          2,
                          {2, 4, 6, 8, 10, 12},
                          {Address("192.168.1.20"), Address("10.0.0.7")},
                          {Address("255.255.255.0"), Address("255.0.0.0")}}};
  return true;
}

// The hardware address is left empty, which the adapter structures have to show as a length of 0
// while the IP address is still listed.
bool TunnelWithoutHardwareAddress(std::vector<NetAdapter> *adapters) {
  *adapters = {NetAdapter{"tun0", 9, {}, {Address("10.8.0.2")}, {Address("255.255.255.255")}}};
  return true;
}

// Succeeds and leaves the list as it was given. FailingLookup reports failure instead, and the
// tests expect the same ERROR_NO_DATA for both.
bool NoAdapters(std::vector<NetAdapter> *) {
  return true;
}
bool FailingLookup(std::vector<NetAdapter> *) {
  return false;
}

class NetAdaptersTest : public ::testing::Test {
 protected:
  // The lookup is a setting shared by the whole process, so a fake one left in place would reach
  // the next test. The loopback test sets no lookup and counts on finding the machine's real
  // adapters.
  void TearDown() override { SetAdapterLookupFunction(nullptr); }
};

TEST_F(NetAdaptersTest, AdaptersAreListedWithTheirAddressesAsText) {
  SetAdapterLookupFunction(TwoAdapters);
  ULONG size = 0;
  ASSERT_EQ(GetAdaptersInfo(nullptr, &size), ERROR_BUFFER_OVERFLOW);
  // Each adapter takes one IP_ADAPTER_INFO, which has room for a first address inside it. Only
  // eth0's second address needs an IP_ADDR_STRING of its own, and wlan0 without addresses adds
  // nothing.
  EXPECT_EQ(size, 2 * sizeof(IP_ADAPTER_INFO) + sizeof(IP_ADDR_STRING));
  std::vector<BYTE> buffer(size);
  // One byte too few must be refused like no buffer at all, and the needed size is written back
  // over the short one.
  ULONG small = size - 1;
  auto *info = reinterpret_cast<IP_ADAPTER_INFO *>(buffer.data());
  EXPECT_EQ(GetAdaptersInfo(info, &small), ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(small, size);
  ASSERT_EQ(GetAdaptersInfo(info, &size), 0u);
  EXPECT_STREQ(info->AdapterName, "wlan0");
  EXPECT_EQ(info->Index, 3u);
  EXPECT_EQ(info->AddressLength, 6u);
  EXPECT_EQ(info->Address[5], 0x55);
  // No address: "0.0.0.0".
  EXPECT_STREQ(info->IpAddressList.IpAddress.String, "0.0.0.0");
  EXPECT_EQ(info->IpAddressList.Next, nullptr);
  const IP_ADAPTER_INFO *second = info->Next;
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(second->AdapterName, "eth0");
  EXPECT_STREQ(second->IpAddressList.IpAddress.String, "192.168.1.20");
  EXPECT_STREQ(second->IpAddressList.IpMask.String, "255.255.255.0");
  ASSERT_NE(second->IpAddressList.Next, nullptr);
  EXPECT_STREQ(second->IpAddressList.Next->IpAddress.String, "10.0.0.7");
  EXPECT_STREQ(second->IpAddressList.Next->IpMask.String, "255.0.0.0");
  EXPECT_EQ(second->Next, nullptr);
}

TEST_F(NetAdaptersTest, AdapterWithoutHardwareAddress) {
  SetAdapterLookupFunction(TunnelWithoutHardwareAddress);
  IP_ADAPTER_INFO info;
  // One structure is enough here, because the tunnel's single address fits in the list head inside
  // it.
  ULONG size = sizeof info;
  ASSERT_EQ(GetAdaptersInfo(&info, &size), 0u);
  EXPECT_STREQ(info.AdapterName, "tun0");
  EXPECT_EQ(info.AddressLength, 0u);
  EXPECT_STREQ(info.IpAddressList.IpAddress.String, "10.8.0.2");
}

TEST_F(NetAdaptersTest, NoAdapterAndFailedLookupGiveNoData) {
  // The buffer is large enough for several adapters, so a missing result cannot be put down to its
  // size.
  ULONG size = 4096;
  std::vector<BYTE> buffer(size);
  auto *info = reinterpret_cast<IP_ADAPTER_INFO *>(buffer.data());
  EXPECT_EQ(GetAdaptersInfo(info, nullptr), ERROR_INVALID_PARAMETER);
  SetAdapterLookupFunction(NoAdapters);
  EXPECT_EQ(GetAdaptersInfo(info, &size), ERROR_NO_DATA);
  SetAdapterLookupFunction(FailingLookup);
  EXPECT_EQ(GetAdaptersInfo(info, &size), ERROR_NO_DATA);
}

TEST_F(NetAdaptersTest, LoopbackAdapterOfThisMachineHasItsAddress) {
  ULONG size = 0;
  // How many adapters the machine has is not known beforehand, so a first call without a buffer
  // asks for the size.
  ASSERT_EQ(GetAdaptersInfo(nullptr, &size), ERROR_BUFFER_OVERFLOW);
  std::vector<BYTE> buffer(size);
  auto *info = reinterpret_cast<IP_ADAPTER_INFO *>(buffer.data());
  ASSERT_EQ(GetAdaptersInfo(info, &size), 0u);
  const IP_ADAPTER_INFO *loopback = info;
  while (loopback != nullptr && strcmp(loopback->AdapterName, "lo") != 0) loopback = loopback->Next;
  // The walk ends at null when no adapter is called "lo"; stopping here keeps the next lines from
  // reading through that null.
  ASSERT_NE(loopback, nullptr);
  EXPECT_STREQ(loopback->IpAddressList.IpAddress.String, "127.0.0.1");
  // Linux numbers its interfaces from 1, so 0 would mean that the index was not filled in.
  EXPECT_NE(loopback->Index, 0u);
}

TEST_F(NetAdaptersTest, AddressesListTheAdaptersByNameWithTheirHardwareAddress) {
  SetAdapterLookupFunction(TwoAdapters);
  // The size admits to one entry although the buffer has two, so the first call must report an
  // overflow and raise the size to what two entries need. The second call then uses that size
  // unchanged.
  ULONG size = sizeof(IP_ADAPTER_ADDRESSES);
  std::vector<IP_ADAPTER_ADDRESSES> buffer(2);
  // With these parts left out, the expected size is exactly the two structures, with nothing
  // packed behind them.
  const ULONG flags = GAA_FLAG_SKIP_UNICAST | GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST |
                      GAA_FLAG_SKIP_DNS_SERVER | GAA_FLAG_SKIP_FRIENDLY_NAME;
  ASSERT_EQ(GetAdaptersAddresses(AF_UNSPEC, flags, nullptr, buffer.data(), &size), ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(size, 2 * sizeof(IP_ADAPTER_ADDRESSES));
  ASSERT_EQ(GetAdaptersAddresses(AF_UNSPEC, flags, nullptr, buffer.data(), &size), 0u);
  EXPECT_EQ(buffer[0].Length, sizeof(IP_ADAPTER_ADDRESSES));
  EXPECT_STREQ(buffer[0].AdapterName, "wlan0");
  EXPECT_EQ(buffer[0].IfIndex, 3u);
  EXPECT_EQ(buffer[0].PhysicalAddressLength, 6u);
  EXPECT_EQ(buffer[0].PhysicalAddress[5], 0x55);
  // The entries lie next to each other in the caller's buffer and are linked there, in the order
  // the lookup gave them.
  ASSERT_EQ(buffer[0].Next, &buffer[1]);
  EXPECT_STREQ(buffer[1].AdapterName, "eth0");
  EXPECT_EQ(buffer[1].Next, nullptr);
}

TEST_F(NetAdaptersTest, AddressesRefuseBadArgumentsAndReportNoData) {
  IP_ADAPTER_ADDRESSES entry;
  ULONG size = sizeof entry;
  EXPECT_EQ(GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, &entry, nullptr), ERROR_INVALID_PARAMETER);
  // The size is valid here, so the refusal is due to the address family: AF_UNIX is turned down,
  // while AF_UNSPEC and AF_INET are accepted below.
  EXPECT_EQ(GetAdaptersAddresses(AF_UNIX, 0, nullptr, &entry, &size), ERROR_INVALID_PARAMETER);
  SetAdapterLookupFunction(TunnelWithoutHardwareAddress);
  // No skip flags are given, yet the tunnel with its one address still fits into a single entry.
  ASSERT_EQ(GetAdaptersAddresses(AF_INET, 0, nullptr, &entry, &size), 0u);
  EXPECT_EQ(entry.PhysicalAddressLength, 0u);
  SetAdapterLookupFunction(NoAdapters);
  EXPECT_EQ(GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, &entry, &size), ERROR_NO_DATA);
  SetAdapterLookupFunction(FailingLookup);
  EXPECT_EQ(GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, &entry, &size), ERROR_NO_DATA);
}

}  // namespace
