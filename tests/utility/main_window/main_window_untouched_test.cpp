// Every station file of the fixtures, served by the simulated station and
// only looked at: the setup assistant stepped through with Continue and back
// again, then Manual Setup with every section and every tab shown. Nothing is
// pending, Revert and leaving ask nothing, another station is chosen at once,
// and an Update sends the station nothing but what every Update sends. A
// new station stepped through with only the passwords typed keeps what it
// holds and takes what the user left.
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/host/main_window_ids.h"
#include "app/prefs/program_preferences.h"
#include "core/kv/kv_format_builder.h"
#include "core/stores/prefs.h"
#include "platform/locale/locale_info.h"
#include "platform/ui/ui_test_controls.h"
#include "station/model/key_paths.h"
#include "manual/pages/config_page.h"
#include "manual/pages/config_property_sheet.h"
#include "tests/support/kv_compact_xml.h"
#include "tests/utility/main_window/main_window_station_file_fixture.h"

namespace {

using four_char_codes::C;

// Enough steps for any path through the assistant.
constexpr int kMostAssistantPages = 40;

// The station files of the fixtures folder, some also as stations that take
// their settings as one dictionary: whether the station passes the checks
// before a write (the others have settings the pages would have the user
// correct first), and the assistant page whose Continue is refused with an
// alert while the station's problems are unresolved (0: Continue goes on to
// the page that would write).
struct StationFile {
  const char *file;
  bool writesDictionary;
  bool passesChecks;
  uint32_t refusedAt;
  // Settings the controls cannot show exactly, written into the file's
  // before the station takes them, and the name they add to the case's.
  void (*shape)(KVTypeRef settings) = nullptr;
  const char *shapeName = "";
  // This computer's country; null: unreadable, as in a C locale.
  const char *country = nullptr;
};

KVTypeRef Member(KVTypeRef dictionary, const char *key) {
  KVOwned name(KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8));
  return KVDictionaryGetValue(dictionary, name.get());
}
void SetMember(KVTypeRef dictionary, const char *key, KVTypeRef value) {
  KVOwned name(KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8));
  ASSERT_EQ(KVDictionarySetValue(dictionary, name.get(), value), 0) << key;
}
// The radios differ in their wide channels: the first (5 GHz) narrow, the
// second (2.4 GHz) wide.
void RadiosDifferInWideChannels(KVTypeRef settings) {
  KVTypeRef radios = Member(Member(settings, "WiFi"), "radios");
  ASSERT_TRUE(KVIsArray(radios));
  for (int32_t i = 0; i < KVArrayGetCount(radios); ++i) {
    SetMember(KVArrayGetValueAtIndex(radios, i), "raWC", i == 0 ? kKVBooleanFalse : kKVBooleanTrue);
  }
}
// A DHCP reservation outside the network of the range (10.0.1.x).
void ReservesOutsideTheRange(KVTypeRef settings) {
  KVTypeRef feat = Member(settings, "feat");
  ASSERT_TRUE(KVIsData(feat));
  std::string features(reinterpret_cast<const char *>(KVDataGetBytePtr(feat)), KVDataGetLength(feat));
  features += "DRes";
  KVOwned extended(KVDataCreate(nullptr, reinterpret_cast<const uint8_t *>(features.data()),
                                static_cast<int32_t>(features.size())));
  SetMember(settings, "feat", extended.get());
  KVOwned reservations;
  ASSERT_EQ(KVCreateFormatted(nullptr, reservations.out(), "{%ks=[{%ks=%s%ks=%i%ks=%s%ks=%s}]}", "dhcpReservations",
                              "description", "NAS", "type", 2, "macAddress", "00:11:22:33:44:55", "ipv4Address",
                              "192.168.5.9"),
            0);
  SetMember(settings, "DRes", reservations.get());
}
// The station in region 3 of the regions 0 and 3, where this computer's
// country (a C locale) cannot be read.
void InARegionOfTwo(KVTypeRef settings) {
  KVTypeRef regions = Member(Member(settings, "syLR"), "regions");
  ASSERT_TRUE(KVIsArray(regions));
  ASSERT_GT(KVArrayGetCount(regions), 0);
  KVOwned other(KVCreateDeepCopy(nullptr, KVArrayGetValueAtIndex(regions, 0)));
  int32_t three = 3;
  KVOwned region(KVNumberCreate(nullptr, kKVNumberSInt32Type, &three));
  SetMember(other.get(), "region", region.get());
  ASSERT_EQ(KVArrayAppendValue(regions, other.get()), 0);
  SetMember(settings, "syRe", region.get());
}

