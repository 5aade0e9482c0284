/*
 * Checks the system settings: time server, SNMP, setup over WAN, access control, status, product
 * class and time zone. Each setting is computed from raw station properties, so tests set those in
 * the device layer and read the setting, or write the setting and look at the properties behind
 * it. The feature list in feat changes how some of them behave and is set by SetFeatures. The time
 * zone tests also need a table loaded from a resource file, which their own fixture loads before
 * each test and releases after it.
 */
#include "station/settings/settings_system.h"

#include <gtest/gtest.h>

#include "core/base/four_char_code.h"
#include "core/kv/kv_owned.h"
#include "station/common/station_errors.h"
#include "station/files/time_zones.h"
#include "tests/station/settings/settings_station_fixture.h"

namespace {

using four_char_codes::C;

// Replaces the station's whole feature list with codes, a run of four-character codes without
// separators. Nothing is merged: to add tACL to RTCl, the caller passes "RTCltACL". strlen leaves
// the closing zero out of the data.
void SetFeatures(BaseStation &station, const char *codes) {
  KVOwned features(KVDataCreate(nullptr, codes, static_cast<int32_t>(strlen(codes))));
  ASSERT_EQ(station.SetProperty(C("feat"), features.get(), kModeDevice), 0);
}

TEST(SystemSettings, TimeServer) {
  auto station = LoadStationFixture("settings_station.plist");
  EXPECT_EQ(Read(*station, "bsNP"), "<string>time.example.net</string>");
  ASSERT_EQ(Write(*station, "bsNP", "<string>ntp.example.org</string>"), 0);
  // The setting has no storage of its own; the edit appears under ntSV.
  EXPECT_EQ(Read(*station, "ntSV", kModeChanged), "<string>ntp.example.org</string>");
  EXPECT_EQ(Write(*station, "bsNP", "<integer>1</integer>"), kTypeErr);
}

TEST(SystemSettings, SNMPFlags) {
  auto station = LoadStationFixture("settings_station.plist");
  EXPECT_EQ(Read(*station, "bsSN"), "<true/>");
  EXPECT_EQ(Read(*station, "bsSW"), "<false/>");
  // Both bits of snAF are inverted: 2 set means bsSN is off, and 1 set means bsSW is off. The rows
  // build on each other. For example, bsSN false gives 3, bsSN true drops the 2 and leaves 1, and
  // bsSW true drops the 1 and leaves 0.
  struct Case {
    const char *path, *value;
    int32_t flags;
  } cases[] = {
      {"bsSN", "<false/>", 3}, {"bsSN", "<true/>", 1},  {"bsSW", "<true/>", 0},
      {"bsSW", "<false/>", 1}, {"bsSN", "<false/>", 3}, {"bsSW", "<true/>", 2},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(Write(*station, c.path, c.value), 0);
    // Starts at -1, which no row expects, so a getter that leaves it unwritten cannot pass.
    int32_t flags = -1;
    ASSERT_EQ(station->GetIntProperty(C("snAF"), &flags, kModeCurrent), 0);
    EXPECT_EQ(flags, c.flags) << c.path << " " << c.value;
  }
  EXPECT_EQ(Read(*station, "bsSN"), "<false/>");
  EXPECT_EQ(Read(*station, "bsSW"), "<true/>");
}

TEST(SystemSettings, SetupOverWAN) {
  auto station = LoadStationFixture("settings_station.plist");
  EXPECT_EQ(Read(*station, "bsWC"), "<true/>");
  ASSERT_EQ(Write(*station, "bsWC", "<false/>"), 0);
  // waNM holds the opposite of bsWC.
  EXPECT_EQ(Read(*station, "waNM"), "<true/>");
  EXPECT_EQ(Read(*station, "bsWC"), "<false/>");
}

TEST(SystemSettings, AccessControlMode) {
  auto station = LoadStationFixture("settings_station.plist");
  EXPECT_EQ(Read(*station, "bsAT"), "<integer>3</integer>");
  // A station whose radios are not in WiFi keeps acEn, raFl and raF2 itself.
  SetFeatures(*station, "RTCl");
  EXPECT_EQ(Read(*station, "bsAT"), "<integer>1</integer>");
  // RTCl is repeated because the call replaces the list; without it the station would no longer
  // keep acEn, raFl and raF2 itself.
  SetFeatures(*station, "RTCltACL");

  // 0x10 is a bit unrelated to the access mode. Mode 2 adds 0x1 to it, giving 17, and mode 3 takes
  // that bit away again, giving 16, so the writes must leave the rest of raF2 alone.
  ASSERT_EQ(station->SetIntProperty(C("raF2"), 0x10, kModeDevice), 0);
  ASSERT_EQ(Write(*station, "bsAT", "<integer>2</integer>"), 0);
  EXPECT_EQ(Read(*station, "acEn"), "<false/>");
  EXPECT_EQ(Read(*station, "raFl"), "<integer>1</integer>");
  EXPECT_EQ(Read(*station, "raF2"), "<integer>17</integer>");
  EXPECT_EQ(Read(*station, "bsAT"), "<integer>2</integer>");

  ASSERT_EQ(Write(*station, "bsAT", "<integer>3</integer>"), 0);
  EXPECT_EQ(Read(*station, "acEn"), "<true/>");
  EXPECT_EQ(Read(*station, "raF2"), "<integer>16</integer>");
  EXPECT_EQ(Read(*station, "bsAT"), "<integer>3</integer>");

  // A mode of 7 returns no error and bsAT still reads 3, while a value of the wrong type is
  // refused below.
  ASSERT_EQ(Write(*station, "bsAT", "<integer>7</integer>"), 0);
  EXPECT_EQ(Read(*station, "bsAT"), "<integer>3</integer>");
  ASSERT_EQ(Write(*station, "bsAT", "<integer>0</integer>"), 0);
  EXPECT_EQ(Read(*station, "bsAT"), "<integer>0</integer>");
  EXPECT_EQ(Write(*station, "bsAT", "<string>2</string>"), kSizeErr);
}

TEST(SystemSettings, StatusHidesIgnoredAndUnconfiguredProblems) {
  auto station = LoadStationFixture("settings_station.plist");
  const char *onlyWDS =
      "<dict><key>problems</key><array><dict><key>code</key><string>wdsP</string></dict></array>"
      "</dict>";
  EXPECT_EQ(Read(*station, "bsSS"), onlyWDS);

  // With ctim set, pubP joins the list, so its absence above came from the unset time and not from
  // the station's status.
  ASSERT_EQ(station->SetIntProperty(C("ctim"), 1700000000, kModeDevice), 0);
  EXPECT_EQ(
      Read(*station, "bsSS"),
      "<dict><key>problems</key><array><dict><key>code</key><string>pubP</string></dict><dict><key>code</key>"
      "<string>wdsP</string></dict></array></dict>");

  // syIg has the same shape as the status itself. A problem whose code is listed there is left out
  // of bsSS, and the others stay.
  KVOwned ignored(ParseCompactXML(
      "<dict><key>problems</key><array><dict><key>code</key><string>pubP</string></dict></array></dict>"));
  ASSERT_EQ(station->SetProperty(C("syIg"), ignored.get(), kModeDevice), 0);
  EXPECT_EQ(Read(*station, "bsSS"), onlyWDS);

  // One problem without a code makes the whole read fail; the entry is not skipped.
  KVOwned broken(ParseCompactXML("<dict><key>problems</key><array><dict/></array></dict>"));
  ASSERT_EQ(station->SetProperty(C("sySt"), broken.get(), kModeDevice), 0);
  EXPECT_EQ(Read(*station, "bsSS"), "<" + std::to_string(kNotFoundErr) + ">");
}

TEST(SystemSettings, ProductClass) {
  // The number in the model name comes first: Wendock7 gives 7 although its product id is 3. If
  // the name has no usable number, as with Router or Wendock0, the product id decides: 106 gives
  // 6, 102 gives 4 and an unknown 999 gives 0. The Hoardbox row gives 6, not the 4 that its id 102
  // would give, so the model name decides there too.
  struct Case {
    const char *model;
    int32_t productId;
    const char *productClass;
  } cases[] = {
      {"Wendock5,104", 104, "<integer>5</integer>"}, {"Hoardbox Wendock4,102", 102, "<integer>6</integer>"},
      {"Wendock7", 3, "<integer>7</integer>"},       {"Router", 106, "<integer>6</integer>"},
      {"Wendock0,1", 102, "<integer>4</integer>"},   {"Router", 999, "<integer>0</integer>"},
      {"Wendock99999999999,1", 106, "<integer>6</integer>"},  // out of range: the product id decides
  };
  for (const Case &c : cases) {
    auto station = LoadStationFixture("settings_station.plist");
    ASSERT_EQ(station->SetStringProperty(C("syAM"), c.model, kModeDevice), 0);
    ASSERT_EQ(station->SetIntProperty(C("syWD"), c.productId, kModeDevice), 0);
    EXPECT_EQ(Read(*station, "bsPF"), c.productClass) << c.model;
  }
}

// Loads the time zone table for each test and releases it afterwards. The table is shared state
// reached through free functions, so lookups such as FindTimeZoneIndex belong between these two
// calls. The path is resolved against WD_SOURCE_DIR, or the working directory if that is not set.
class TimeZoneSetting : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(LoadTimeZoneTable(FixturePath("resources/timezones.kvb0").c_str()), 0); }
  void TearDown() override { ReleaseTimeZoneTable(); }
};

