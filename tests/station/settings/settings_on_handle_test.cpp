/*
 * Exercises the settings functions that take a station handle: validation, coercion to choice
 * lists, choice lookup, export and log reading. Open builds a station from a fixture, exports it
 * and opens a handle on the export, so each test starts from a configuration that came in through
 * the handle. Tests then edit the station through Model(), call the function under test and
 * compare values as compact XML. Device values and edits are separate layers of the station, and
 * several tests read both to show which one a call touched.
 */
#include "station/settings/settings_on_handle.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_xml.h"
#include "station/catalog/choice_lists.h"
#include "station/common/station_errors.h"
#include "station/handle/prepare_upload.h"
#include "station/settings/factory_defaults.h"
#include "station/settings/log_lines.h"
#include "tests/station/settings/settings_station_fixture.h"
#include "tests/support/kv_members.h"

namespace {

using four_char_codes::C;

// A handle opened with the settings exported from a device-form fixture, as
// the program opens a saved configuration. The fixture's station has four
// problems: slvl.slLI, raKT.ktTS, wdLs.w1Nd and bsGN.gnRn.
class SettingsHandle : public ::testing::Test {
 protected:
  // The default handle has no extra edits. A test that needs other device values calls Open again
  // with its own edit, which replaces this handle.
  void SetUp() override { Open([](BaseStation &) {}); }
  void TearDown() override { BaseStationHandle_Close(handle_); }

  // Closes the current handle and opens a new one on the fixture as changed by edit. The edit runs
  // before the export, so what it writes with kModeDevice shows up on the handle as a device
  // value. An ASSERT that fails in here returns from Open alone, and the same holds inside the
  // edit.
  template <typename Edit>
  void Open(Edit edit) {
    BaseStationHandle_Close(handle_);
    // Cleared before the first ASSERT, so that if a later step fails TearDown is not given the
    // handle already closed here.
    handle_ = nullptr;
    std::unique_ptr<BaseStation> station = LoadStationFixture("validation_dual_band.plist");
    ASSERT_EQ(station->SetStringProperty(C("raMA"), "02:00:00:AB:CD:EF", kModeDevice), 0);
    ASSERT_EQ(station->SetStringProperty(C("dhBg"), "10.0.1.2", kModeDevice), 0);
    ASSERT_EQ(station->SetStringProperty(C("dhEn"), "10.0.1.200", kModeDevice), 0);
    edit(*station);
    KVTypeRef exported = nullptr;
    ASSERT_EQ(station->ExportConfiguration(&exported, kModeCurrent, false, UploadTime_At(1700000000, 0)), 0);
    // Releases the exported dictionary when Open returns; handle_ stays in use after that.
    KVOwned owned(exported);
    ASSERT_EQ(BaseStationHandle_OpenWithSettings(&handle_, exported, nullptr), 0);
  }
  BaseStation &Model() { return *BaseStationHandle_GetBaseStation(handle_); }
  std::string Problems() {
    KVTypeRef problems = nullptr;
    bool clean = Settings_ValidateAll(handle_, &problems);
    KVOwned owned(problems);
    EXPECT_EQ(clean, problems != nullptr && KVDictionaryGetCount(problems) == 0);
    return problems == nullptr ? "<none>" : CompactXML(problems);
  }