// The first radio (5 GHz) on channel 165 and the second (2.4 GHz) on 13,
// neither in the region's lists.
void ChannelsOutsideTheLists(KVTypeRef settings) {
  KVTypeRef radios = Member(Member(settings, "WiFi"), "radios");
  ASSERT_TRUE(KVIsArray(radios));
  for (int32_t i = 0; i < KVArrayGetCount(radios); ++i) {
    int32_t channel = i == 0 ? 165 : 13;
    KVOwned number(KVNumberCreate(nullptr, kKVNumberSInt32Type, &channel));
    SetMember(KVArrayGetValueAtIndex(radios, i), "raCh", number.get());
  }
}
// Each radio works in both bands, with a name of its own.
void RadiosInBothBands(KVTypeRef settings) {
  KVTypeRef radios = Member(Member(settings, "WiFi"), "radios");
  ASSERT_TRUE(KVIsArray(radios));
  for (int32_t i = 0; i < KVArrayGetCount(radios); ++i) {
    int32_t modes = 62;
    KVOwned number(KVNumberCreate(nullptr, kKVNumberSInt32Type, &modes));
    SetMember(KVArrayGetValueAtIndex(radios, i), "phymodes", number.get());
  }
}
// A local host name.
void WithADomainName(KVTypeRef settings) {
  KVOwned name(KVStringCreateWithCString(nullptr, "office-station", kKVStringEncodingUTF8));
  SetMember(settings, "syDN", name.get());
}
// An empty local host name.
void WithAnEmptyDomainName(KVTypeRef settings) { SetMember(settings, "syDN", KVSTR("")); }

const StationFile kStationFiles[] = {
    {"config_station.plist", false, true, 0},
    {"config_station.plist", true, true, 0},
    {"disk_station.plist", false, true, 0},
    {"disk_station.plist", true, true, 0},
    {"dual_band_station.plist", false, false, 0},
    {"single_band_station.plist", false, false, 0},
    {"settings_dual_band.plist", false, false, 0},
    {"settings_single_radio.plist", false, false, 0},
    {"settings_station.plist", false, false, C("Prob")},
    {"settings_station.plist", true, false, C("Prob")},
    {"validation_dual_band.plist", false, false, 0},
    {"device_form_tables.plist", false, false, 0},
    {"config_station.plist", false, true, 0, RadiosDifferInWideChannels, "_wide_channels_differ"},
    {"config_station.plist", true, true, 0, RadiosDifferInWideChannels, "_wide_channels_differ"},
    {"config_station.plist", false, true, 0, ReservesOutsideTheRange, "_reservation_outside_range"},
    {"config_station.plist", true, true, 0, ReservesOutsideTheRange, "_reservation_outside_range"},
    {"config_station.plist", false, true, 0, InARegionOfTwo, "_unread_country"},
    {"config_station.plist", true, true, 0, InARegionOfTwo, "_unread_country"},
    {"config_station.plist", false, true, 0, InARegionOfTwo, "_region_outside_computers", "DEU"},
    {"config_station.plist", true, true, 0, InARegionOfTwo, "_region_outside_computers", "DEU"},
    {"config_station.plist", false, false, 0, ChannelsOutsideTheLists, "_channels_outside_lists"},
    {"config_station.plist", true, false, 0, ChannelsOutsideTheLists, "_channels_outside_lists"},
    {"config_station.plist", false, true, 0, RadiosInBothBands, "_radios_in_both_bands"},
    {"config_station.plist", true, true, 0, RadiosInBothBands, "_radios_in_both_bands"},
    {"config_station.plist", false, true, 0, WithADomainName, "_domain_name"},
    {"config_station.plist", true, true, 0, WithADomainName, "_domain_name"},
    {"config_station.plist", false, true, 0, WithAnEmptyDomainName, "_empty_domain_name"},
    {"config_station.plist", true, true, 0, WithAnEmptyDomainName, "_empty_domain_name"},
};
// This computer's country as the case gives it (unreadable, as a C locale
// leaves it, without one).
const char *gComputerCountry = nullptr;
const ComputerLocaleProvider kCountryOfTheCase = {nullptr, [](std::string *code) {
                                                    if (gComputerCountry == nullptr) return false;
                                                    *code = gComputerCountry;
                                                    return true;
                                                  }};
