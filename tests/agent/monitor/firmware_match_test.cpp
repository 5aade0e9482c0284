// Matching the update catalogue against the monitored stations: source
// versions first, then versions with a final release above its
// pre-releases, one best entry per station, and the filter.
#include "agent/monitor/firmware_match.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/helpers/agent_lock.h"
#include "agent/monitor/base_station_monitor.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_xml.h"
#include "tests/agent/monitor/monitor_fixture.h"
#include "tests/support/fake_dnssd.h"
#include "tests/support/temp_user_folders.h"

namespace {

// Turns small tables of catalogue entries into a parsed property list, registers stations with the
// monitor and checks which updates MatchFirmwareUpdates offers them. The fixture starts and stops
// the monitor around each test; Add feeds it a station as a browse event would, and Match runs the
// matcher under the agent lock and reduces the result to short text lines. A parameterized suite
// covers how one station's versions compare, and single tests cover several stations, malformed
// catalogues, a monitor that was not started and the preference filter.
struct Entry {
  int product;
  const char *version;        // null: none
  const char *sourceVersion;  // null: none
};

// A catalogue of the entries, as its XML text would give it.
KVTypeRef Catalogue(const std::vector<Entry> &entries) {
  std::string xml = "<plist version=\"1.0\"><dict><key>firmwareUpdates</key><array>";
  for (const Entry &entry : entries) {
    xml += "<dict><key>productID</key><integer>" + std::to_string(entry.product) + "</integer>";
    // A null leaves the key out altogether, which is not the same to the matcher as an empty
    // string.
    if (entry.version) xml += std::string("<key>version</key><string>") + entry.version + "</string>";
    if (entry.sourceVersion) {
      xml += std::string("<key>sourceVersion</key><string>") + entry.sourceVersion + "</string>";
    }
    xml += "<key>location</key><string>http://example.invalid/fw</string></dict>";
  }
  xml += "</array></dict></plist>";
  KVTypeRef catalogue = nullptr;
  EXPECT_EQ(KVLXMLReadBytes(nullptr, xml.data(), xml.size(), &catalogue), 0);
  return catalogue;
}

class FirmwareMatchTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(Monitor_Init(), 0); }
  void TearDown() override {
    for (KVTypeRef station : stations_) KVRelease(station);
    Monitor_Shutdown();
  }
  KVTypeRef Add(const StationSpec &spec) {
    KVTypeRef station = NewStation(spec);
    // The fixture keeps the reference from NewStation until TearDown, so the pointer returned by
    // Add is good for the whole test and must not be released by the caller.
    stations_.push_back(station);
    OnStationEvent(0, static_cast<KVDictionaryRef>(station), nullptr);
    return station;
  }
  // "<station name> <offered version>" per match.
  std::vector<std::string> Match(const std::vector<Entry> &entries, int32_t expected = 0) {
    KVOwned catalogue(Catalogue(entries));
    KVOwned matches;
    EXPECT_EQ(Lock_Enter(), 0);
    EXPECT_EQ(MatchFirmwareUpdates(catalogue.get(), matches.out()), expected);
    // The lock covers the match alone; the list belongs to `matches` and can be read after it is
    // released.
    EXPECT_EQ(Lock_Leave(), 0);
    std::vector<std::string> lines;
    for (int32_t i = 0; i < KVArrayGetCount(matches.get()); i++) {
      char *name = nullptr;
      char *version = nullptr;
      KVTypeRef match = KVArrayGetValueAtIndex(matches.get(), i);
      EXPECT_EQ(KVExtractFormatted(match, &name, "deviceInfo.name:utf8"), 0);
      EXPECT_EQ(KVExtractFormatted(match, &version, "updateInfo.version:utf8"), 0);
      // A failed extraction is reported above without ending the test, so a null is shown as "?"
      // instead of being passed to std::string.
      lines.push_back(std::string(name ? name : "?") + " " + (version ? version : "?"));
      free(name);
      free(version);
    }
    return lines;
  }

  std::vector<KVTypeRef> stations_;
};

// One installed station, one catalogue and the outcome. `name` becomes part of the test's name, so
// it must be unique and made of letters and digits.
struct MatchCase {
  const char *name;
  const char *installed;  // syVs
  const char *source;     // srcv, none when null
  std::vector<Entry> entries;
  const char *offered;  // the version matched, none when null
};

class FirmwareMatchCaseTest : public FirmwareMatchTest, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(FirmwareMatchCaseTest, OffersTheBestNewerEntry) {
  const MatchCase &c = GetParam();
  Add({"Office", "00:11:24:00:00:01", 0, 106, c.installed, c.source});
  // Stays empty when nothing is offered, so an unwanted match fails as well as a missing one.
  std::vector<std::string> expected;
  if (c.offered) expected.push_back(std::string("Office ") + c.offered);
  EXPECT_EQ(Match(c.entries), expected);
}

