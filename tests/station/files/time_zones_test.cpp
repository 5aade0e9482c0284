/*
 * Tests the time zone table and the choices made from it: the order and lookup of zones, the
 * setting built from a zone, the zone picked for the computer's locale and the renaming of legacy
 * names. LoadZones writes zones to a temporary file and loads it as the table, which the process
 * shares; the fixture installs a fake computer locale and later removes both. Tests of the
 * computer's zone load a table, set the fake's globals, run the choice on a station and read back
 * bsTZ. Indexes belong to the table loaded at the time, so candidates are built after loading.
 */
#include "station/files/time_zones.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/base/four_char_code.h"
#include "core/kv/kv_binary.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_owned.h"
#include "platform/locale/locale_info.h"
#include "station/common/station_errors.h"
#include "tests/station/settings/settings_station_fixture.h"
#include "tests/support/temp_user_folders.h"

namespace {

using four_char_codes::C;

// Offsets are seconds east of UTC: 3600 is an hour ahead, -14400 four hours behind. A brace list
// that stops after the offset gives a standard-time zone with a file.
struct Zone {
  const char *name;
  int32_t offset;
  bool isDST = false;
  // False leaves the tz key out of the entry, for which MakeTimeZoneSetting reports kNotFoundErr.
  bool hasFile = true;
};

// Makes a table of the zones, writes it as a KVB0 file and loads it.
void LoadZones(const std::vector<Zone> &zones) {
  KVOwned table(
      ParseCompactXML("<dict><key>version</key><string>2099z</string><key>zones</key><dict/></dict>"));
  // Points into the table, so entries set through it are part of what KVBinaryWrite writes below.
  KVTypeRef all = nullptr;
  // A failed ASSERT returns without a value, which is why this helper is void; it ends the helper,
  // not the calling test.
  ASSERT_EQ(KVExtractFormatted(table.get(), &all, "zones:KVDictionary"), 0);
  for (const Zone &zone : zones) {
    std::string entry = "<dict>";
    if (zone.hasFile) entry += std::string("<key>tz</key><string>") + zone.name + "</string>";
    entry += "<key>utc</key><integer>" + std::to_string(zone.offset) + "</integer><key>utcIsDST</key>" +
             (zone.isDST ? "<true/>" : "<false/>") + "</dict>";
    KVOwned name(KVStringCreateWithCString(nullptr, zone.name, kKVStringEncodingUTF8));
    KVOwned value(ParseCompactXML(entry));
    ASSERT_EQ(KVDictionarySetValue(all, name.get(), value.get()), 0);
  }
  KVDataRef bytes = nullptr;
  ASSERT_EQ(KVBinaryWrite(nullptr, table.get(), &bytes), 0);
  KVOwned data(bytes);
  char path[] = "/tmp/time-zones-XXXXXX";
  // mkstemp replaces the X's in place, so path has to be a writable array rather than a pointer to
  // a literal.
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, KVDataGetBytePtr(bytes), static_cast<size_t>(KVDataGetLength(bytes))),
            KVDataGetLength(bytes));
  close(fd);
  // EXPECT lets the function go on after a failure, so the temporary file is still unlinked.
  EXPECT_EQ(LoadTimeZoneTable(path), 0);
  unlink(path);
}

// The provider's callbacks take no context argument, so their answers are kept in globals that
// SetUp resets.
TIME_ZONE_INFORMATION gZone;
bool gHaveZone = true;
std::string gCountry;

// Copies gZone even when it reports failure, so the return value alone tells whether the
// computer's zone is known.
BOOL TestTimeZone(TIME_ZONE_INFORMATION *information) {
  *information = gZone;
  return gHaveZone ? TRUE : FALSE;
}

// An empty gCountry stands for a computer without a country: the call fails and leaves code as it
// was.
bool TestCountry(std::string *code) {
  if (gCountry.empty()) return false;
  *code = gCountry;
  return true;
}

const ComputerLocaleProvider kTestComputer = {TestTimeZone, TestCountry};

