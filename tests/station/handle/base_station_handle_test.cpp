// The base-station handle without a station: status problems, the
// catalogue's problem lists and the radio-mode helpers.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"
#include "station/handle/base_station_handle.h"
#include "station/handle/prepare_upload.h"
#include "station/validation/problem_lists.h"
#include "station/common/station_errors.h"

namespace {

using four_char_codes::C;

// The first row is the base case: waIn 16 with WLnk 0 gives waNL. The rows after it change some of
// the values to show what removes the problem and what does not. The last row leaves waNL out
// through waIn 4 and gets three other codes from waRO and two bits of syFl.
TEST(BaseStationHandleStatus, BuildStatusProblemsMatrix) {
  struct Case {
    int32_t waIn, waSD, bsWM, bsNM, WLnk, syFl;
    bool waRO, disE;
    std::vector<uint32_t> problems;
  } cases[] = {
      {16, 0, 0, 0, 0, 0, false, false, {C("waNL")}},
      {16, 0, 0, 0, 1, 0, false, false, {}},             // link up
      {4, 0, 0, 0, 0, 0, false, false, {}},              // another WAN interface
      {16, 0xF, 0, 0, 0, 0, false, true, {}},            // port switched off
      {16, 0xF, 0, 0, 0, 0, false, false, {C("waNL")}},  // waSD counts only with DisE
      {16, 0, 0, 1, 0, 0, false, false, {}},  // network mode 1
      {16, 0, 2, 0, 0, 0, false, false, {}},  // WDS modes 2 and 3
      {16, 0, 3, 0, 0, 0, false, false, {}},
      {16, 0, 1, 2, 0, 0, false, false, {C("waNL")}},
      {16, 0x7, 0, 0, 0, 0, false, true, {C("waNL")}},  // only all four bits switch the port off
      {4, 0, 0, 0, 0, 0x40 | 0x2000, true, false, {C("waRj"), C("ctim"), C("soft")}},
  };
  for (const Case &c : cases) {
    BaseStationHandle *handle = nullptr;
    ASSERT_EQ(BaseStationHandle_OpenWithAddress(&handle, "127.0.0.1", "pw"), 0);
    // The model belongs to the handle and is not released here; it must not be used after
    // BaseStationHandle_Close.
    BaseStation *model = BaseStationHandle_GetBaseStation(handle);
    ASSERT_EQ(model->SetIntProperty(C("syWD"), 114, kModeDevice), 0);
    // The capability is added just for the rows that ask for it, since waSD 0xF has to be ignored
    // without it.
    if (c.disE) {
      ASSERT_EQ(model->AddCapability(C("DisE")), 0);
    }
    const std::pair<uint32_t, int32_t> numbers[] = {{C("waIn"), c.waIn}, {C("waSD"), c.waSD}, {C("WLnk"), c.WLnk},
                                                    {C("syFl"), c.syFl}};
    for (const auto &[code, value] : numbers) ASSERT_EQ(model->SetIntProperty(code, value, kModeDevice), 0);
    // Both settings live in the WDS flags; the network mode goes first, as
    // it rewrites them.
    ASSERT_EQ(model->SetIntAtPath("bsNM", c.bsNM, kModeDevice), 0);
    ASSERT_EQ(model->SetIntAtPath("bsWM", c.bsWM, kModeDevice), 0);
    // Reading bsWM back proves that the row is really set up: both settings share the flags, and a
    // lost write would test another case than the one listed.
    int32_t wdsMode = -1;
    ASSERT_EQ(model->GetIntAtPath("bsWM", &wdsMode, kModeCurrent), 0);
    ASSERT_EQ(wdsMode, c.bsWM);
    ASSERT_EQ(model->SetBoolProperty(C("waRO"), c.waRO, kModeDevice), 0);
    ASSERT_EQ(BaseStationHandle_BuildStatusProblems(handle), 0);
    KVTypeRef status = nullptr;
    ASSERT_EQ(model->GetProperty(C("sySt"), &status, kModeDevice), 0);
    KVTypeRef key = KVStringCreateWithCString(nullptr, "problems", kKVStringEncodingUTF8);
    // The list is borrowed from the status dictionary, so just the key made for the lookup is
    // released.
    KVTypeRef problems = KVDictionaryGetValue(status, key);
    KVRelease(key);
    // The list has to be there even for rows without problems; it is then empty, not missing.
    ASSERT_NE(problems, nullptr);
    // An equal count together with a lookup of each expected code rules out extra problems. The
    // order in the list is not compared.
    EXPECT_EQ(KVArrayGetCount(problems), static_cast<int32_t>(c.problems.size())) << c.waIn << " " << c.bsWM;
    for (uint32_t code : c.problems) EXPECT_GE(Settings_FindProblem(problems, code), 0);
    BaseStationHandle_Close(handle);
  }
  EXPECT_EQ(BaseStationHandle_BuildStatusProblems(nullptr), kBadArgumentErr);
}

// The catalogue answers separate questions about a code, and one does not follow from another:
// ctim and waRj are reported as status problems above, yet ctim has no remedy and waRj no
// described code.
TEST(BaseStationHandleCatalog, ProblemListsAndRadioModes) {
  EXPECT_TRUE(Catalog_IsKnownProblem(C("Ifsc")));
  EXPECT_FALSE(Catalog_IsKnownProblem(C("syNm")));
  EXPECT_TRUE(Catalog_HasProblemRemedy(C("dDCR")));
  EXPECT_FALSE(Catalog_HasProblemRemedy(C("ctim")));
  EXPECT_TRUE(Catalog_IsSecurityWarning(C("waSN")));
  EXPECT_EQ(Catalog_GetDescribedProblemCode(C("pubP")), C("pubP"));
  // Zero is the answer for a code without a description.
  EXPECT_EQ(Catalog_GetDescribedProblemCode(C("waRj")), 0u);
  // A mode can carry two values, one in each 16-bit half. 0x00050000 has 5 in the upper half and
  // nothing in the lower, so it is 5 GHz alone; 0x00050003 adds 3, a 2 GHz mode, in the lower
  // half.
  EXPECT_FALSE(RadioModeHas2GHz(0x00050000));
  EXPECT_TRUE(RadioModeHas5GHz(0x00050000));
  EXPECT_TRUE(RadioModeHas2GHz(0x00050003));
  // A mode that fits in the lower half names one band, so exactly one of the two helpers is true
  // for it.
  for (uint32_t mode : {1u, 2u, 3u, 6u, 7u}) EXPECT_TRUE(RadioModeHas2GHz(mode) && !RadioModeHas5GHz(mode));
  for (uint32_t mode : {4u, 5u, 8u}) EXPECT_TRUE(RadioModeHas5GHz(mode) && !RadioModeHas2GHz(mode));
}

}  // namespace

