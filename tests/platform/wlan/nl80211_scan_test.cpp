// Reading the kernel's scan dump from built nl80211 datagrams: elements by
// BSSID, and every length that passes what holds it refused.
#include "platform/wlan/nl80211_scan.h"

#include <gtest/gtest.h>
#include <linux/genetlink.h>
#include <linux/netlink.h>
#include <linux/nl80211.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/wlan/wlan.h"

namespace {

// Builds netlink datagrams byte by byte and hands them to the scan reader, so no wireless hardware
// is needed. Attribute and Message wrap a body in a header and pad it, ScanResult nests them into
// one BSS, and the tests join, damage or cut the results. The reader adds to a map that the caller
// keeps between datagrams and reports the end of the dump through a separate flag. The family
// number is arbitrary here; it has to equal the type of the messages meant to be read.
constexpr uint16_t kFamily = 28;

using Bytes = std::vector<uint8_t>;

void Append(Bytes *to, const void *data, size_t length) {
  const auto *bytes = static_cast<const uint8_t *>(data);
  to->insert(to->end(), bytes, bytes + length);
}

// The header's length counts header and body but not the padding that follows. A 6-byte BSSID
// gives length 10 in 12 bytes, so the next attribute starts at a multiple of four.
Bytes Attribute(uint16_t type, const Bytes &body) {
  nlattr header{static_cast<uint16_t>(NLA_HDRLEN + body.size()), type};
  Bytes attribute;
  Append(&attribute, &header, sizeof header);
  Append(&attribute, body.data(), body.size());
  attribute.resize(NLA_ALIGN(attribute.size()));
  return attribute;
}

Bytes Message(uint16_t type, const Bytes &payload) {
  nlmsghdr header{static_cast<uint32_t>(NLMSG_HDRLEN + payload.size()), type, NLM_F_MULTI, 1, 0};
  Bytes message;
  Append(&message, &header, sizeof header);
  Append(&message, payload.data(), payload.size());
  message.resize(NLMSG_ALIGN(message.size()));
  return message;
}

// One NEW_SCAN_RESULTS message for a BSS.
Bytes ScanResult(const Bytes &bssid, const Bytes &probeElements, const Bytes &beaconElements = {}) {
  Bytes nest = Attribute(NL80211_BSS_BSSID, bssid);
  // An empty list leaves the attribute out altogether instead of writing one with no body.
  if (!probeElements.empty()) {
    Bytes attribute = Attribute(NL80211_BSS_INFORMATION_ELEMENTS, probeElements);
    nest.insert(nest.end(), attribute.begin(), attribute.end());
  }
  if (!beaconElements.empty()) {
    Bytes attribute = Attribute(NL80211_BSS_BEACON_IES, beaconElements);
    nest.insert(nest.end(), attribute.begin(), attribute.end());
  }
  genlmsghdr generic{NL80211_CMD_NEW_SCAN_RESULTS, 1, 0};
  Bytes payload;
  Append(&payload, &generic, sizeof generic);
  // Interface index 3 in little-endian bytes. This attribute goes before the BSS nest, and the
  // BSSID comes first within the nest; the offsets in the refusal test count on that order.
  Bytes ifindex = Attribute(NL80211_ATTR_IFINDEX, {3, 0, 0, 0});
  payload.insert(payload.end(), ifindex.begin(), ifindex.end());
  Bytes bss = Attribute(NL80211_ATTR_BSS, nest);
  payload.insert(payload.end(), bss.begin(), bss.end());
  return Message(kFamily, payload);
}

Bytes Done() { return Message(NLMSG_DONE, {0, 0, 0, 0}); }

const Bytes kBssidA = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x01};
const Bytes kBssidB = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x02};
const Bytes kElementsA = {0, 4, 'B', 'a', 's', 'e', 221, 7, 0x0A, 0x57, 0x44, 1, 108, 0, 2};
const Bytes kBeaconB = {0, 3, 'L', 'a', 'b'};

WlanBSSID Key(const Bytes &bssid) {
  WlanBSSID key;
  // Copies whatever it is given, so the BSSID must not be longer than the key.
  std::copy(bssid.begin(), bssid.end(), key.begin());
  return key;
}

}  // namespace

TEST(Nl80211ScanTest, ElementsByBssid) {
  // The beacon elements given here as well must not appear in the result, because the BSS has
  // probe response elements.
  Bytes datagram = ScanResult(kBssidA, kElementsA, {7, 1, 1});
  Bytes second = ScanResult(kBssidB, {}, kBeaconB);
  datagram.insert(datagram.end(), second.begin(), second.end());
  Bytes other = Message(kFamily + 1, {1, 2, 3, 4});  // another family's message is skipped
  datagram.insert(datagram.end(), other.begin(), other.end());

  WlanScanElements elements;
  bool done = false;
  ASSERT_EQ(Nl80211_ReadScanDatagram(datagram.data(), datagram.size(), kFamily, &elements, &done), ERROR_SUCCESS);
  EXPECT_FALSE(done);
  ASSERT_EQ(elements.size(), 2u);
  EXPECT_EQ(elements[Key(kBssidA)], kElementsA);  // probe response elements before beacon ones
  EXPECT_EQ(elements[Key(kBssidB)], kBeaconB);

  // The end comes in a datagram of its own; until then the flag stays false even though every
  // message so far was read.
  Bytes end = Done();
  ASSERT_EQ(Nl80211_ReadScanDatagram(end.data(), end.size(), kFamily, &elements, &done), ERROR_SUCCESS);
  EXPECT_TRUE(done);
}