TEST_F(TimeZoneSetting, ReadsTheIndexOfTheZoneName) {
  auto station = LoadStationFixture("settings_station.plist");
  // The expected index is looked up by name, so the test does not depend on the order of the
  // table.
  EXPECT_EQ(Read(*station, "bsTZ"),
            "<integer>" + std::to_string(FindTimeZoneIndex("Canada/Atlantic")) + "</integer>");

  // A zone name the table does not know reads as the index of GMT and not as an error.
  KVOwned unknown(ParseCompactXML("<dict><key>zoneName</key><string>Mars/Olympus</string></dict>"));
  ASSERT_EQ(station->SetProperty(C("timz"), unknown.get(), kModeDevice), 0);
  EXPECT_EQ(Read(*station, "bsTZ"), "<integer>" + std::to_string(FindTimeZoneIndex("GMT")) + "</integer>");

  int32_t berlin = FindTimeZoneIndex("Europe/Berlin");
  ASSERT_GE(berlin, 0);
  ASSERT_EQ(station->SetIntProperty(C("bsTZ"), berlin, kModeCurrent), 0);
  // Writing an index stores a full timz dictionary with name, file and version. Just the first two
  // digits of the version are compared, so newer table data still passes.
  std::string zone = Read(*station, "timz", kModeChanged);
  EXPECT_NE(zone.find("<key>zoneName</key><string>Europe/Berlin</string>"), std::string::npos) << zone;
  EXPECT_NE(zone.find("<key>zoneFile</key><string>Europe/Berlin</string>"), std::string::npos) << zone;
  EXPECT_NE(zone.find("<key>zoneVersion</key><string>20"), std::string::npos) << zone;
  EXPECT_EQ(Read(*station, "bsTZ"), "<integer>" + std::to_string(berlin) + "</integer>");
  // Indexes start at 0, so the count is the first one past the end.
  EXPECT_EQ(station->SetIntProperty(C("bsTZ"), GetTimeZoneCount(), kModeCurrent), kNotFoundErr);
}