namespace {

std::string Member(KVTypeRef dictionary, const char *key) {
  KVTypeRef keyObject = KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8);
  KVTypeRef value = KVDictionaryGetValue(dictionary, keyObject);
  KVRelease(keyObject);
  const char *text = value != nullptr ? KVStringGetCStringPtr(value, kKVStringEncodingUTF8) : nullptr;
  return text != nullptr ? text : "<none>";
}

// An address parameter opens a new entry and the parameters after it belong to that entry. Here
// name follows address a, so entry 0 is a with "x y" and entry 1 is b without a name.
TEST(BaseStationURL, EntriesStartAtEachAddress) {
  KVTypeRef url = nullptr;
  ASSERT_EQ(ParseBaseStationURL("wendock://setup?address=a&name=x%20y&address=b", &url), 0);
  EXPECT_EQ(Member(url, "scheme"), "wendock");
  EXPECT_EQ(Member(url, "host"), "setup");
  KVTypeRef key = KVStringCreateWithCString(nullptr, "baseStations", kKVStringEncodingUTF8);
  // Borrowed from url, as are its entries, so url is released after the last look at them.
  KVTypeRef stations = KVDictionaryGetValue(url, key);
  KVRelease(key);
  ASSERT_EQ(KVArrayGetCount(stations), 2);
  EXPECT_EQ(Member(KVArrayGetValueAtIndex(stations, 0), "address"), "a");
  // The escape %20 arrives decoded as a space.
  EXPECT_EQ(Member(KVArrayGetValueAtIndex(stations, 0), "name"), "x y");
  EXPECT_EQ(Member(KVArrayGetValueAtIndex(stations, 1), "address"), "b");
  EXPECT_EQ(Member(KVArrayGetValueAtIndex(stations, 1), "name"), "<none>");
  KVRelease(url);

  EXPECT_EQ(ParseBaseStationURL("", &url), kParamErr);
  EXPECT_EQ(ParseBaseStationURL(nullptr, &url), kParamErr);
  // An escape needs two hex digits; %4 ends after one and fails the whole URL.
  EXPECT_NE(ParseBaseStationURL("wendock://setup?address=%4", &url), 0);
  // The variable still held the dictionary released above, so null here shows that the failed
  // calls reset the output and leave no stale pointer.
  EXPECT_EQ(url, nullptr);
  // A value of 300 characters is refused with an error of its own rather than cut short.
  std::string longValue = "wendock://setup?address=" + std::string(300, 'a');
  EXPECT_EQ(ParseBaseStationURL(longValue.c_str(), &url), kOverflowErr);
}

}  // namespace

