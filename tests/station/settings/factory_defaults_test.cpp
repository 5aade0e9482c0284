/*
 * Checks the dictionary of factory settings derived from a station's own properties. The fixture
 * stores a MAC address and a DHCP start address as device values, and the Defaults helper builds
 * the dictionary and returns it as text. Tests then add capabilities or damage one property and
 * look at what changes. Capabilities add up within a test, so the order of the steps matters.
 */
#include "station/settings/factory_defaults.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "station/common/station_errors.h"
#include "tests/support/kv_compact_xml.h"

namespace {

using four_char_codes::C;

// Both properties are needed: a malformed raMA or dhBg makes the whole call fail, as the Errors
// test shows.
struct FactoryDefaults : ::testing::Test {
  BaseStation station;
  void SetUp() override {
    ASSERT_EQ(station.SetStringProperty(C("raMA"), "02:00:00:AB:CD:EF", kModeDevice), 0);
    ASSERT_EQ(station.SetStringProperty(C("dhBg"), "10.0.1.2", kModeDevice), 0);
  }
  std::string Defaults(int32_t expected = 0) {
    KVTypeRef defaults = nullptr;
    EXPECT_EQ(Settings_CreateFactoryDefaults(&station, &defaults), expected);
    KVOwned owned(defaults);
    return defaults == nullptr ? "<none>" : CompactXML(defaults);
  }
};

TEST_F(FactoryDefaults, NameAndLANAddress) {
  // The expected text is parsed and written out again, so both sides of the comparison have the
  // same formatting.
  KVOwned expected(ParseCompactXML(
      "<dict><key>raNm</key><string>Corva Network abcdef</string><key>bsNM</key><integer>0</integer>"
      "<key>wdFl</key><integer>0</integer><key>bsAC</key><integer>0</integer><key>wdLs</key><array/>"
      "<key>bs8M</key><integer>2</integer><key>bsRM</key><integer>0</integer><key>bsIC</key><integer>1</"
      "integer>"
      "<key>waCV</key><integer>768</integer><key>laIP</key><string>10.0.1.1</string></dict>"));
  EXPECT_EQ(Defaults(), CompactXML(expected.get()));
}

// Without either capability bs8M is 2, as in the test above. 802n makes it 6, and sbDB on top of
// that gives 327686, which is 0x50006: the same 6 in the low half and a 5 in the upper 16 bits.
TEST_F(FactoryDefaults, RadioModeByCapability) {
  ASSERT_EQ(station.AddCapability(C("802n")), 0);
  EXPECT_NE(Defaults().find("<key>bs8M</key><integer>6</integer>"), std::string::npos);
  ASSERT_EQ(station.AddCapability(C("sbDB")), 0);
  EXPECT_NE(Defaults().find("<key>bs8M</key><integer>327686</integer>"), std::string::npos);
}

TEST_F(FactoryDefaults, DWDSFlagsLoseTheRelayBit) {
  KVOwned wifi(
      ParseCompactXML("<dict><key>radios</key><array><dict><key>dwFl</key><integer>7</integer></dict>"
                      "</array></dict>"));
  ASSERT_EQ(station.SetProperty(C("WiFi"), wifi.get(), kModeDevice), 0);
  ASSERT_EQ(station.AddCapability(C("DWDS")), 0);
  EXPECT_EQ(Defaults().find("<key>dwFl</key>"), std::string::npos);  // dwNC missing
  ASSERT_EQ(station.AddCapability(C("dwNC")), 0);
  // 7 is binary 111 and 5 is 101, so only the bit of value 2 is cleared and the other flags keep
  // their device values.
  EXPECT_NE(Defaults().find("<key>dwFl</key><integer>5</integer>"), std::string::npos);
}

TEST_F(FactoryDefaults, Errors) {
  // One character short of a full MAC text: 16 instead of 17.
  ASSERT_EQ(station.SetStringProperty(C("raMA"), "02:00:00:AB:CD:E", kModeDevice), 0);
  EXPECT_EQ(Defaults(kTooShortErr), "<none>");
  // A number where a MAC text belongs, stored past coercion.
  KVTypeRef macKey = KVStringCreateWithCString(nullptr, "raMA", kKVStringEncodingUTF8);
  KVNumberRef number = nullptr;
  ASSERT_EQ(KVLNumberCreate(nullptr, 5, &number), 0);
  // Written straight into the dictionary, because the station's setters could convert the number
  // to text. The two releases below drop only the test's own references; the dictionary keeps the
  // entry alive for the next call.
  ASSERT_EQ(KVDictionarySetValue(station.deviceValues, macKey, number), 0);
  KVRelease(macKey);
  KVRelease(number);
  EXPECT_EQ(Defaults(kNoTextErr), "<none>");
  // The MAC is made valid again, so that the next error can come only from the DHCP address, which
  // has three parts instead of four.
  ASSERT_EQ(station.SetStringProperty(C("raMA"), "02:00:00:ab:cd:ef", kModeDevice), 0);
  ASSERT_EQ(station.SetStringProperty(C("dhBg"), "10.0.1", kModeDevice), 0);
  EXPECT_EQ(Defaults(kUnderrunErr), "<none>");
  KVTypeRef defaults = nullptr;
  EXPECT_EQ(Settings_CreateFactoryDefaults(nullptr, &defaults), kBadArgumentErr);
  EXPECT_EQ(Settings_CreateFactoryDefaults(&station, nullptr), kBadArgumentErr);
}

}  // namespace