class TimeZones : public ::testing::Test {
 protected:
  void SetUp() override {
    SetComputerLocaleProvider(&kTestComputer);
    gZone = {};
    gHaveZone = true;
    gCountry.clear();
  }
  void TearDown() override {
    SetComputerLocaleProvider(nullptr);
    ReleaseTimeZoneTable();
  }
};

// Walks the list by index, so the result shows the sorted order. The names are copied and outlive
// a change of table.
std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (int32_t i = 0; i < GetTimeZoneCount(); ++i) names.push_back(GetTimeZoneName(i));
  return names;
}

// The offsets give -14400, 0, 3600 and then three zones at 7200, which the name decides. A plain
// byte comparison would put Test/Beta before Test/alpha, as capital letters come first in ASCII.
TEST_F(TimeZones, ListIsSortedByOffsetThenByNameIgnoringCase) {
  LoadZones({{"Test/Beta", 7200},
             {"Europe/Berlin", 3600},
             {"Test/alpha", 7200},
             {"GMT", 0},
             {"America/Halifax", -14400},
             {"test/Gamma", 7200}});
  EXPECT_EQ(Names(), (std::vector<std::string>{"America/Halifax", "GMT", "Europe/Berlin", "Test/alpha",
                                               "Test/Beta", "test/Gamma"}));
  EXPECT_EQ(FindTimeZoneIndex("europe/BERLIN"), 2);
  EXPECT_EQ(FindTimeZoneIndex("Europe/Paris"), -1);
  EXPECT_EQ(FindTimeZoneIndex(nullptr), -1);
  // Preset to true, so that the false seen afterwards must have been written by the call.
  bool isDST = true;
  EXPECT_EQ(GetTimeZoneOffset(0, &isDST), -14400);
  EXPECT_FALSE(isDST);
  isDST = true;
  // Index 6 is one past the last zone: the offset is 0 and the flag is still cleared.
  EXPECT_EQ(GetTimeZoneOffset(6, &isDST), 0);
  EXPECT_FALSE(isDST);
  EXPECT_EQ(GetTimeZoneName(-1), nullptr);
  EXPECT_EQ(GetTimeZoneName(6), nullptr);
  // Three answers are kept apart: a code for Europe/Berlin, an empty string for GMT, and null for
  // Test/alpha or an index past the end.
  EXPECT_STREQ(GetTimeZoneCountryCode(2), "DEU");
  EXPECT_STREQ(GetTimeZoneCountryCode(1), "");
  EXPECT_EQ(GetTimeZoneCountryCode(3), nullptr);
  EXPECT_EQ(GetTimeZoneCountryCode(9), nullptr);

  // The count is still 6 after this call, so the table outlasts it; ReleaseTimeZoneTable is what
  // brings the count to 0.
  ClearTimeZoneList();
  EXPECT_EQ(GetTimeZoneCount(), 6);
  ReleaseTimeZoneTable();
  EXPECT_EQ(GetTimeZoneCount(), 0);
}

TEST_F(TimeZones, MakeTimeZoneSetting) {
  KVTypeRef setting = nullptr;
  EXPECT_EQ(MakeTimeZoneSetting(0, &setting), kNotFoundErr);
  // Sorting by offset puts the zone without a file at index 0 and Europe/Berlin at index 1.
  LoadZones({{"Europe/Berlin", 3600}, {"Nowhere/Fileless", 0, false, false}});
  // Index 0 alone would give kNotFoundErr, so this shows that the null output is checked first.
  EXPECT_EQ(MakeTimeZoneSetting(0, nullptr), kParamErr);
  EXPECT_EQ(MakeTimeZoneSetting(0, &setting), kNotFoundErr);
  EXPECT_EQ(MakeTimeZoneSetting(2, &setting), kNotFoundErr);
  ASSERT_EQ(MakeTimeZoneSetting(1, &setting), 0);
  KVOwned owned(setting);
  std::string text = CompactXML(setting);
  for (const char *pair : {"<key>zoneName</key><string>Europe/Berlin</string>",
                           "<key>zoneFile</key><string>Europe/Berlin</string>",
                           "<key>zoneVersion</key><string>2099z</string>"}) {
    EXPECT_NE(text.find(pair), std::string::npos) << text;
  }
  EXPECT_EQ(LoadTimeZoneTable("/nonexistent/time-zones"), kOpenErr);
  TempUserFolders folders;
  const std::string fifo = folders.root() + "/time-zones";
  // Opening a FIFO for reading normally blocks until a writer appears, so a loader that just
  // opened the path would hang here.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(LoadTimeZoneTable(fifo.c_str()), kOpenErr);  // refused, not waited on
  // Both failed loads left the earlier table of two zones in place.
  EXPECT_EQ(GetTimeZoneCount(), 2);
}