namespace {

TEST(BaseStationHandleModel, EffectiveSettingsDiscardAndCoercion) {
  BaseStationHandle *handle = nullptr;
  ASSERT_EQ(BaseStationHandle_OpenWithAddress(&handle, "127.0.0.1", "pw"), 0);
  BaseStation *model = BaseStationHandle_GetBaseStation(handle);
  ASSERT_EQ(model->SetIntProperty(C("syWD"), 114, kModeDevice), 0);
  ASSERT_EQ(model->SetStringProperty(C("syNm"), "Attic", kModeDevice), 0);
  // Writing with kModeCurrent makes an edit beside the device value: "Attic" stays as read, "Den"
  // is what the effective settings show.
  ASSERT_EQ(model->SetStringProperty(C("syNm"), "Den", kModeCurrent), 0);
  KVTypeRef settings = nullptr;
  ASSERT_EQ(BaseStationHandle_CopyEffectiveSettings(handle, &settings), 0);
  EXPECT_EQ(Member(settings, "syNm"), "Den");
  // The copied settings belong to the caller.
  KVRelease(settings);
  EXPECT_EQ(BaseStationHandle_CopyEffectiveSettings(handle, nullptr), kParamErr);
  ASSERT_EQ(BaseStationHandle_DiscardChanges(handle), 0);
  KVTypeRef edit = nullptr;
  // Discarding removes the edit itself, so asking for a changed syNm fails instead of giving
  // "Attic".
  EXPECT_NE(model->GetProperty(C("syNm"), &edit, kModeChanged), 0);

  // The WAN interface outside its choices: a read keeps it, as read or as
  // an edit; after a choice of the user it takes the first choice as an
  // edit, the value read staying beside it.
  ASSERT_EQ(model->SetIntProperty(C("waIn"), 99, kModeDevice), 0);
  ASSERT_EQ(BaseStationHandle_CoerceSettingToChoices(handle, C("waIn"), ChoiceCoercion::kKeepHeld), 0);
  int32_t wan = 0;
  ASSERT_EQ(model->GetIntProperty(C("waIn"), &wan, kModeCurrent), 0);
  EXPECT_EQ(wan, 99);
  // Keeping the value must not record it as an edit either, or merely reading a setting would mark
  // it as changed.
  EXPECT_NE(model->GetProperty(C("waIn"), &edit, kModeChanged), 0);
  ASSERT_EQ(BaseStationHandle_CoerceSettingToChoices(handle, C("waIn"), ChoiceCoercion::kFollowChoice), 0);
  ASSERT_EQ(model->GetIntProperty(C("waIn"), &wan, kModeCurrent), 0);
  EXPECT_EQ(wan, 16);
  ASSERT_EQ(model->GetIntProperty(C("waIn"), &wan, kModeDevice), 0);
  // The coerced value sits on top as an edit; the device's own 99 is not overwritten.
  EXPECT_EQ(wan, 99);
  // Now the value outside the choices is itself an edit, not one read from the device. kKeepHeld
  // has to leave that alone too, and kFollowChoice again replaces it with 16.
  ASSERT_EQ(model->SetIntProperty(C("waIn"), 77, kModeCurrent), 0);
  // This variant takes the setting as text instead of a code, and the checks expect the same rule
  // from it.
  ASSERT_EQ(BaseStationHandle_CoerceToChoice(handle, "waIn", ChoiceCoercion::kKeepHeld), 0);
  ASSERT_EQ(model->GetIntProperty(C("waIn"), &wan, kModeCurrent), 0);
  EXPECT_EQ(wan, 77);
  ASSERT_EQ(BaseStationHandle_CoerceToChoice(handle, "waIn", ChoiceCoercion::kFollowChoice), 0);
  ASSERT_EQ(model->GetIntProperty(C("waIn"), &wan, kModeCurrent), 0);
  EXPECT_EQ(wan, 16);
  BaseStationHandle_Close(handle);
}

}  // namespace

