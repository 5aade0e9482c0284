/*
 * Checks the numbers, and their order, that the catalogue offers as choices for a setting, given
 * the state of a station. Most tests are tables of Case rows: MakeStation loads a fixture, sets
 * the capability codes and then single device values, and RunCases asks Catalog_GetChoiceList for
 * one key path and compares result code and list. The remaining tests need a state that a row
 * cannot express, such as regulatory data, the modem version or the loaded zone table. In the
 * lists 8888 is a separator between groups, not a choice.
 */
#include "station/catalog/choice_lists.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_utilities.h"
#include "station/catalog/catalog_descriptors.h"
#include "station/files/time_zones.h"
#include "station/model/base_station.h"
#include "station/model/key_paths.h"
#include "station/wcp/wcp_codes.h"
#include "tests/support/settings_roundtrip.h"

namespace {

using four_char_codes::C;

// Stands for a null list only. An array without entries gives an empty vector instead, so the
// tables can tell the two apart.
constexpr int32_t kNoList = -1000;  // expected: no array handed out

// Packs the modes of both radios into one choice, the 5 GHz mode in the high 16 bits: Dual(4, 2)
// is 4 * 65536 + 2 = 262146.
constexpr int32_t Dual(int32_t mode5, int32_t mode24) {
  return (mode5 << 16) | mode24;
}

// Both ends are included, so Range(1, 3) is 1, 2, 3; a last value below the first gives an empty
// list.
std::vector<int32_t> Range(int32_t first, int32_t last) {
  std::vector<int32_t> values;
  for (int32_t v = first; v <= last; ++v) values.push_back(v);
  return values;
}

// Keeps the order of the parts, which matters because lists are compared entry by entry.
std::vector<int32_t> Join(std::initializer_list<std::vector<int32_t>> parts) {
  std::vector<int32_t> all;
  for (const auto &part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A station whose device values are the pairs of a fixture property list.
std::unique_ptr<BaseStation> LoadStation(const std::string &name) {
  return LoadStationFixture(("choices/" + name).c_str(), FixtureStore::kThroughSettings);
}

// feat: the capability codes as big-endian words, separated by spaces.
void SetCapabilities(BaseStation &station, const std::string &codes) {
  std::vector<uint8_t> bytes;
  // A code takes four characters and a space, hence the step of 5: "BSTA DisW" has codes at 0 and
  // 5 and gives eight bytes. The bound leaves out a trailing space, and an empty text gives an
  // empty value. Each code has to be exactly four characters long, or all after it would shift.
  for (size_t i = 0; i + 4 <= codes.size(); i += 5)
    bytes.insert(bytes.end(), codes.begin() + i, codes.begin() + i + 4);
  KVOwned data(KVDataCreate(nullptr, bytes.data(), static_cast<int32_t>(bytes.size())));
  ASSERT_EQ(station.SetProperty(C("feat"), data.get(), kModeDevice), 0);
}

// A number, or a boolean where the catalogue says the code is one.
void SetInt(BaseStation &station, const std::string &path, int32_t value) {
  WCPValueType type = WCPValueType::UInt32;
  GetKeyPathValueType(path.c_str(), &type, nullptr);
  // For a boolean property any value other than 0 is stored as true.
  if (type == WCPValueType::Boolean) {
    ASSERT_EQ(
        station.SetPropertyAtPath(path.c_str(), value != 0 ? kKVBooleanTrue : kKVBooleanFalse, kModeDevice),
        0);
    return;
  }
  KVOwned number(KVNumberCreate(nullptr, kKVNumberSInt32Type, &value));
  ASSERT_EQ(station.SetPropertyAtPath(path.c_str(), number.get(), kModeDevice), 0) << path;
}

// The values of the list, or kNoList alone when none was handed out.
std::vector<int32_t> Values(KVTypeRef list) {
  if (list == nullptr) return {kNoList};
  std::vector<int32_t> values;
  for (int32_t i = 0; i < KVArrayGetCount(list); ++i) {
    int32_t value = 0;
    EXPECT_TRUE(KVNumberGetValue(KVArrayGetValueAtIndex(list, i), kKVNumberSInt32Type, &value));
    values.push_back(value);
  }
  return values;
}

// One table row: the station's state, the question and the answer. A result of 0 goes with a
// filled list, an empty one or none at all: SUFq without ChUp expects {}, waSD without SDuW
// expects {kNoList}.
struct Case {
  const char *name;
  const char *fixture;
  std::string capabilities;
  std::vector<std::pair<std::string, int32_t>> values;  // device values set over the fixture
  const char *keyPath;
  bool showAll;
  int32_t result;
  std::vector<int32_t> expected;
};

// The order matters: the row's values are set last, so they win over those of the fixture.
std::unique_ptr<BaseStation> MakeStation(const Case &c) {
  auto station = LoadStation(c.fixture);
  SetCapabilities(*station, c.capabilities);
  for (const auto &[path, value] : c.values) SetInt(*station, path, value);
  return station;
}

// Each row gets a station of its own, so no value set for one row reaches the next.
void RunCases(const std::vector<Case> &cases) {
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto station = MakeStation(c);
    KVTypeRef list = nullptr;
    EXPECT_EQ(Catalog_GetChoiceList(*station, c.keyPath, &list, c.showAll), c.result);
    // The list belongs to the caller, and this owner releases it at the end of the row, after
    // Values has read it.
    KVOwned owned(list);
    EXPECT_EQ(Values(list), c.expected);
  }
}

// Fixtures and a path prefix for the tables. In the cases below the first fixture acts as a
// station with one radio and a modem, the second as one with two radios and no modem, where radio
// 0 works at 5 GHz and radio 1 at 2.4 GHz.
const char *const S = "single_band.plist";
const char *const D = "dual_band.plist";
const char *const R0 = "WiFi.radios.[0].";

// A missing capability shows in different ways, and a caller has to cope with each: an empty list
// for SUFq and 6aut, no list but result 0 for waSD and 6cfg, no list and -22 for slvl, or a
// shorter list, as for raPo, which keeps only 100.
TEST(ChoiceListTest, FixedAndSimpleLists) {
  std::vector<int32_t> idle = {30, 60, 120, 300, 600, 900, 1200, 1800, 8888, 0};
  // Entry 37 leads, followed by 1 to 36, which makes 37 entries in all.
  std::vector<int32_t> modemCountries = Join({{37}, Range(1, 36)});
  RunCases({
      {"SUFq without ChUp", S, "", {}, "SUFq", false, 0, {}},
      {"SUFq", S, "ChUp", {}, "SUFq", false, 0, {86400, 604800, 2592000}},
      {"syWD", S, "", {}, "syWD", false, 0, {3, 102, 104, 105, 106, 107, 108, 109, 114, 113}},
      {"syRe", D, "", {}, "syRe", false, 0, {1, 2, 3}},
      {"slvl without SysL", S, "", {}, "slvl", false, -22, {kNoList}},
      {"slvl", S, "SysL", {}, "slvl", false, 0, Range(0, 7)},
      {"raPo without TxPw", S, "", {}, "WiFi.radios.[0].raPo", false, 0, {100}},
      {"raPo", S, "TxPw", {}, "WiFi.radios.[0].raPo", false, 0, {10, 25, 50, 100}},
      {"raSt", S, "", {}, "WiFi.radios.[0].raSt", false, 0, {0}},
      {"raSt BSTA DisW", S, "BSTA DisW", {}, "WiFi.radios.[0].raSt", false, 0, {0, 1, 3}},
      {"waCV", S, "", {}, "waCV", false, 0, {768, 1024}},
      {"waCV showAll", S, "", {}, "waCV", true, 0, {768, 1024, 2304}},
      {"waSD without SDuW", S, "gigE", {}, "waSD", false, 0, {kNoList}},
      {"waSD", S, "SDuW", {}, "waSD", false, 0, {0, 2, 3, 5, 6}},
      {"waSD gigE DisE", S, "SDuW gigE DisE", {}, "waSD", false, 0, {0, 2, 3, 5, 6, 9, 15}},
      {"6cfg without ip6N", S, "ip6G", {}, "6cfg", false, 0, {kNoList}},
      {"6cfg", S, "ip6N", {}, "6cfg", false, 0, {0, 8888, 1}},
      {"6cfg ip6G i6NR", S, "ip6N ip6G i6NR", {}, "6cfg", false, 0, {0, 8888, 1, 3, 5}},
      {"6aut without ip6N", S, "", {}, "6aut", false, 0, {}},
      {"6aut", S, "ip6N", {}, "6aut", false, 0, {1, 0}},
      {"moID", S, "", {}, "moID", false, 0, idle},
      {"peID", S, "", {}, "peID", false, 0, idle},
      {"bsCC", S, "", {}, "bsCC", false, 0, modemCountries},
      {"raAu", S, "", {}, "raAu", false, 0, {1645, 1812}},
      {"leAc without LEDC", S, "", {}, "leAc", false, 0, {}},
      {"leAc", S, "LEDC", {}, "leAc", false, 0, {1, 2}},
      {"bsP2", S, "", {}, "bsP2", false, 0, {1, 2}},
      {"bsNP without NTP-", S, "", {}, "bsNP", false, 0, {}},
      {"bsNP", S, "NTP-", {}, "bsNP", false, 0, {1, 2, 3}},
      {"bsrT", S, "", {}, "bsrT", false, 0, {0, 1}},
      {"bsWM", S, "", {}, "bsWM", false, 0, {0, 8888, 1, 2, 3}},
      {"bsGA", S, "", {}, "bsGA", false, 0, {0, 1, 2}},
      {"bsRM", S, "", {}, "bsRM", false, 0, {0, 1, 3}},
      {"bsAT", S, "", {}, "bsAT", false, 0, {0, 1, 2}},
      {"bsAT tACL", S, "tACL", {}, "bsAT", false, 0, {0, 3, 2}},
      {"pdMC", S, "", {}, "pdMC", false, 0, {900, 1800, 3600, 7200, 14400, 28800, 8888, 0}},
      {"bsGS", S, "", {}, "bsGS", false, 0, {1, 5, 7}},
      {"waIn with modem", S, "", {}, "waIn", false, 0, {16, 4}},
      {"waIn without modem", D, "", {}, "waIn", false, 0, {16}},
      {"moMP with modem", S, "", {}, "moMP", false, 0, {1, 2}},
      {"bsTP without modem", D, "", {}, "bsTP", false, 0, {}},
  });
}

// An empty dictionary counts as no data and gives the single region 0. One that has entries but no
// regions is an error, -5, and hands out no list.
TEST(ChoiceListTest, RegionsFromTheRegulatoryData) {
  auto station = LoadStation(S);
  KVTypeRef list = nullptr;
  // No regulatory data: the default empty dictionary.
  EXPECT_EQ(Catalog_GetChoiceList(*station, "syRe", &list, false), 0);
  EXPECT_EQ(Values(list), std::vector<int32_t>{0});
  KVRelease(list);

  KVOwned withoutRegions(KVDictionaryCreateStandard());
  ASSERT_EQ(KVSetValueAtKeyPath(withoutRegions.get(), "other", kKVBooleanTrue), 0);
  ASSERT_EQ(station->SetProperty(C("syLR"), withoutRegions.get(), kModeDevice), 0);
  // A pointer that is not null, so that the check below proves the failing call cleared it. It is
  // only compared, never followed.
  list = reinterpret_cast<KVTypeRef>(1);
  EXPECT_EQ(Catalog_GetChoiceList(*station, "syRe", &list, false), -5);
  EXPECT_EQ(list, nullptr);
}

// The version is set directly on the station. Hidden means an empty list, not a missing one:
// Values would turn a null list into one entry, and the expected size is 0. Version 7 is the
// counter-example that keeps all 37 countries.
TEST(ChoiceListTest, ModemCountriesHiddenForModemVersions1And4) {
  for (uint32_t version : {1u, 4u, 7u}) {
    auto station = LoadStation(S);
    station->modemVersion = version;
    KVTypeRef list = nullptr;
    EXPECT_EQ(Catalog_GetChoiceList(*station, "bsCC", &list, false), 0);
    KVOwned owned(list);
    EXPECT_EQ(Values(list).size(), version == 7 ? 37u : 0u) << version;
  }
}

// The rates follow the mode of the radio. Mode 8 gives 6, 9, 18, 24, 36, mode 9 only 1 and 2, and
// mode 3 gives 1, 2, 85, 17 followed by those of mode 8. Without MCRt the raMu list is refused
// with -22, unless syWD is 2, as in the last case.
TEST(ChoiceListTest, MulticastRates) {
  std::string mode = std::string(R0) + "raMd";
  RunCases({
      {"bsMu dual-band presets", D, "sbDB", {}, "WiFi.radios.[1].bsMu", false, 0, {1000, 2000, 3000}},
      {"bsMu single-band rates", S, "MCRt", {}, "WiFi.radios.[0].bsMu", false, 0, {1, 2, 85, 17}},
      {"raMu without MCRt", S, "", {}, "WiFi.radios.[0].raMu", false, -22, {kNoList}},
      {"raMu mode 3",
       S,
       "MCRt",
       {{mode, 3}},
       "WiFi.radios.[0].raMu",
       false,
       0,
       {1, 2, 85, 17, 6, 9, 18, 24, 36}},
      {"raMu mode 8", S, "MCRt", {{mode, 8}}, "WiFi.radios.[0].raMu", false, 0, {6, 9, 18, 24, 36}},
      {"raMu mode 9", S, "MCRt", {{mode, 9}}, "WiFi.radios.[0].raMu", false, 0, {1, 2}},
      {"raMu old product without MCRt",
       S,
       "",
       {{"syWD", 2}},
       "WiFi.radios.[0].raMu",
       false,
       0,
       {1, 2, 85, 17}},
  });
}

// bs8M covers both radios and raMd a single one or, with the wildcard path, both. When the region
// allows n at both bands, bs8M offers pairs made by Dual; when it allows n at one band, it offers
// plain modes, 6 and 7 for region 2 or 8, 5 and 4 for region 3. Region 9 has no entry and gives
// -22.
TEST(ChoiceListTest, RadioModes) {
  const std::string dualCaps = "wiPL 802n sbDB";
  std::vector<int32_t> dualBase = {Dual(5, 6), 8888, Dual(5, 2), Dual(4, 2)};
  // What showAll adds after the base list: further pairs with 5 GHz mode 5, then those with 4,
  // then those with 8. It begins with a separator because it is joined to a list that ends in a
  // choice.
  std::vector<int32_t> dualMore = {8888,       Dual(5, 1), Dual(5, 3), Dual(5, 7), 8888,
                                   Dual(4, 6), Dual(4, 1), Dual(4, 3), Dual(4, 7), 8888,
                                   Dual(8, 6), Dual(8, 2), Dual(8, 1), Dual(8, 7)};
  // With WDS on, the pairs with 2.4 GHz mode 7 are gone: (5, 7), (4, 7) and (8, 7). The
  // single-band cases lose mode 7 in the same way.
  std::vector<int32_t> dualMoreWDS = {8888,       Dual(5, 1), Dual(5, 3), 8888,       Dual(4, 6), Dual(4, 1),
                                      Dual(4, 3), 8888,       Dual(8, 6), Dual(8, 2), Dual(8, 1)};
  // WDS is switched on at the second radio only, yet it also changes the lists that cover both
  // radios.
  std::string wds = "WiFi.radios.[1].wdFl";
  RunCases({
      {"bs8M n at both bands", D, dualCaps, {}, "bs8M", false, 0, dualBase},
      {"bs8M wildcard path", D, dualCaps, {}, "WiFi.radios.[*].bs8M", false, 0, dualBase},
      {"bs8M showAll", D, dualCaps, {}, "bs8M", true, 0, Join({dualBase, dualMore})},
      {"bs8M showAll with WDS", D, dualCaps, {{wds, 1}}, "bs8M", true, 0, Join({dualBase, dualMoreWDS})},
      {"bs8M n at 2.4 GHz only", D, dualCaps, {{"syRe", 2}}, "bs8M", false, 0, {6, 7}},
      {"bs8M n at 2.4 GHz only, WDS, showAll",
       D,
       dualCaps,
       {{"syRe", 2}, {wds, 1}},
       "bs8M",
       true,
       0,
       {6, 1, 2, 3}},
      {"bs8M n at 5 GHz only", D, dualCaps, {{"syRe", 3}}, "bs8M", false, 0, {8, 5, 4}},
      {"bs8M region unknown", D, dualCaps, {{"syRe", 9}}, "bs8M", false, -22, {kNoList}},
      {"raMd legacy single band", S, "", {}, "WiFi.radios.[0].raMd", false, 0, {1}},
      {"raMd RaMS", S, "RaMS", {}, "WiFi.radios.[0].raMd", false, 0, {1, 2, 3}},
      {"raMd 802n", S, "802n", {}, "WiFi.radios.[0].raMd", false, 0, {6, 7, 8888, 5, 8}},
      {"raMd 802n showAll",
       S,
       "802n RaMS 802a",
       {},
       "WiFi.radios.[0].raMd",
       true,
       0,
       {6, 7, 8888, 5, 8, 8888, 1, 2, 3, 4}},
      {"raMd 802n WDS showAll",
       S,
       "802n",
       {{std::string(R0) + "wdFl", 1}},
       "WiFi.radios.[0].raMd",
       true,
       0,
       {6, 8888, 1}},
      {"raMd 5 GHz radio", D, dualCaps, {}, "WiFi.radios.[0].raMd", false, 0, {5, 8}},
      {"raMd 5 GHz radio showAll",
       D,
       dualCaps + " 802a",
       {},
       "WiFi.radios.[0].raMd",
       true,
       0,
       {5, 8, 8888, 4}},
      {"raMd 5 GHz radio showAll without 802a", D, dualCaps, {}, "WiFi.radios.[0].raMd", true, 0, {5, 8}},
      {"raMd 2.4 GHz radio showAll",
       D,
       dualCaps + " RaMS",
       {},
       "WiFi.radios.[1].raMd",
       true,
       0,
       {6, 7, 8888, 1, 2, 3}},
      {"raMd both radios", D, dualCaps, {}, "WiFi.radios.[*].raMd", false, 0, {6, 7, 8888, 5, 8}},
      {"raMd both radios, WDS", D, dualCaps, {{wds, 1}}, "WiFi.radios.[*].raMd", false, 0, {6}},
      {"raMd wildcard needs two radios", S, "sbDB", {}, "WiFi.radios.[*].raMd", false, -4, {kNoList}},
  });
}

// With AChS the list opens with 1000 and a separator, and WDS takes both away again. Where no
// channel can be offered, 1000 stands alone without a separator, as for a region without an entry.
// The wildcard path offers no channels, only 1000 and 2000, and with WDS just 2000.
TEST(ChoiceListTest, Channels) {
  std::string mode0 = std::string(R0) + "raMd";
  std::string mode1 = "WiFi.radios.[1].raMd";
  // In the raLC mask bit n stands for channel n + 1: 0x421 has bits 0, 5 and 10 set, which gives
  // channels 1, 6 and 11. With raWC at 1 only every second of 36, 40, 44, 48 remains, so the wide
  // case expects 36 and 44.
  RunCases({
      {"mode 1 lists channel 14",
       S,
       "AChS",
       {},
       "WiFi.radios.[0].bsRC",
       false,
       0,
       Join({{1000, 8888}, Range(1, 14)})},
      {"mode 2 ends at 13",
       S,
       "AChS",
       {{mode0, 2}},
       "WiFi.radios.[0].bsRC",
       false,
       0,
       Join({{1000, 8888}, Range(1, 13)})},
      {"without AChS", S, "", {{mode0, 2}}, "WiFi.radios.[0].bsRC", false, 0, Range(1, 13)},
      {"WDS hides automatic",
       S,
       "AChS",
       {{std::string(R0) + "wdFl", 1}},
       "WiFi.radios.[0].bsRC",
       false,
       0,
       Range(1, 14)},
      {"mask bits", S, "", {{std::string(R0) + "raLC", 0x421}}, "WiFi.radios.[0].bsRC", false, 0, {1, 6, 11}},
      {"5 GHz mode without regulatory data",
       S,
       "AChS",
       {{mode0, 4}},
       "WiFi.radios.[0].bsRC",
       true,
       0,
       {1000}},
      {"bgn falls back to 2.4 GHz channels",
       D,
       "AChS",
       {},
       "WiFi.radios.[1].bsRC",
       false,
       0,
       Join({{1000, 8888}, Range(1, 11)})},
      {"bg channels, station data with 8888",
       D,
       "",
       {{mode1, 2}},
       "WiFi.radios.[1].bsRC",
       false,
       0,
       {1, 6, 11}},
      {"5 GHz needs showAll", D, "AChS", {}, "WiFi.radios.[0].bsRC", false, 0, {1000}},
      {"5 GHz showAll, empty an list", D, "", {}, "WiFi.radios.[0].bsRC", true, 0, {36, 40, 44, 48}},
      {"5 GHz wide", D, "", {{"WiFi.radios.[0].raWC", 1}}, "WiFi.radios.[0].bsRC", true, 0, {36, 44}},
      {"region without entry", D, "AChS", {{"syRe", 9}}, "WiFi.radios.[1].bsRC", false, 0, {1000}},
      {"both radios", D, "sbDB", {}, "WiFi.radios.[*].bsRC", false, 0, {1000, 2000}},
      {"both radios, WDS",
       D,
       "sbDB",
       {{"WiFi.radios.[1].wdFl", 1}},
       "WiFi.radios.[*].bsRC",
       false,
       0,
       {2000}},
  });
}

// Mode 0 is offered in each case and stands alone when no capability is present. On the dual-band
// station showAll puts 10 and 1 between 0 and 20, so the longer list is not the short one with
// entries added at its end.
TEST(ChoiceListTest, NetworkModes) {
  RunCases({
      {"generation 4", S, "WDS- BSTA DisW", {}, "bsNM", false, 0, {0, 10, 1, 8888, 3}},
      {"dual band", D, "sbDB WDS- BSTA DWDS", {}, "bsNM", false, 0, {0, 20}},
      {"dual band showAll", D, "sbDB WDS- BSTA DWDS", {}, "bsNM", true, 0, {0, 10, 1, 20}},
      {"nothing", D, "", {}, "bsNM", false, 0, {0}},
  });
}

// bs8M comes from the radio modes raMd: of the path's radio, or of both radios
// on a dual-band station.
TEST(ChoiceListTest, SecurityModes) {
  // The radio mode picks the family of lists: the cases with modes 1 to 3 are the legacy ones,
  // mode 6 gives a mixed list, and modes 7 and 8 a short one for n only, where entry 12 disappears
  // once WDS or dWDS is on.
  std::string m = std::string(R0) + "raMd";
  std::string m24 = "WiFi.radios.[1].raMd";
  std::string role = std::string(R0) + "raSt";
  std::string wds = std::string(R0) + "wdFl";
  const char *path = "WiFi.radios.[0].bsSM";
  // A radio with raSt 1 joins a network. Without EnSt it then loses the last group, 10 and 12,
  // together with the separator before it: with AES- and mode 3 the list shrinks from 1, 8888, 5,
  // 7, 8888, 10, 12 to 1, 8888, 5, 7.
  RunCases({
      {"legacy old AES",
       S,
       "AES- TSN-",
       {{m, 2}},
       path,
       false,
       0,
       {1, 8888, 2, 3, 8, 8888, 5, 7, 8888, 10, 12}},
      {"legacy AES showAll",
       D,
       "AES- TSN-",
       {{m, 2}},
       path,
       true,
       0,
       {1, 8888, 2, 3, 8, 8888, 6, 5, 7, 8888, 11, 10, 12}},
      {"legacy new AES", D, "AES-", {{m, 3}}, path, false, 0, {1, 8888, 5, 7, 8888, 10, 12}},
      {"legacy joining without EnSt", D, "AES-", {{m, 3}, {role, 1}}, path, false, 0, {1, 8888, 5, 7}},
      {"legacy WPA", S, "WPA-", {{m, 1}}, path, false, 0, {1, 8888, 2, 3, 4, 9}},
      {"legacy WPA joining", D, "WPA-", {{m, 1}, {role, 1}}, path, false, 0, {1, 4}},
      {"legacy neither", D, "", {{m, 1}}, path, false, 0, {1}},
      {"mixed dual band", D, "sbDB AES-", {}, path, false, 0, {1, 8888, 5, 7, 8888, 10, 12}},
      {"mixed old transitional",
       S,
       "AES- TSN-",
       {{m, 6}},
       path,
       false,
       0,
       {1, 8888, 8, 8888, 5, 7, 8888, 10, 12}},
      {"mixed joining showAll",
       D,
       "TSN-",
       {{m, 6}, {role, 1}},
       path,
       true,
       0,
       {1, 8888, 2, 3, 8, 8888, 5, 7}},
      {"mixed joining grWD",
       D,
       "TSN- grWD EnSt",
       {{m, 6}, {role, 1}},
       path,
       true,
       0,
       {1, 8888, 2, 3, 8888, 5, 7, 8888, 10, 12}},
      {"n only", D, "", {{m, 7}}, path, false, 0, {1, 7, 12}},
      {"n only dual band, WDS", D, "sbDB", {{m, 8}, {m24, 7}, {wds, 1}}, path, false, 0, {1, 7}},
      {"n only dynamic WDS", D, "DWDS", {{m, 8}, {std::string(R0) + "dWDS", 1}}, path, false, 0, {1, 7}},
  });
}

TEST(ChoiceListTest, TimeZones) {
  auto station = LoadStation(S);
  // The first half needs the zone table to be absent, so one that may already be loaded is
  // dropped.
  ReleaseTimeZoneTable();
  KVTypeRef list = nullptr;
  // Without a zone list every zone of the table is missing.
  EXPECT_EQ(Catalog_GetChoiceList(*station, "bsTZ", &list, false), 0);
  EXPECT_EQ(Values(list), std::vector<int32_t>(kTimeZoneCountryCount, -1));
  int32_t first = 0;
  // A -1 marks a zone that the table lacks and cannot be chosen, so a list of nothing else has no
  // first value.
  EXPECT_FALSE(ChoiceList_FirstAllowedValue(list, &first));
  KVRelease(list);

  const char *root = getenv("WD_SOURCE_DIR");
  std::string table = std::string(root != nullptr ? root : ".") + "/resources/timezones.kvb0";
  ASSERT_EQ(LoadTimeZoneTable(table.c_str()), 0);
  EXPECT_EQ(Catalog_GetChoiceList(*station, "bsTZ", &list, false), 0);
  std::vector<int32_t> values = Values(list);
  KVRelease(list);
  // The size is asserted first because the loop uses the list's index for the country table too.
  ASSERT_EQ(values.size(), kTimeZoneCountryCount);
  for (size_t i = 0; i < values.size(); ++i) {
    ASSERT_GE(values[i], 0) << TimeZoneCountryZoneName(i);
    // Entry i of the list belongs to entry i of the country table, and its value is an index into
    // the loaded zones. Both have to lead to the same zone name, upper and lower case aside.
    EXPECT_STRCASEEQ(GetTimeZoneName(values[i]), TimeZoneCountryZoneName(i));
  }
  // With showAll the list no longer follows the country table: it holds the index of every loaded
  // zone, from 0 to the count minus 1.
  EXPECT_EQ(Catalog_GetChoiceList(*station, "bsTZ", &list, true), 0);
  EXPECT_EQ(Values(list), Range(0, GetTimeZoneCount() - 1));
  KVRelease(list);
  ReleaseTimeZoneTable();
}

// A null path or output is an error, -4, and a null path still clears the output. A path that
// simply has no choice list is none: it gives 0 and a null list, even when it is empty or its code
// is unknown.
TEST(ChoiceListTest, LookupAndArguments) {
  auto station = LoadStation(S);
  EXPECT_EQ(Catalog_GetChoiceList(*station, "slvl", nullptr, false), -4);
  KVTypeRef list = reinterpret_cast<KVTypeRef>(1);
  EXPECT_EQ(Catalog_GetChoiceList(*station, nullptr, &list, false), -4);
  EXPECT_EQ(list, nullptr);
  for (const char *path : {"syNm", "zzzz", "WiFi.radios.[0].raNm", ""}) {
    list = reinterpret_cast<KVTypeRef>(1);
    EXPECT_EQ(Catalog_GetChoiceList(*station, path, &list, false), 0) << path;
    EXPECT_EQ(list, nullptr) << path;
  }
  // The table of builders may hold null entries, which are skipped. The others are called directly
  // here, past Catalog_GetChoiceList, so each has to refuse a null output itself.
  for (ChoiceListBuilder builder : kChoiceListBuilders) {
    if (builder != nullptr) {
      EXPECT_EQ(builder(*station, "syNm", nullptr, false), -4);
    }
  }
}

// Both -1 and 8888 are passed over: in -1, -1, 8888, 42 the answer is the fourth entry. When
// nothing remains the result is false, and the output is then not looked at.
TEST(ChoiceListTest, FirstAllowedValueSkipsSeparatorsAndMissingZones) {
  struct Row {
    std::vector<int32_t> values;
    bool found;
    int32_t first;
  } rows[] = {{{-1, -1, 8888, 42}, true, 42}, {{5, 8888, 6}, true, 5}, {{-1}, false, 0}, {{}, false, 0}};
  for (const Row &row : rows) {
    KVOwned list(KVArrayCreateStandard());
    for (int32_t v : row.values) {
      KVOwned number(KVNumberCreate(nullptr, kKVNumberSInt32Type, &v));
      KVArrayAppendValue(list.get(), number.get());
    }
    int32_t first = 0;
    EXPECT_EQ(ChoiceList_FirstAllowedValue(list.get(), &first), row.found);
    if (row.found) {
      EXPECT_EQ(first, row.first);
    }
  }
}

// Over every builder, fixture, key-path form, radio state and many capability
// sets: a separator never stands first or last and never follows another.
TEST(ChoiceListTest, SeparatorsNeverLeadTrailOrRepeat) {
  const char *capabilities[] = {"ChUp", "SysL", "TxPw", "BSTA", "DisW", "gigE", "DisE",
                                "SDuW", "ip6N", "ip6G", "i6NR", "LEDC", "NTP-", "tACL",
                                "sbDB", "MCRt", "wiPL", "802n", "RaMS", "802a", "AChS",
                                "DWDS", "EnSt", "TSN-", "grWD", "AES-", "WPA-", "WDS-"};
  // Takes the codes from the descriptor table, so a property that gains a choice list joins this
  // test by itself; only the count of 41 has to follow.
  std::vector<uint32_t> codes;
  for (const PropertyDescriptor &descriptor : kPropertyDescriptors) {
    if (descriptor.choiceList != ChoiceListId::None) codes.push_back(descriptor.code);
  }
  ASSERT_EQ(codes.size(), 41u);
  // The fixed seed gives the same capability sets on every run, so a failure can be repeated.
  std::mt19937 random(22);
  int lists = 0;
  for (int round = 0; round < 160; ++round) {
    std::string caps;
    for (const char *cap : capabilities) {
      // Round 0 has no capability and round 1 has all of them; later rounds take each one with a
      // chance of one half. The space after the last code does no harm, as SetCapabilities leaves
      // it out.
      if (round == 1 || (round > 1 && random() % 2 == 0)) caps += std::string(cap) + " ";
    }
    for (const char *fixture : {S, D}) {
      auto station = LoadStation(fixture);
      SetCapabilities(*station, caps);
      // The rounds cycle through these values: WDS is on in every third round, raSt is 1 in every
      // fourth, and the region runs from 1 to 4. Region 4 is not among the three that the
      // dual-band fixture lists.
      SetInt(*station, "WiFi.radios.[0].wdFl", round % 3 == 0 ? 1 : 0);
      SetInt(*station, "WiFi.radios.[0].raSt", round % 4 == 0 ? 1 : 0);
      SetInt(*station, "syRe", 1 + round % 4);
      for (uint32_t code : codes) {
        // -2 is only this loop's mark for the bare code without a prefix; 0 and -1 are passed on
        // to MakeRadioKeyPrefix.
        for (int32_t radio : {-2, 0, -1}) {
          std::string path = radio == -2 ? PropertyCodeToString(code)
                                         : MakeRadioKeyPrefix(radio) + PropertyCodeToString(code);
          for (bool showAll : {false, true}) {
            KVTypeRef list = nullptr;
            // The result code is left aside, because many of these combinations are rightly
            // refused. They hand out no list and are skipped below.
            Catalog_GetChoiceList(*station, path.c_str(), &list, showAll);
            KVOwned owned(list);
            if (list == nullptr) continue;
            ++lists;
            std::vector<int32_t> values = Values(list);
            for (size_t i = 0; i < values.size(); ++i) {
              if (values[i] != 8888) continue;
              EXPECT_NE(i, 0u) << path << " " << caps;
              EXPECT_NE(i + 1, values.size()) << path << " " << caps;
              // A leading separator is reported above but does not stop the test, so this guard
              // keeps i - 1 in range.
              if (i > 0) {
                EXPECT_NE(values[i - 1], 8888) << path << " " << caps;
              }
            }
          }
        }
      }
    }
  }
  // The loops make 160 * 2 * 41 * 3 * 2 = 78720 calls. The lower bound keeps the test from passing
  // merely because almost no call handed out a list.
  EXPECT_GT(lists, 10000);
}

}  // namespace
