/*
 * Checks how a station's capability list, kept in feat as packed four-character codes, is worked
 * out from its product id, feature bits and flags. The tests store these inputs as device values,
 * call DeriveCapabilities and compare the list as text. They also cover what else that call
 * updates, namely the modem version, isAC and the radio address. The remaining tests change the
 * list by hand and show what depends on it, such as a default value or the choice of radio. Inputs
 * have to be stored before the derivation, which reads them at that moment.
 */
#include "station/model/capabilities.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "station/common/station_errors.h"
#include "station/model/key_paths.h"
#include "tests/support/kv_compact_xml.h"

namespace {

using four_char_codes::C;

// The codes of feat as text, in their order.
std::string Capabilities(BaseStation &station) {
  KVTypeRef list = nullptr;
  // EXPECT is used because ASSERT cannot stand in a function that returns a value.
  EXPECT_EQ(station.GetProperty(C("feat"), &list, kModeDevice), 0);
  std::string text;
  // Codes lie back to back, four bytes each, so 12 bytes give the offsets 0, 4 and 8. The bound
  // leaves out an incomplete code at the end: 10 bytes would give two codes.
  for (int32_t i = 0; i + 4 <= KVDataGetLength(list); i += 4) {
    if (!text.empty()) text += ",";
    text.append(reinterpret_cast<const char *>(KVDataGetBytePtr(list)) + i, 4);
  }
  return text;
}

// One row of inputs and the list expected from them. The order of the codes counts too, since the
// whole text is compared.
struct Product {
  int32_t productId;
  uint32_t features;
  int32_t systemFlags;
  uint16_t stationFlags;
  const char *capabilities;
};

TEST(Capabilities, DerivedPerProduct) {
  // The rows for 120 show that LEDI follows from bit 8 in either syFl or the station's own flags,
  // and that without both the list is empty. For 106 even 31 feature bits add nothing to RTCp.
  Product cases[] = {
      {3, 0, 0, 0, "RaMS,USB-,TxPw,WDS-,NPrA,NDeH"},
      {0, 0, 0, 0, "SDuW,WPA-,AES-,SysL,NTP-,Prof,BSTA,RaMS,RadD,USB-,TxPw,WDS-,NPrA,NDeH"},
      {1, 0x80000003, 0, 0, "SAcC,ReDI,RaMS,RadD,USB-,TxPw,WDS-,NPrA,NDeH,POE-"},
      {102, 0x20, 0, 0, "AChS,RaMS,USB-,TxPw,WDS-,NPrA,NDeH,mDft,LEDI,LEDC"},
      {106, 0x7fffffff, 0, 0, "RTCp"},
      {104, 0, 0, 0, "RTCp,LEDI"},
      {120, 0, 8, 0, "LEDI"},
      {120, 0, 0, 8, "LEDI"},
      {120, 0, 0, 0, ""},
  };
  for (const Product &c : cases) {
    BaseStation station;
    ASSERT_EQ(station.SetIntProperty(C("syWD"), c.productId, kModeDevice), 0);
    // The property takes a signed number, so 0x80000003 is stored as -2147483645 with the same
    // bits.
    ASSERT_EQ(station.SetIntProperty(C("fe01"), static_cast<int32_t>(c.features), kModeDevice), 0);
    ASSERT_EQ(station.SetIntProperty(C("syFl"), c.systemFlags, kModeDevice), 0);
    station.stationFlags = c.stationFlags;
    ASSERT_EQ(station.DeriveCapabilities(true), 0) << c.productId;
    EXPECT_EQ(Capabilities(station), c.capabilities) << c.productId;
    // Holds for the last row too: a station without a single capability still supports some
    // properties.
    EXPECT_FALSE(station.SupportedProperties().empty());
  }
}

// With false the feature derivation is skipped. Product 3 gets none of the codes it has in the
// table above, only LEDI from the 8 in syFl.
TEST(Capabilities, WithoutDeriveOnlyTheProductRules) {
  BaseStation station;
  ASSERT_EQ(station.SetIntProperty(C("syWD"), 3, kModeDevice), 0);
  ASSERT_EQ(station.SetIntProperty(C("syFl"), 8, kModeDevice), 0);
  ASSERT_EQ(station.DeriveCapabilities(false), 0);
  EXPECT_EQ(Capabilities(station), "LEDI");
  EXPECT_EQ(station.modemVersion, 7u);  // untouched
}

TEST(Capabilities, AddAndRemove) {
  BaseStation station;
  ASSERT_EQ(station.AddCapability(C("FrWl")), 0);
  // Adding a code twice keeps one entry, and removing one that is not in the list succeeds without
  // touching the others.
  ASSERT_EQ(station.AddCapability(C("FrWl")), 0);
  ASSERT_EQ(station.AddCapability(C("tACL")), 0);
  EXPECT_EQ(Capabilities(station), "FrWl,tACL");
  EXPECT_TRUE(station.HasCapability(C("tACL")));
  ASSERT_EQ(station.RemoveCapability(C("WPA-")), 0);
  EXPECT_EQ(Capabilities(station), "FrWl,tACL");
  ASSERT_EQ(station.RemoveCapability(C("FrWl")), 0);
  EXPECT_EQ(Capabilities(station), "tACL");
  EXPECT_FALSE(station.HasCapability(C("FrWl")));
  // feat holding something else than data (stored as read, past coercion).
  KVTypeRef featKey = KVStringCreateWithCString(nullptr, "feat", kKVStringEncodingUTF8);
  KVTypeRef text = KVStringCreateWithCString(nullptr, "FrWl", kKVStringEncodingUTF8);
  ASSERT_EQ(KVDictionarySetValue(station.deviceValues, featKey, text), 0);
  KVRelease(featKey);
  KVRelease(text);
  // Text in feat is neither overwritten nor searched: adding fails with a type error, and the
  // lookup says no although the letters match.
  EXPECT_EQ(station.AddCapability(C("FrWl")), kTypeErr);
  EXPECT_FALSE(station.HasCapability(C("FrWl")));
}

TEST(Capabilities, ModemVersionAndPowerLine) {
  struct Case {
    const char *moVs;
    uint32_t version;
  } cases[] = {
      {"CORVA VERSION 4", 4}, {"modem CORVA VERSION 12 rev b", 12}, {"CORVA VERSION x", 7}, {"v1", 7}, {"", 7},
      {"CORVA VERSION 99999999999", 7}, {"CORVA VERSION -3", 7},  // out of range: no version known
  };
  for (const Case &c : cases) {
    BaseStation station;
    ASSERT_EQ(station.SetIntProperty(C("syWD"), 120, kModeDevice), 0);
    ASSERT_EQ(station.SetStringProperty(C("moVs"), c.moVs, kModeDevice), 0);
    // A value that no row expects, so a 7 proves that the fallback was written and not just left
    // over.
    station.modemVersion = 99;
    ASSERT_EQ(station.DeriveCapabilities(true), 0);
    EXPECT_EQ(station.modemVersion, c.version) << c.moVs;
    bool isAC = false;
    ASSERT_EQ(station.GetBoolProperty(C("isAC"), &isAC, kModeDevice), 0);
    // The test never stores isAC; the derivation sets it to true for this product.
    EXPECT_TRUE(isAC);
  }
  // With POE- the station's own isAC stays.
  BaseStation poe;
  ASSERT_EQ(poe.SetIntProperty(C("syWD"), 1, kModeDevice), 0);
  // This feature bit gives product 1 the POE- capability, and with it the derivation leaves the
  // stored false alone.
  ASSERT_EQ(poe.SetIntProperty(C("fe01"), static_cast<int32_t>(0x80000000), kModeDevice), 0);
  ASSERT_EQ(poe.SetBoolProperty(C("isAC"), false, kModeDevice), 0);
  ASSERT_EQ(poe.DeriveCapabilities(true), 0);
  bool isAC = true;
  ASSERT_EQ(poe.GetBoolProperty(C("isAC"), &isAC, kModeDevice), 0);
  EXPECT_FALSE(isAC);
}

TEST(Capabilities, RadioAddressRefresh) {
  BaseStation station;
  ASSERT_EQ(station.SetIntProperty(C("syWD"), 120, kModeDevice), 0);
  ASSERT_EQ(station.SetStringAtPath("WiFi.radios.[0].raMA", "00:11:24:00:00:02", kModeDevice), 0);
  ASSERT_EQ(station.SetStringProperty(C("raMA"), "00:11:24:00:00:01", kModeDevice), 0);
  // The flag works once: the next derivation copies the address of radio 0 over the station's own
  // raMA and clears the flag, even when it is called with false.
  station.refreshRadioAddress = true;
  ASSERT_EQ(station.DeriveCapabilities(false), 0);
  EXPECT_FALSE(station.refreshRadioAddress);
  std::string address;
  ASSERT_EQ(station.GetStringProperty(C("raMA"), &address, kModeDevice), 0);
  EXPECT_EQ(address, "00:11:24:00:00:02");
}

TEST(Capabilities, RequiredCapabilityAndSecureFirmwareDefault) {
  BaseStation station;
  EXPECT_FALSE(station.HasRequiredCapability(C("syNm")));
  bool value = true;
  // Nothing is stored for 6sfw, so both reads get the default. It is worked out at the time of the
  // read and turns from false to true once 6fkd is in the list.
  ASSERT_EQ(station.GetBoolProperty(C("6sfw"), &value, kModeCurrent), 0);
  EXPECT_FALSE(value);
  ASSERT_EQ(station.AddCapability(C("6fkd")), 0);
  ASSERT_EQ(station.GetBoolProperty(C("6sfw"), &value, kModeCurrent), 0);
  EXPECT_TRUE(value);
}

}  // namespace

namespace {

TEST(Capabilities, RadioChoiceNeedsDualBand) {
  BaseStation station;
  KVOwned wifi(
      ParseCompactXML("<dict><key>radios</key><array><dict><key>phymodes</key><integer>48</integer></dict>"
                      "<dict><key>phymodes</key><integer>14</integer><key>raCA</key><false/></dict>"
                      "</array></dict>"));
  ASSERT_EQ(station.SetProperty(C("WiFi"), wifi.get(), kModeDevice), 0);
  EXPECT_EQ(station.GetRadioCount(), 2);
  // Two radios alone are not enough. Until sbDB is in the list the lookup answers 0, and the raCA
  // of false on radio 1 is not noticed; afterwards radio 1 is chosen and counts as having a manual
  // channel.
  EXPECT_EQ(station.Get2GHzRadioIndex(), 0);
  EXPECT_FALSE(station.HasManualChannelRadio(kModeCurrent));
  ASSERT_EQ(station.AddCapability(C("sbDB")), 0);
  EXPECT_EQ(station.Get2GHzRadioIndex(), 1);
  EXPECT_EQ(station.Get5GHzRadioIndex(), 0);
  EXPECT_TRUE(station.HasManualChannelRadio(kModeCurrent));
}

}  // namespace