namespace {

// Round trip: a model filled by hand is exported as XML, a second handle is opened from those
// bytes, and the name must come back unchanged.
TEST(BaseStationHandleOpen, FromExportedData) {
  BaseStationHandle *source = nullptr;
  ASSERT_EQ(BaseStationHandle_OpenWithAddress(&source, "127.0.0.1", "pw"), 0);
  BaseStation *model = BaseStationHandle_GetBaseStation(source);
  ASSERT_EQ(model->SetIntProperty(C("syWD"), 114, kModeDevice), 0);
  ASSERT_EQ(model->SetIntProperty(C("fe01"), 0, kModeDevice), 0);
  ASSERT_EQ(model->SetIntProperty(C("syFl"), 0, kModeDevice), 0);
  ASSERT_EQ(model->SetStringProperty(C("syNm"), "Attic", kModeDevice), 0);
  KVDataRef data = nullptr;
  // The moment is passed in, so the export does not depend on the clock of the machine. The caller
  // gets the data and releases it below.
  ASSERT_EQ(model->ExportConfigurationXML(&data, kModeCurrent, false, UploadTime_At(1700000000, 0)), 0);
  BaseStationHandle *handle = nullptr;
  ASSERT_EQ(BaseStationHandle_OpenWithExportedDataNoPassword(&handle, KVDataGetBytePtr(data),
                                                              static_cast<size_t>(KVDataGetLength(data))),
            0);
  EXPECT_EQ(handle->ownership, 1u);
  // Such a handle has a model but no session, so ReadSettings has no station to read from and
  // returns kBadArgumentErr.
  EXPECT_EQ(handle->session, nullptr);
  std::string name;
  EXPECT_EQ(BaseStationHandle_GetBaseStation(handle)->GetStringProperty(C("syNm"), &name, kModeCurrent), 0);
  EXPECT_EQ(name, "Attic");
  EXPECT_EQ(BaseStationHandle_ReadSettings(handle, false), kBadArgumentErr);
  EXPECT_EQ(BaseStationHandle_OpenWithExportedData(&handle, nullptr, 0, nullptr), kBadArgumentErr);
  KVRelease(data);
  BaseStationHandle_Close(handle);
  BaseStationHandle_Close(source);
}

}  // namespace

