/*
 * Writes guest network settings through their bs paths and checks what ends up in the stored guest
 * entry, the first vaps member of radio 0, and in the station-wide gn, trCo and WiFi values. Each
 * test loads its own station from the same fixture, which has no guest entry. Order matters within
 * a test: the entry must exist before a name is kept, and security must be on before a password
 * is. Values set in device mode play the part of what the station reported, and the other writes
 * are pending changes on top of them.
 */
#include "station/settings/settings_guest.h"

#include <gtest/gtest.h>

#include "core/base/four_char_code.h"
#include "core/kv/kv_owned.h"
#include "station/common/station_errors.h"
#include "tests/station/settings/settings_station_fixture.h"

namespace {

using four_char_codes::C;

// The guest pairs are addressed through [*], not through one radio, and the bare name is refused,
// as the first test shows for bsGE. kGuest leads to the stored entry itself and so bypasses the
// pairs.
constexpr char kGE[] = "WiFi.radios.[*].bsGE";
constexpr char kGN[] = "WiFi.radios.[*].bsGN";
constexpr char kGS[] = "WiFi.radios.[*].bsGS";
constexpr char kGP[] = "WiFi.radios.[*].bsGP";
constexpr char kGC[] = "WiFi.radios.[*].bsGC";
constexpr char kGM[] = "WiFi.radios.[*].bsGM";
constexpr char kGuest[] = "WiFi.radios.[0].vaps.[0]";

// Reads a stored member next to the pair that wrote it, so a test can tell a wrong write from a
// wrong read.
std::string Guest(BaseStation &station, const char *name, int32_t mode = kModeCurrent) {
  return Read(station, (std::string(kGuest) + "." + name).c_str(), mode);
}

// Whether the stored guest entry of radio 0 holds the key (reads of a path
// give defaults for missing members).
bool GuestHas(BaseStation &station, const char *key, int32_t mode = kModeCurrent) {
  KVTypeRef wifi = nullptr, entry = nullptr;
  // A station without WiFi or without a guest entry answers false too, so a false result alone
  // does not prove that the entry exists.
  if (station.GetProperty(C("WiFi"), &wifi, mode) != 0) return false;
  if (GetValueAtSubPath(wifi, "radios.[0].vaps.[0]", &entry) != 0) return false;
  // The search runs over the XML text of the whole entry, so a key nested deeper inside it would
  // also be found.
  return CompactXML(entry).find(std::string("<key>") + key + "</key>") != std::string::npos;
}

// Without an entry each read still succeeds and gives a default, for example security 1 and an
// empty name.
TEST(GuestSettings, ReadDefaultsWithoutAGuestEntry) {
  auto station = LoadStationFixture("settings_station.plist");
  struct Case {
    const char *path, *value;
  } cases[] = {
      {kGE, "<false/>"},          {kGN, "<string></string>"}, {kGS, "<integer>1</integer>"},
      {kGP, "<string></string>"}, {kGC, "<false/>"},          {kGM, "<integer>0</integer>"},
      {"bsBW", "<false/>"},       {"bsAG", "<false/>"},       {"bsGD", "<string>172.16.42.2</string>"},
  };
  for (const Case &c : cases) EXPECT_EQ(Read(*station, c.path), c.value) << c.path;

  // Name, closed flag and a guest network turned off are written only into
  // an existing guest entry.
  ASSERT_EQ(Write(*station, kGN, "<string>Visitors</string>"), 0);
  ASSERT_EQ(Write(*station, kGC, "<true/>"), 0);
  ASSERT_EQ(Write(*station, kGE, "<false/>"), 0);
  // The failed read in changed mode is the proof that the three accepted writes left nothing
  // pending. A read in current mode could not show this, because it falls back to defaults.
  EXPECT_EQ(Read(*station, "WiFi", kModeChanged), "<-5>");
  EXPECT_EQ(station->SetPropertyAtPath("bsGE", kKVBooleanTrue, kModeCurrent), kBadArgumentErr);
}

// Turning the guest network on builds the whole entry: Mode 6, enabled and not closed. The name is
// then stored there, and the main network of the radio keeps its own name.
TEST(GuestSettings, EnablingCreatesAndOpensTheGuestNetwork) {
  auto station = LoadStationFixture("settings_station.plist");
  ASSERT_EQ(Write(*station, kGE, "<true/>"), 0);
  EXPECT_EQ(Guest(*station, "Mode"), "<integer>6</integer>");
  EXPECT_EQ(Guest(*station, "Enabled"), "<true/>");
  EXPECT_EQ(Guest(*station, "raCl"), "<false/>");
  ASSERT_EQ(Write(*station, kGN, "<string>Visitors</string>"), 0);
  EXPECT_EQ(Guest(*station, "raNm"), "<string>Visitors</string>");
  EXPECT_EQ(Read(*station, kGN), "<string>Visitors</string>");
  EXPECT_EQ(Read(*station, "WiFi.radios.[0].raNm"), "<string>Attic Net</string>");

  // Turning the network off keeps the entry and its other members, so the closed flag is still
  // there when it is turned on again.
  ASSERT_EQ(Write(*station, kGC, "<true/>"), 0);
  ASSERT_EQ(Write(*station, kGE, "<false/>"), 0);
  EXPECT_EQ(Read(*station, kGE), "<false/>");
  EXPECT_EQ(Read(*station, kGC), "<true/>");
}

// Follows one entry through no security, 7, 5 and back to 1. Each mode writes a set of members,
// and going back to 1 has to take the key material out again.
TEST(GuestSettings, SecurityAndPassword) {
  auto station = LoadStationFixture("settings_station.plist");
  ASSERT_EQ(Write(*station, kGE, "<true/>"), 0);
  ASSERT_EQ(Write(*station, kGN, "<string>Visitors</string>"), 0);

  // Without security a password only clears the key.
  ASSERT_EQ(Write(*station, kGP, "<string>visitor-pass</string>"), 0);
  EXPECT_FALSE(GuestHas(*station, "raCr"));

  // Mode 7 is stored as raWM 5 with raKT 3600, raSk on and rTSN off. No raWE appears yet, since
  // there is no password to derive it from.
  ASSERT_EQ(Write(*station, kGS, "<integer>7</integer>"), 0);
  EXPECT_EQ(Read(*station, kGS), "<integer>7</integer>");
  EXPECT_EQ(Guest(*station, "raWM"), "<integer>5</integer>");
  EXPECT_EQ(Guest(*station, "raKT"), "<integer>3600</integer>");
  EXPECT_EQ(Guest(*station, "raSk"), "<true/>");
  EXPECT_EQ(Guest(*station, "rTSN"), "<false/>");
  EXPECT_FALSE(GuestHas(*station, "raWE"));

  // Now that security is on, the same password is kept and also turned into a 32-byte key. That
  // key depends on the network name as well, which is why the name was written earlier.
  ASSERT_EQ(Write(*station, kGP, "<string>visitor-pass</string>"), 0);
  EXPECT_EQ(Read(*station, kGP), "<string>visitor-pass</string>");
  KVTypeRef key = nullptr;
  ASSERT_EQ(station->GetPropertyAtPath((std::string(kGuest) + ".raWE").c_str(), &key, kModeCurrent), 0);
  EXPECT_EQ(KVDataGetLength(key), 32);

  // A passphrase that yields no key leaves an empty key.
  EXPECT_EQ(Write(*station, kGP, "<string>short</string>"), kNoKeyErr);
  EXPECT_EQ(Guest(*station, "raWE"), "<data></data>");

  ASSERT_EQ(Write(*station, kGS, "<integer>5</integer>"), 0);
  EXPECT_EQ(Read(*station, kGS), "<integer>5</integer>");
  ASSERT_EQ(Write(*station, kGS, "<integer>1</integer>"), 0);
  EXPECT_EQ(Read(*station, kGS), "<integer>1</integer>");
  // These members must be gone, not just emptied, so that an open network carries no leftover key.
  // raSk stays in the entry and becomes false.
  for (const char *removed : {"raKT", "rTSN", "raEA", "raWE", "raCr"})
    EXPECT_FALSE(GuestHas(*station, removed));
  EXPECT_EQ(Guest(*station, "raSk"), "<false/>");
  // A number sent as a string is refused, even though its text would be a valid mode.
  EXPECT_EQ(Write(*station, kGS, "<string>7</string>"), kSizeErr);
}

// Starts from an entry that the device already holds, where raWM 4 reads as security 5. Removing
// security then has to hide raCr and raKT in the current view without touching the device values
// below it.
TEST(GuestSettings, RemovingKeysKeepsTheDeviceValues) {
  auto station = LoadStationFixture("settings_station.plist");
  KVOwned wifi(ParseCompactXML(
      "<dict><key>radios</key><array><dict><key>raNm</key><string>Attic Net</string><key>vaps</key><array>"
      "<dict><key>Mode</key><integer>6</integer><key>Enabled</key><true/><key>raNm</key><string>V</string>"
      "<key>raWM</key><integer>4</integer><key>raCr</key><string>visitor-pass</string><key>raKT</key>"
      "<integer>3600</integer></dict></array></dict></array></dict>"));
  ASSERT_EQ(station->SetProperty(C("WiFi"), wifi.get(), kModeDevice), 0);
  EXPECT_EQ(Read(*station, kGS), "<integer>5</integer>");
  EXPECT_EQ(Read(*station, kGP), "<string>visitor-pass</string>");

  ASSERT_EQ(Write(*station, kGS, "<integer>1</integer>"), 0);
  EXPECT_FALSE(GuestHas(*station, "raCr"));
  EXPECT_FALSE(GuestHas(*station, "raKT"));
  EXPECT_EQ(Guest(*station, "raCr", kModeDevice), "<string>visitor-pass</string>");
  EXPECT_EQ(Guest(*station, "raKT", kModeDevice), "<integer>3600</integer>");

  // Taking the change back gives the guest entry as read.
  ASSERT_EQ(station->SetProperty(C("WiFi"), nullptr, kModeCurrent), 0);
  EXPECT_EQ(Read(*station, kGP), "<string>visitor-pass</string>");
}

TEST(GuestSettings, DHCPRangeMirrorsTheMainRange) {
  auto station = LoadStationFixture("settings_station.plist");
  ASSERT_EQ(Write(*station, "bsGD", "<string>172.16.5.0</string>"), 0);
  EXPECT_EQ(Read(*station, "gnBg"), "<string>172.16.5.2</string>");
  EXPECT_EQ(Read(*station, "gnEn"), "<string>172.16.5.200</string>");
  EXPECT_EQ(Read(*station, "gnRo"), "<string>172.16.5.1</string>");
  EXPECT_EQ(Read(*station, "gnSN"), "<string>255.255.255.0</string>");
  EXPECT_EQ(Read(*station, "bsGD"), "<string>172.16.5.2</string>");

  // Only the last octet of the main range is carried over.
  ASSERT_EQ(station->SetStringProperty(C("gnSN"), "255.255.0.0", kModeDevice), 0);
  ASSERT_EQ(station->SetStringProperty(C("gnSN"), nullptr, kModeCurrent), 0);
  ASSERT_EQ(station->SetProperty(C("gnSN"), nullptr, kModeCurrent), 0);
  ASSERT_EQ(Write(*station, "bsGD", "<string>10.20.30.40</string>"), 0);
  EXPECT_EQ(Read(*station, "gnBg"), "<string>10.20.0.2</string>");
  EXPECT_EQ(Read(*station, "gnRo"), "<string>10.20.0.1</string>");

  // An address with too few octets and a value that is no string fail with different errors.
  EXPECT_EQ(Write(*station, "bsGD", "<string>10.20</string>"), kUnderrunErr);
  EXPECT_EQ(Write(*station, "bsGD", "<integer>1</integer>"), kTypeErr);
}

TEST(GuestSettings, StationWideOptions) {
  auto station = LoadStationFixture("settings_station.plist");
  ASSERT_EQ(Write(*station, "bsBW", "<false/>"), 0);
  EXPECT_EQ(Read(*station, "trCo.flags"), "<integer>0</integer>");
  // Turning bsBW on adds 3 and keeps other bits: 4 becomes 7. The value 6, where the lowest bit is
  // clear, still reads as on.
  ASSERT_EQ(station->SetIntAtPath("trCo.flags", 4, kModeCurrent), 0);
  ASSERT_EQ(Write(*station, "bsBW", "<true/>"), 0);
  EXPECT_EQ(Read(*station, "trCo.flags"), "<integer>7</integer>");
  EXPECT_EQ(Read(*station, "bsBW"), "<true/>");
  ASSERT_EQ(station->SetIntAtPath("trCo.flags", 6, kModeCurrent), 0);
  EXPECT_EQ(Read(*station, "bsBW"), "<true/>");

  // Unlike the name and the closed flag, the limit is stored although no guest entry exists yet. A
  // period of 1440 goes with it.
  ASSERT_EQ(Write(*station, kGM, "<integer>30</integer>"), 0);
  EXPECT_EQ(Guest(*station, "tlna_limit"), "<integer>30</integer>");
  EXPECT_EQ(Guest(*station, "tlna_period"), "<integer>1440</integer>");
  EXPECT_EQ(Read(*station, kGM), "<integer>30</integer>");
  EXPECT_EQ(Write(*station, kGM, "<true/>"), kSizeErr);

  ASSERT_EQ(Write(*station, "bsAG", "<true/>"), 0);
  EXPECT_EQ(Read(*station, "WiFi.guestnet_intrabss"), "<true/>");
  EXPECT_EQ(Read(*station, "bsAG"), "<true/>");

  auto plain = LoadStationFixture("settings_station.plist");
  // The feature list is raw bytes, so the length is four and the terminator is left out. Replacing
  // the list leaves wiPL as the one feature of this station, and the write to bsAG is then
  // accepted but changes nothing.
  KVOwned features(KVDataCreate(nullptr, "wiPL", 4));
  ASSERT_EQ(plain->SetProperty(C("feat"), features.get(), kModeDevice), 0);
  EXPECT_EQ(Read(*plain, "bsAG", kModeChanged), "<-5>");
  ASSERT_EQ(Write(*plain, "bsAG", "<true/>"), 0);
  EXPECT_EQ(Read(*plain, "WiFi", kModeChanged), "<-5>");
}

TEST(GuestSettings, RoundTrips) {
  auto station = LoadStationFixture("settings_station.plist");
  // The guest network is turned on in the device values first; without an entry the name and the
  // closed flag would be dropped and could not come back.
  ASSERT_EQ(Write(*station, kGE, "<true/>", kModeDevice), 0);
  const char *cases[][2] = {
      {kGE, "<true/>"},
      {kGE, "<false/>"},
      {kGN, "<string>Visitors</string>"},
      {kGS, "<integer>7</integer>"},
      {kGS, "<integer>5</integer>"},
      {kGS, "<integer>1</integer>"},
      {kGC, "<true/>"},
      {kGM, "<integer>120</integer>"},
      {"bsGD", "<string>172.16.9.2</string>"},
      {"bsBW", "<true/>"},
      {"bsBW", "<false/>"},
      {"bsAG", "<true/>"},
  };
  for (const auto &c : cases) {
    KVOwned value(ParseCompactXML(c[1]));
    EXPECT_TRUE(SettingRoundTrip(*station, c[0], value.get()));
  }
  // A password survives only while security is on, so the mode is put into the device values
  // before the password is tried.
  ASSERT_EQ(Write(*station, kGS, "<integer>7</integer>", kModeDevice), 0);
  KVOwned password(ParseCompactXML("<string>visitor-pass</string>"));
  EXPECT_TRUE(SettingRoundTrip(*station, kGP, password.get()));
}

}  // namespace
