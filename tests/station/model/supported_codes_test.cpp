/*
 * Checks which property codes a station supports and how codes are classed, and ends with the
 * lookups of modem countries. The Station helper stores a capability list under feat and a
 * hardware word under hw01, and from these two the station works out its list of supported codes.
 * That list is built when needed and has to follow later capability changes; it also decides which
 * changes of current values are kept. The tests of code classes and modem countries call free
 * functions and need no station.
 */
#include "station/model/supported_codes.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "station/common/station_errors.h"
#include "station/model/base_station.h"
#include "station/model/code_classes.h"
#include "station/model/key_paths.h"
#include "station/settings/modem_countries.h"

namespace {

using four_char_codes::C;

// Packs the first four characters into a number, first character highest, so "syNm" becomes
// 0x73794E6D. The cast to uint8_t comes before the widening because a negative char would
// otherwise set all the higher bits. The text must have at least four characters.
uint32_t Code(const std::string &text) {
  return uint32_t{static_cast<uint8_t>(text[0])} << 24 | uint32_t{static_cast<uint8_t>(text[1])} << 16 |
         uint32_t{static_cast<uint8_t>(text[2])} << 8 | uint32_t{static_cast<uint8_t>(text[3])};
}

// Puts the codes one after another, four bytes each and without terminators, so {"wiPL", "FrWl"}
// becomes 8 bytes. The caller owns the result.
KVTypeRef CodeList(std::initializer_list<const char *> codes) {
  std::string bytes;
  for (const char *code : codes) bytes.append(code, 4);
  return KVDataCreate(nullptr, bytes.data(), static_cast<int32_t>(bytes.size()));
}

// A station with these capabilities and hw01 word, as read from the device.
struct Station {
  Station(std::initializer_list<const char *> capabilities, int32_t hardware) {
    KVOwned list(CodeList(capabilities));
    EXPECT_EQ(station.SetProperty(C("feat"), list.get(), kModeDevice), 0);
    EXPECT_EQ(station.SetIntProperty(C("hw01"), hardware, kModeDevice), 0);
  }
  BaseStation station;
};

// insert reports false in second for a code already seen, which names the repeated row. The first
// and last codes are pinned as well, since the order of the table matters to the list built from
// it.
TEST(SupportedCodes, TableHoldsEachCodeOnce) {
  std::set<uint32_t> seen;
  for (const SupportedCodeRow &row : kSupportableCodes) {
    EXPECT_TRUE(seen.insert(row.code).second) << PropertyCodeToString(row.code);
    EXPECT_EQ(row.reserved1, 0u);
    EXPECT_EQ(row.reserved2, 0u);
  }
  EXPECT_EQ(kSupportableCodes[0].code, C("syNm"));
  EXPECT_EQ(kSupportableCodes[kSupportableCodeCount - 1].code, C("sjcf"));
}

TEST(SupportedCodes, EveryCodeHasARule) {
  // Every capability any rule names, a modem, no WiFi list: all but WiFi and
  // the three codes that need a capability absent.
  std::vector<std::string> all = {"WPA-", "TSN-", "RaRo", "AChS", "WdCh", "RadD", "MCRt", "TxPw", "WDS-", "DWDS",
                                  "dwNC", "ReDI", "ip6N", "i6G2", "i6NR", "GstN", "6pmp", "6trd", "6sec", "DRes",
                                  "dh95", "snCS", "suPR", "ChUp", "802n", "SySt", "RTCl", "UsDb", "wTHO", "HrMM",
                                  "NoMW", "SDuW", "ip6F", "DMes", "NPMP", "NAOL", "NDeH", "FrWl", "tACL", "NTP-",
                                  "SysL", "USB-", "FUSB", "MSto", "IntD", "EraI", "ArcI", "MgRt", "Prof", "LEDC",
                                  "mDft", "WSC-", "SJCR"};
  std::string bytes;
  for (const std::string &code : all) bytes += code;
  BaseStation station;
  KVOwned list(KVDataCreate(nullptr, bytes.data(), static_cast<int32_t>(bytes.size())));
  ASSERT_EQ(station.SetProperty(C("feat"), list.get(), kModeDevice), 0);
  ASSERT_EQ(station.SetIntProperty(C("hw01"), 0, kModeDevice), 0);
  // The rebuild returns the number of supported codes. The 4 left out are the ones checked below:
  // WiFi, because wiPL is not in the list, and the three codes that a present capability rules
  // out.
  EXPECT_EQ(station.RebuildSupportedProperties(true), static_cast<int32_t>(kSupportableCodeCount) - 4);
  for (uint32_t code : {C("WiFi"), C("waRO"), C("pmTa"), C("acTa")}) EXPECT_FALSE(station.IsSupportedCode(code));

  // Rows are kept in table order.
  const std::vector<SupportedCodeRow> &rows = station.SupportedProperties();
  // next only moves forward through the table. A row out of order is therefore not found again:
  // next runs to the end and the assertion below names the code.
  size_t next = 0;
  for (const SupportedCodeRow &row : rows) {
    while (next < kSupportableCodeCount && kSupportableCodes[next].code != row.code) ++next;
    ASSERT_LT(next, kSupportableCodeCount) << PropertyCodeToString(row.code);
  }
}

// The stations differ so that opposite rules show up. Without wiPL the radio's raNm is a code of
// its own, with wiPL it gives way to WiFi; without FrWl there is pmTa, with it fire. In these
// rules hw01 of 0 means a modem, so moPN is there for legacy but not for wifiList. "WAU " ends in
// a space, which belongs to the code.
TEST(SupportedCodes, RulesOnStations) {
  struct Case {
    Station *station;
    const char *code;
    bool supported;
  };
  Station legacy({"WPA-"}, 0);
  Station wifiList({"wiPL", "FrWl", "ReDI"}, 1);
  Station bare({}, 0);
  Case cases[] = {
      {&legacy, "raNm", true},  {&legacy, "WiFi", false}, {&legacy, "raEA", true},  {&legacy, "rTSN", false},
      {&legacy, "moPN", true},  {&legacy, "moMF", true},  {&legacy, "pdFl", false}, {&legacy, "pmTa", true},
      {&legacy, "fire", false}, {&legacy, "acTa", true},  {&legacy, "waRO", true},  {&legacy, "syNm", true},
      {&wifiList, "raNm", false}, {&wifiList, "raEA", false}, {&wifiList, "WiFi", true},
      {&wifiList, "moPN", false}, {&wifiList, "pdFl", false}, {&wifiList, "fire", true},
      {&wifiList, "pmTa", false}, {&wifiList, "hw01", true},  {&bare, "ntSV", false}, {&bare, "DRes", false},
      {&bare, "WAU ", true},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.station->station.IsSupportedCode(Code(c.code)), c.supported) << c.code;
  }
  // pdFl needs both ReDI and the modem. Above, wifiList has ReDI but hw01 of 1, and legacy has
  // hw01 of 0 but no ReDI, so both lack it; only this station meets both conditions.
  Station dialIn({"ReDI"}, 0);
  EXPECT_TRUE(dialIn.station.IsSupportedCode(C("pdFl")));
}