namespace {

// Takes over the reference: the characters are copied first, as they may live inside the string,
// and then the string is released. Pass it the results of Copy and Make calls, not a borrowed
// value such as a dictionary member, which would be released once too often.
std::string Text(KVTypeRef text) {
  const char *chars = text != nullptr ? KVStringGetCStringPtr(text, kKVStringEncodingUTF8) : nullptr;
  std::string copy = chars != nullptr ? chars : "<none>";
  KVRelease(text);
  return copy;
}

// Every model forwarder on a handle opened from an exported settings
// dictionary, then each one with a null handle.
TEST(BaseStationHandleForwarders, OnAHandleFromSettings) {
  BaseStationHandle *source = nullptr;
  ASSERT_EQ(BaseStationHandle_OpenWithAddress(&source, "127.0.0.1", "pw"), 0);
  BaseStation *sourceModel = BaseStationHandle_GetBaseStation(source);
  ASSERT_EQ(sourceModel->SetIntProperty(C("syWD"), 114, kModeDevice), 0);
  ASSERT_EQ(sourceModel->SetIntProperty(C("fe01"), 0, kModeDevice), 0);
  ASSERT_EQ(sourceModel->SetIntProperty(C("syFl"), 0, kModeDevice), 0);
  ASSERT_EQ(sourceModel->SetStringProperty(C("syNm"), "Attic", kModeDevice), 0);
  ASSERT_EQ(sourceModel->SetStringProperty(C("raMA"), "02:00:00:ab:cd:ef", kModeDevice), 0);
  KVTypeRef exported = nullptr;
  ASSERT_EQ(sourceModel->ExportConfiguration(&exported, kModeCurrent, false, UploadTime_At(1700000000, 0)), 0);
  BaseStationHandle *handle = nullptr;
  ASSERT_EQ(BaseStationHandle_OpenWithSettings(&handle, exported, nullptr), 0);
  // From here the handle stands alone: both the exported dictionary and the handle it came from
  // are given up before the forwarders run.
  KVRelease(exported);
  BaseStationHandle_Close(source);
  BaseStation *model = BaseStationHandle_GetBaseStation(handle);
  // The Prof capability and the normalised profiles come first, because the profile calls below
  // work on them.
  BaseStationHandle_AddCapability(handle, C("Prof"));
  ASSERT_EQ(model->NormaliseProfiles(false), 0);

  // Profiles.
  int32_t index = -1;
  // Counted beforehand, so the check does not rest on how many profiles normalising leaves.
  int32_t before = BaseStationHandle_GetProfileCount(handle);
  ASSERT_EQ(BaseStationHandle_AddProfile(handle, "Home", &index), 0);
  EXPECT_EQ(BaseStationHandle_GetProfileCount(handle), before + 1);
  KVTypeRef profileName = nullptr;
  ASSERT_EQ(BaseStationHandle_CopyProfileName(handle, index, &profileName), 0);
  EXPECT_EQ(Text(profileName), "Home");
  ASSERT_EQ(BaseStationHandle_RenameProfile(handle, index, "Away"), 0);
  KVTypeRef unique = nullptr;
  // The rename above has taken "Away", so the first free name is "Away 2".
  ASSERT_EQ(BaseStationHandle_MakeUniqueProfileName(handle, "Away", nullptr, &unique), 0);
  EXPECT_EQ(Text(unique), "Away 2");
  ASSERT_EQ(BaseStationHandle_SelectProfile(handle, index), 0);
  EXPECT_EQ(BaseStationHandle_GetCurrentProfileIndex(handle), index);
  EXPECT_EQ(BaseStationHandle_UpdateCurrentProfile(handle), 0);

  // Settings import, defaults, export and names.
  KVTypeRef settings = KVDictionaryCreateStandard();
  KVTypeRef key = KVStringCreateWithCString(nullptr, "syNm", kKVStringEncodingUTF8);
  KVTypeRef value = KVStringCreateWithCString(nullptr, "Den", kKVStringEncodingUTF8);
  ASSERT_EQ(KVDictionarySetValue(settings, key, value), 0);
  // The dictionary holds its own references to key and value, so the local ones can go.
  KVRelease(key);
  KVRelease(value);
  ASSERT_EQ(BaseStationHandle_ImportSettings(handle, settings, true), 0);
  KVRelease(settings);
  std::string name;
  // Read as a change, to show that the import records an edit and does not pose as a value read
  // from the station.
  ASSERT_EQ(model->GetStringProperty(C("syNm"), &name, kModeChanged), 0);
  EXPECT_EQ(name, "Den");
  EXPECT_TRUE(BaseStationHandle_IsSettingApplicable(handle, "syNm"));
  EXPECT_FALSE(BaseStationHandle_IsSettingApplicable(handle, "bsGN"));
  int32_t number = 0;
  EXPECT_EQ(BaseStationHandle_GetDefaultIntValue(handle, "SUFq", &number), 0);
  // The prefix ends in a dot, so that the name of a radio setting can be appended directly.
  EXPECT_EQ(BaseStationHandle_MakeRadioKeyPrefix(1), "WiFi.radios.[1].");
  uint8_t *bytes = nullptr;
  size_t size = 0;
  ASSERT_EQ(BaseStationHandle_ExportConfiguration(handle, &bytes, &size), 0);
  // The buffer comes with a size and is the caller's to free. It is copied by that size, not up to
  // a terminator, before it goes.
  std::string xml(reinterpret_cast<const char *>(bytes), size);
  free(bytes);
  // Edits are exported too: the file has a Changed part and the imported name "Den".
  EXPECT_NE(xml.find("Changed"), std::string::npos);
  EXPECT_NE(xml.find("Den"), std::string::npos);
  KVTypeRef deviceName = nullptr;
  ASSERT_EQ(BaseStationHandle_CopyDefaultDeviceName(handle, &deviceName), 0);
  // The name ends in the last three bytes of raMA without colons: 02:00:00:ab:cd:ef gives abcdef.
  EXPECT_EQ(Text(deviceName), "Base Station abcdef");

  // Validation of one code and of the whole catalogue order.
  size_t count = 0;
  ProblemRecord *problems = nullptr;
  const uint32_t one[] = {C("syNm")};
  EXPECT_EQ(BaseStationHandle_Validate(handle, one, 1, &count, &problems), 0);
  // Settings this file lacks give a read error, but do not hide the
  // problems of the rest.
  EXPECT_NE(BaseStationHandle_Validate(handle, nullptr, 0, &count, &problems), 0);
  // Count and records are filled in even though the call returned an error, so a caller has to
  // look at both and free the records.
  EXPECT_GT(count, 0u);
  free(problems);

  // A null handle.
  EXPECT_EQ(BaseStationHandle_GetProfileCount(nullptr), 0);
  EXPECT_EQ(BaseStationHandle_AddProfile(nullptr, "x", &index), kBadArgumentErr);
  EXPECT_EQ(BaseStationHandle_SelectProfile(nullptr, 0), kBadArgumentErr);
  EXPECT_EQ(BaseStationHandle_RestoreSavedProfile(nullptr), kBadArgumentErr);
  EXPECT_EQ(BaseStationHandle_ImportSettings(nullptr, nullptr, true), kBadArgumentErr);
  EXPECT_FALSE(BaseStationHandle_IsSettingApplicable(nullptr, "syNm"));
  EXPECT_EQ(BaseStationHandle_ExportConfiguration(nullptr, &bytes, &size), kBadArgumentErr);
  EXPECT_EQ(BaseStationHandle_CopyDefaultDeviceName(nullptr, &deviceName), kBadArgumentErr);
  EXPECT_EQ(BaseStationHandle_Validate(nullptr, nullptr, 0, &count, &problems), kBadArgumentErr);
  BaseStationHandle_Close(handle);
}

}  // namespace