// Where both sides have a source version it decides alone: 120 beats 100 although 7.0 is below
// 7.4.1, and among 110, 130 and 120 the entry with 130 wins although it offers only 7.4. Without
// one the versions rank 7.4.2b3, 7.4.2b4, 7.4.2, and 7.6 is above 7.5.1. An equal entry is not
// offered, nor is one for product 107.
INSTANTIATE_TEST_SUITE_P(
    Cases, FirmwareMatchCaseTest,
    ::testing::Values(
        MatchCase{"NewerSourceThoughOlderVersion", "7.4.1", "100", {{106, "7.0", "120"}}, "7.0"},
        MatchCase{"OlderSourceAndVersion", "7.4.1", "100", {{106, "7.0", "90"}}, nullptr},
        MatchCase{"FinalBeatsItsPreRelease", "7.4.2b3", nullptr, {{106, "7.4.2", nullptr}}, "7.4.2"},
        MatchCase{"PreReleaseDoesNotBeatItsFinal", "7.4.2", nullptr, {{106, "7.4.2b3", nullptr}}, nullptr},
        MatchCase{"LaterPreRelease", "7.4.2b3", nullptr, {{106, "7.4.2b4", nullptr}}, "7.4.2b4"},
        MatchCase{"EqualNever", "7.4.1", "100", {{106, "7.4.1", "100"}}, nullptr},
        MatchCase{"OtherProduct", "7.4.1", nullptr, {{107, "7.9", nullptr}}, nullptr},
        MatchCase{
            "NewestOfSeveral",
            "7.4.1",
            nullptr,
            {{106, "7.5", nullptr}, {106, "7.6", nullptr}, {107, "7.9", nullptr}, {106, "7.5.1", nullptr}},
            "7.6"},
        MatchCase{"NewestSourceOfSeveral",
                  "7.4.1",
                  "100",
                  {{106, "7.5", "110"}, {106, "7.4", "130"}, {106, "7.3", "120"}},
                  "7.4"},
        MatchCase{"EntryWithoutVersions", "7.4.1", nullptr, {{106, nullptr, nullptr}}, nullptr}),
    [](const auto &info) { return info.param.name; });

TEST_F(FirmwareMatchTest, EveryStationGetsItsOwnBest) {
  Add({"Office", "00:11:24:00:00:01", 0, 106, "7.4.1"});
  Add({"Attic", "00:11:24:00:00:02", 0, 107, "7.6"});
  Add({"Garage", "00:11:24:00:00:03", 0, 106, "7.9"});
  std::vector<std::string> lines = Match({{106, "7.8", nullptr}, {107, "7.7", nullptr}});
  // Sorted so that the test does not depend on the order of the matches. Garage is missing because
  // its 7.9 is already above the 7.8 offered for product 106.
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"Attic 7.7", "Office 7.8"}));
}

TEST_F(FirmwareMatchTest, BadCataloguesAreRefused) {
  Add({"Office", "00:11:24:00:00:01", 0, 106, "7.4.1"});
  KVOwned empty(KVDictionaryCreateStandard());
  // Starts as a value other than null, so the check below proves that the call itself cleared it.
  KVTypeRef matches = kKVBooleanTrue;
  EXPECT_EQ(MatchFirmwareUpdates(empty.get(), &matches), 0);
  EXPECT_EQ(matches, nullptr) << "no firmwareUpdates: no list";
  KVOwned notArray;
  // A dictionary where the list should be; the next catalogue has a proper list whose one element
  // is a number instead of a dictionary.
  ASSERT_EQ(KVCreateFormatted(nullptr, notArray.out(), "{firmwareUpdates={}}"), 0);
  EXPECT_EQ(MatchFirmwareUpdates(notArray.get(), &matches), kTypeErr);
  KVOwned badEntry;
  ASSERT_EQ(KVCreateFormatted(nullptr, badEntry.out(), "{firmwareUpdates=[%i]}", 106), 0);
  EXPECT_EQ(MatchFirmwareUpdates(badEntry.get(), &matches), kTypeErr);
  EXPECT_EQ(matches, nullptr);
}

TEST(FirmwareMatch, NeedsTheMonitor) {
  // The fixture is not used here, so Monitor_Init has not run for this test. The same empty
  // catalogue succeeds with the monitor running, so the error comes from the monitor's state.
  KVOwned empty(KVDictionaryCreateStandard());
  KVTypeRef matches = nullptr;
  EXPECT_EQ(MatchFirmwareUpdates(empty.get(), &matches), kNotInitializedErr);
}

// The filter's entry with monitorProblems false keeps a station out of
// updates too.
TEST_F(FirmwareMatchTest, TheFilterDecides) {
  // Both are set up before the preferences are written and the monitor reloads them.
  TempUserFolders folders;
  FakeDNSSD dnssd;
  KVOwned filter;
  ASSERT_EQ(
      KVCreateFormatted(nullptr, filter.out(), "{%ks={deviceName=%smonitorProblems=%b}%ks={deviceName=%s}}",
                        "00:11:24:00:00:01", "Office", 0, "00:11:24:00:00:02", "Attic"),
      0);
  ASSERT_EQ(Prefs_SetAppValue(kPrefMonitorFilter, filter.get(), kAgentPrefsDomain), 0);
  ASSERT_EQ(Prefs_SetAppValue(kPrefMonitorFiltered, kKVBooleanTrue, kAgentPrefsDomain), 0);
  ASSERT_EQ(Prefs_SetAppValue(kPrefMonitorProblems, kKVBooleanFalse, kAgentPrefsDomain), 0);
  // The monitor is told to read the preferences again only after all three are written, and before
  // the stations arrive.
  ASSERT_EQ(Monitor_ReloadPreferences(), 0);
  Add({"Office", "00:11:24:00:00:01", 0, 106, "7.4.1"});
  Add({"Attic", "00:11:24:00:00:02", 0, 106, "7.4.1"});
  Add({"Garage", "00:11:24:00:00:03", 0, 106, "7.4.1"});
  // Office is listed but has monitorProblems false, and Garage is not listed at all. Attic's entry
  // leaves monitorProblems out, which counts as allowed even though kPrefMonitorProblems is false.
  EXPECT_EQ(Match({{106, "7.5", nullptr}}), (std::vector<std::string>{"Attic 7.5"}));
}

}  // namespace
