/*
 * Writes network settings through their bs pairs and checks both the value read back and the
 * stored members behind it. One table sends many values through SettingRoundTrip; the other tests
 * follow single pairs into members such as raWM, raWE, wdFl and waCV. Three fixtures supply
 * stations with one radio, two radios, and radio members at the top level. Tests often copy a
 * loaded station to start several cases from the same state, so a copy must be taken before the
 * original is changed. Device mode sets what the station reported, current mode makes a pending
 * change, and changed mode reads back just the pending part.
 */
#include "core/base/four_char_code.h"
#include "station/settings/settings_network_pairs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/kv/kv.h"
#include "core/kv/kv_utilities.h"
#include "station/model/base_station.h"
#include "station/model/base_station_internal.h"
#include "station/model/key_paths.h"
#include "station/settings/settings_pair_support.h"
#include "station/common/station_errors.h"
#include "station/settings/wireless_keys.h"
#include "tests/support/settings_roundtrip.h"
#include "tests/support/station_builder.h"

namespace {

using four_char_codes::C;

constexpr char kSingle[] = "settings_single_radio.plist";
constexpr char kDual[] = "settings_dual_band.plist";
constexpr char kLegacy[] = "settings_legacy.plist";

// Holds no state. Each test loads its own stations, so no change carries over from one test to
// another.
class SettingsPairs : public testing::Test {};

// An error is returned in place of the value, which lets a test compare the result with kAbsentErr
// directly. A stored number equal to an error code would look the same.
int32_t Int(BaseStation &station, const std::string &path, int32_t mode = kModeCurrent) {
  int32_t value = 0;
  int32_t err = station.GetIntAtPath(path.c_str(), &value, mode);
  return err == 0 ? value : err;
}

// Errors come back in angle brackets, as in "<-5>", so they cannot be taken for an empty text.
std::string Text(BaseStation &station, const std::string &path, int32_t mode = kModeCurrent) {
  std::string text;
  int32_t err = station.GetStringAtPath(path.c_str(), &text, mode);
  return err == 0 ? text : "<" + std::to_string(err) + ">";
}

// The raCr kept in the model, past the bsSK pair that presents it.
std::string StoredText(BaseStation &station, const std::string &path) {
  KVTypeRef value = nullptr;
  // Settings_GetStored is used because a normal read of raCr would go through the presenting pair
  // and hide what is really kept.
  int32_t err = Settings_GetStored(station, path.c_str(), &value, kModeCurrent);
  if (err != 0) return "<" + std::to_string(err) + ">";
  char *text = nullptr;
  KVStringCopyUTF8(value, &text);
  std::string result = text != nullptr ? text : "";
  // The UTF-8 copy belongs to this function. It is freed after the string has taken its bytes; if
  // no text was produced the pointer is still null, which free accepts.
  free(text);
  return result;
}

// "true", "false" or the error.
std::string Bool(BaseStation &station, const std::string &path, int32_t mode = kModeCurrent) {
  KVTypeRef value = nullptr;
  int32_t err = station.GetPropertyAtPath(path.c_str(), &value, mode);
  if (err != 0) return "<" + std::to_string(err) + ">";
  // Compares with the two boolean objects themselves, so a number 1 or 0 stored by mistake shows
  // up as "<not boolean>".
  return value == kKVBooleanTrue ? "true" : value == kKVBooleanFalse ? "false" : "<not boolean>";
}

// Writes data as uppercase hex, high half of each byte first: the byte 10 becomes "0A". Empty data
// gives an empty string while a missing value gives an error text, so a cleared key and an absent
// one can be told apart.
std::string Hex(BaseStation &station, const std::string &path, int32_t mode = kModeCurrent) {
  KVTypeRef value = nullptr;
  int32_t err = station.GetPropertyAtPath(path.c_str(), &value, mode);
  if (err != 0) return "<" + std::to_string(err) + ">";
  if (!KVIsData(value)) return "<not data>";
  std::string text;
  const uint8_t *bytes = KVDataGetBytePtr(value);
  for (int32_t i = 0; i < KVDataGetLength(value); ++i) {
    static const char kDigits[] = "0123456789ABCDEF";
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

// Returns the error of the write, so callers must check it; a refused value would otherwise go
// unnoticed until a later read.
int32_t SetInt(BaseStation &station, const std::string &path, int32_t value, int32_t mode = kModeCurrent) {
  return station.SetIntAtPath(path.c_str(), value, mode);
}

int32_t SetText(BaseStation &station, const std::string &path, const char *value, int32_t mode = kModeCurrent) {
  return station.SetStringAtPath(path.c_str(), value, mode);
}

// One value of a round-trip row.
struct Value {
  // The kind says which field counts. A boolean travels in number as 1 or 0, and text is not
  // copied, so it has to outlive the row; the rows pass string literals.
  enum Kind { kNumber, kText, kBoolean } kind;
  int64_t number;
  const char *text;
};

Value N(int64_t number) {
  return {Value::kNumber, number, nullptr};
}
Value T(const char *text) {
  return {Value::kText, 0, text};
}
Value B(bool flag) {
  return {Value::kBoolean, flag ? 1 : 0, nullptr};
}

// The caller receives a reference it must release, whatever the kind.
KVTypeRef NewObject(const Value &value) {
  switch (value.kind) {
    case Value::kNumber: {
      KVNumberRef number = nullptr;
      KVLNumberCreate(nullptr, value.number, &number);
      return number;
    }
    case Value::kText:
      return KVStringCreateWithCString(nullptr, value.text, kKVStringEncodingUTF8);
    case Value::kBoolean:
      // The boolean objects are shared constants. Retaining them lets the caller release the
      // result in the same way as a newly created number or string.
      return KVRetain(value.number != 0 ? kKVBooleanTrue : kKVBooleanFalse);
  }
  return nullptr;
}

// Both ends are included: Range(0, 3) gives 0, 1, 2 and 3.
std::vector<Value> Range(int64_t first, int64_t last) {
  std::vector<Value> values;
  for (int64_t i = first; i <= last; ++i) values.push_back(N(i));
  return values;
}

// The values of a row are tried in order on one station, so a row covers changes between values as
// well as the values themselves.
struct RoundTripRow {
  const char *fixture;
  const char *path;
  std::vector<Value> values;
};

// Each value has to read back as it was written, so the lists hold values that the station in
// question can represent. The combined bs8M packs two radios into one number: 327686 is 5 * 65536
// + 6, so radio 0 gets 5 and radio 1 gets 6. In the same way 262146 is 4 and 2, and 524295 is 8
// and 7.
TEST_F(SettingsPairs, EveryPairRoundTripsItsValues) {
  const std::vector<Value> kOnOff = {B(true), B(false)};
  const RoundTripRow rows[] = {
      // One radio inside WiFi, with AES-, TSN-, DWDS, pSTA, wiPL, SJCR, SDuW, GstN, ReDI.
      {kSingle, "WiFi.radios.[0].bsSK",
       {T("walnut-pass"), T("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef")}},
      {kSingle, "WiFi.radios.[0].bsRN", {T("Attic"), T("Den Net 2")}},
      {kSingle, "WiFi.radios.[0].raNm", {T("Attic")}},
      {kSingle, "WiFi.radios.[0].bsSM", {N(1), N(2), N(3), N(5), N(6), N(7), N(8), N(10), N(11), N(12)}},
      {kSingle, "WiFi.radios.[0].bsRC", {N(1000), N(1), N(11)}},
      {kSingle, "WiFi.radios.[0].bsrT", {N(0), N(1)}},
      {kSingle, "WiFi.radios.[0].bsP1", {T("1812"), T("0"), T("4294967295")}},
      {kSingle, "WiFi.radios.[0].bsP2", {T("1645")}},
      {kSingle, "WiFi.radios.[0].bsGK", {N(0), N(60), N(1440)}},
      {kSingle, "WiFi.radios.[0].bsMu", {N(1), N(2), N(85), N(6), N(9), N(17), N(18), N(24), N(36)}},
      {kSingle, "WiFi.radios.[0].bs8M", {N(1), N(2), N(3), N(6), N(7), N(4), N(5), N(8)}},
      {kSingle, "bsEC", kOnOff},
      {kSingle, "bsEP", kOnOff},
      {kSingle, "WiFi.radios.[0].bsNM", {N(0), N(1), N(3), N(10), N(20)}},
      {kSingle, "WiFi.radios.[0].bsWM", Range(0, 3)},
      {kSingle, "WiFi.radios.[0].bsAC", kOnOff},
      {kSingle, "WiFi.radios.[0].bsDA", kOnOff},
      {kSingle, "WiFi.radios.[0].bsPE", kOnOff},
      {kSingle, "bsIC", {N(1), N(2), N(3), N(5)}},
      {kSingle, "bsUA", kOnOff},
      {kSingle, "bsDI", kOnOff},
      {kSingle, "bsTP", {N(1), N(2)}},
      {kSingle, "bsCC", Range(1, 37)},
      {kSingle, "bsPC", Range(0, 2)},
      {kSingle, "bsRM", Range(0, 3)},
      {kSingle, "bsUB", {N(256), N(100000)}},
      {kSingle, "bsDB", {N(512), N(100000)}},
      // Two radios, sbDB and AES- without TSN-.
      {kDual, "WiFi.radios.[*].bs8M", {N(327686), N(262146), N(524295)}},
      {kDual, "WiFi.radios.[0].bsMu", {N(1000), N(2000), N(3000)}},
      {kDual, "WiFi.radios.[1].bsMu", {N(1000), N(2000), N(3000)}},
      {kDual, "WiFi.radios.[0].bsRN", {T("Office 5 GHz")}},
      {kDual, "WiFi.radios.[1].bsSM", {N(1), N(2), N(3), N(5), N(6), N(7), N(10), N(11), N(12)}},
      {kDual, "WiFi.radios.[0].bsRC", {N(1000), N(44)}},
      // Radio properties at the top level, WEP 40-bit, a modem, no AES-.
      {kLegacy, "bsSK", {T("0A1B2C3D4E"), T("0123456789")}},
      {kLegacy, "bsRN", {T("Hall 2")}},
      {kLegacy, "bsSM", {N(1), N(2), N(3), N(4), N(9)}},
      {kLegacy, "bsRC", {N(1000), N(3), N(11)}},
      {kLegacy, "bsGK", {N(15)}},
      {kLegacy, "bsrT", {N(0), N(1)}},
      {kLegacy, "bsNM", {N(0), N(1), N(3)}},
      {kLegacy, "bsWM", Range(0, 3)},
      {kLegacy, "bsIC", {N(1), N(2), N(3)}},
      {kLegacy, "bsUA", kOnOff},
      {kLegacy, "bsDI", kOnOff},
      {kLegacy, "bsTP", {N(1), N(2)}},
      {kLegacy, "bsCC", Range(1, 37)},
      {kLegacy, "bsPC", Range(0, 2)},
      {kLegacy, "bsRM", Range(0, 3)},
  };
  for (const RoundTripRow &row : rows) {
    // A fresh station for each row keeps rows independent, since a pair such as bsSM also rewrites
    // other members.
    auto station = LoadStationFixture(row.fixture);
    for (const Value &value : row.values) {
      KVTypeRef object = NewObject(value);
      EXPECT_TRUE(SettingRoundTrip(*station, row.path, object)) << row.fixture;
      // Ends the reference from NewObject. The object has to live until the round trip is over,
      // because it is what the result is compared with.
      KVRelease(object);
    }
  }
}

// A write to one of these pairs reports success but must leave nothing behind, so code that writes
// back every setting it has read does not fail on them.
TEST_F(SettingsPairs, ReadOnlyPairsReadAndIgnoreWrites) {
  auto single = LoadStationFixture(kSingle);
  auto dual = LoadStationFixture(kDual);
  auto legacy = LoadStationFixture(kLegacy);
  EXPECT_EQ(Bool(*dual, "bs5N"), "true");
  EXPECT_EQ(Bool(*single, "bs5N"), "false");
  // bs5N depends on the stored name of radio 0, not just on the hardware: after the rename to
  // Office the same station answers false.
  ASSERT_EQ(SetText(*dual, "WiFi.radios.[0].raNm", "Office"), 0);
  EXPECT_EQ(Bool(*dual, "bs5N"), "false");
  EXPECT_EQ(Bool(*single, "bsIW"), "true");
  EXPECT_EQ(Bool(*legacy, "bsIW"), "false");

  // Ten bytes of PHYS: two little-endian words, the last two bytes ignored.
  KVTypeRef ports = nullptr;
  ASSERT_EQ(single->GetPropertyAtPath("bsPS", &ports, kModeCurrent), 0);
  ASSERT_EQ(KVArrayGetCount(ports), 2);
  int64_t first = 0, second = 0;
  KVNumberGetValue(KVArrayGetValueAtIndex(ports, 0), kKVNumberSInt64Type, &first);
  KVNumberGetValue(KVArrayGetValueAtIndex(ports, 1), kKVNumberSInt64Type, &second);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  // A station that has no port data gives an empty list and no error, so callers can loop over the
  // result directly.
  ASSERT_EQ(legacy->GetPropertyAtPath("bsPS", &ports, kModeCurrent), 0);
  EXPECT_EQ(KVArrayGetCount(ports), 0);

  for (const char *path : {"bsPS", "bsIW", "bs5N"}) {
    EXPECT_EQ(single->SetPropertyAtPath(path, kKVBooleanTrue, kModeCurrent), 0) << path;
  }
  // Checked after all three writes, since their return value of 0 does not say whether anything
  // was stored.
  EXPECT_FALSE(single->HasUnsavedChanges());
}

TEST_F(SettingsPairs, SecurityModeMapsToKindsAndResetsEnterpriseSettings) {
  auto single = LoadStationFixture(kSingle);
  const std::string radio = "WiFi.radios.[0].";
  EXPECT_EQ(Int(*single, radio + "bsSM"), 6);  // raWM 3, raEA false, AES-
  // The copy is taken before the original is written, so it still has the raKT of 0 that the steps
  // below rely on.
  BaseStation fresh(*single);
  ASSERT_EQ(SetInt(*single, radio + "bsSM", 6), 0);
  EXPECT_EQ(Int(*single, radio + "raWM"), 3);
  EXPECT_EQ(Bool(*single, radio + "raEA"), "false");

  // Writing 1 leaves raKT alone; 4 fills a zero raKT with 3600.
  ASSERT_EQ(SetInt(fresh, radio + "bsSM", 1), 0);
  EXPECT_EQ(Int(fresh, radio + "raKT"), 0);
  ASSERT_EQ(SetInt(fresh, radio + "bsSM", 4), 0);
  EXPECT_EQ(Int(fresh, radio + "raKT"), 3600);

  // Mode 9 turns raEA on and also resets acEn, raFl and raF2, so enterprise settings from before
  // do not carry over.
  ASSERT_EQ(SetInt(*single, radio + "bsSM", 9), 0);
  EXPECT_EQ(Bool(*single, radio + "acEn"), "false");
  EXPECT_EQ(Int(*single, radio + "raFl"), 0);
  EXPECT_EQ(Int(*single, radio + "raF2"), 0);
  EXPECT_EQ(Bool(*single, radio + "raEA"), "true");

  auto legacy = LoadStationFixture(kLegacy);
  // The same raWM 3 that stands for mode 6 on the single-radio station stands for 5 here, where
  // the AES- feature is missing. A stored raWM can therefore not be read without looking at the
  // features.
  ASSERT_EQ(SetInt(*legacy, "bsSM", 5), 0);
  EXPECT_EQ(Int(*legacy, "raWM"), 3);
  // Valid modes are 1 to 12, so the values just outside are tried. A string is refused for its
  // type, with another error.
  EXPECT_EQ(SetInt(*legacy, "bsSM", 13), kBadArgumentErr);
  EXPECT_EQ(SetInt(*legacy, "bsSM", 0), kBadArgumentErr);
  EXPECT_EQ(legacy->SetPropertyAtPath("bsSM", KVSTR("5"), kModeCurrent), kSizeErr);
}

TEST_F(SettingsPairs, PasswordDerivesKeysOrClearsBoth) {
  // Two secrets are kept, the passphrase in raCr and the derived key in raWE. They must change
  // together, because a key left over from an older passphrase would no longer match it.
  auto single = LoadStationFixture(kSingle);
  const std::string radio = "WiFi.radios.[0].";
  ASSERT_EQ(SetText(*single, radio + "bsSK", "walnut-pass"), 0);
  std::vector<uint8_t> expected;
  // The expected key is derived here from the same passphrase and the network name in the fixture,
  // Den Net.
  ASSERT_TRUE(WPAKeyFromPassphrase("walnut-pass", "Den Net", &expected, nullptr));
  std::string expectedHex;
  for (uint8_t byte : expected) expectedHex += "0123456789ABCDEF"[byte >> 4], expectedHex += "0123456789ABCDEF"[byte & 15];
  EXPECT_EQ(Hex(*single, radio + "raWE"), expectedHex);

  // Renaming the network derives the key again from the stored passphrase.
  ASSERT_EQ(SetText(*single, radio + "bsRN", "Attic"), 0);
  // The helper fills the vector again, but the hex text is appended to, so it has to be cleared
  // before the second key is written out.
  ASSERT_TRUE(WPAKeyFromPassphrase("walnut-pass", "Attic", &expected, nullptr));
  expectedHex.clear();
  for (uint8_t byte : expected) expectedHex += "0123456789ABCDEF"[byte >> 4], expectedHex += "0123456789ABCDEF"[byte & 15];
  EXPECT_EQ(Hex(*single, radio + "raWE"), expectedHex);
  EXPECT_EQ(Text(*single, radio + "bsSK"), "walnut-pass");

  // Seven characters are no WPA passphrase: no key, and neither old secret stays.
  EXPECT_EQ(SetText(*single, radio + "bsSK", "shorty7"), kNoKeyErr);
  EXPECT_EQ(StoredText(*single, radio + "raCr"), "");
  EXPECT_EQ(Hex(*single, radio + "raWE"), "");

  ASSERT_EQ(SetText(*single, radio + "bsSK", "walnut-pass"), 0);
  // An empty password is a valid way to clear both secrets and returns 0. The short one above
  // clears them too but reports kNoKeyErr, and a null value is refused with kTypeErr.
  ASSERT_EQ(SetText(*single, radio + "bsSK", ""), 0);
  EXPECT_EQ(StoredText(*single, radio + "raCr"), "");
  EXPECT_EQ(Hex(*single, radio + "raWE"), "");
  EXPECT_EQ(single->SetPropertyAtPath((radio + "bsSK").c_str(), nullptr, kModeCurrent), kTypeErr);

  // A WEP text of another form is a passphrase; the key reads back as hex.
  auto legacy = LoadStationFixture(kLegacy);
  // Ten hex digits stand for a five-byte key, which is the length of a 40-bit WEP key.
  EXPECT_EQ(Hex(*legacy, "raWE"), "0A1B2C3D4E");
  EXPECT_EQ(Text(*legacy, "bsSK"), "0A1B2C3D4E");
  ASSERT_EQ(SetText(*legacy, "bsSK", "hello wireless"), 0);
  std::vector<uint8_t> wep;
  ASSERT_EQ(WEPKeyFromPassphrase("hello wireless", false, &wep), 0);
  std::string wepHex;
  for (uint8_t byte : wep) wepHex += "0123456789ABCDEF"[byte >> 4], wepHex += "0123456789ABCDEF"[byte & 15];
  // The text typed in is not kept for WEP: raCr stays empty, and the read gives the hex form of
  // the derived key. Writing that hex back names the same key.
  EXPECT_EQ(Text(*legacy, "bsSK"), wepHex);
  EXPECT_EQ(StoredText(*legacy, "raCr"), "");
}

TEST_F(SettingsPairs, ManualChannelKeepsValidChannelsAndPicksTheFirstOtherwise) {
  auto single = LoadStationFixture(kSingle);
  const std::string radio = "WiFi.radios.[0].";
  // Automatic channel choice is set before the copy is made, so both stations start from it and
  // differ only in raCh.
  ASSERT_EQ(single->SetBoolAtPath((radio + "raCA").c_str(), true, kModeDevice), 0);
  BaseStation invalid(*single);
  ASSERT_EQ(SetInt(invalid, radio + "raCh", 40, kModeDevice), 0);

  // The value 2000 asks for a manual channel without naming one, and it is not stored. Channel 6
  // is valid for this radio and stays; on the other station 40 is not, so the first channel, 1,
  // takes its place. Both read back the real channel.
  ASSERT_EQ(SetInt(*single, radio + "bsRC", 2000), 0);
  EXPECT_EQ(Bool(*single, radio + "raCA"), "false");
  EXPECT_EQ(Int(*single, radio + "raCh"), 6);
  EXPECT_EQ(Int(*single, radio + "bsRC"), 6);

  ASSERT_EQ(SetInt(invalid, radio + "bsRC", 2000), 0);
  EXPECT_EQ(Int(invalid, radio + "raCh"), 1);
  EXPECT_EQ(Int(invalid, radio + "bsRC"), 1);
}

TEST_F(SettingsPairs, RatesModesAndGroupKey) {
  auto dual = LoadStationFixture(kDual);
  // The reported modes 5 and 6 are packed as 5 * 65536 + 6. The short path without a radio gives
  // the same number.
  EXPECT_EQ(Int(*dual, "WiFi.radios.[*].bs8M"), 327686);
  EXPECT_EQ(Int(*dual, "bs8M"), 327686);

  // Dual-band presets: a 5 GHz radio (mode 4) is fast, a mode-2 radio is not.
  ASSERT_EQ(SetInt(*dual, "WiFi.radios.[0].raMd", 4), 0);
  // The preset 1000 is turned into a rate that depends on raMd, so the mode has to be written
  // first: mode 4 gives 6 and mode 2 gives 2.
  ASSERT_EQ(SetInt(*dual, "WiFi.radios.[0].bsMu", 1000), 0);
  EXPECT_EQ(Int(*dual, "WiFi.radios.[0].raMu"), 6);
  ASSERT_EQ(SetInt(*dual, "WiFi.radios.[1].raMd", 2), 0);
  ASSERT_EQ(SetInt(*dual, "WiFi.radios.[1].bsMu", 1000), 0);
  EXPECT_EQ(Int(*dual, "WiFi.radios.[1].raMu"), 2);
  EXPECT_EQ(dual->SetPropertyAtPath("WiFi.radios.[1].bsMu", KVSTR("x"), kModeCurrent), kObjectErr);

  // A rate outside the new mode's list is set to the default; one inside
  // stays. The fixture's region does not allow wide 5 GHz channels.
  ASSERT_EQ(SetInt(*dual, "WiFi.radios.[0].raMu", 85), 0);
  ASSERT_EQ(SetInt(*dual, "WiFi.radios.[1].raMu", 24), 0);
  // The upper half, 5, goes to radio 0 and the lower half, 7, to radio 1. Rate 85 does not fit
  // mode 5 and becomes 6, while 24 fits mode 7 and is left alone.
  ASSERT_EQ(SetInt(*dual, "WiFi.radios.[*].bs8M", (5 << 16) | 7), 0);
  EXPECT_EQ(Int(*dual, "WiFi.radios.[0].raMd"), 5);
  EXPECT_EQ(Int(*dual, "WiFi.radios.[1].raMd"), 7);
  EXPECT_EQ(Int(*dual, "WiFi.radios.[0].raMu"), 6);
  EXPECT_EQ(Int(*dual, "WiFi.radios.[1].raMu"), 24);
  EXPECT_EQ(Bool(*dual, "WiFi.radios.[0].raWC"), "false");
  EXPECT_EQ(Bool(*dual, "WiFi.radios.[0].raRo"), "false");
  EXPECT_EQ(Bool(*dual, "WiFi.radios.[1].raWC"), "false");
  // Mode 0 and a value that is no number are refused with different errors. In a read, however, a
  // stored raMd of 0 is shown as 5, as the single-radio station below proves.
  EXPECT_EQ(SetInt(*dual, "WiFi.radios.[0].bs8M", 0), kNoKeyErr);
  EXPECT_EQ(dual->SetPropertyAtPath("WiFi.radios.[0].bs8M", KVSTR("x"), kModeCurrent), kObjectErr);

  auto single = LoadStationFixture(kSingle);
  ASSERT_EQ(SetInt(*single, "WiFi.radios.[0].raMd", 0, kModeDevice), 0);
  EXPECT_EQ(Int(*single, "WiFi.radios.[0].bs8M"), 5);
  // raKT holds seconds and bsGK minutes, rounded down: 119 / 60 gives 1. In the other direction
  // 40000000 minutes would be 2400000000 seconds, more than a signed 32-bit number can hold, so
  // the write is refused.
  ASSERT_EQ(SetInt(*single, "WiFi.radios.[0].raKT", 119), 0);
  EXPECT_EQ(Int(*single, "WiFi.radios.[0].bsGK"), 1);
  EXPECT_EQ(SetInt(*single, "WiFi.radios.[0].bsGK", 40000000), kRangeErr);
  // A port is parsed from the start of the text. A leading space and trailing letters are passed
  // over, so " 443abc" gives 443, but a text without a leading number is an error.
  EXPECT_EQ(single->SetPropertyAtPath("WiFi.radios.[0].bsP1", KVSTR("port"), kModeCurrent), kSizeErr);
  ASSERT_EQ(single->SetPropertyAtPath("WiFi.radios.[0].bsP1", KVSTR(" 443abc"), kModeCurrent), 0);
  EXPECT_EQ(Int(*single, "WiFi.radios.[0].raAu"), 443);
}

// Without MCRt a newer product has no multicast rate: the radio mode changes
// and no rate is fitted to it.
TEST_F(SettingsPairs, RadioModeOfAStationWithoutMulticastRates) {
  // The station is built from a feature list instead of a fixture, so the missing MCRt is the
  // point under test and nothing else brings it in.
  auto station = BuildStation({"WPA-", "802n", "WdCh"}, kSingleRadio);
  const std::string radio = "WiFi.radios.[0].";
  // The rate is compared as the text ValueAt gives before and after, so the check needs no
  // particular value.
  const std::string rateBefore = ValueAt(*station, radio + "raMu", kModeCurrent);
  for (int32_t radioMode : {4, 8, 2}) {
    SCOPED_TRACE(radioMode);
    EXPECT_EQ(SetInt(*station, radio + "bs8M", radioMode), 0);
    EXPECT_EQ(Int(*station, radio + "bs8M"), radioMode);
    EXPECT_EQ(ValueAt(*station, radio + "raMu", kModeCurrent), rateBefore);
  }
}

TEST_F(SettingsPairs, WirelessModeAndWDSBits) {
  auto single = LoadStationFixture(kSingle);
  const std::string radio = "WiFi.radios.[0].";
  // One stored wdFl of 1 is seen by two pairs, as bsNM 10 and as bsWM 1. Writing 10 again must
  // keep that bit.
  ASSERT_EQ(SetInt(*single, radio + "wdFl", 1, kModeDevice), 0);
  EXPECT_EQ(Int(*single, radio + "bsNM"), 10);
  EXPECT_EQ(Int(*single, radio + "bsWM"), 1);
  ASSERT_EQ(SetInt(*single, radio + "bsNM", 10), 0);
  EXPECT_EQ(Int(*single, radio + "wdFl"), 1);

  // Value 20 is spread over several members: raSt 1, dWDS on, pSTA off and wdFl cleared. All must
  // be written, because the read works the mode out from them and a leftover WDS bit would
  // contradict it.
  ASSERT_EQ(SetInt(*single, radio + "bsNM", 20), 0);
  EXPECT_EQ(Int(*single, radio + "raSt"), 1);
  EXPECT_EQ(Int(*single, radio + "wdFl"), 0);
  EXPECT_EQ(Bool(*single, radio + "dWDS"), "true");
  EXPECT_EQ(Bool(*single, radio + "pSTA"), "false");
  EXPECT_EQ(Int(*single, radio + "bsNM"), 20);

  // Joining leaves pSTA; creating a network clears it.
  ASSERT_EQ(single->SetBoolAtPath((radio + "pSTA").c_str(), true, kModeCurrent), 0);
  ASSERT_EQ(SetInt(*single, radio + "bsNM", 1), 0);
  EXPECT_EQ(Bool(*single, radio + "pSTA"), "true");
  EXPECT_EQ(Bool(*single, radio + "dWDS"), "false");
  ASSERT_EQ(SetInt(*single, radio + "bsNM", 0), 0);
  EXPECT_EQ(Bool(*single, radio + "pSTA"), "false");

  // WDS 5 rewrites wdFl unchanged.
  ASSERT_EQ(SetInt(*single, radio + "wdFl", 6), 0);
  ASSERT_EQ(SetInt(*single, radio + "bsWM", 5), 0);
  EXPECT_EQ(Int(*single, radio + "wdFl"), 6);
  // The bits already in wdFl survive: 6 is binary 110, and after bsWM 2 it is 7, binary 111.
  EXPECT_EQ(SetInt(*single, radio + "bsWM", 2), 0);
  EXPECT_EQ(Int(*single, radio + "wdFl"), 7);

  // The 5 GHz radio of a dual-band station gets no WDS bits; without DWDS,
  // extending reads as joining.
  auto dual = LoadStationFixture(kDual);
  ASSERT_EQ(SetInt(*dual, "WiFi.radios.[0].bsNM", 10), 0);
  EXPECT_EQ(Int(*dual, "WiFi.radios.[0].raSt"), 0);
  EXPECT_EQ(Int(*dual, "WiFi.radios.[0].wdFl"), 0);
  // On the second radio the same value does set wdFl. Its raCA is then false, so the channel is
  // fixed and not chosen automatically.
  ASSERT_EQ(SetInt(*dual, "WiFi.radios.[1].bsNM", 10), 0);
  EXPECT_EQ(Int(*dual, "WiFi.radios.[1].wdFl"), 1);
  EXPECT_EQ(Bool(*dual, "WiFi.radios.[1].raCA"), "false");
  ASSERT_EQ(SetInt(*dual, "WiFi.radios.[0].bsNM", 20), 0);
  EXPECT_EQ(Int(*dual, "WiFi.radios.[0].bsNM"), 1);

  // bsPE needs wiPL: without it, the default in mode 0 and nothing changed in mode 1.
  auto legacy = LoadStationFixture(kLegacy);
  EXPECT_EQ(legacy->SetPropertyAtPath("bsPE", kKVBooleanTrue, kModeCurrent), 0);
  KVTypeRef value = nullptr;
  EXPECT_EQ(legacy->GetPropertyAtPath("bsPE", &value, kModeChanged), kAbsentErr);
  // The write returned 0, so this check is what shows that the unsupported setting was dropped.
  EXPECT_FALSE(legacy->HasUnsavedChanges());
  // bsNM does not convert text: the string "1" is refused for its type even though 1 is a valid
  // mode.
  EXPECT_EQ(legacy->SetPropertyAtPath("bsNM", KVSTR("1"), kModeCurrent), kSizeErr);
}

// bsIC is worked out from several members. With waIn 16, waCV 0x900 gives 2 and 0x100 gives 1;
// with waIn 4, 0x900 gives 3. The other combinations in the table give 0.
TEST_F(SettingsPairs, InternetConnection) {
  auto single = LoadStationFixture(kSingle);
  struct Case {
    int32_t interface;
    int32_t flags;
    int32_t expected;
  } cases[] = {{16, 0x900, 2}, {16, 0x100, 1}, {4, 0x900, 3}, {4, 0, 0}, {8, 0x900, 0}};
  for (const Case &c : cases) {
    // Each row works on its own copy, because the last step of a row sets raSt and would change
    // the result of the next one.
    BaseStation station(*single);
    ASSERT_EQ(SetInt(station, "waIn", c.interface, kModeDevice), 0);
    ASSERT_EQ(SetInt(station, "waCV", c.flags, kModeDevice), 0);
    EXPECT_EQ(Int(station, "bsIC"), c.expected) << c.interface << " " << c.flags;
    // A radio that joins another network decides the answer alone: bsIC is 5 for each row,
    // whatever waIn and waCV hold.
    ASSERT_EQ(SetInt(station, "WiFi.radios.[0].raSt", 1, kModeDevice), 0);
    EXPECT_EQ(Int(station, "bsIC"), 5);
  }

  // PPPoE without an address takes the placeholder; with one only raWB changes.
  BaseStation pppoe(*single);
  ASSERT_EQ(SetInt(pppoe, "waCV", 0x200, kModeDevice), 0);
  // raWB is turned on first so that the false read further down is an effect of writing bsIC.
  ASSERT_EQ(pppoe.SetBoolProperty(C("raWB"), true, kModeCurrent), 0);
  ASSERT_EQ(SetInt(pppoe, "bsIC", 2), 0);
  EXPECT_EQ(Text(pppoe, "waIP"), "169.254.255.1");
  EXPECT_EQ(Text(pppoe, "waSM"), "255.255.255.0");
  EXPECT_EQ(Int(pppoe, "waCV"), 0x900);
  EXPECT_EQ(Bool(pppoe, "raWB"), "false");
  auto legacy = LoadStationFixture(kLegacy);
  ASSERT_EQ(SetInt(*legacy, "bsIC", 2), 0);
  EXPECT_EQ(Text(*legacy, "waIP"), "10.0.1.9");
  EXPECT_EQ(Text(*legacy, "waSM", kModeChanged), "<-5>");

  // Ethernet over a waCV without bit 8 changes only waIn.
  BaseStation ethernet(*single);
  // Bit 8 is 0x100, and 0x800 does not contain it, so waCV needs no change. The read in changed
  // mode confirms that it was not even rewritten with the same value.
  ASSERT_EQ(SetInt(ethernet, "waCV", 0x800, kModeDevice), 0);
  ASSERT_EQ(SetInt(ethernet, "waIn", 4, kModeDevice), 0);
  ASSERT_EQ(SetInt(ethernet, "bsIC", 1), 0);
  EXPECT_EQ(Int(ethernet, "waIn"), 16);
  EXPECT_EQ(Int(ethernet, "waCV", kModeChanged), kAbsentErr);
  // Value 4 is accepted and ignored; waIn keeps the 16 from the write before.
  EXPECT_EQ(SetInt(ethernet, "bsIC", 4), 0);
  EXPECT_EQ(Int(ethernet, "waIn"), 16);

  // Sharing off NAT clears waSD with SDuW.
  BaseStation sharing(*single);
  // bsRM 0 is written first to bring waSD to 1, so the 0 after bsRM 1 is a real change. The
  // unknown value 7 is accepted without an error.
  ASSERT_EQ(SetInt(sharing, "bsRM", 0), 0);
  EXPECT_EQ(Int(sharing, "waSD"), 1);
  ASSERT_EQ(SetInt(sharing, "bsRM", 1), 0);
  EXPECT_EQ(Int(sharing, "waSD"), 0);
  EXPECT_EQ(SetInt(sharing, "bsRM", 7), 0);

  // Modem countries: 38 is out of range and writes nothing.
  EXPECT_EQ(Int(*single, "bsCC"), 2);
  EXPECT_EQ(Int(*legacy, "bsCC"), 37);
  BaseStation modem(*single);
  // Both limits are tested from outside, as the table has rows 1 to 37. The check for unsaved
  // changes makes sure that a refused country does not leave one of its two members written.
  EXPECT_EQ(SetInt(modem, "bsCC", 38), kRangeErr);
  EXPECT_EQ(SetInt(modem, "bsCC", 0), kRangeErr);
  EXPECT_FALSE(modem.HasUnsavedChanges());
  // A country is stored as a pair of numbers: row 30 is moCI 33 and moCC 40. Writing null takes
  // both back, or the station would still count as changed.
  ASSERT_EQ(SetInt(modem, "bsCC", 30), 0);
  EXPECT_EQ(Int(modem, "moCI"), 33);
  EXPECT_EQ(Int(modem, "moCC"), 40);
  ASSERT_EQ(modem.SetPropertyAtPath("bsCC", nullptr, kModeCurrent), 0);
  EXPECT_FALSE(modem.HasUnsavedChanges());
  // With modem version 1 the pair is refused altogether, even for country 30, which was accepted a
  // moment ago.
  modem.modemVersion = 1;
  EXPECT_EQ(SetInt(modem, "bsCC", 30), kUnsupportedErr);

  // Link speeds fall back to 128 and 768 kbit/s in every read mode.
  for (int32_t mode : {kModeCurrent, kModeChanged, kModeDevice}) {
    EXPECT_EQ(Int(*single, "bsUB", mode), 128) << mode;
    EXPECT_EQ(Int(*single, "bsDB", mode), 768) << mode;
  }
  // The two speeds are independent: after the uplink is written, the downlink still shows its
  // fallback.
  ASSERT_EQ(SetInt(*single, "bsUB", 5000), 0);
  EXPECT_EQ(Int(*single, "trCo.1stMileUplinkBandwidth"), 5000);
  EXPECT_EQ(Int(*single, "bsDB"), 768);

  // PPPoE policy.
  ASSERT_EQ(SetInt(*legacy, "bsPC", 0), 0);
  EXPECT_EQ(Bool(*legacy, "peAC"), "true");
  EXPECT_EQ(Bool(*legacy, "peSC"), "true");
  EXPECT_EQ(SetInt(*legacy, "bsPC", 9), 0);
  EXPECT_EQ(Int(*legacy, "bsPC"), 0);
  EXPECT_EQ(legacy->SetPropertyAtPath("bsIC", kKVBooleanTrue, kModeCurrent), kSizeErr);
}

}  // namespace
