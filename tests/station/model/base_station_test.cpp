/*
 * Checks how a station keeps the values reported by the device apart from those changed locally,
 * and how the mode of a read or write chooses between the two. The tests of modes, radios and
 * groups load a fixture, write through a code or a key path, then read the same place in several
 * modes or look into the station's dictionaries. Change groups record writes so that they can be
 * taken back together, and a settings table puts getters and setters in front of stored values.
 * Value conversion and key path parsing are plain functions, tested without a station.
 */
#include "station/model/base_station.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_utilities.h"
#include "station/catalog/catalog_descriptors.h"
#include "station/model/key_paths.h"
#include "station/settings/settings_dispatch.h"
#include "station/common/station_errors.h"
#include "station/model/value_conversion.h"
#include "station/wcp/wcp_codes.h"
#include "tests/support/settings_roundtrip.h"

namespace {

using four_char_codes::C;

std::unique_ptr<BaseStation> LoadStation(const char *name) {
  return LoadStationFixture(name, FixtureStore::kThroughSettings);
}

// Folds a failure into the text, so one table column can expect either a value or an error: a read
// that fails with -5 gives "<-5>". A stored text of that form would look the same.
std::string Text(BaseStation &station, const char *path, int32_t mode, int32_t *err = nullptr) {
  std::string text;
  int32_t result = station.GetStringAtPath(path, &text, mode);
  if (err != nullptr) *err = result;
  return result == 0 ? text : "<" + std::to_string(result) + ">";
}

// Returns the error in place of the value, so a failed read shows up as a mismatch. That works
// because the callers expect numbers of zero or more.
int32_t Int(BaseStation &station, const char *path, int32_t mode) {
  int32_t value = 0;
  int32_t err = station.GetIntAtPath(path, &value, mode);
  return err == 0 ? value : err;
}

TEST(BaseStationModes, ReadsAndWritesByMode) {
  auto station = LoadStation("single_band_station.plist");
  // These rows hold before anything is written. The changed values are empty, so kModeChanged
  // answers <-5> where the other two modes find the device's value. Numbers are read as text here,
  // as with "604800" for SUFq.
  struct Case {
    const char *path;
    int32_t mode;
    const char *expected;
  } before[] = {
      {"syNm", kModeCurrent, "Den"}, {"syNm", kModeChanged, "<-5>"}, {"syNm", kModeDevice, "Den"},
      {"SUFq", kModeCurrent, "604800"}, {"SUFq", kModeChanged, "<-5>"}, {"dhLe", kModeCurrent, "7200"},
      {"gnBg", kModeDevice, "172.16.42.2"}, {"WiFi.radios.[*].raCh", kModeCurrent, "6"},
      {"WiFi.radios.[0].raDe", kModeCurrent, "1"}, {"WiFi.radios.[0].raCh", kModeChanged, "<-5>"},
  };
  for (const Case &c : before) EXPECT_EQ(Text(*station, c.path, c.mode), c.expected) << c.path << " " << c.mode;

  // A write in kModeCurrent goes to the changed values. Current reads then find "Attic" there
  // first, while the device value stays "Den".
  ASSERT_EQ(station->SetStringProperty(C("syNm"), "Attic", kModeCurrent), 0);
  EXPECT_EQ(Text(*station, "syNm", kModeCurrent), "Attic");
  EXPECT_EQ(Text(*station, "syNm", kModeChanged), "Attic");
  EXPECT_EQ(Text(*station, "syNm", kModeDevice), "Den");
  EXPECT_TRUE(station->HasUnsavedChanges());

  // Back to the device value: the change disappears.
  ASSERT_EQ(station->SetStringProperty(C("syNm"), "Den", kModeChanged), 0);
  EXPECT_EQ(KVDictionaryGetCount(station->changedValues), 0);
  EXPECT_FALSE(station->HasUnsavedChanges());

  // Null is refused as a device value, and a read needs somewhere to put its result.
  EXPECT_EQ(station->SetProperty(C("syNm"), nullptr, kModeDevice), kParamErr);
  KVTypeRef value = nullptr;
  EXPECT_EQ(station->GetProperty(C("syNm"), nullptr, kModeCurrent), kParamErr);
  // The first part of a path has to be a code of four characters, so "syN" is a size error.
  // "syNm.x" starts with a valid code but then asks for a member of a string, which is a type
  // error.
  EXPECT_EQ(station->GetPropertyAtPath("syN", &value, kModeCurrent), kSizeErr);
  EXPECT_EQ(station->GetPropertyAtPath("syNm.x", &value, kModeCurrent), kTypeErr);
}

// Writes in kModeDevice stand for what the station itself reports, so they must show up neither as
// unsaved changes nor in a group, even while a group is open.
TEST(BaseStationModes, DeviceWritesAreNeverRecorded) {
  auto station = LoadStation("dual_band_station.plist");
  ASSERT_EQ(station->BeginChangeGroup("edit"), 0);
  ASSERT_EQ(station->SetStringProperty(C("syNm"), "Lobby", kModeDevice), 0);
  ASSERT_EQ(station->SetIntAtPath("WiFi.radios.[*].raCh", 3, kModeDevice), 0);
  // A group that was begun but has recorded nothing does not count as present, so this also proves
  // that neither write reached it.
  EXPECT_FALSE(station->HasChangeGroup("edit"));
  EXPECT_EQ(KVDictionaryGetCount(station->changedValues), 0);
  EXPECT_EQ(Int(*station, "WiFi.radios.[0].raCh", kModeDevice), 3);
  EXPECT_EQ(Int(*station, "WiFi.radios.[1].raCh", kModeDevice), 3);
}

TEST(BaseStationRadios, RadioChoiceAndAllRadioPaths) {
  auto single = LoadStation("single_band_station.plist");
  auto dual = LoadStation("dual_band_station.plist");
  EXPECT_EQ(single->Get2GHzRadioIndex(), 0);
  // With a single radio both lookups answer 0, so an index of 0 does not tell that the radio is a
  // 5 GHz one.
  EXPECT_EQ(single->Get5GHzRadioIndex(), 0);
  EXPECT_EQ(dual->Get2GHzRadioIndex(), 1);
  EXPECT_EQ(dual->Get5GHzRadioIndex(), 0);
  EXPECT_EQ(dual->GetRadioCount(), 2);
  EXPECT_TRUE(dual->HasManualChannelRadio(kModeCurrent));
  // Each flag starts as the opposite of what is expected, so a call that succeeds without writing
  // its outputs fails the test.
  bool wds = false, relay = false, client = true;
  EXPECT_EQ(dual->IsWDSEnabled(&wds, &relay, kModeCurrent), 0);
  EXPECT_TRUE(wds && relay);
  // Nothing under WiFi has been changed yet. The changed mode reports that as kAbsentErr and does
  // not fall back to the device value.
  EXPECT_EQ(dual->IsWDSEnabled(&wds, &relay, kModeChanged), kAbsentErr);
  EXPECT_EQ(dual->IsClientMode(&client, kModeCurrent), 0);
  EXPECT_FALSE(client);
  KVTypeRef list = KVArrayCreateStandard();
  EXPECT_EQ(dual->List5GHzRadioIndexes(list), 0);
  EXPECT_EQ(KVArrayGetCount(list), 1);
  KVRelease(list);

  // Reads pin [*] to the 2.4 GHz radio; writes go to every radio.
  EXPECT_EQ(Int(*dual, "WiFi.radios.[*].raCh", kModeCurrent), 11);
  ASSERT_EQ(dual->SetIntAtPath("WiFi.radios.[*].raCh", 1, kModeCurrent), 0);
  EXPECT_EQ(Int(*dual, "WiFi.radios.[0].raCh", kModeChanged), 1);
  EXPECT_EQ(Int(*dual, "WiFi.radios.[1].raCh", kModeChanged), 1);
  // The write to both radios went to the changed values only; the device still has channel 36 on
  // radio 0.
  EXPECT_EQ(Int(*dual, "WiFi.radios.[0].raCh", kModeDevice), 36);

  // wdLs is the radio's legacywds array.
  KVTypeRef peers = nullptr;
  ASSERT_EQ(dual->GetPropertyAtPath("WiFi.radios.[1].wdLs", &peers, kModeCurrent), 0);
  EXPECT_EQ(KVArrayGetCount(peers), 1);
  // The text written through wdLs is read back under legacywds, so the alias holds for writes as
  // well as reads.
  ASSERT_EQ(dual->SetPropertyAtPath("WiFi.radios.[0].wdLs", KVSTR("x"), kModeCurrent), 0);
  EXPECT_EQ(Text(*dual, "WiFi.radios.[0].legacywds", kModeChanged), "x");

  // Null in mode 0 takes the path back to the device value, or removes it.
  ASSERT_EQ(dual->SetPropertyAtPath("WiFi.radios.[*].raCh", nullptr, kModeCurrent), 0);
  // The changed WiFi container stays in place after the null write, so each radio reads its own
  // device channel in kModeChanged, 36 and 11, and not <-5>.
  EXPECT_EQ(Int(*dual, "WiFi.radios.[0].raCh", kModeChanged), 36);
  EXPECT_EQ(Int(*dual, "WiFi.radios.[1].raCh", kModeChanged), 11);
  ASSERT_EQ(dual->SetPropertyAtPath("WiFi.radios.[0].wdLs", nullptr, kModeCurrent), 0);
  // Looks inside the changed container itself, because a read by path could answer with a default
  // and hide whether the key is really gone.
  KVTypeRef wifi = nullptr;
  ASSERT_EQ(dual->GetProperty(C("WiFi"), &wifi, kModeChanged), 0);
  KVTypeRef missing = nullptr;
  EXPECT_EQ(GetValueAtSubPath(wifi, "radios.[0].legacywds", &missing), kNotFoundErr);
}

TEST(BaseStationRadios, GuestVapPaths) {
  auto dual = LoadStation("dual_band_station.plist");
  // The flag has no text form: reading it as a string fails with -6743, while the Boolean read of
  // the same path below succeeds.
  EXPECT_EQ(Text(*dual, "WiFi.radios.[*].vaps.[*].Enabled", kModeCurrent), "<-6743>");
  bool enabled = false;
  ASSERT_EQ(dual->GetBoolAtPath("WiFi.radios.[*].vaps.[*].Enabled", &enabled, kModeCurrent), 0);
  EXPECT_TRUE(enabled);

  auto single = LoadStation("single_band_station.plist");
  // Set to true first, so that the false checked below must have come from the call.
  enabled = true;
  ASSERT_EQ(single->GetBoolAtPath("WiFi.radios.[*].vaps.[*].Enabled", &enabled, kModeCurrent), 0);
  EXPECT_FALSE(enabled);  // the default
  KVTypeRef value = nullptr;
  EXPECT_EQ(single->GetPropertyAtPath("WiFi.radios.[0].vaps.[*].Mode", &value, kModeChanged), kAbsentErr);
  // This station has no changed vaps entry, as the kAbsentErr above shows. Writing one flag
  // creates the entry at index 0 and gives it a Mode of 6, which the test never sets itself.
  ASSERT_EQ(single->SetBoolAtPath("WiFi.radios.[*].vaps.[*].Enabled", true, kModeCurrent), 0);
  EXPECT_EQ(Int(*single, "WiFi.radios.[0].vaps.[0].Mode", kModeChanged), 6);
  EXPECT_EQ(Text(*single, "WiFi.radios.[0].vaps.[0].raNm", kModeChanged), "");  // through the bsRN pair
  ASSERT_EQ(single->GetBoolAtPath("WiFi.radios.[0].vaps.[*].Enabled", &enabled, kModeChanged), 0);
  EXPECT_TRUE(enabled);

  std::string path;
  // A path on the radio and a path already inside vaps lead to the same place: the radio index 1
  // is kept and only the last name differs. A bare code names no radio, so no vap path can be made
  // from it.
  EXPECT_EQ(dual->MakeVapPath("WiFi.radios.[1].bsGN", "raNm", &path), 0);
  EXPECT_EQ(path, "WiFi.radios.[1].vaps.[*].raNm");
  EXPECT_EQ(dual->MakeVapPath("WiFi.radios.[1].vaps.[*].raNm", "Enabled", &path), 0);
  EXPECT_EQ(path, "WiFi.radios.[1].vaps.[*].Enabled");
  EXPECT_EQ(dual->MakeVapPath("bsGN", "raNm", &path), kBadArgumentErr);
}

// Reverting a group undoes the writes made since it was begun and leaves earlier changes alone.
// The syLo written first is the control: it must still be there at the end.
TEST(BaseStationGroups, RevertTakesBackExactlyTheGroup) {
  auto station = LoadStation("dual_band_station.plist");
  ASSERT_EQ(station->SetStringProperty(C("syLo"), "Hall", kModeCurrent), 0);  // before the group
  ASSERT_EQ(station->BeginChangeGroup("radio"), 0);
  ASSERT_EQ(station->SetIntAtPath("WiFi.radios.[*].raCh", 4, kModeCurrent), 0);
  ASSERT_EQ(station->SetStringProperty(C("syNm"), "Lab", kModeCurrent), 0);
  // The same code is written twice inside the group. The revert must go back to the state before
  // the first write, not to the 60 in between.
  ASSERT_EQ(station->SetIntProperty(C("dhLe"), 60, kModeChanged), 0);
  ASSERT_EQ(station->SetIntProperty(C("dhLe"), 90, kModeChanged), 0);
  EXPECT_TRUE(station->HasChangeGroup("radio"));
  KVTypeRef group = KVDictionaryGetValue(station->changeGroups, KVSTR("radio"));
  // Entries are counted by path and not by write: the [*] channel is one entry although it reaches
  // two radios, and dhLe is one although it was written twice. With syNm that makes 3.
  EXPECT_EQ(KVDictionaryGetCount(group), 3);

  ASSERT_EQ(station->RevertChangeGroup("radio"), 0);
  EXPECT_FALSE(station->HasChangeGroup("radio"));
  // The reverted group was also the open one, so its name is cleared along with its entries.
  EXPECT_TRUE(station->currentChangeGroup.empty());
  // Codes without an earlier change vanish from the changed values altogether, rather than being
  // kept there with the device's value.
  EXPECT_EQ(Text(*station, "syNm", kModeChanged), "<-5>");
  EXPECT_EQ(Text(*station, "dhLe", kModeChanged), "<-5>");
  EXPECT_EQ(Int(*station, "WiFi.radios.[0].raCh", kModeCurrent), 36);
  EXPECT_EQ(Int(*station, "WiFi.radios.[1].raCh", kModeCurrent), 11);
  EXPECT_EQ(Text(*station, "syLo", kModeChanged), "Hall");

  // The group is gone after its revert, so a second attempt fails just as a null name does. An
  // empty name cannot open a group, since an empty currentChangeGroup means that none is open.
  EXPECT_EQ(station->RevertChangeGroup("radio"), kBadArgumentErr);
  EXPECT_EQ(station->RevertChangeGroup(nullptr), kBadArgumentErr);
  EXPECT_EQ(station->BeginChangeGroup(""), kBadArgumentErr);
}

// A radio's pass phrase (raCr) is recorded at its wire path, where it cannot
// be set to nothing: the rest of the group is reverted all the same.
TEST(BaseStationGroups, RevertGoesOnPastAPathItCannotRevert) {
  auto station = LoadStation("dual_band_station.plist");
  ASSERT_EQ(station->SetIntAtPath("WiFi.radios.[*].raWM", 3, kModeDevice), 0);
  ASSERT_EQ(station->BeginChangeGroup("radio"), 0);
  ASSERT_EQ(station->SetStringAtPath("WiFi.radios.[*].raNm", "Corva Network", kModeCurrent), 0);
  ASSERT_EQ(station->SetStringAtPath("WiFi.radios.[*].bsSK", "factory-words", kModeCurrent), 0);
  ASSERT_EQ(station->SetStringProperty(C("syNm"), "Lab", kModeCurrent), 0);
  ASSERT_EQ(station->SetIntAtPath("WiFi.radios.[*].raCh", 4, kModeCurrent), 0);

  // The error is passed on, yet the group is dropped all the same. A caller cannot try the revert
  // again under this name.
  EXPECT_NE(station->RevertChangeGroup("radio"), 0);
  EXPECT_FALSE(station->HasChangeGroup("radio"));
  EXPECT_EQ(Text(*station, "syNm", kModeChanged), "<-5>");
  // The two radios had different names before the single [*] write, so each one has to get its own
  // back.
  EXPECT_EQ(Text(*station, "WiFi.radios.[0].raNm", kModeCurrent), "Office 5");
  EXPECT_EQ(Text(*station, "WiFi.radios.[1].raNm", kModeCurrent), "Office");
  EXPECT_EQ(Int(*station, "WiFi.radios.[0].raCh", kModeCurrent), 36);
  EXPECT_EQ(Int(*station, "WiFi.radios.[1].raCh", kModeCurrent), 11);
}

TEST(BaseStationDefaults, ResetAndDefaultTable) {
  BaseStation station;
  EXPECT_EQ(station.Reset(), kAbsentErr);  // ends at the first settings-only code
  KVTypeRef key = KVSTR("SUFq");
  // Reset fills the device values code by code and stops at the first one it cannot serve. SUFq
  // was filled in before that point, while 6sfw and syNm have no entry, so the result is a partly
  // filled station.
  EXPECT_TRUE(KVDictionaryContainsKey(station.deviceValues, key));
  EXPECT_FALSE(KVDictionaryContainsKey(station.deviceValues, KVSTR("6sfw")));
  EXPECT_FALSE(KVDictionaryContainsKey(station.deviceValues, KVSTR("syNm")));

  // Expected values are given as text so that numbers and strings can share the table. An empty
  // string is a default in its own right, different from having none, as bsDN below shows with
  // kAbsentErr.
  struct Case {
    const char *path;
    const char *expected;  // the default as text, "<err>" on error
  } cases[] = {
      {"WiFi.radios.[0].raCr", ""},   {"WiFi.radios.[0].raKT", "3600"}, {"WiFi.radios.[0].raPo", "100"},
      {"raLC", "16383"},              {"raLF", "260047018"},            {"moCC", "22"},
      {"gnSN", "255.255.255.0"},      {"waIn", "16"},                   {"syNm", ""},
      {"raMA", ""},                   {"syFl", "0"},
  };
  for (const Case &c : cases) {
    KVTypeRef value = nullptr;
    ASSERT_EQ(station.CreateDefaultValue(c.path, &value), 0) << c.path;
    if (KVIsNumber(value)) {
      int64_t number = 0;
      KVNumberGetValue(value, kKVNumberSInt64Type, &number);
      EXPECT_EQ(std::to_string(number), c.expected) << c.path;
    } else {
      EXPECT_STREQ(KVStringGetCStringPtr(value, kKVStringEncodingUTF8), c.expected) << c.path;
    }
    // CreateDefaultValue hands its caller a reference, so each value in the loop is released here.
    KVRelease(value);
  }
  KVTypeRef value = nullptr;
  ASSERT_EQ(station.CreateDefaultValue("WiFi.radios.[0].vaps.[0].Enabled", &value), 0);
  // Booleans come back as the shared constants, so the pointer itself is compared.
  EXPECT_EQ(value, kKVBooleanFalse);
  ASSERT_EQ(station.CreateDefaultValue("6pmp", &value), 0);
  EXPECT_EQ(value, kKVBooleanTrue);
  ASSERT_EQ(station.CreateDefaultValue("WiFi.radios.[0].legacywds", &value), 0);
  EXPECT_EQ(KVGetTypeID(value), kKVArrayTypeID);
  KVRelease(value);
  ASSERT_EQ(station.CreateDefaultValue("tACL", &value), 0);
  // Starts at 0, so an entry that cannot be read as a number does not pass for the expected -1.
  int64_t expiry = 0;
  KVTypeRef entry = nullptr;
  ASSERT_EQ(GetValueAtSubPath(value, "entries.[0].expiryTime", &entry), 0);
  KVNumberGetValue(entry, kKVNumberSInt64Type, &expiry);
  EXPECT_EQ(expiry, -1);
  KVRelease(value);
  EXPECT_EQ(station.CreateDefaultValue("bsDN", &value), kAbsentErr);

  // A key-path write into a code without a value starts from its default
  // container (trCo is kept as a change on guest-network stations only).
  ASSERT_EQ(station.AddCapability(C("GstN")), 0);
  ASSERT_EQ(station.SetIntAtPath("trCo.flags", 1, kModeCurrent), 0);
  // Only flags was written. The 128 comes from the default container that the write started from,
  // so the sibling values are now part of the change too.
  EXPECT_EQ(Int(station, "trCo.1stMileUplinkBandwidth", kModeChanged), 128);
}

// Test rows: raNm served by the bsRN pair, reading the stored raNm around
// the dispatch.
int32_t TestGetName(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  // The path may end in bsRN or raNm, and both lead to the same stored value:
  // "WiFi.radios.[1].bsRN" becomes "WiFi.radios.[1].raNm", with the radio index kept.
  std::string stored;
  KeyPathReplaceLastWithCode(keyPath, C("raNm"), &stored);
  KVTypeRef value = nullptr;
  int32_t err = Settings_GetStored(station, stored.c_str(), &value, mode);
  // On failure outValue is left alone and the dispatch decides what the caller gets. On success
  // the stored value is only borrowed, so it is retained before it is handed out.
  if (err != 0) return err;
  *outValue = KVRetain(value);
  return 0;
}

// Writes to the stored place directly. Going through the station's ordinary setters would look
// raNm up in the settings table again.
int32_t TestSetName(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  std::string stored;
  KeyPathReplaceLastWithCode(keyPath, C("raNm"), &stored);
  return Settings_SetStored(station, stored.c_str(), value, mode);
}

// Plays a setting that has no value, which lets the test see when the dispatch falls back to the
// default.
int32_t TestGetAbsent(BaseStation &, const char *, KVTypeRef *, int32_t) {
  return kAbsentErr;
}

// Rows are listed by settings code but are also found by the stored code: raNm is served by the
// bsRN row and raCr by the bsSK row. The second row has no setter on purpose, for the refused
// write below.
constexpr SettingsRow kTestRows[] = {
    {C("bsRN"), TestGetName, TestSetName},
    {C("bsSK"), TestGetAbsent, nullptr},
};

TEST(BaseStationSettings, DispatchRules) {
  auto dual = LoadStation("dual_band_station.plist");
  KVTypeRef value = nullptr;
  ASSERT_EQ(Settings_DispatchGet(kTestRows, *dual, "WiFi.radios.[1].raNm", &value, kModeCurrent), 0);
  EXPECT_STREQ(KVStringGetCStringPtr(value, kKVStringEncodingUTF8), "Office");
  // Kept in the computed values under the key path.
  EXPECT_EQ(KVDictionaryGetValue(dual->computedValues, KVSTR("WiFi.radios.[1].raNm")), value);
  // The stored reads switch the dispatch off while they run. The switch has to be off again after
  // each call, or later reads would go past the settings table.
  EXPECT_FALSE(dual->bypassSettingsDispatch);

  ASSERT_EQ(Settings_DispatchSet(kTestRows, *dual, "WiFi.radios.[0].bsRN", KVSTR("Five"), kModeCurrent), 0);
  EXPECT_FALSE(dual->bypassSettingsDispatch);
  // Written as bsRN and found as raNm, among the changed values because the mode was kModeCurrent.
  ASSERT_EQ(Settings_GetStored(*dual, "WiFi.radios.[0].raNm", &value, kModeChanged), 0);
  EXPECT_STREQ(KVStringGetCStringPtr(value, kKVStringEncodingUTF8), "Five");

  // A getter without a value: the default in modes 0 and 2, kAbsentErr in mode 1.
  ASSERT_EQ(Settings_DispatchGet(kTestRows, *dual, "WiFi.radios.[0].raCr", &value, kModeCurrent), 0);
  EXPECT_STREQ(KVStringGetCStringPtr(value, kKVStringEncodingUTF8), "");
  EXPECT_EQ(Settings_DispatchGet(kTestRows, *dual, "WiFi.radios.[0].raCr", &value, kModeChanged), kAbsentErr);
  // No row, or a row without the function.
  EXPECT_EQ(Settings_DispatchGet(kTestRows, *dual, "bsGN", &value, kModeCurrent), kBadArgumentErr);
  EXPECT_EQ(Settings_DispatchSet(kTestRows, *dual, "raCr", KVSTR("x"), kModeCurrent), kBadArgumentErr);

  // The station's own table.
  ASSERT_EQ(dual->GetPropertyAtPath("WiFi.radios.[*].raNm", &value, kModeCurrent), 0);
  EXPECT_STREQ(KVStringGetCStringPtr(value, kKVStringEncodingUTF8), "Office");
  // bsDP reads back what was written and still adds nothing to the changed values. Their one entry
  // is the WiFi container that holds the name "Five".
  ASSERT_EQ(dual->SetStringProperty(C("bsDP"), "secret", kModeCurrent), 0);
  EXPECT_EQ(Text(*dual, "bsDP", kModeCurrent), "secret");
  EXPECT_EQ(KVDictionaryGetCount(dual->changedValues), 1);  // only the WiFi written above
  EXPECT_EQ(Text(*dual, "bsAI", kModeCurrent), "00:11:24:00:00:05 / 00:11:24:00:00:02");
  auto single = LoadStation("single_band_station.plist");
  EXPECT_EQ(Text(*single, "bs2M", kModeCurrent), "00:11:24:AB:CD:EF");
  bool changed = true;
  ASSERT_EQ(single->GetBoolProperty(C("bsPU"), &changed, kModeCurrent), 0);
  EXPECT_FALSE(changed);
  EXPECT_EQ(single->SetBoolProperty(C("bsPU"), true, kModeCurrent), 0);
}

// A copy takes over values, changes, identifier and addresses. What belongs to a running session
// or edit starts empty: the password, the change groups, the open group's name and the dispatch
// switch.
TEST(BaseStationCopy, CopyKeepsValuesNotSession) {
  auto station = LoadStation("dual_band_station.plist");
  station->sessionPassword = "secret";
  station->identifier = "office";
  ASSERT_EQ(station->AddAddress("10.0.1.1", 5009), 0);
  ASSERT_EQ(station->SetStringProperty(C("syNm"), "Lab", kModeCurrent), 0);
  ASSERT_EQ(station->BeginChangeGroup("g"), 0);
  ASSERT_EQ(station->SetStringProperty(C("syLo"), "Hall", kModeCurrent), 0);
  // Switched on in the original only so that the copy can be seen to start with it off.
  station->bypassSettingsDispatch = true;

  BaseStation copy(*station);
  EXPECT_TRUE(KVEqual(copy.deviceValues, station->deviceValues));
  EXPECT_TRUE(KVEqual(copy.changedValues, station->changedValues));
  // Equal in content but a dictionary of its own, so a code changed in one station does not appear
  // in the other.
  EXPECT_NE(copy.changedValues, station->changedValues);
  EXPECT_EQ(copy.identifier, "office");
  EXPECT_TRUE(copy.sessionPassword.empty());
  EXPECT_FALSE(copy.HasChangeGroup("g"));
  EXPECT_TRUE(copy.currentChangeGroup.empty());
  EXPECT_FALSE(copy.bypassSettingsDispatch);
  EXPECT_EQ(copy.AddressText(), "10.0.1.1:5009");

  BaseStation assigned;
  assigned = copy;
  EXPECT_TRUE(KVEqual(assigned.changedValues, station->changedValues));
  EXPECT_EQ(assigned.PrimaryAddressText(), "10.0.1.1");
}

TEST(BaseStationAddresses, ListAndTexts) {
  struct Step {
    const char *text;
    int32_t port;
    const char *addressText;
    const char *primary;
    const char *display;
  } steps[] = {
      {"base.local", 5009, "base.local:5009", "base.local:5009", "base.local:5009"},
      {"10.0.1.1", 5009, "base.local:5009,10.0.1.1:5009", "10.0.1.1", "10.0.1.1, base.local:5009"},
      {"169.254.7.7", 0, "base.local:5009,10.0.1.1:5009", "10.0.1.1", "10.0.1.1, base.local:5009"},
      {"fe80::1%2", 5009, "[fe80::1%2]:5009,base.local:5009,10.0.1.1:5009", "10.0.1.1",
       "10.0.1.1, fe80::1%2, base.local:5009"},
      {"10.0.1.2", -1, "[fe80::1%2]:5009,base.local:5009,10.0.1.2", "10.0.1.2",
       "10.0.1.2, fe80::1%2, base.local:5009"},
      {"other:80", 5009, "[fe80::1%2]:5009,base.local:5009,10.0.1.2,other:80", "10.0.1.2",
       "10.0.1.2, fe80::1%2, base.local:5009,other:80"},
  };
  BaseStation station;
  // One station goes through all the steps, so changing or moving a row changes what the later
  // rows must expect.
  for (const Step &step : steps) {
    ASSERT_EQ(station.AddAddress(step.text, step.port), 0) << step.text;
    EXPECT_EQ(station.AddressText(), step.addressText) << step.text;
    EXPECT_EQ(station.PrimaryAddressText(), step.primary) << step.text;
    EXPECT_EQ(station.DisplayAddressText(), step.display) << step.text;
  }
  BaseStation named;
  ASSERT_EQ(named.AddAddressFromObject(KVSTR("printer.local")), 0);
  EXPECT_EQ(named.AddressText(), "printer.local");
}

TEST(ValueConversion, Pairs) {
  KVTypeRef out = nullptr;
  ASSERT_EQ(ConvertValueType(C("raCr"), KVSTR("abc"), kKVDataTypeID, &out), 0);
  // The data holds just the three characters, without a terminating zero.
  ASSERT_EQ(KVDataGetLength(out), 3);
  EXPECT_EQ(memcmp(KVDataGetBytePtr(out), "abc", 3), 0);
  KVTypeRef back = nullptr;
  ASSERT_EQ(ConvertValueType(C("raCr"), out, kKVStringTypeID, &back), 0);
  EXPECT_STREQ(KVStringGetCStringPtr(back, kKVStringEncodingUTF8), "abc");
  KVRelease(out);
  KVRelease(back);

  KVNumberRef two = nullptr, one = nullptr;
  ASSERT_EQ(KVLNumberCreate(nullptr, 2, &two), 0);
  ASSERT_EQ(KVLNumberCreate(nullptr, 1, &one), 0);
  // Only a number that stands for a truth value converts: 1 becomes true, while 2 is refused
  // rather than taken as true.
  EXPECT_EQ(ConvertValueType(C("6aut"), two, kKVBooleanTypeID, &out), kBadArgumentErr);
  ASSERT_EQ(ConvertValueType(C("6aut"), one, kKVBooleanTypeID, &out), 0);
  EXPECT_EQ(out, kKVBooleanTrue);
  ASSERT_EQ(ConvertValueType(C("6aut"), kKVBooleanTrue, kKVNumberTypeID, &out), 0);
  EXPECT_TRUE(KVEqual(out, one));
  KVRelease(out);
  ASSERT_EQ(ConvertValueType(0, two, kKVNumberTypeID, &out), 0);
  // When the type already fits, the same object comes back with a reference of its own. That is
  // why out is released here and two again at the end.
  EXPECT_EQ(out, two);
  KVRelease(out);
  EXPECT_EQ(ConvertValueType(0, two, kKVStringTypeID, &out), kBadArgumentErr);
  EXPECT_EQ(ConvertValueType(0, nullptr, kKVStringTypeID, &out), kBadArgumentErr);
  KVRelease(two);
  KVRelease(one);
}

TEST(KeyPaths, TextOperations) {
  EXPECT_EQ(KeyPathGetCode("WiFi.radios.[0].raNm"), C("raNm"));
  // Only a last part of exactly four characters is a code. "radios" has six, and 0 is the answer
  // for no code.
  EXPECT_EQ(KeyPathGetCode("radios"), 0u);
  EXPECT_EQ(KeyPathGetCode("raNm"), C("raNm"));
  EXPECT_EQ(KeyPathGetCode(KVSTR("WiFi.radios.[0].raCh")), C("raCh"));
  EXPECT_EQ(KeyPathGetCode(kKVBooleanTrue), 0u);
  std::string out;
  KeyPathReplaceLast("WiFi.radios.[0].raNm", "raCh", &out);
  EXPECT_EQ(out, "WiFi.radios.[0].raCh");
  // A path without a dot is replaced as a whole.
  KeyPathReplaceLastWithCode("bsRN", C("raNm"), &out);
  EXPECT_EQ(out, "raNm");
  // Only -1 means all radios. Other negative numbers are written out as they are, and the two
  // limits check that the longest index, 11 characters with its sign, is not cut off.
  EXPECT_EQ(MakeRadioKeyPrefix(-1), "WiFi.radios.[*].");
  EXPECT_EQ(MakeRadioKeyPrefix(-2), "WiFi.radios.[-2].");
  EXPECT_EQ(MakeRadioKeyPrefix(INT32_MIN), "WiFi.radios.[-2147483648].");
  EXPECT_EQ(MakeRadioKeyPrefix(INT32_MAX), "WiFi.radios.[2147483647].");
  MakeRadioKeyPath(&out, 12, C("raMA"));
  EXPECT_EQ(out, "WiFi.radios.[12].raMA");
  // Pinning replaces the radio's [*] only when a dot follows it. The [*] of vaps stays open, and a
  // path that names a radio or has none comes back unchanged.
  const std::pair<const char *, const char *> pins[] = {
      {"WiFi.radios.[*].raCh", "WiFi.radios.[12].raCh"},
      {"WiFi.radios.[*].vaps.[*].raNm", "WiFi.radios.[12].vaps.[*].raNm"},
      {"WiFi.radios.[*].", "WiFi.radios.[12]."},
      {"WiFi.radios.[*]", "WiFi.radios.[*]"},
      {"WiFi.radios.[0].raCh", "WiFi.radios.[0].raCh"},
      {"raCh", "raCh"},
  };
  for (auto [path, pinned] : pins) EXPECT_EQ(PinRadioKeyPath(path, 12), pinned) << path;
  // Starts at 1, so the 0 expected for "legacywds" must have been written by the call.
  uint32_t code = 1;
  SplitKeyPath("WiFi.radios.[0].legacywds", &code, &out);
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(out, "legacywds");
  WCPValueType type = WCPValueType::Data;
  uint32_t flags = 0;
  GetKeyPathValueType("WiFi.radios.[0].raCr", &type, &flags);
  EXPECT_EQ(type, WCPValueType::String);
  EXPECT_NE(flags & kPropertySettingsOnly, 0u);
  // phymodes is not a code and so has no catalog entry; its type is given as Table.
  GetKeyPathValueType("WiFi.radios.[0].phymodes", &type, &flags);
  EXPECT_EQ(type, WCPValueType::Table);
}

TEST(KeyPaths, ParsedOnceIntoItsParts) {
  // Having a code and being described are separate matters. "phymodes" is too long to be a code,
  // so its code is 0, while "xyzw" has the right length and gets a code but no descriptor. The
  // first part must have four characters, which "Wi" and the empty path do not.
  struct Case {
    const char *path;
    int32_t err;
    const char *top;
    const char *rest;  // null: a bare code
    uint32_t code;     // 0: no code
    bool described;
    bool allRadios;
  } cases[] = {
      {"syNm", 0, "syNm", nullptr, C("syNm"), true, false},
      {"WiFi.radios.[*].raCh", 0, "WiFi", "radios.[*].raCh", C("raCh"), true, true},
      {"WiFi.radios.[1].bsSK", 0, "WiFi", "radios.[1].bsSK", C("bsSK"), true, false},
      {"WiFi.radios.[0].phymodes", 0, "WiFi", "radios.[0].phymodes", 0, false, false},
      {"WiFi.radios.[0].xyzw", 0, "WiFi", "radios.[0].xyzw", C("xyzw"), false, false},
      {"Wi.radios", kSizeErr, nullptr, nullptr, 0, false, false},
      {"", kSizeErr, nullptr, nullptr, 0, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    ParsedKeyPath parsed;
    ASSERT_EQ(ParseKeyPath(c.path, &parsed), c.err);
    // After an error the parts are not defined by this test, so they are not looked at.
    if (c.err != 0) continue;
    EXPECT_EQ(parsed.text, c.path);
    EXPECT_EQ(PropertyCodeToString(parsed.topCode), c.top);
    EXPECT_STREQ(parsed.rest, c.rest);
    EXPECT_EQ(parsed.code, c.code);
    EXPECT_EQ(parsed.descriptor != nullptr, c.described);
    EXPECT_TRUE(parsed.descriptor == nullptr || parsed.descriptor->code == parsed.code);
    EXPECT_EQ(parsed.allRadios, c.allRadios);
  }
}

}  // namespace