TEST_F(TimeZones, LegacyNames) {
  const char *current = nullptr;
  EXPECT_TRUE(LegacyTimeZoneName("canada/ATLANTIC", &current));
  EXPECT_STREQ(current, "America/Halifax");
  // The output is optional; a caller may ask just whether a name is a legacy one.
  EXPECT_TRUE(LegacyTimeZoneName("NZ", nullptr));
  EXPECT_FALSE(LegacyTimeZoneName("America/Halifax", &current));
  EXPECT_FALSE(LegacyTimeZoneName(nullptr, &current));
}

// The default choices of the time zone setting: the zones of the
// zone-country pairs, -1 for those the list lacks.
KVTypeRef DefaultCandidates() {
  KVOwned candidates(KVArrayCreateStandard());
  for (size_t i = 0; i < kTimeZoneCountryCount; ++i) {
    // A lacking zone stays in the array as -1, so entry i still belongs to pair i.
    int32_t index = FindTimeZoneIndex(TimeZoneCountryZoneName(i));
    KVOwned number(KVNumberCreate(nullptr, kKVNumberSInt32Type, &index));
    KVArrayAppendValue(candidates.get(), number.get());
  }
  // The local owner drops its reference on return, so the caller gets one of its own and must
  // release it.
  return KVRetain(candidates.get());
}

// Reads bsTZ as an edit, so a value the station came with does not pass for a choice. An error is
// returned as text: -5 becomes "<-5>".
std::string ChosenZone(BaseStation &station) {
  int32_t index = -1;
  int32_t err = station.GetIntProperty(C("bsTZ"), &index, kModeChanged);
  return err == 0 ? GetTimeZoneName(index) : "<" + std::to_string(err) + ">";
}

// Three zones share offset 0, three share 3600, and two each share 7200 and -14400, so the offset
// alone often does not settle the choice.
const std::vector<Zone> kEurope = {
    {"GMT", 0},
    {"WET", 0},
    {"Europe/London", 0},
    {"Africa/Johannesburg", 7200},
    {"Europe/Berlin", 3600},
    {"Europe/Paris", 3600},
    {"Europe/Rome", 3600},
    {"Europe/Helsinki", 7200},
    {"Asia/Karachi", 18000},
    {"Asia/Bangkok", 25200},
    {"Canada/Atlantic", -14400},
    {"America/Halifax", -14400},
};

