/*
 * Feeds hand-written scan records, as compact XML, through the scan conversion and compares the
 * members that result. The helpers wrap a row in a dictionary, convert it in place with
 * Settings_ScanRecordToSettings, and read members back as text through At.
 * Settings_CopyScanResults is checked on a station whose raSR value was set beforehand. The
 * remaining tests build raw element bytes or small dictionaries and cover lookups, including
 * absent, short, wrongly typed and null input.
 */
#include "station/settings/scan_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_owned.h"
#include "core/wireless/vendor_element_ouis.h"
#include "station/common/station_errors.h"
#include "tests/support/kv_compact_xml.h"

namespace {

using four_char_codes::C;

// The value the record holds under the code key, as compact XML.
std::string At(KVTypeRef record, const char (&code)[5]) {
  // The key object is created here and released by KVOwned. The value found is still held by the
  // record, so it is not released and must not be used after the record is gone.
  KVOwned key(KVStringCreateWithCString(nullptr, code, kKVStringEncodingUTF8));
  KVTypeRef value = KVDictionaryGetValue(record, key.get());
  // An absent member becomes "-", so an expected string can demand absence as well as a value.
  return value == nullptr ? "-" : CompactXML(value);
}

// Converts one record and joins seven members in a fixed order: syWD, raNm, bsSM, dWDS, bsDA,
// bsNM, bs8M. The expected strings in ProductRolesAndChannels depend on this order and on the
// single spaces, so a new member means editing each row there.
std::string Settings(const std::string &record) {
  KVOwned scan(ParseCompactXML("<dict>" + record + "</dict>"));
  EXPECT_EQ(Settings_ScanRecordToSettings(scan.get()), 0);
  return At(scan.get(), "syWD") + " " + At(scan.get(), "raNm") + " " + At(scan.get(), "bsSM") + " " +
         At(scan.get(), "dWDS") + " " + At(scan.get(), "bsDA") + " " + At(scan.get(), "bsNM") + " " +
         At(scan.get(), "bs8M");
}

// Gives the XML of one element dictionary whose selector list holds a single number. Results can
// be concatenated, since the caller supplies the surrounding dictionary.
std::string Selectors(const char *element, const char *key, int selector) {
  return std::string("<key>") + element + "</key><dict><key>" + key + "</key><array><integer>" +
         std::to_string(selector) + "</integer></array></dict>";
}

// Same conversion as Settings, but returns bsSM alone, so the security rows need not spell out
// unrelated members.
std::string Security(const std::string &record) {
  KVOwned scan(ParseCompactXML("<dict>" + record + "</dict>"));
  EXPECT_EQ(Settings_ScanRecordToSettings(scan.get()), 0);
  return At(scan.get(), "bsSM");
}

// CAPABILITIES 17 is 16 + 1, and the first row uses 1, without the 16: its RSN selectors are then
// ignored and the mode is 1. With 17 and no selectors the mode is 3. When both elements are
// present, one selector 2 is enough for 5, whichever element holds it; 10 needs selector 1 in
// both.
TEST(ScanRecords, SecurityModes) {
  const std::string privacy = "<key>CAPABILITIES</key><integer>17</integer>";
  const std::string rsnPSK = Selectors("RSN_IE", "IE_KEY_RSN_AUTHSELS", 2);
  const std::string rsnEAP = Selectors("RSN_IE", "IE_KEY_RSN_AUTHSELS", 1);
  const std::string wpaPSK = Selectors("WPA_IE", "IE_KEY_WPA_AUTHSELS", 2);
  const std::string wpaEAP = Selectors("WPA_IE", "IE_KEY_WPA_AUTHSELS", 1);
  struct Case {
    std::string record;
    int mode;
  } cases[] = {
      {"<key>CAPABILITIES</key><integer>1</integer>" + rsnPSK, 1},
      {"", 1},
      {privacy, 3},
      {privacy + rsnPSK, 7},
      {privacy + rsnEAP, 12},
      {privacy + wpaPSK, 4},
      {privacy + wpaEAP, 9},
      {privacy + rsnPSK + wpaEAP, 5},
      {privacy + rsnEAP + wpaPSK, 5},
      {privacy + rsnEAP + wpaEAP, 10},
  };
  for (const Case &c : cases) {
    // The record is printed on failure because the rows have no names of their own.
    EXPECT_EQ(Security(c.record), "<integer>" + std::to_string(c.mode) + "</integer>") << c.record;
  }
}

// No row has CAPABILITIES, so bsSM is 1 throughout. The role decides three members: 1 sets dWDS, 2
// and 3 set bsDA to true and false and bsNM to 20, and 4 sets none of them. For bs8M the channel
// counts too: product 3 on channel 36 gives 8, while product 120 on channel 14 gives 6. A record
// without a product element gets syWD 0.
TEST(ScanRecords, ProductRolesAndChannels) {
  struct Case {
    std::string record;
    const char *settings;
  } cases[] = {
      {"<key>SSID_STR</key><string>Home</string>",
       "<integer>0</integer> <string>Home</string> <integer>1</integer> - - - <integer>2</integer>"},
      {"<key>CORVA_IE</key><dict><key>CORVA_IE_PRODUCT_ID</key><integer>104</integer></dict>"
       "<key>DWDS_IE</key><dict><key>IE_KEY_DWDS_ROLE</key><integer>1</integer></dict>",
       "<integer>104</integer> - <integer>1</integer> <true/> - - <integer>6</integer>"},
      {"<key>CORVA_IE</key><dict><key>CORVA_IE_PRODUCT_ID</key><integer>102</integer></dict>"
       "<key>DWDS_IE</key><dict><key>IE_KEY_DWDS_ROLE</key><integer>2</integer></dict>",
       "<integer>102</integer> - <integer>1</integer> - <true/> <integer>20</integer> <integer>2</integer>"},
      {"<key>CORVA_IE</key><dict><key>CORVA_IE_PRODUCT_ID</key><integer>3</integer></dict>"
       "<key>DWDS_IE</key><dict><key>IE_KEY_DWDS_ROLE</key><integer>3</integer></dict>"
       "<key>CHANNEL</key><integer>36</integer>",
       "<integer>3</integer> - <integer>1</integer> - <false/> <integer>20</integer> <integer>8</integer>"},
      {"<key>CORVA_IE</key><dict><key>CORVA_IE_PRODUCT_ID</key><integer>120</integer></dict>"
       "<key>DWDS_IE</key><dict><key>IE_KEY_DWDS_ROLE</key><integer>4</integer></dict>"
       "<key>CHANNEL</key><integer>14</integer>",
       "<integer>120</integer> - <integer>1</integer> - - - <integer>6</integer>"},
  };
  for (const Case &c : cases) EXPECT_EQ(Settings(c.record), c.settings) << c.record;
}

// The stored scan is a list of groups, each mapping a key to a list of records, and the result is
// one flat list. The string under c and the string among the groups are skipped without an error,
// which leaves One, Two and Three.
TEST(ScanRecords, CopyScanResults) {
  BaseStation station;
  KVOwned scan(ParseCompactXML(
      "<dict><key>scan_results</key><array>"
      "<dict><key>a</key><array><dict><key>SSID_STR</key><string>One</string></dict>"
      "<dict><key>SSID_STR</key><string>Two</string><key>CHANNEL</key><integer>40</integer></dict></array></"
      "dict>"
      "<dict><key>b</key><array><dict><key>SSID_STR</key><string>Three</string></dict></array>"
      "<key>c</key><string>not a list</string></dict>"
      "<string>not a group</string>"
      "</array></dict>"));
  // The scan is stored as a device value, as if it had been read from the station.
  ASSERT_EQ(station.SetProperty(C("raSR"), scan.get(), kModeDevice), 0);
  KVTypeRef records = nullptr;
  ASSERT_EQ(Settings_CopyScanResults(&station, &records), 0);
  // The caller owns the returned array. Its records are borrowed from it and stay valid as long as
  // this holder lives.
  KVOwned owned(records);
  ASSERT_EQ(KVArrayGetCount(records), 3);
  EXPECT_EQ(At(KVArrayGetValueAtIndex(records, 0), "raNm"), "<string>One</string>");
  // Channel 40 became bs8M 8, which shows that the records were converted and not just gathered.
  EXPECT_EQ(At(KVArrayGetValueAtIndex(records, 1), "bs8M"), "<integer>8</integer>");
  EXPECT_EQ(At(KVArrayGetValueAtIndex(records, 2), "raNm"), "<string>Three</string>");
  // Copies: the station's records are left as they were.
  EXPECT_EQ(CompactXML(scan.get()).find("raNm"), std::string::npos);

  // A stored value without scan_results is reported as absent, not as an empty list. A null result
  // pointer is refused as a bad parameter.
  KVOwned empty(ParseCompactXML("<dict/>"));
  ASSERT_EQ(station.SetProperty(C("raSR"), empty.get(), kModeDevice), 0);
  EXPECT_EQ(Settings_CopyScanResults(&station, &records), kAbsentErr);
  EXPECT_EQ(Settings_CopyScanResults(&station, nullptr), kParamErr);
}

// Returns a new record that the caller must release; the test wraps it in KVOwned. The data object
// made here is released on return, so the record has to hold its own reference.
KVTypeRef RecordWithElements(const std::vector<uint8_t> &elements) {
  KVTypeRef record = KVDictionaryCreateStandard();
  KVOwned data(KVDataCreate(nullptr, elements.data(), static_cast<int32_t>(elements.size())));
  KVDictionarySetValue(record, KVSTR("IE"), data.get());
  return record;
}

TEST(ScanRecords, VendorElementFlag) {
  // Builds 15 bytes: a six-byte network name element that the search has to step over, then
  // element 221, the 802.11 vendor-specific one. Its body is three OUI bytes, the type, 104, 0 and
  // flagsLow, so 7 is the true length. Length 6 ends just before flagsLow, and 200 reaches far
  // beyond the data.
  auto element = [](uint8_t flagsLow, uint8_t length) {
    std::vector<uint8_t> bytes = {0,
                                  4,
                                  'H',
                                  'o',
                                  'm',
                                  'e',
                                  221,
                                  length,
                                  static_cast<uint8_t>(kDefaultMakerOUIs.first >> 16),
                                  static_cast<uint8_t>(kDefaultMakerOUIs.first >> 8),
                                  static_cast<uint8_t>(kDefaultMakerOUIs.first),
                                  kMakerGeneralIEType,
                                  104,
                                  0,
                                  flagsLow};
    return bytes;
  };
  // The flag is bit 0x08 of the last byte: 0x07 sets the three bits below it and still gives
  // false. Malformed elements also give false and must not be read past their end.
  struct Case {
    std::vector<uint8_t> elements;
    bool flag;
  } cases[] = {
      {element(0x08, 7), true},    {element(0x07, 7), false},
      {element(0x08, 6), false},    // body too short for the flags
      {element(0x08, 200), false},  // element runs past the data
      {{0, 1, 'x'}, false},
  };
  for (const Case &c : cases) {
    KVOwned record(RecordWithElements(c.elements));
    EXPECT_EQ(Settings_HasVendorIEFlag(record.get()), c.flag);
  }
  // A record without IE data and a null record both answer false, so callers need no check of
  // their own.
  KVOwned noElements(ParseCompactXML("<dict/>"));
  EXPECT_FALSE(Settings_HasVendorIEFlag(noElements.get()));
  EXPECT_FALSE(Settings_HasVendorIEFlag(nullptr));
}

// A psk member counts at the top level or in an entry of ssids, whether it is a string or data.
// The second row has an empty first entry, so the search must go on past it. An ssids value that
// is not a list counts as having no key.
TEST(ScanRecords, PreSharedKey) {
  struct Case {
    const char *settings;
    bool psk;
  } cases[] = {
      {"<dict><key>psk</key><string>x</string></dict>", true},
      {"<dict><key>ssids</key><array><dict/><dict><key>psk</key><data>AA==</data></dict></array></dict>",
       true},
      {"<dict><key>ssids</key><array><dict/></array></dict>", false},
      {"<dict><key>ssids</key><string>x</string></dict>", false},
      {"<dict/>", false},
  };
  for (const Case &c : cases) {
    KVOwned settings(ParseCompactXML(c.settings));
    EXPECT_EQ(Settings_HasPreSharedKey(settings.get()), c.psk) << c.settings;
  }
}

// The third argument is returned when the member is missing, so callers can pass a value such as
// -1 that a real record would not hold. A missing name comes back as an empty string, the same as
// a name that is empty.
TEST(ScanRecords, NameAndNumbersOfARecordOrTheirAbsence) {
  KVOwned record(ParseCompactXML(
      "<dict><key>raNm</key><string>Home</string><key>bsSM</key><integer>7</integer></dict>"));
  EXPECT_EQ(Settings_ScanRecordName(record.get()), "Home");
  EXPECT_EQ(Settings_ScanRecordInt(record.get(), C("bsSM"), -1), 7);
  EXPECT_EQ(Settings_ScanRecordInt(record.get(), C("bs8M"), -1), -1) << "absent";
  KVOwned empty(ParseCompactXML("<dict/>"));
  EXPECT_EQ(Settings_ScanRecordName(empty.get()), "");
}

}  // namespace