TEST(SystemSettings, RoundTrips) {
  auto station = LoadStationFixture("settings_station.plist");
  const char *cases[][2] = {
      {"bsNP", "<string>ntp.example.org</string>"},
      {"bsSN", "<false/>"},
      {"bsSN", "<true/>"},
      {"bsSW", "<true/>"},
      {"bsSW", "<false/>"},
      {"bsWC", "<false/>"},
      {"bsWC", "<true/>"},
  };
  for (const auto &c : cases) {
    KVOwned value(ParseCompactXML(c[1]));
    EXPECT_TRUE(SettingRoundTrip(*station, c[0], value.get()));
  }
  // Switched after the loop, so the settings above run with the fixture's own features and only
  // bsAT runs with these.
  SetFeatures(*station, "RTCltACL");
  for (int32_t access : {0, 2, 3}) {
    KVOwned value(KVNumberCreate(nullptr, kKVNumberSInt32Type, &access));
    EXPECT_TRUE(SettingRoundTrip(*station, "bsAT", value.get()));
  }
}

TEST_F(TimeZoneSetting, RoundTrips) {
  auto station = LoadStationFixture("settings_station.plist");
  // GMT is also what an unknown name reads as, so its round trip alone would not prove that the
  // zone was stored; the other names do.
  for (const char *name : {"Europe/Berlin", "America/Halifax", "GMT", "Asia/Kathmandu"}) {
    int32_t index = FindTimeZoneIndex(name);
    KVOwned value(KVNumberCreate(nullptr, kKVNumberSInt32Type, &index));
    EXPECT_TRUE(SettingRoundTrip(*station, "bsTZ", value.get())) << name;
  }
}

}  // namespace