// A country's own zone wins among equal offsets, in either case of letters, but CET goes before
// Europe/Berlin once the list has it. Bias -90 is 5400 seconds, 1800 away from the zones at 3600
// and 7200, and still gives Europe/Berlin; -345 is 20700, 2700 away from the nearest zone, and
// gives none.
TEST_F(TimeZones, ComputerZoneByOffsetAndCountry) {
  std::vector<Zone> withCET = kEurope;
  withCET.push_back({"CET", 3600});
  struct Case {
    const std::vector<Zone> *zones;
    // Minutes to add to local time to reach UTC, the opposite sign of a zone's offset: -60 is 3600
    // seconds, 240 is -14400.
    int32_t bias;
    const char *country;
    const char *chosen;
  } cases[] = {
      {&kEurope, -60, "DEU", "Europe/Berlin"},
      {&kEurope, -60, "fra", "Europe/Paris"},
      {&kEurope, -60, "USA", "Europe/Berlin"},
      {&kEurope, -60, "", "Europe/Berlin"},
      {&withCET, -60, "DEU", "CET"},
      {&kEurope, -90, "DEU", "Europe/Berlin"},
      {&kEurope, -345, "NPL", "<-5>"},
      {&kEurope, 240, "CAN", "America/Halifax"},
      {&kEurope, 0, "GBR", "GMT"},
  };
  for (const Case &c : cases) {
    LoadZones(*c.zones);
    gZone = {c.bias, 0, -60};
    gCountry = c.country;
    // A fresh station for each case keeps an earlier choice from showing up as this one's.
    auto station = LoadStationFixture("settings_station.plist");
    KVOwned candidates(DefaultCandidates());
    ASSERT_EQ(SetTimeZoneFromComputer(*station, candidates.get()), 0);
    EXPECT_EQ(ChosenZone(*station), c.chosen) << c.bias << " " << c.country;
  }
}

TEST_F(TimeZones, ComputerZoneEdgeCases) {
  // A daylight-saving zone matches the computer's daylight offset.
  LoadZones({{"Europe/Berlin", 7200, true}, {"Europe/Helsinki", 7200}});
  // Bias and daylight bias add up to -120 minutes, or 7200 seconds. Europe/Berlin is marked as
  // daylight time and matches that; Europe/Helsinki has the same offset as standard time, where
  // the computer's is 3600.
  gZone = {-60, 0, -60};
  auto station = LoadStationFixture("settings_station.plist");
  KVOwned candidates(DefaultCandidates());
  ASSERT_EQ(SetTimeZoneFromComputer(*station, candidates.get()), 0);
  EXPECT_EQ(ChosenZone(*station), "Europe/Berlin");

  // Zones the list lacks are no candidates, even at UTC.
  LoadZones({{"Asia/Tokyo", 32400}});
  // GetTimeZoneOffset gives 0 for an index past the end; if -1 were looked up the same way, it
  // would seem to match a computer at UTC.
  gZone = {0, 0, -60};
  auto utc = LoadStationFixture("settings_station.plist");
  KVOwned missing(DefaultCandidates());
  ASSERT_EQ(SetTimeZoneFromComputer(*utc, missing.get()), 0);
  EXPECT_EQ(ChosenZone(*utc), "<-5>");

  // Without the computer's zone nothing is chosen; entries that are not
  // numbers are skipped.
  LoadZones(kEurope);
  gHaveZone = false;
  std::string rome = std::to_string(FindTimeZoneIndex("Europe/Rome"));
  // The same index comes once as a string and once as a number. Europe/Rome is thus the sole
  // usable candidate, although other zones share its offset.
  KVOwned all(ParseCompactXML("<array><string>" + rome + "</string><integer>" + rome + "</integer></array>"));
  // Having nothing to choose is no error: the call returns 0 and makes no edit.
  ASSERT_EQ(SetTimeZoneFromComputer(*utc, all.get()), 0);
  EXPECT_EQ(ChosenZone(*utc), "<-5>");
  gHaveZone = true;
  gZone = {-60, 0, -60};
  ASSERT_EQ(SetTimeZoneFromComputer(*utc, all.get()), 0);
  EXPECT_EQ(ChosenZone(*utc), "Europe/Rome");
}

TEST_F(TimeZones, MigratesLegacyZoneNames) {
  LoadZones(kEurope);
  auto station = LoadStationFixture("settings_station.plist");
  ASSERT_EQ(MigrateTimeZone(*station), 0);
  EXPECT_EQ(ChosenZone(*station), "America/Halifax");
  // The new name goes into the timz setting as well as into the bsTZ index.
  std::string zone = Read(*station, "timz", kModeChanged);
  EXPECT_NE(zone.find("<string>America/Halifax</string>"), std::string::npos) << zone;

  auto current = LoadStationFixture("settings_station.plist");
  KVOwned berlin(ParseCompactXML("<dict><key>zoneName</key><string>Europe/Berlin</string></dict>"));
  // A zone that already has its current name is left alone, so no edit appears.
  ASSERT_EQ(current->SetProperty(C("timz"), berlin.get(), kModeDevice), 0);
  ASSERT_EQ(MigrateTimeZone(*current), 0);
  EXPECT_EQ(ChosenZone(*current), "<-5>");
}

