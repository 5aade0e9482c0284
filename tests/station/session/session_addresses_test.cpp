/*
 * Tests the address helpers of the session: which IPv4 addresses are public, which security modes
 * are WPA, how a free address is found by ARP probes, and how a default station name is made. The
 * probe function is replaced by one that records its targets and answers from a set, so no packet
 * is sent and the order of probing can be checked. Addresses are in host order except where the
 * probe receives them.
 */
#include "station/session/session_addresses.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <set>
#include <vector>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "platform/net/net_arp.h"
#include "station/common/station_errors.h"

namespace {

using four_char_codes::C;

// Builds an address in host order; Ip(10, 0, 1, 1) is 0x0A000101.
constexpr uint32_t Ip(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return a << 24 | b << 16 | c << 8 | d; }

TEST(SessionAddressesTest, PublicAddresses) {
  struct Case {
    uint32_t address;
    bool isPublic;
  } cases[] = {
      {Ip(10, 1, 2, 3), false},     {Ip(172, 31, 0, 1), false},   {Ip(172, 16, 0, 0), false},
      {Ip(192, 168, 5, 1), false},  {Ip(169, 254, 1, 1), false},  {0, false},
      {0xFFFFFFFF, false},          {Ip(17, 1, 2, 3), true},      {Ip(172, 32, 0, 1), true},
      {Ip(172, 15, 255, 255), true}, {Ip(169, 253, 1, 1), true},  {Ip(11, 0, 0, 1), true},
  };
  for (const Case &c : cases) EXPECT_EQ(IsPublicIPv4Address(c.address), c.isPublic) << std::hex << c.address;
}

TEST(SessionAddressesTest, WPASecurityModes) {
  for (int32_t mode = 0; mode <= 10; ++mode) EXPECT_EQ(IsWPASecurityMode(mode), mode >= 4 && mode <= 8) << mode;
}

// Every probe is recorded (host order); the addresses in `silent` do not
// answer.
std::vector<uint32_t> gProbed;
std::set<uint32_t> gSilent;

// Success means that some host answered, so the address is taken; the error stands for silence,
// and a silent address is free to use.
DWORD RecordingProbe(IPAddr destination, IPAddr, void *, ULONG *) {
  gProbed.push_back(ntohl(destination));
  return gSilent.count(ntohl(destination)) != 0 ? ERROR_BAD_NET_NAME : ERROR_SUCCESS;
}

class ProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gProbed.clear();
    gSilent.clear();
    previous_ = SetSendARPFunction(RecordingProbe);
  }
  // The probe function is global, so the previous one must be put back for tests that run later.
  void TearDown() override { SetSendARPFunction(previous_); }

  // The probes from index begin, sorted.
  static std::vector<uint32_t> Sorted(size_t begin, size_t end) {
    std::vector<uint32_t> part(gProbed.begin() + begin, gProbed.begin() + end);
    std::sort(part.begin(), part.end());
    return part;
  }
  // Both ends are included. last must be below 0xFFFFFFFF, because a has to step past it for the
  // loop to end.
  static std::vector<uint32_t> Range(uint32_t first, uint32_t last) {
    std::vector<uint32_t> range;
    for (uint32_t a = first; a <= last; ++a) range.push_back(a);
    return range;
  }

  SendARPFunction previous_ = nullptr;
};

TEST_F(ProbeTest, ChooseProbesAboveTheAddressFirst) {
  // Nobody is free: every range is probed whole, in its turn.
  EXPECT_EQ(ChooseUnusedIPv4Address(Ip(10, 0, 1, 1), Ip(10, 0, 1, 1), 0xFFFFFF00), 0u);
  // 222 addresses from .33 to .254, then 31 from .2 to .32, and the station's own .1 last. The
  // order within a range is random, so the parts are sorted before comparing.
  ASSERT_EQ(gProbed.size(), 222u + 31u + 1u);
  EXPECT_EQ(Sorted(0, 222), Range(Ip(10, 0, 1, 33), Ip(10, 0, 1, 254)));
  EXPECT_EQ(Sorted(222, 253), Range(Ip(10, 0, 1, 2), Ip(10, 0, 1, 32)));
  EXPECT_EQ(gProbed.back(), Ip(10, 0, 1, 1));
}