// A settings dictionary in the model's forms, which no station sends.
const char *const kNotStations[] = {"settings_legacy.plist"};

// What every Update sends whatever was edited: the clock, the uploader's
// version, the restart, and the rewrites of the time zone and the profiles.
const std::set<std::string> kEveryUpdateSends = {"ctim", "time", "lcVs", "WAU ", "acFN",
                                                 "acRI", "acRB", "timz", "Prof"};

class MainWindowUntouchedTest : public MainWindowStationFileTest,
                                public ::testing::WithParamInterface<StationFile> {
 protected:
  void SetUp() override {
    MainWindowStationFileTest::SetUp();
    gComputerCountry = GetParam().country;
    SetComputerLocaleProvider(&kCountryOfTheCase);
    // The warning about users of the station's services answers at once.
    ASSERT_EQ(Prefs_SetAppValue(kPrefWarnStationRestart, kKVBooleanTrue, kProgramPrefsDomain), 0);
  }

  void TearDown() override {
    SetComputerLocaleProvider(nullptr);
    MainWindowStationFileTest::TearDown();
  }

  AssistantConfigPage *Page() { return window_->assistant.ActiveAssistantPage(); }
  void Continue() {
    window_->SendMessage(WM_COMMAND, IDC_CONTINUE,
                         reinterpret_cast<LPARAM>(window_->GetDlgItem(IDC_CONTINUE)->GetSafeHwnd()));
    ui::test::Pump();
  }
  // The assistant on the selected station, Continue on every page up to
  // the one that would write, then Go Back to the list; the pages shown.
  std::vector<std::string> StepThroughTheAssistantAndBack() {
    std::vector<std::string> shown;
    ui::test::OnNextModal(FinishProgress);
    window_->OpenSelectedDeviceInAssistant(false);
    ui::test::Pump();
    EXPECT_TRUE(window_->summaryMode);
    if (!window_->summaryMode) return shown;
    for (int step = 0; step < kMostAssistantPages && Page(); ++step) {
      const uint32_t page = Page()->pageId();
      shown.push_back(PropertyCodeToString(page));
      if (page == C("CnfC")) break;  // its Continue writes
      const bool refused = page == GetParam().refusedAt;
      if (refused) ui::test::OnNextModal([](CDialog *alert) { alert->EndDialog(IDOK); });
      Continue();
      if (refused) break;
      if (!Page() || Page()->pageId() == page) break;
    }
    EXPECT_FALSE(window_->session.HasUnsavedChanges()) << "after " << shown.back();
    for (int step = 0; step < kMostAssistantPages && window_->summaryMode; ++step) {
      window_->OnGoBack();
      ui::test::Pump();
    }
    EXPECT_FALSE(window_->summaryMode) << "Go Back never reached the list";
    return shown;
  }
  // Every section of Manual Setup and every tab of it shown in turn.
  void ShowEverySectionAndTab() {
    ManualConfigSheet *sheet = window_->manualSheet;
    for (int32_t section : {kPageWendock, kPageInternet, kPageMusic, kPagePrinters, kPageDisks, kPageAdvanced,
                            kPageLogs, kPageErrors}) {
      ConfigPage *page = sheet->GetPageByCode(section);
      ASSERT_NE(page, nullptr) << section;
      if (!sheet->SelectPage(section, -1)) continue;  // a section this station lacks
      ui::test::Pump();
      ConfigPropertySheet *tabs = page->GetSubPageSheet();
      for (int i = 0; tabs && i < tabs->GetPageCount(); ++i) {
        const int32_t tab = static_cast<ConfigPage *>(tabs->GetPage(i))->pageCode;
        EXPECT_NE(sheet->SelectPage(section, tab), nullptr) << "tab " << tab;
        ui::test::Pump();
        EXPECT_FALSE(window_->session.HasUnsavedChanges()) << "tab " << tab << ": " << Edits();
      }
    }
  }
  std::string Edits() {
    KVOwned edits;
    if (BaseStationHandle_CopyChanges(window_->session.GetHandle(), edits.out()) != 0) return "(none)";
    return CompactXML(edits.get());
  }
  // Update with nothing changed says so (Cancel there writes nothing).
  void UpdateIsToldNothingChanged() {
    const size_t before = sim_.Script().Sets().size();
    std::string asked = "(not asked)";
    ui::test::OnNextModal([&](CDialog *note) {
      CString title;
      note->GetWindowText(title);
      asked = title.ToUtf8();
      note->EndDialog(IDCANCEL);
    });
    ui::test::Click(window_->GetDlgItem(IDC_UPDATE));
    ui::test::Pump();
    EXPECT_EQ(asked, "Note");
    EXPECT_EQ(sim_.Script().Sets().size(), before);
  }
  // The pages committed and written as an Update writes them, past the
  // checks: the codes that not every Update sends among those the station
  // received and those whose values it holds changed, read back from it.
  std::vector<std::string> WriteAsUpdateDoes() {
    KVOwned before(StationSettings());
    const size_t setsBefore = sim_.Script().Sets().size();
    EXPECT_TRUE(window_->manualSheet->CommitAllPages());
    {
      SessionGate::Pass write = window_->session.BeginOperation(true);
      EXPECT_TRUE(write);
      EXPECT_EQ(window_->session.WriteConfiguration(), 0);
    }
    const std::vector<std::string> sets = SetLog(sim_, setsBefore);
    EXPECT_EQ(sets.size(), 1u);
    std::set<std::string> unexpected;
    if (GetParam().writesDictionary) {
      EXPECT_EQ(sets, std::vector<std::string>{"drTY"}) << "one dictionary, no restart";
    } else {
      for (const std::string &set : sets) {
        for (size_t at = 0; at < set.size(); at += 5) unexpected.insert(set.substr(at, 4));
      }
      EXPECT_TRUE(sim_.WaitForRestarts(1));
    }
    KVOwned after(StationSettings());
    const int32_t count = KVDictionaryGetCount(after.get());
    std::vector<KVTypeRef> keys(static_cast<size_t>(count)), values(static_cast<size_t>(count));
    KVDictionaryGetKeysAndValues(after.get(), keys.data(), values.data());
    for (int32_t i = 0; i < count; ++i) {
      KVTypeRef held = KVDictionaryGetValue(before.get(), keys[i]);
      if (held == nullptr || !KVEqual(held, values[i])) {
        unexpected.insert(KVStringGetCStringPtr(keys[i], kKVStringEncodingUTF8));
      }
    }
    for (const std::string &code : kEveryUpdateSends) unexpected.erase(code);
    return std::vector<std::string>(unexpected.begin(), unexpected.end());
  }
};