// The first query already makes the station build its list, so each capability change afterwards
// has to renew it. Adding FrWl exchanges pmTa for fire, and removing it brings pmTa back.
TEST(SupportedCodes, ListFollowsCapabilityChanges) {
  Station station({}, 0);
  EXPECT_FALSE(station.station.IsSupportedCode(C("fire")));
  ASSERT_EQ(station.station.AddCapability(C("FrWl")), 0);
  EXPECT_TRUE(station.station.IsSupportedCode(C("fire")));
  EXPECT_FALSE(station.station.IsSupportedCode(C("pmTa")));
  ASSERT_EQ(station.station.RemoveCapability(C("FrWl")), 0);
  EXPECT_TRUE(station.station.IsSupportedCode(C("pmTa")));

  // A copy starts without the list and builds it from its own values.
  BaseStation copy(station.station);
  // Has to come before IsSupportedCode, because that query fills the copy's list.
  EXPECT_TRUE(copy.SupportedProperties().empty());
  EXPECT_TRUE(copy.IsSupportedCode(C("pmTa")));
}

TEST(SupportedCodes, ChangesOfUnsupportedCodesAreDropped) {
  Station station({"wiPL"}, 1);
  // The setter still returns 0 for an unsupported code; only the count of changed values shows
  // that nothing was kept. With hw01 of 1 there is no modem, hence no moPN.
  ASSERT_EQ(station.station.SetStringProperty(C("moPN"), "5551234", kModeCurrent), 0);
  EXPECT_EQ(KVDictionaryGetCount(station.station.changedValues), 0);
  ASSERT_EQ(station.station.SetStringProperty(C("syNm"), "Attic", kModeCurrent), 0);
  EXPECT_EQ(KVDictionaryGetCount(station.station.changedValues), 1);
  // WiFi is kept even where it is not supported; device values always are.
  Station legacy({}, 1);
  ASSERT_EQ(legacy.station.SetIntAtPath("WiFi.radios.[0].raCh", 3, kModeCurrent), 0);
  EXPECT_EQ(KVDictionaryGetCount(legacy.station.changedValues), 1);
  ASSERT_EQ(legacy.station.SetStringProperty(C("moPN"), "5551234", kModeDevice), 0);
  std::string number;
  ASSERT_EQ(legacy.station.GetStringProperty(C("moPN"), &number, kModeDevice), 0);
  EXPECT_EQ(number, "5551234");
}