TEST_F(TimeZones, GeneratedTableHoldsEveryZoneTheProgramNames) {
  ASSERT_EQ(LoadTimeZoneTable(FixturePath("resources/timezones.kvb0").c_str()), 0);
  EXPECT_GT(GetTimeZoneCount(), 300);
  for (size_t i = 0; i < kTimeZoneCountryCount; ++i) {
    // A pair whose zone the table lacked would become -1 in the default candidates and could not
    // be chosen.
    EXPECT_GE(FindTimeZoneIndex(TimeZoneCountryZoneName(i)), 0) << TimeZoneCountryZoneName(i);
  }
  for (const char *legacy :
       {"US/Samoa", "US/Pacific", "Canada/Atlantic", "Portugal", "Israel", "Turkey", "NZ"}) {
    const char *current = nullptr;
    ASSERT_TRUE(LegacyTimeZoneName(legacy, &current));
    EXPECT_GE(FindTimeZoneIndex(legacy), 0) << legacy;
    EXPECT_GE(FindTimeZoneIndex(current), 0) << current;
  }
  bool isDST = true;
  EXPECT_EQ(GetTimeZoneOffset(FindTimeZoneIndex("Europe/Berlin"), &isDST), 3600);
  EXPECT_FALSE(isDST);
  EXPECT_EQ(GetTimeZoneOffset(FindTimeZoneIndex("America/Halifax"), nullptr), -14400);
  // 20700 seconds are 5 hours 45 minutes, so offsets are not limited to whole or half hours.
  EXPECT_EQ(GetTimeZoneOffset(FindTimeZoneIndex("Asia/Kathmandu"), nullptr), 20700);
  for (int32_t i = 1; i < GetTimeZoneCount(); ++i) {
    ASSERT_LE(GetTimeZoneOffset(i - 1, nullptr), GetTimeZoneOffset(i, nullptr)) << i;
  }
}

}  // namespace

namespace {

TEST_F(TimeZones, TableFromBytesReplacesTheTableOnlyWhenItReads) {
  LoadZones({{"Europe/Berlin", 3600}});
  const std::string valid = ReadFileText(FixturePath("resources/timezones.kvb0"));
  KVOwned array(ParseCompactXML("<array/>"));
  KVDataRef arrayBytes = nullptr;
  ASSERT_EQ(KVBinaryWrite(nullptr, array.get(), &arrayBytes), 0);
  KVOwned arrayData(arrayBytes);
  struct Case {
    const void *bytes;
    size_t size;
    int32_t result;
  };
  // The last entry claims 17 MiB, far more than valid holds, so the size must be refused before a
  // byte is read.
  const Case refused[] = {
      {nullptr, 4, kParamErr},
      {"KVB0", 4, -1},  // cut short: the reader's error
      {KVDataGetBytePtr(arrayBytes), static_cast<size_t>(KVDataGetLength(arrayBytes)), kTypeErr},
      {valid.data(), size_t{17} << 20, kOverflowErr},  // larger than any table; not read
  };
  for (const Case &c : refused) {
    const int32_t err = LoadTimeZoneTableBytes(c.bytes, c.size);
    EXPECT_NE(err, 0);
    // Here -1 marks a case where any error will do; it is not an expected result.
    if (c.result != -1) {
      EXPECT_EQ(err, c.result);
    }
    // The zone loaded at the start is still there, so a refused load has not replaced the table.
    EXPECT_EQ(GetTimeZoneCount(), 1);
  }
  ASSERT_EQ(LoadTimeZoneTableBytes(valid.data(), valid.size()), 0);
  EXPECT_GT(GetTimeZoneCount(), 300);
}

}  // namespace
