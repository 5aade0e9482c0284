/*
 * Checks how radio settings from one station are carried over to another whose radios may differ
 * in number and order. Transfer parses a source radio array and passes it to ApplyRadioSettings,
 * and the tests read the results by path under WiFi.radios. Radios are matched by band, not by
 * position, and values that differ between bands, such as the multicast rate, are converted on the
 * way. Further tests cover the secrets of a guest network, the conversion table itself and the
 * return of invalid rates to the device's value.
 */
#include "station/settings/radio_transfer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "station/common/station_errors.h"
#include "station/model/base_station.h"
#include "station/settings/wireless_keys.h"
#include "tests/support/kv_compact_xml.h"
#include "tests/support/station_builder.h"

namespace {

// A single 2.4 GHz radio: its phymodes of 14 is the value that the 2.4 GHz entry of the dual
// source has, where the 5 GHz one has 48.
constexpr char kSourceSingle[] =
    "<array><dict><key>phymodes</key><integer>14</integer><key>raNm</key><string>Source</string>"
    "<key>raMd</key><integer>3</integer><key>wdFl</key><integer>1</integer><key>raMu</key><integer>85</integer>"
    "<key>raWM</key><integer>4</integer>"
    "<key>vaps</key><array><dict><key>Mode</key><integer>6</integer></dict></array></dict></array>";

// 2.4 GHz radio first, unlike the station's order.
constexpr char kSourceDual[] =
    "<array><dict><key>phymodes</key><integer>14</integer><key>raNm</key><string>Low</string>"
    "<key>raMd</key><integer>2</integer><key>raWM</key><integer>4</integer></dict>"
    "<dict><key>phymodes</key><integer>48</integer><key>raNm</key><string>High</string>"
    "<key>raMd</key><integer>4</integer><key>raWM</key><integer>8</integer></dict></array>";

int32_t Transfer(BaseStation &station, const char *radios) {
  KVOwned source(ParseCompactXML(radios));
  // The general settings are left empty, so whatever changes on the station comes from the radio
  // array.
  KVOwned settings(ParseCompactXML("<dict/>"));
  return station.ApplyRadioSettings(settings.get(), source.get());
}

TEST(RadioTransfer, SingleRadioToDualBand) {
  auto station = BuildStation({"wiPL", "sbDB", "MCRt"}, kDualRadios);
  // The paths below rely on this: index 1 is the 2.4 GHz radio and index 0 the 5 GHz one.
  ASSERT_EQ(station->Get2GHzRadioIndex(), 1);
  ASSERT_EQ(Transfer(*station, kSourceSingle), 0);
  // Band properties reach both radios, WDS only the 2.4 GHz one.
  EXPECT_EQ(ValueAt(*station, "WiFi.radios.[0].raNm"), "<string>Source</string>");
  EXPECT_EQ(ValueAt(*station, "WiFi.radios.[1].raNm"), "<string>Source</string>");
  EXPECT_EQ(ValueAt(*station, "WiFi.radios.[1].wdFl"), "<integer>1</integer>");
  // The source's wdFl is 1, so a 0 here shows that the flag was not passed on to the 5 GHz radio.
  EXPECT_EQ(ValueAt(*station, "WiFi.radios.[0].wdFl"), "<integer>0</integer>");
  // The multicast rate is converted per band.
  EXPECT_EQ(ValueAt(*station, "WiFi.radios.[1].raMu"), "<integer>85</integer>");
  // The source's 85 is a 2.4 GHz rate; its counterpart on 5 GHz is 18, as in the table of
  // MulticastRateConversion.
  EXPECT_EQ(ValueAt(*station, "WiFi.radios.[0].raMu"), "<integer>18</integer>");
  EXPECT_EQ(ValueAt(*station, "WiFi.radios.[0].raWM"), "<integer>4</integer>");
  EXPECT_EQ(ValueAt(*station, "WiFi.radios.[0].vaps"), "<array><dict><key>Mode</key><integer>6</integer></dict></array>");
  EXPECT_EQ(ValueAt(*station, "WiFi.radios.[1].vaps"), "<array><dict><key>Mode</key><integer>6</integer></dict></array>");
}

TEST(RadioTransfer, DualBandKeepsTheBands) {
  auto station = BuildStation({"wiPL", "sbDB"}, kDualRadios);
  ASSERT_EQ(Transfer(*station, kSourceDual), 0);
  // "Low" comes first in the source but lands at index 1, because the station has its 2.4 GHz
  // radio there.
  EXPECT_EQ(ValueAt(*station, "WiFi.radios.[1].raNm"), "<string>Low</string>");
  EXPECT_EQ(ValueAt(*station, "WiFi.radios.[0].raNm"), "<string>High</string>");
  EXPECT_EQ(ValueAt(*station, "WiFi.radios.[0].raMd"), "<integer>4</integer>");
  // Radio-only codes come from the source 2.4 GHz radio everywhere.
  EXPECT_EQ(ValueAt(*station, "WiFi.radios.[0].raWM"), "<integer>4</integer>");

  // With only one radio to fill, the source's 2.4 GHz entry is used and "High" is dropped.
  auto single = BuildStation({"wiPL"}, kSingleRadio);
  ASSERT_EQ(Transfer(*single, kSourceDual), 0);
  EXPECT_EQ(ValueAt(*single, "WiFi.radios.[0].raNm"), "<string>Low</string>");
}

TEST(RadioTransfer, OnlyOneOrTwoRadios) {
  auto station = BuildStation({"wiPL"}, kSingleRadio);
  ASSERT_EQ(Transfer(*station, "<array/>"), 0);
  // Each entry is well formed, so it is the number of radios alone that makes the transfer do
  // nothing. As with the empty array, that is a success and not an error; only a value that is no
  // array fails.
  std::string three = std::string("<array>") + "<dict><key>raNm</key><string>x</string></dict>" +
                      "<dict><key>raNm</key><string>x</string></dict>" +
                      "<dict><key>raNm</key><string>x</string></dict></array>";
  ASSERT_EQ(Transfer(*station, three.c_str()), 0);
  EXPECT_FALSE(station->HasUnsavedChanges());
  EXPECT_EQ(Transfer(*station, "<dict/>"), kBadArgumentErr);
}

// A station with a WPA2 guest network, and a source radio whose guest entry
// gives the name, kind and secret members of each case: a secured guest
// network without a password takes the station's, its key made for the
// source's name; the station's RADIUS secret stays where the source holds
// none; a source's own password, or an open guest network, is taken as it is.
TEST(RadioTransfer, AGuestNetworkWithoutItsSecretsKeepsTheStations) {
  // The guest entry holds a password, a key and a RADIUS secret, all different from the source's
  // values, so each check can tell where a value came from.
  const std::string station =
      "<dict><key>radios</key><array><dict><key>phymodes</key><integer>14</integer>"
      "<key>raNm</key><string>Office</string><key>raWM</key><integer>5</integer>"
      "<key>vaps</key><array><dict><key>Mode</key><integer>6</integer><key>Enabled</key><true/>"
      "<key>raNm</key><string>Office Guest</string><key>raWM</key><integer>5</integer>"
      "<key>raCr</key><string>guest-password</string><key>raWE</key><data>c3RhdGlvbi1rZXk=</data>"
      "<key>raSe</key><string>guest-radius</string></dict></array></dict></array></dict>";
  struct Case {
    const char *name;
    int kind;
    const char *secrets;  // the source guest entry's own
    const char *password;  // the guest entry's afterwards; null: none
    bool keyed;            // its key is the one of that password and the name
  };
  // The first case keeps the station's guest name; the second changes name and kind, so the kept
  // password needs a key for the new name. The third brings its own password and the fourth is
  // open, and neither gets a key.
  const Case cases[] = {
      {"Office Guest", 5, "", "guest-password", true},
      {"Granary Guest", 4, "", "guest-password", true},
      {"Granary Guest", 5, "<key>raCr</key><string>file-guest-pass</string>", "file-guest-pass", false},
      {"Granary Guest", 0, "", nullptr, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " kind " + std::to_string(c.kind));
    // Built anew for each case, since a password taken over in one case would otherwise be the
    // station's own in the next.
    auto target = BuildStation({"wiPL", "GstN", "WPA-", "AES-"}, station);
    const std::string source = std::string("<array><dict><key>phymodes</key><integer>14</integer>") +
                               "<key>vaps</key><array><dict><key>Mode</key><integer>6</integer>" +
                               "<key>Enabled</key><true/><key>raNm</key><string>" + c.name +
                               "</string><key>raWM</key><integer>" + std::to_string(c.kind) + "</integer>" +
                               c.secrets + "</dict></array></dict></array>";
    ASSERT_EQ(Transfer(*target, source.c_str()), 0);
    KVTypeRef vaps = nullptr;
    ASSERT_EQ(target->GetPropertyAtPath("WiFi.radios.[0].vaps", &vaps, kModeCurrent), 0);
    KVTypeRef guest = KVArrayGetValueAtIndex(vaps, 0);
    ASSERT_TRUE(KVIsDictionary(guest));
    EXPECT_EQ(CompactXML(KVDictionaryGetValue(guest, KVSTR("raNm"))), std::string("<string>") + c.name + "</string>");
    // No source entry here has a raSe, so the station's must survive in every case, even for the
    // open network.
    EXPECT_EQ(CompactXML(KVDictionaryGetValue(guest, KVSTR("raSe"))), "<string>guest-radius</string>");
    KVTypeRef password = KVDictionaryGetValue(guest, KVSTR("raCr"));
    KVTypeRef key = KVDictionaryGetValue(guest, KVSTR("raWE"));
    if (c.password == nullptr) {
      EXPECT_EQ(password, nullptr);
    } else {
      EXPECT_EQ(CompactXML(password), std::string("<string>") + c.password + "</string>");
    }
    if (!c.keyed) {
      EXPECT_EQ(key, nullptr) << "no key but the source's own";
      continue;
    }
    std::vector<uint8_t> bytes;
    // A WPA key is derived from both the passphrase and the network name, so the station's stored
    // key cannot serve under a new name. The expected key is computed here from the password and
    // the source's name.
    ASSERT_TRUE(WPAKeyFromPassphrase(c.password, c.name, &bytes, nullptr));
    KVOwned expected(KVDataCreate(nullptr, bytes.data(), static_cast<int32_t>(bytes.size())));
    EXPECT_EQ(CompactXML(key), CompactXML(expected.get()));
  }
}

// Rates fall into three steps, written 2, 17 and 85 for 2.4 GHz and 6, 36 and 18 for 5 GHz. The
// source's band decides the step: 6 is the lowest from a 5 GHz radio but belongs with 85 and 18
// from a 2.4 GHz one. Staying on the same band can change the number too: 24 on 5 GHz becomes 36.
TEST(RadioTransfer, MulticastRateConversion) {
  struct Case {
    bool source5GHz;
    int32_t rate;
    int32_t to2GHz;
    int32_t to5GHz;
  } cases[] = {{true, 9, 85, 18},  {true, 17, 85, 18}, {true, 18, 85, 18}, {true, 24, 17, 36},
               {true, 36, 17, 36}, {true, 6, 2, 6},    {false, 6, 85, 18}, {false, 85, 85, 18},
               {false, 9, 17, 36}, {false, 36, 17, 36}, {false, 1, 2, 6},  {false, 2, 2, 6}};
  for (const Case &c : cases) {
    int32_t rate = 0;
    ASSERT_EQ(ConvertMulticastRate(CodeOf("raMu"), c.source5GHz, false, c.rate, &rate), 0);
    EXPECT_EQ(rate, c.to2GHz) << c.source5GHz << " " << c.rate;
    ASSERT_EQ(ConvertMulticastRate(CodeOf("raMu"), c.source5GHz, true, c.rate, &rate), 0);
    EXPECT_EQ(rate, c.to5GHz) << c.source5GHz << " " << c.rate;
  }
  int32_t rate = 0;
  // Only the multicast rate can be converted; another code is an error and is not passed through
  // unchanged.
  EXPECT_EQ(ConvertMulticastRate(CodeOf("raCh"), false, true, 6, &rate), kBadArgumentErr);
  EXPECT_EQ(ConvertMulticastRate(CodeOf("raMu"), false, true, 6, nullptr), kBadArgumentErr);
}

TEST(RadioTransfer, ModesOutsideTheirListsGoBack) {
  auto station = BuildStation({"wiPL", "sbDB", "MCRt"}, kDualRadios);
  // 36 is no 802.11b rate: the 2.4 GHz radio (mode 2) gets its device value back.
  ASSERT_EQ(station->SetIntAtPath("WiFi.radios.[1].raMu", 36, kModeCurrent), 0);
  ASSERT_EQ(station->SetIntAtPath("WiFi.radios.[0].raMu", 24, kModeCurrent), 0);
  // Putting a rate back counts as success, so the result is 0 although one of the two radios was
  // changed.
  ASSERT_EQ(station->ValidateRadioModes(), 0);
  EXPECT_EQ(ValueAt(*station, "WiFi.radios.[1].raMu"), "<integer>2</integer>");
  EXPECT_EQ(ValueAt(*station, "WiFi.radios.[0].raMu"), "<integer>24</integer>");
}

// A region value that is missing reads as null, and as false when asked for as a bool, so callers
// need no separate check for its presence.
TEST(RadioTransfer, StationLookups) {
  auto station = BuildStation({"wiPL", "GstN"}, kSingleRadio);
  EXPECT_EQ(station->GetRegionValue("ht40_5GHz"), nullptr);
  EXPECT_FALSE(station->GetRegionBool("ht40_5GHz"));
  // A device time of 0 means that the clock was never set; 5000 already counts as set.
  ASSERT_EQ(station->SetIntProperty(CodeOf("ctim"), 0, kModeDevice), 0);
  EXPECT_TRUE(station->IsClockUnset());
  ASSERT_EQ(station->SetIntProperty(CodeOf("ctim"), 5000, kModeDevice), 0);
  EXPECT_FALSE(station->IsClockUnset());
}

}  // namespace