TEST(MainWindowUntouchedFiles, EveryFileOfTheFixturesIsSweptOrNamedAsNoStation) {
  std::set<std::string> named(std::begin(kNotStations), std::end(kNotStations));
  for (const StationFile &station : kStationFiles) named.insert(station.file);
  std::set<std::string> found;
  for (const auto &entry : std::filesystem::directory_iterator(StationFixturesFolder())) {
    if (entry.path().extension() == ".plist") found.insert(entry.path().filename().string());
  }
  EXPECT_EQ(found, named);
}

TEST_P(MainWindowUntouchedTest, LookingAtEveryPageRecordsNothing) {
  ASSERT_NO_FATAL_FAILURE(ServeStationFile(GetParam().file, GetParam().writesDictionary, GetParam().shape));
  const std::vector<std::string> pages = StepThroughTheAssistantAndBack();
  ASSERT_FALSE(pages.empty());
  const uint32_t refusedAt = GetParam().refusedAt;
  EXPECT_EQ(pages.back(), PropertyCodeToString(refusedAt ? refusedAt : C("CnfC")));

  ReadManually();
  ASSERT_TRUE(window_->manualMode);
  ASSERT_NE(window_->manualSheet, nullptr);
  ASSERT_NO_FATAL_FAILURE(ShowEverySectionAndTab());
  ASSERT_TRUE(window_->manualSheet->CommitAllPages());
  EXPECT_FALSE(window_->session.HasUnsavedChanges()) << Edits();
  // Revert has nothing to take back: it asks nothing.
  window_->SendMessage(WM_COMMAND, IDC_REVERT, 0);
  ui::test::Pump();
  // Update tells a station that passes the checks that nothing changed
  // (the others are shown their problems instead).
  ASSERT_EQ(window_->session.ValidateSettings(), GetParam().passesChecks);
  if (GetParam().passesChecks) UpdateIsToldNothingChanged();
  // Another station may be chosen: the station is not busy.
  EXPECT_TRUE(window_->CanLeaveCurrentDevice(true, false));
  EXPECT_EQ(WriteAsUpdateDoes(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(StationFiles, MainWindowUntouchedTest, ::testing::ValuesIn(kStationFiles),
                         [](const ::testing::TestParamInfo<StationFile> &info) {
                           const std::string name = info.param.file;
                           return name.substr(0, name.find('.')) + info.param.shapeName +
                                  (info.param.writesDictionary ? "_dictionary" : "");
                         });

// A new station (with the radios and regions above) stepped through the
// assistant with Continue, the user typing only the passwords asked for and,
// per case, unticking the guest box; then written. The radios keep their
// own wide channels, the region the station holds stays (this computer's
// country cannot be read, is in none of the station's regions, or has no
// region), and the guest network is as the box was left.
struct NewStationCase {
  const char *name;
  bool guestUnticked;
  bool writesDictionary;
  // This computer's country; null: unreadable. None of them is one of the
  // station's regions.
  const char *country = nullptr;
};

class MainWindowNewStationTest : public MainWindowStationFileTest,
                                 public ::testing::WithParamInterface<NewStationCase> {
 protected:
  static constexpr char16_t kTypedPassword[] = u"orchard-pass-7";

  void SetUp() override {
    MainWindowStationFileTest::SetUp();
    gComputerCountry = GetParam().country;
    SetComputerLocaleProvider(&kCountryOfTheCase);
    ASSERT_EQ(Prefs_SetAppValue(kPrefWarnStationRestart, kKVBooleanTrue, kProgramPrefsDomain), 0);
  }
  void TearDown() override {
    SetComputerLocaleProvider(nullptr);
    MainWindowStationFileTest::TearDown();
  }
  static void NewInARegionOfTwo(KVTypeRef settings) {
    int32_t unconfigured = 0x40;
    KVOwned flags(KVNumberCreate(nullptr, kKVNumberSInt32Type, &unconfigured));
    SetMember(settings, "syFl", flags.get());
    InARegionOfTwo(settings);
    RadiosDifferInWideChannels(settings);
  }
  AssistantConfigPage *Page() { return window_->assistant.ActiveAssistantPage(); }
  // The passwords the page asks for, typed twice alike.
  void TypeAskedPasswords() {
    for (uint32_t code : {C("syPW"), C("bsSK")}) {
      CWnd *field = Page()->layout.FindControlForCode(code);
      CWnd *verify = Page()->layout.FindVerifyField(code);
      if (!field || !verify || !field->IsWindowVisible()) continue;
      for (CWnd *typed : {field, verify}) {
        typed->SetWindowText(u"");
        ui::test::Type(typed, kTypedPassword);
      }
      ui::test::Pump();
    }
  }
  // Continue on every page up to the one that would write; the pages shown.
  std::vector<std::string> StepToTheConfirmation() {
    std::vector<std::string> shown;
    ui::test::OnNextModal(FinishProgress);
    window_->OpenSelectedDeviceInAssistant(false);
    ui::test::Pump();
    for (int step = 0; step < kMostAssistantPages && Page(); ++step) {
      const uint32_t page = Page()->pageId();
      shown.push_back(PropertyCodeToString(page));
      if (page == C("CnfC")) break;
      TypeAskedPasswords();
      if (page == C("GstN") && GetParam().guestUnticked) ui::test::Click(Page()->GetDlgItem(C("bsGE")));
      window_->SendMessage(WM_COMMAND, IDC_CONTINUE,
                           reinterpret_cast<LPARAM>(window_->GetDlgItem(IDC_CONTINUE)->GetSafeHwnd()));
      ui::test::Pump();
      if (!Page() || Page()->pageId() == page) break;
    }
    return shown;
  }
};

TEST_P(MainWindowNewStationTest, WhatTheUserLeftReachesTheStationAndWhatItHoldsStays) {
  ASSERT_NO_FATAL_FAILURE(ServeStationFile("config_station.plist", GetParam().writesDictionary, NewInARegionOfTwo));
  const std::vector<std::string> pages = StepToTheConfirmation();
  ASSERT_FALSE(pages.empty());
  EXPECT_EQ(pages.back(), "CnfC");
  EXPECT_NE(std::find(pages.begin(), pages.end(), "WOpt"), pages.end()) << "the region is asked";
  {
    SessionGate::Pass write = window_->session.BeginOperation(true);
    ASSERT_TRUE(write);
    ASSERT_EQ(window_->session.WriteConfiguration(), 0);
  }
  // A dictionary is taken without a restart.
  if (!GetParam().writesDictionary) {
    ASSERT_TRUE(sim_.WaitForRestarts(1));
  }
  BaseStationConfigWin read;
  ASSERT_EQ(read.SetDevice(&listed_), 0);
  read.SetPassword(CString(kTypedPassword).ToUtf8().c_str());
  ASSERT_EQ(read.ReadConfiguration(), 0);
  int32_t region = -1;
  EXPECT_EQ(read.GetInt(C("syRe"), &region), 0);
  EXPECT_EQ(region, 3);
  for (int32_t radio : {0, 1}) {
    bool wide = radio == 0;
    EXPECT_EQ(read.GetBoolAtPath(MakeRadioKeyPath(radio, C("raWC")).c_str(), wide), 0) << radio;
    EXPECT_EQ(wide, radio == 1) << radio;
  }
  for (int32_t radio : {0, 1}) {
    bool guest = GetParam().guestUnticked;
    EXPECT_EQ(read.GetBoolAtPath(MakeRadioKeyPath(radio, C("bsGE")).c_str(), guest), 0) << radio;
    EXPECT_EQ(guest, !GetParam().guestUnticked) << radio;
  }
}

INSTANTIATE_TEST_SUITE_P(Guests, MainWindowNewStationTest,
                         ::testing::Values(NewStationCase{"GuestKept", false, false}, NewStationCase{"GuestUnticked", true, false},
                                           NewStationCase{"GuestKept_dictionary", false, true},
                                           NewStationCase{"GuestUnticked_dictionary", true, true},
                                           NewStationCase{"RegionOutsideComputers", false, false, "DEU"},
                                           NewStationCase{"RegionOutsideComputers_dictionary", false, true, "DEU"},
                                           NewStationCase{"CountryWithoutRegion", false, false, "XXX"},
                                           NewStationCase{"CountryWithoutRegion_dictionary", false, true, "XXX"}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
