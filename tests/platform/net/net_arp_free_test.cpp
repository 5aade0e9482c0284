// Whether an address is free, through a probe of the test's own: which
// addresses are probed, in which byte order, and what the answer means.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/net/net_arp.h"

namespace {

constexpr uint32_t kTaken = 0x0A000002;  // 10.0.0.2 answers
constexpr uint32_t kFree = 0x0A000003;   // 10.0.0.3 does not

std::vector<IPAddr> gProbed;
bool gBufferPreset = true;

DWORD FakeProbe(IPAddr destination, IPAddr, void *mac, ULONG *length) {
  gProbed.push_back(destination);
  static const uint8_t kAllOnes[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  gBufferPreset = gBufferPreset && *length == 6 && std::memcmp(mac, kAllOnes, 6) == 0;
  return ntohl(destination) == kTaken ? ERROR_SUCCESS : ERROR_BAD_NET_NAME;
}

class NetArpFreeTest : public testing::Test {
 protected:
  void SetUp() override {
    gProbed.clear();
    gBufferPreset = true;
    previous_ = SetSendARPFunction(FakeProbe);
  }
  void TearDown() override { SetSendARPFunction(previous_); }

  SendARPFunction previous_ = nullptr;
};

TEST_F(NetArpFreeTest, AnAddressIsFreeWhenNobodyAnswersItsProbe) {
  struct Case {
    uint32_t address;
    bool free;
    bool probed;
  } cases[] = {
      {kFree, true, true},
      {kTaken, false, true},
      {0, false, false},           // never probed
      {0xFFFFFFFF, false, false},  // nor the broadcast address
  };
  for (const Case &c : cases) {
    gProbed.clear();
    EXPECT_EQ(IsIPv4AddressFree(c.address), c.free) << std::hex << c.address;
    ASSERT_EQ(gProbed.size(), c.probed ? 1u : 0u) << std::hex << c.address;
    if (c.probed) {
      EXPECT_EQ(gProbed[0], htonl(c.address)) << "the probe takes network byte order";
    }
  }
  EXPECT_TRUE(gBufferPreset) << "the reply buffer is six bytes of all ones";
}

TEST_F(NetArpFreeTest, PickingAnAddressProbesEachTakenOneOnce) {
  struct Case {
    uint32_t first, last, picked;
    size_t probes;
  } cases[] = {
      {kTaken, kTaken, 0, 1},       // every address answers: one probe each
      {kFree, kTaken, kFree, 0},    // either order; the free one is found
      {0, 0, 0, 0},                 // no range, no probe
      {0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFE, 0},
  };
  for (const Case &c : cases) {
    gProbed.clear();
    EXPECT_EQ(PickUnusedIPv4Address(c.first, c.last), c.picked) << std::hex << c.first << "-" << c.last;
    if (c.picked == 0) {
      EXPECT_EQ(gProbed.size(), c.probes);
    }
    EXPECT_LE(gProbed.size(), 2u);
  }
}

}  // namespace
