/*
 * Pins the property descriptor table by its totals, by the sets of codes that share a trait, and
 * by a few whole rows. The tests walk kPropertyDescriptors, gather codes or counts, and compare
 * them with literal figures; others relate the fields of a row to each other or to the wire table.
 * They only read the tables, so they can run in any order. One deliberate change to a row usually
 * touches figures in several tests, since the same row is counted by flags, editor kind, validator
 * and choice list.
 */
#include "station/catalog/catalog_descriptors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/base/four_char_code.h"
#include "station/wcp/wcp_codes.h"
#include "station/wcp/wcp_property_types.h"

namespace {

using four_char_codes::C;

// Makes codes readable in sets and failure messages. The returned string owns its characters, so
// the local buffer may go.
std::string Text(uint32_t code) {
  char buffer[kWCPCodeTextSize];
  return WCP_CodeToString(code, buffer);
}

// Looks at the two high bytes only: for "bsDN" they are 0x62 and 0x73, 'b' and 's'. It ignores the
// row's flags, so the tests can check prefix and flag against each other.
bool IsSettingsOnlyCode(uint32_t code) {
  return (code >> 16) == ((uint32_t{'b'} << 8) | 's');
}

// Gathers the codes of the rows that the predicate accepts. It takes a plain function pointer, so
// only lambdas without captures fit.
std::set<std::string> CodesWhere(bool (*predicate)(const PropertyDescriptor &)) {
  std::set<std::string> codes;
  for (const PropertyDescriptor &d : kPropertyDescriptors) {
    if (predicate(d)) codes.insert(Text(d.code));
  }
  return codes;
}

// Of 289 rows the iteration order visits 279, and the set at the end names the ten left out. A new
// row has to join either the order or that set. Inserting into a set reports a duplicate code, so
// the sizes count distinct codes.
TEST(CatalogDescriptors, RowsAndIterationOrder) {
  std::set<uint32_t> tableCodes;
  for (const PropertyDescriptor &d : kPropertyDescriptors) {
    EXPECT_TRUE(tableCodes.insert(d.code).second) << Text(d.code);
  }
  EXPECT_EQ(tableCodes.size(), 289u);
  // Checking the last entry ties the count constant to the real end of the table; the iteration
  // order gets the same check.
  EXPECT_EQ(kPropertyDescriptors[kPropertyDescriptorCount - 1].code, C("bsDN"));

  std::set<uint32_t> visited;
  for (uint32_t code : kCatalogIterationOrder) {
    EXPECT_TRUE(visited.insert(code).second) << Text(code);
    EXPECT_TRUE(tableCodes.count(code)) << Text(code) << " has no descriptor";
  }
  EXPECT_EQ(visited.size(), 279u);
  EXPECT_EQ(kCatalogIterationOrder[kCatalogIterationCount - 1], C("bsDN"));

  std::set<std::string> notVisited;
  for (uint32_t code : tableCodes) {
    if (!visited.count(code)) notVisited.insert(Text(code));
  }
  EXPECT_EQ(notVisited, (std::set<std::string>{"syAR", "moVs", "RUdv", "RUfl", "bsGC", "bsNV", "bs5M", "bs2M",
                                               "bsAI", "bsAG"}));
}

// A code with the bs prefix has wire code 0 and carries the settings-only flag; every other row
// repeats its code as wire code. The flag alone does not decide it, as raNm and raCr have both the
// flag and a wire code.
TEST(CatalogDescriptors, WireCodeIsZeroExactlyForTheSettingsOnlyCodes) {
  int settingsOnly = 0;
  for (const PropertyDescriptor &d : kPropertyDescriptors) {
    if (IsSettingsOnlyCode(d.code)) {
      ++settingsOnly;
      EXPECT_EQ(d.wireCode, 0u) << Text(d.code);
      EXPECT_NE(d.flags & kPropertySettingsOnly, 0u) << Text(d.code);
    } else {
      EXPECT_EQ(d.wireCode, d.code) << Text(d.code);
    }
  }
  EXPECT_EQ(settingsOnly, 65);
}

// The four counts add up to 289, so no other combination of flags occurs. Bit 256 is the
// settings-only flag: its 56 + 11 = 67 rows are the 65 codes with the bs prefix plus raNm and
// raCr.
TEST(CatalogDescriptors, Flags) {
  std::map<uint32_t, int> counted;
  for (const PropertyDescriptor &d : kPropertyDescriptors) ++counted[d.flags];
  EXPECT_EQ(counted, (std::map<uint32_t, int>{{0, 172}, {1, 50}, {256, 56}, {257, 11}}));

  // Two device properties are settings-only in their flags yet keep their wire code.
  EXPECT_EQ(CodesWhere([](const PropertyDescriptor &d) {
              return (d.flags & kPropertySettingsOnly) != 0 && !IsSettingsOnlyCode(d.code);
            }),
            (std::set<std::string>{"raNm", "raCr"}));
  // 257 is 256 and 1 together, the settings-only rows that are also read-only.
  EXPECT_EQ(CodesWhere([](const PropertyDescriptor &d) { return d.flags == 257; }),
            (std::set<std::string>{"bsDP", "bsPU", "bsPP", "bsSS", "bsIW", "bsPS", "bsNV", "bs5M", "bs2M",
                                   "bsAI", "bsPF"}));
}

// Every row's attributes against each other and against its editing, and
// the sets they make: what a configuration file protects, the radio keys,
// what a file never holds, what an import never sets, what applying settings
// fills with the default, what a profile never keeps, and what the screen
// masks.
TEST(CatalogDescriptors, AttributesOfEveryRow) {
  // The union of all attributes known here. A new attribute has to be added to it, or the first
  // check below fails for each row that uses the new bit.
  constexpr uint32_t kKnown = kPropertyProtectedInFiles | kPropertyRadioKey | kPropertyNotExported |
                              kPropertyNotImportable | kPropertyEmptyMeansDefault | kPropertyNotInProfile |
                              kPropertyLineBreaksAllowed;
  std::map<uint32_t, std::set<std::string>> byAttribute;
  std::set<std::string> masked;
  for (const PropertyDescriptor &d : kPropertyDescriptors) {
    // The checks below carry no text of their own, so the trace is what names the failing row.
    SCOPED_TRACE(Text(d.code));
    auto has = [&d](uint32_t attribute) { return (d.attributes & attribute) != 0; };
    bool isProtected = has(kPropertyProtectedInFiles);
    // Masking is not an attribute; it follows from the editor kind alone.
    bool isMasked = d.editorKind == EditorKind::SecretField;
    bool settingsOnlyCode = d.wireCode == 0;
    EXPECT_EQ(d.attributes & ~kKnown, 0u);
    // Files hold device values only, and keep what they protect.
    EXPECT_TRUE(!isProtected || !settingsOnlyCode);
    // A check of the form !a || b reads "a implies b": a radio key has to be protected as well,
    // and in the next line an unexported property must not be.
    EXPECT_TRUE(!has(kPropertyRadioKey) || isProtected);
    EXPECT_TRUE(!has(kPropertyNotExported) || !isProtected);
    // What the screen masks, a file protects, unless it never reaches a file.
    EXPECT_TRUE(!isMasked || isProtected || settingsOnlyCode);
    // Settings-only codes are always importable and never have a device
    // default or a place in a profile of their own.
    EXPECT_TRUE(!settingsOnlyCode || (d.attributes & (kPropertyNotImportable | kPropertyEmptyMeansDefault |
                                                      kPropertyNotInProfile)) == 0);
    // What a file never holds, an import never sets.
    EXPECT_TRUE(!has(kPropertyNotExported) || has(kPropertyNotImportable));
    // Only texts may hold line breaks.
    EXPECT_TRUE(!has(kPropertyLineBreaksAllowed) || d.valueType == WCPValueType::String);
    // Tries the bits 1, 2, 4 and so on up to the highest known one, so a row with several
    // attributes lands in several sets.
    for (uint32_t attribute = 1; attribute <= kKnown; attribute <<= 1) {
      if (has(attribute)) byAttribute[attribute].insert(Text(d.code));
    }
    if (isMasked) masked.insert(Text(d.code));
  }
  EXPECT_EQ(byAttribute[kPropertyProtectedInFiles],
            (std::set<std::string>{"snCS", "pePW", "auNP", "dDsk", "fssp", "moPW", "pdPW", "raCr", "raS2", "raSe",
                                   "raWE", "syPR", "snRL", "snRW", "snWL", "snWW", "syPW", "usrd", "wbHP", "wbRP"}));
  EXPECT_EQ(byAttribute[kPropertyRadioKey], (std::set<std::string>{"raCr", "raWE"}));
  EXPECT_EQ(byAttribute[kPropertyNotExported],
            (std::set<std::string>{"IDNm", "daSt", "deSt", "dmSt", "raSR", "syAR"}));
  EXPECT_EQ(byAttribute[kPropertyNotImportable],
            (std::set<std::string>{"seFl", "syAR", "syLR", "syPR", "feat", "hw01", "maAl", "prnI", "prnR",
                                   "prni", "raSR", "syPW", "raSL", "fe01", "WLnk", "auPr", "daSt", "deSt",
                                   "dhSL", "dmSt", "IDNm", "LLnk", "MaSt", "PHYS", "RUdv", "Prof"}));
  // This set is checked by its size and by samples from inside and outside. bsSK can never belong
  // to it, because settings-only codes may not carry the attribute.
  EXPECT_EQ(byAttribute[kPropertyEmptyMeansDefault].size(), 133u);
  for (const char *code : {"ntSV", "usbF", "syCt", "raWE", "raCr", "waCD", "dDsk", "SJCF"}) {
    EXPECT_TRUE(byAttribute[kPropertyEmptyMeansDefault].count(code)) << code;
  }
  for (const char *code : {"syNm", "syPW", "raNm", "bsSK", "hw01", "Prof"}) {
    EXPECT_FALSE(byAttribute[kPropertyEmptyMeansDefault].count(code)) << code;
  }
  EXPECT_EQ(byAttribute[kPropertyNotInProfile],
            (std::set<std::string>{"fe01", "feat", "PHYS", "hw01", "raMA", "laMA", "waMA", "sySt", "time",
                                   "syVs", "syVr", "srcv", "syUT", "sySN", "sySK", "syLR", "syAR", "raLC",
                                   "raLF", "raPx", "raSL", "waC1", "waC2", "waC3", "waRO", "moVs", "dhSL",
                                   "prnI", "MaSt", "ctim", "lcVs", "LLnk", "WLnk", "isAC", "maAl", "maPr",
                                   "auPr", "auJD", "wsci", "seFl", "deSt", "daSt", "dmSt", "raSR", "Prof"}));
  EXPECT_EQ(byAttribute[kPropertyLineBreaksAllowed], (std::set<std::string>{"dhMg", "gnMg"}));
  // Ten of these twelve also stand in the protected set. bsSK and bsGP do not, since they are
  // settings-only and never reach a file.
  EXPECT_EQ(masked, (std::set<std::string>{"syPW", "wbHP", "wbRP", "moPW", "pdPW", "pePW", "raSe", "raS2", "fssp",
                                           "auNP", "bsSK", "bsGP"}));
}

// The histogram is indexed by the enumerator's number, so reordering EditorKind moves the counts
// even when no row changes. They add up to 289.
TEST(CatalogDescriptors, EditorKinds) {
  std::vector<int> histogram(14, 0);
  for (const PropertyDescriptor &d : kPropertyDescriptors) {
    auto kind = static_cast<size_t>(d.editorKind);
    // Stops before a kind beyond 13 would index past the vector; a new kind needs a longer one.
    ASSERT_LT(kind, histogram.size()) << Text(d.code);
    ++histogram[kind];
  }
  EXPECT_EQ(histogram, (std::vector<int>{75, 60, 12, 14, 2, 5, 36, 3, 52, 1, 3, 1, 10, 15}));

  // Seven small kinds are named in full. Their sizes 2, 5, 3, 1, 3, 1 and 10 are the histogram's
  // counts at 4, 5, 7, 9, 10, 11 and 12.
  const std::map<EditorKind, std::set<std::string>> named = {
      {EditorKind::MultiLineTextField, {"dhMg", "gnMg"}},
      {EditorKind::IPv4HostField, {"dhBg", "dhEn", "gnBg", "gnEn", "nDMZ"}},
      {EditorKind::ComboBox, {"bsNP", "bsP1", "bsP2"}},
      {EditorKind::DateTime, {"time"}},
      {EditorKind::Duration, {"raKT", "dhLe", "gnLe"}},
      {EditorKind::DNSServerField, {"waD1"}},
      {EditorKind::TableList,
       {"usrd", "6fwl", "DRes", "pmTa", "fire", "acTa", "tACL", "wdLs", "evtL", "wsci"}},
  };
  for (const auto &[kind, codes] : named) {
    std::set<std::string> found;
    for (const PropertyDescriptor &d : kPropertyDescriptors) {
      if (d.editorKind == kind) found.insert(Text(d.code));
    }
    EXPECT_EQ(found, codes) << static_cast<int>(kind);
  }
}

// Each format in the map is compared with its full set of codes, so moving a row from one to
// another fails twice. The two address formats are left to the second half, which derives them
// from the value type.
TEST(CatalogDescriptors, TextFormats) {
  const std::map<TextFormat, std::set<std::string>> named = {
      {TextFormat::FreeText,
       {"syNm", "syCt", "syLo", "wbHU", "wbHP", "wbRU", "wbRP", "raNm", "waDC", "peSN", "peUN", "pePW",
        "auNN", "auNP", "bsDP", "bsRN", "bsGN"}},
      {TextFormat::Secret,
       {"syPW", "SUSv", "moUN", "moPW", "pdUN", "pdPW", "dhMg", "gnMg", "raSe", "raS2", "snCS", "fssp",
        "bsGP"}},
      {TextFormat::Decimal,
       {"SUFq", "raKT", "6Wfx", "6PDl", "6CWp", "6CPl", "pdAR", "dhLe", "gnLe", "bsP1", "bsP2", "bsGK",
        "bsGD"}},
      {TextFormat::PhoneNumber, {"moPN", "moAP"}},
      {TextFormat::MACAddress, {"raMO", "waMO"}},
      {TextFormat::WirelessPassword, {"bsSK"}},
      {TextFormat::DomainName, {"wbHN", "wbRD", "waDN", "waCD", "bsNP"}},
      {TextFormat::LocalHostName, {"syDN"}},
      {TextFormat::DiskName, {"IDNm", "bsDN"}},
  };
  for (const auto &[format, codes] : named) {
    std::set<std::string> found;
    for (const PropertyDescriptor &d : kPropertyDescriptors) {
      if (d.textFormat == format) found.insert(Text(d.code));
    }
    EXPECT_EQ(found, codes) << static_cast<int>(format);
  }
  // The address formats are exactly the address rows: 20 IPv4 and 14 IPv6.
  int ipv4 = 0;
  int ipv6 = 0;
  for (const PropertyDescriptor &d : kPropertyDescriptors) {
    // Comparing two conditions for equality checks both directions: an address row without the
    // format fails, and so does the format on any other row.
    EXPECT_EQ(d.textFormat == TextFormat::IPv4Address, d.valueType == WCPValueType::IPv4Address)
        << Text(d.code);
    EXPECT_EQ(d.textFormat == TextFormat::IPv6Address, d.valueType == WCPValueType::IPv6Address)
        << Text(d.code);
    ipv4 += d.textFormat == TextFormat::IPv4Address;
    ipv6 += d.textFormat == TextFormat::IPv6Address;
  }
  EXPECT_EQ(ipv4, 20);
  EXPECT_EQ(ipv6, 14);
}

// Settings-only rows have no wire code to look up and are skipped. For the others the wire table
// may give a different type in just three cases, raCr, evtL and Prof. The lookup is asserted first
// because the row pointer stays null when it fails.
TEST(CatalogDescriptors, ValueTypesAgreeWithTheWireTable) {
  std::set<std::string> differing;
  for (const PropertyDescriptor &d : kPropertyDescriptors) {
    if (d.wireCode == 0) continue;
    const WCPPropertyType *row = nullptr;
    ASSERT_EQ(WCP_FindPropertyType(d.wireCode, &row), 0) << Text(d.code) << " is not a wire code";
    if (row->type != d.valueType) differing.insert(Text(d.code));
  }
  EXPECT_EQ(differing, (std::set<std::string>{"raCr", "evtL", "Prof"}));
}

// Without the 204 rows that have no validator and the 7 that accept all, 78 rows remain for 75
// validators. Three validators serve two rows each, which leaves exactly one row for each of the
// other 72.
TEST(CatalogDescriptors, ValidatorsAndChoiceLists) {
  std::map<ValidatorId, int> validators;
  std::map<ChoiceListId, int> builders;
  for (const PropertyDescriptor &d : kPropertyDescriptors) {
    ++validators[d.validator];
    ++builders[d.choiceList];
  }
  EXPECT_EQ(validators[ValidatorId::None], 204);
  EXPECT_EQ(validators[ValidatorId::AcceptAll], 7);
  // Every enumerator is used: the ids present run from 0 without a gap.
  EXPECT_EQ(validators.size(), 2u + 75u);
  EXPECT_EQ(static_cast<size_t>(validators.rbegin()->first) + 1, validators.size());
  for (ValidatorId shared : {ValidatorId::raNm_bsRN, ValidatorId::peUN_pePW, ValidatorId::pdUN_pdPW}) {
    EXPECT_EQ(validators[shared], 2);
  }
  // 41 rows have a choice list, but only 33 lists exist, so some are shared.
  EXPECT_EQ(builders[ChoiceListId::None], 289 - 41);
  EXPECT_EQ(builders.size(), 1u + 33u);
  EXPECT_EQ(static_cast<size_t>(builders.rbegin()->first) + 1, builders.size());
}

// Compares five whole rows at once with memcmp, which makes the order and the value of every field
// count.
TEST(CatalogDescriptors, SampleRows) {
  const PropertyDescriptor expected[] = {
      {C("raKT"), C("raKT"), WCPValueType::UInt32, EditorKind::Duration, 600, 599999940,
       0, TextFormat::Decimal, 0, ValidatorId::raKT, ChoiceListId::None, kPropertyEmptyMeansDefault},
      {C("waSM"), C("waSM"), WCPValueType::IPv4Address, EditorKind::TextField, 0, -256,
       0, TextFormat::IPv4Address, 0, ValidatorId::waSM, ChoiceListId::None, 0},
      {C("bs8M"), 0, WCPValueType::UInt32, EditorKind::PopupList, 262145, 524295, 256,
       TextFormat::None, 0, ValidatorId::bs8M, ChoiceListId::RadioMode, 0},
      {C("bsDN"), 0, WCPValueType::String, EditorKind::TextField, 0, 27, 256, TextFormat::DiskName,
       C("IntD"), ValidatorId::None, ChoiceListId::None, 0},
      {C("leAc"), C("leAc"), WCPValueType::UInt32, EditorKind::PopupList, 0, 3, 0,
       TextFormat::None, C("LEDC"), ValidatorId::AcceptAll, ChoiceListId::StatusLight, 0},
  };
  for (const PropertyDescriptor &e : expected) {
    const PropertyDescriptor *row = nullptr;
    // A plain scan finds the row, so this test does not depend on the lookup map.
    for (const PropertyDescriptor &d : kPropertyDescriptors) {
      if (d.code == e.code) row = &d;
    }
    ASSERT_NE(row, nullptr) << Text(e.code);
    EXPECT_EQ(std::memcmp(row, &e, sizeof e), 0) << Text(e.code);
  }
}

}  // namespace