// Each row gives a predicate with codes it must accept and codes it must refuse. The refused ones
// are mostly close neighbours, and the classes overlap: raNm is a radio and a band property but
// not a radio only one, and raWE is a secret as well as a band property.
TEST(CodeClasses, Predicates) {
  struct Case {
    bool (*predicate)(uint32_t);
    const char *name;
    std::vector<const char *> in;
    std::vector<const char *> out;
  } cases[] = {
      {IsRadioProperty, "radio", {"raU2", "bsAC", "acEn", "eaRA", "raNm"}, {"raTr", "syNm", "bsDP"}},
      {IsRadioSetupProperty, "setup", {"raTr", "6Lfx", "bsRM", "raPx"}, {"raDt", "6sfw", "syNm"}},
      {IsRadioOnlyProperty, "radio only", {"raU2", "acEn", "bsSM"}, {"raNm", "raWE", "bs8M", "wdLs", "syNm"}},
      {IsBandProperty, "band", {"raMd", "raNm", "raWE"}, {"raCh"}},
      {IsMulticastRateProperty, "multicast", {"raMu"}, {"bsMu"}},
      {IsWDSChannelProperty, "WDS channel", {"raWC"}, {"raCh"}},
      {IsWDSProperty, "WDS", {"bsAC", "wdFl", "wdLs"}, {"dWDS"}},
      {IsTableProperty, "table", {"6aut", "Prof", "WiFi", "pmTa", "acTa", "prnR", "raCr", "waCV", "wdLs"},
       {"fire", "tACL"}},
      {IsSecretProperty, "secret", {"snCS", "wbRP", "raWE", "syPW"}, {"raNm", "bsSK"}},
      {IsRadioSecretProperty, "radio secret", {"raCr", "raWE"}, {"raSe"}},
      {IsExportedProperty, "exported", {"syNm", "WiFi"}, {"IDNm", "daSt", "deSt", "dmSt", "raSR", "syAR"}},
  };
  for (const Case &c : cases) {
    for (const char *code : c.in) EXPECT_TRUE(c.predicate(Code(code))) << c.name << " " << code;
    for (const char *code : c.out) EXPECT_FALSE(c.predicate(Code(code))) << c.name << " " << code;
  }
}

TEST(CodeClasses, FindCodeInList) {
  KVOwned list(CodeList({"wiPL", "FrWl"}));
  EXPECT_TRUE(FindCodeInList(list.get(), C("FrWl")));
  EXPECT_FALSE(FindCodeInList(list.get(), C("wiPM")));
  EXPECT_FALSE(FindCodeInList(list.get(), 0));
  EXPECT_FALSE(FindCodeInList(nullptr, C("FrWl")));
  // A text is refused although its characters spell the code: only data counts as a code list.
  EXPECT_FALSE(FindCodeInList(KVSTR("wiPL"), C("wiPL")));
  // Seven bytes hold one whole code and three left over. The rest must not be read as a code, not
  // even as one padded with a space.
  KVOwned ragged(KVDataCreate(nullptr, "wiPLFrW", 7));
  EXPECT_TRUE(FindCodeInList(ragged.get(), C("wiPL")));
  EXPECT_FALSE(FindCodeInList(ragged.get(), C("FrW ")));
}

// The same country can give different numbers depending on the version: country 8 has cc 14 for
// version 1 and 4 for version 7, and country 30 is unsupported for versions 1 and 4. Countries
// count from 1, so 0 is out of range just as 38 is.
TEST(ModemCountries, Lookups) {
  struct Case {
    int32_t country;
    uint32_t version;
    int32_t err, ci, cc;
  } cases[] = {
      {30, 1, kUnsupportedErr, 0, 0}, {30, 4, kUnsupportedErr, 0, 0}, {30, 7, 0, 33, 40}, {30, 2, 0, 33, 40},
      {8, 1, 0, 12, 14},              {8, 7, 0, 12, 4},               {23, 4, 0, 27, 40}, {23, 0, 0, 27, 48},
      {37, 1, 0, 0, 22},              {1, 7, 0, 5, 40},               {0, 7, kRangeErr, 0, 0},
      {38, 7, kRangeErr, 0, 0},
  };
  for (const Case &c : cases) {
    // -9 is none of the expected numbers, so finding it in ci after an error shows that a failed
    // lookup leaves its output alone.
    int32_t ci = -9, cc = -9;
    EXPECT_EQ(LookupModemCountry(c.country, c.version, &ci, &cc), c.err) << c.country << " v" << c.version;
    if (c.err == 0) {
      EXPECT_EQ(ci, c.ci) << c.country;
      EXPECT_EQ(cc, c.cc) << c.country;
    } else {
      EXPECT_EQ(ci, -9);
    }
  }
  // The way back depends on the version too. 33 belongs to country 30 for version 7, but version 1
  // does not support that country and the search gives 31. Numbers that fit nothing, such as 99
  // and -1, end at country 37.
  EXPECT_EQ(FindModemCountry(33, 7), 30);
  EXPECT_EQ(FindModemCountry(33, 1), 31);
  EXPECT_EQ(FindModemCountry(1, 4), 28);
  EXPECT_EQ(FindModemCountry(99, 7), 37);
  EXPECT_EQ(FindModemCountry(-1, 1), 37);
  // The round trip works only if no two countries share a ci for version 7; otherwise one of them
  // would come back as the other. It also shows that the cc output may be null.
  for (int32_t country = 1; country <= kModemCountryCount; ++country) {
    int32_t ci = 0;
    ASSERT_EQ(LookupModemCountry(country, 7, &ci, nullptr), 0);
    EXPECT_EQ(FindModemCountry(ci, 7), country);
  }
}

}  // namespace