  BaseStationHandle *handle_ = nullptr;
};

TEST_F(SettingsHandle, FactoryDefaultsValidateCleanly) {
  // The one problem neither the defaults nor the choice lists settle; the
  // syslog level the station holds outside its choices, which the defaults
  // leave, stays as held until the user chooses one.
  Open([](BaseStation &station) { ASSERT_EQ(Write(station, "WiFi.radios.[0].raKT", "<integer>3600</integer>",
                                                  kModeDevice), 0); });
  EXPECT_EQ(Problems(),
            "<dict><key>bsGN</key><string>bsGN.gnRn</string><key>slvl</key><string>slvl.slLI</string>"
            "<key>wdLs</key><string>wdLs.w1Nd</string></dict>");
  // The defaults are built from the open station, imported into the same handle and then coerced.
  // Together these steps settle bsGN and wdLs, and leave slvl alone.
  KVTypeRef defaults = nullptr;
  ASSERT_EQ(Settings_CreateFactoryDefaults(&Model(), &defaults), 0);
  KVOwned owned(defaults);
  ASSERT_EQ(BaseStationHandle_ImportSettings(handle_, defaults, false), 0);
  ASSERT_EQ(Settings_CoerceAllToChoices(handle_), 0);
  EXPECT_EQ(Problems(), "<dict><key>slvl</key><string>slvl.slLI</string></dict>");
  // The name ends in the last three bytes of the raMA set in Open, in lower case:
  // 02:00:00:AB:CD:EF gives abcdef.
  EXPECT_EQ(Read(Model(), "WiFi.radios.[1].raNm"), "<string>Corva Network abcdef</string>");
}

TEST_F(SettingsHandle, CoercionKeepsValuesOutsideTheirChoicesAsHeld) {
  // slvl 9 is a device value and raPo 33 of radio 1 an edit: both stay, and
  // the device value gets no edit.
  ASSERT_EQ(Write(Model(), "WiFi.radios.[1].raPo", "<integer>33</integer>"), 0);
  ASSERT_EQ(Settings_CoerceAllToChoices(handle_), 0);
  EXPECT_EQ(Read(Model(), "slvl", kModeDevice), "<integer>9</integer>");
  // Read turns an error into its code in angle brackets. Here -5 means that slvl has no entry
  // among the changes.
  EXPECT_EQ(Read(Model(), "slvl", kModeChanged), "<-5>");
  EXPECT_EQ(Read(Model(), "WiFi.radios.[1].raPo"), "<integer>33</integer>");
  // Values inside their lists stay.
  EXPECT_EQ(Read(Model(), "WiFi.radios.[0].raPo"), "<integer>100</integer>");
  EXPECT_EQ(Settings_CoerceAllToChoices(nullptr), kBadArgumentErr);
}

TEST_F(SettingsHandle, CoercionNormalisesOnlyTheFixedUpdateIntervals) {
  ASSERT_EQ(Model().AddCapability(C("ChUp")), 0);
  // Two values are replaced and the others stay, even 77. In multiples of 86400, 0 becomes 7
  // (604800) and 31 (2678400) becomes 30 (2592000).
  const struct {
    int32_t held, read;
  } cases[] = {{0, 604800}, {2678400, 2592000}, {77, 77}, {86400, 86400}};
  for (const auto &c : cases) {
    ASSERT_EQ(Model().SetIntProperty(C("SUFq"), c.held, kModeDevice), 0);
    ASSERT_EQ(Settings_CoerceAllToChoices(handle_), 0);
    int32_t read = 0;
    ASSERT_EQ(Model().GetIntProperty(C("SUFq"), &read, kModeDevice), 0);
    EXPECT_EQ(read, c.read) << c.held;
    // The new interval replaces the device value itself. Nothing is added to the changes, so
    // coercion alone does not make the configuration look edited.
    EXPECT_EQ(Read(Model(), "SUFq", kModeChanged), "<-5>") << c.held;
  }
}

TEST_F(SettingsHandle, CoercionKeepsASecurityModeOutsideItsChoices) {
  // WPA alone on a radio of a mixed mode, whose choices are no security
  // (the first), WPA/WPA2 and WPA2: the network stays secured.
  Open([](BaseStation &station) {
    ASSERT_EQ(Write(station, "WiFi.radios.[0].raWM", "<integer>3</integer>", kModeDevice), 0);
  });
  ASSERT_EQ(Settings_CoerceAllToChoices(handle_), 0);
  EXPECT_EQ(Read(Model(), "WiFi.radios.[0].raWM", kModeDevice), "<integer>3</integer>");
  // Read in the current mode, which puts edits over device values, so an edit added by the
  // coercion would show here too.
  EXPECT_EQ(Read(Model(), "WiFi.radios.[0].bsSM"), "<integer>6</integer>");
}

TEST_F(SettingsHandle, ValidatePropertyNamesTheFirstProblem) {
  struct Case {
    uint32_t code;
    bool passes;
    const char *key;
  } cases[] = {
      {C("syNm"), true, "<not text>"},
      {C("slvl"), false, "slvl.slLI"},
      {C("raKT"), false, "raKT.ktTS"},  // the 5 GHz radio, found through the per-radio loop
  };
  // Each code is validated with and without a place for the key; the result must be the same. When
  // the code passes, the key holds no text, which Text shows as "<not text>".
  for (const Case &c : cases) {
    KVTypeRef key = nullptr;
    EXPECT_EQ(Settings_ValidateProperty(handle_, c.code, &key), c.passes) << c.key;
    KVOwned owned(key);
    EXPECT_EQ(Text(key), c.key);
    EXPECT_EQ(Settings_ValidateProperty(handle_, c.code, nullptr), c.passes) << c.key;
  }
  ASSERT_EQ(Write(Model(), "syNm", "<string></string>"), 0);
  KVTypeRef key = nullptr;
  EXPECT_FALSE(Settings_ValidateProperty(handle_, C("syNm"), &key));
  KVOwned owned(key);
  EXPECT_EQ(Text(key), "syNm.A");
  // A marker that is never dereferenced: the call has to replace it with null even though it fails
  // on the null handle. The earlier key is already held by owned, so overwriting the variable
  // leaks nothing.
  key = reinterpret_cast<KVTypeRef>(1);
  EXPECT_FALSE(Settings_ValidateProperty(nullptr, C("syNm"), &key));
  EXPECT_EQ(key, nullptr);
}

TEST_F(SettingsHandle, ValidateAllMapsEachCodeToItsFirstProblem) {
  EXPECT_EQ(Problems(),
            "<dict><key>bsGN</key><string>bsGN.gnRn</string><key>raKT</key><string>raKT.ktTS</string>"
            "<key>slvl</key><string>slvl.slLI</string><key>wdLs</key><string>wdLs.w1Nd</string></dict>");
  // raKT too short on radio 0 and too long on radio 1: the first problem
  // names the code.
  ASSERT_EQ(Write(Model(), "WiFi.radios.[1].raKT", "<integer>999999999</integer>"), 0);
  EXPECT_NE(Problems().find("<key>raKT</key><string>raKT.ktTS</string>"), std::string::npos);
  // With radio 0 back in range, the search goes on to radio 1 and the key changes from ktTS to
  // ktTL. A code has one entry however many radios fail.
  ASSERT_EQ(Write(Model(), "WiFi.radios.[0].raKT", "<integer>3600</integer>"), 0);
  EXPECT_NE(Problems().find("<key>raKT</key><string>raKT.ktTL</string>"), std::string::npos);
  // The problems pointer may be null when just the verdict matters.
  EXPECT_FALSE(Settings_ValidateAll(handle_, nullptr));
  KVTypeRef problems = reinterpret_cast<KVTypeRef>(1);
  EXPECT_FALSE(Settings_ValidateAll(nullptr, &problems));
  EXPECT_EQ(problems, nullptr);
}

TEST_F(SettingsHandle, ChoiceListsFollowTheCatalogue) {
  for (const char *path : {"bs8M", "WiFi.radios.[1].raPo", "slvl", "syNm"}) {
    for (bool showAll : {false, true}) {
      KVTypeRef list = nullptr;
      KVTypeRef expected = nullptr;
      // The handle function must agree with the catalogue in both return code and list, with and
      // without showAll. Comparing the two calls keeps the list contents out of this test.
      EXPECT_EQ(Settings_GetChoiceList(handle_, path, showAll, &list),
                Catalog_GetChoiceList(Model(), path, &expected, showAll));
      KVOwned owned(list), ownedExpected(expected);
      EXPECT_EQ(list == nullptr ? "<none>" : CompactXML(list),
                expected == nullptr ? "<none>" : CompactXML(expected))
          << path << " " << showAll;
    }
  }
  KVTypeRef list = reinterpret_cast<KVTypeRef>(1);
  // A path one character short of a four-character code is refused, and the marker in list must be
  // reset to null.
  EXPECT_EQ(Settings_GetChoiceList(handle_, "raP", false, &list), kBadArgumentErr);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(Settings_GetChoiceList(handle_, nullptr, false, &list), kBadArgumentErr);
  EXPECT_EQ(Settings_GetChoiceList(nullptr, "slvl", false, &list), kBadArgumentErr);
  EXPECT_EQ(Settings_GetChoiceList(handle_, "slvl", false, nullptr), kBadArgumentErr);
}

TEST_F(SettingsHandle, ExportedDataIsThePropertyListOfTheChanges) {
  ASSERT_EQ(Write(Model(), "syNm", "<string>Den</string>"), 0);
  KVTypeRef data = nullptr;
  ASSERT_EQ(Settings_ExportConfigurationData(handle_, &data), 0);
  KVOwned owned(data);
  ASSERT_EQ(KVGetTypeID(data), kKVDataTypeID);
  KVTypeRef parsed = nullptr;
  // The result is a data object of bytes rather than a dictionary, so it is parsed back before its
  // contents can be checked.
  ASSERT_EQ(KVLXMLReadBytes(nullptr, KVDataGetBytePtr(data), static_cast<size_t>(KVDataGetLength(data)), &parsed), 0);
  KVOwned ownedParsed(parsed);
  std::string compact = CompactXML(parsed);
  EXPECT_NE(compact.find("<string>Den</string>"), std::string::npos);
  EXPECT_EQ(compact.find("walnut-den"), std::string::npos);  // no radio secret in the clear

  EXPECT_EQ(Settings_ExportConfigurationData(handle_, nullptr), kBadArgumentErr);
  data = reinterpret_cast<KVTypeRef>(1);
  EXPECT_EQ(Settings_ExportConfigurationData(nullptr, &data), kBadArgumentErr);
  EXPECT_EQ(data, nullptr);
}

TEST_F(SettingsHandle, NoLogWithoutASession) {
  // An empty dictionary and a valid output pointer are passed, so the error can come from the
  // handle alone, which was opened from settings and has no session.
  KVOwned seen(KVDictionaryCreateStandard());
  KVTypeRef lines = nullptr;
  EXPECT_EQ(Settings_ReadNewLogLines(handle_, seen.get(), &lines), kBadArgumentErr);
  EXPECT_EQ(lines, nullptr);
}

}  // namespace