TEST_F(ProbeTest, ChooseNearTheEndOfTheSubnetThenFromTheRangeStart) {
  gSilent = {Ip(192, 168, 1, 20)};
  EXPECT_EQ(ChooseUnusedIPv4Address(Ip(192, 168, 1, 10), Ip(192, 168, 1, 250), 0xFFFFFF00), Ip(192, 168, 1, 20));
  // From .250 only four addresses are left before the broadcast address; they are tried first,
  // then the search turns to .10 through .250.
  EXPECT_EQ(Sorted(0, 4), Range(Ip(192, 168, 1, 251), Ip(192, 168, 1, 254)));
  for (size_t i = 4; i < gProbed.size(); ++i) {
    EXPECT_GE(gProbed[i], Ip(192, 168, 1, 10));
    EXPECT_LE(gProbed[i], Ip(192, 168, 1, 250));
  }
}

TEST_F(ProbeTest, PickTakesEitherOrderAndNeverTheAllZeroOrAllOnesAddress) {
  EXPECT_EQ(PickUnusedIPv4Address(0, 0), 0u);
  EXPECT_TRUE(gProbed.empty());
  // The ends are given in reverse order and 0 is left out, so 1 and 2 are probed.
  EXPECT_EQ(PickUnusedIPv4Address(2, 0), 0u);
  EXPECT_EQ(Sorted(0, gProbed.size()), Range(1, 2));
  gProbed.clear();
  EXPECT_EQ(PickUnusedIPv4Address(0xFFFFFFFF, 0xFFFFFFFD), 0u);
  EXPECT_EQ(Sorted(0, gProbed.size()), Range(0xFFFFFFFD, 0xFFFFFFFE));
  gProbed.clear();
  gSilent = {Ip(10, 0, 0, 7)};
  EXPECT_EQ(PickUnusedIPv4Address(Ip(10, 0, 0, 7), Ip(10, 0, 0, 7)), Ip(10, 0, 0, 7));
}

// The range holds 7 * 256 + 232 = 2024 addresses. The sorted list shows that none is missed or
// probed twice, and with so many a random order coming out sorted is practically impossible.
TEST_F(ProbeTest, PickProbesEveryAddressOnceInRandomOrder) {
  EXPECT_EQ(PickUnusedIPv4Address(Ip(10, 0, 0, 1), Ip(10, 0, 7, 232)), 0u);
  EXPECT_EQ(Sorted(0, gProbed.size()), Range(Ip(10, 0, 0, 1), Ip(10, 0, 7, 232)));
  EXPECT_FALSE(std::is_sorted(gProbed.begin(), gProbed.end()));
}

// The suffix is taken from the network name only if flag 0x40 is set and the name has the default
// form; otherwise it comes from the last three bytes of the radio address, here "abcdef".
TEST(DefaultDeviceNameTest, FromTheDefaultNetworkNameOfAnUnconfiguredStation) {
  struct Case {
    int32_t flags;
    const char *networkName;
    const char *expected;
  } cases[] = {
      {0x40, "Corva Network 1a2b3c", "Base Station 1a2b3c"},
      {0x40, "Kitchen", "Base Station abcdef"},
      {0x00, "Corva Network 1a2b3c", "Base Station abcdef"},
  };
  for (const Case &c : cases) {
    BaseStation station;
    ASSERT_EQ(station.SetIntProperty(C("syWD"), 120, kModeDevice), 0);
    ASSERT_EQ(station.SetIntProperty(C("syFl"), c.flags, kModeDevice), 0);
    ASSERT_EQ(station.SetStringProperty(C("raMA"), "00:11:24:AB:CD:EF", kModeDevice), 0);
    ASSERT_EQ(station.SetStringProperty(C("raNm"), c.networkName, kModeDevice), 0);
    KVTypeRef name = nullptr;
    ASSERT_EQ(GetDefaultDeviceName(&station, &name), 0) << c.networkName;
    EXPECT_STREQ(KVStringGetCStringPtr(name, kKVStringEncodingUTF8), c.expected) << c.networkName;
    KVRelease(name);
  }
  BaseStation unknown;
  KVTypeRef name = nullptr;
  // A station without any values yields an error and a null name, so there is nothing to release.
  EXPECT_EQ(GetDefaultDeviceName(&unknown, &name), kBadArgumentErr);
  EXPECT_EQ(name, nullptr);
}

}  // namespace