TEST(Nl80211ScanTest, LengthsPastTheirHolderAreRefused) {
  const Bytes whole = ScanResult(kBssidA, kElementsA);
  // With a 16-byte message header and a 4-byte generic one, the attributes start at 20. The
  // interface index takes 8, so the nest starts at 28, its BSSID at 32 and, after 4 + 8 bytes, the
  // elements at 44. The whole message is 64 bytes long.
  const size_t payload = NLMSG_HDRLEN + GENL_HDRLEN;
  const size_t ifindexLength = NLA_HDRLEN + 4;
  const size_t bss = payload + ifindexLength;
  struct Case {
    const char *title;
    size_t offset;  // of a 16-bit length (a 32-bit one for the message header)
    uint32_t length;
  } cases[] = {
      {"message longer than the datagram", 0, static_cast<uint32_t>(whole.size() + 4)},
      {"message shorter than its header", 0, 8},
      {"attribute past the message", payload, 200},
      {"nest past its attribute", bss, static_cast<uint16_t>(whole.size())},
      {"elements past the nest", bss + NLA_HDRLEN + NLA_HDRLEN + 8, 300},
      {"attribute shorter than its header", payload, 2},
  };
  for (const Case &c : cases) {
    Bytes broken = whole;
    // Offset 0 is the message's own length, which is 32 bits wide; attribute lengths have 16, and
    // writing more would spoil the type behind them.
    if (c.offset == 0) {
      memcpy(broken.data(), &c.length, sizeof c.length);
    } else {
      uint16_t length = static_cast<uint16_t>(c.length);
      memcpy(broken.data() + c.offset, &length, sizeof length);
    }
    WlanScanElements elements;
    bool done = false;
    EXPECT_EQ(Nl80211_ReadScanDatagram(broken.data(), broken.size(), kFamily, &elements, &done), ERROR_INVALID_DATA)
        << c.title;
  }
  // A datagram cut inside a message.
  WlanScanElements elements;
  bool done = false;
  // The header still claims 64 bytes while 58 are passed.
  EXPECT_EQ(Nl80211_ReadScanDatagram(whole.data(), whole.size() - 6, kFamily, &elements, &done), ERROR_INVALID_DATA);
}

TEST(Nl80211ScanTest, KernelErrorsAndBounds) {
  // Any error value, those no kernel sends included, gives an error code.
  const struct {
    int error;
    DWORD expected;
  } errors[] = {{-ENODEV, ERROR_NOT_FOUND},     {-ENOENT, ERROR_NOT_FOUND},
                {-EACCES, ERROR_ACCESS_DENIED}, {-EPERM, ERROR_ACCESS_DENIED},
                {-EBUSY, ERROR_GEN_FAILURE},    {ENODEV, ERROR_GEN_FAILURE},
                {INT_MIN, ERROR_GEN_FAILURE},   {INT_MAX, ERROR_GEN_FAILURE}};
  // The kernel sends errors as negative errno values, so a positive ENODEV is not taken for a
  // missing device. INT_MIN is included because it cannot be negated in an int.
  for (const auto &c : errors) {
    nlmsgerr error{};
    error.error = c.error;
    Bytes payload;
    Append(&payload, &error, sizeof error);
    Bytes datagram = Message(NLMSG_ERROR, payload);
    WlanScanElements elements;
    bool done = false;
    EXPECT_EQ(Nl80211_ReadScanDatagram(datagram.data(), datagram.size(), kFamily, &elements, &done), c.expected)
        << c.error;
  }

  WlanScanElements elements;
  bool done = false;

  // Fills the map to its limit with distinct keys taken from the counter. The last byte 0xEE
  // differs from the 0x01 that ends kBssidA, so the message below brings a new BSS.
  for (size_t i = 0; i < kNl80211MaxBssCount; ++i) {
    WlanBSSID key{};
    memcpy(key.data(), &i, sizeof(uint32_t));
    key[5] = 0xEE;
    elements[key];
  }
  Bytes more = ScanResult(kBssidA, kElementsA);
  EXPECT_EQ(Nl80211_ReadScanDatagram(more.data(), more.size(), kFamily, &elements, &done), ERROR_NOT_ENOUGH_MEMORY);
  // The refused BSS must not have been added before the limit was noticed.
  EXPECT_EQ(elements.size(), kNl80211MaxBssCount);
}

TEST(Nl80211ScanTest, UnknownInterfaceIsNotFound) {
  WlanScanElements elements;
  EXPECT_EQ(Nl80211_DumpScan("wd-no-such-if", &elements), ERROR_NOT_FOUND);
  EXPECT_TRUE(elements.empty());
}
