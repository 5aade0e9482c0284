// Writ against a simulated station over loopback, discovery following its
// restarts, on the virtual clock: the edits and the restart reach the
// station, which is found again by its radio MAC and read with the password
// just written; and each way it can end in failure. Then the edits every
// write carries, as a table.
#include <cctype>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/alerts/error_dialog.h"
#include "app/controls/control_access.h"
#include "app/display/property_texts.h"
#include "assistant/sheet/assistant_page_makers.h"
#include "core/kv/kv_errors.h"
#include "platform/ui/ui_string.h"
#include "station/common/station_constants.h"
#include "station/handle/base_station_handle.h"
#include "tests/utility/main_window/main_window_valid_station_fixture.h"
#include "tests/assistant/sheet/assistant_flow_fixture.h"
#include "tests/support/session_test_peer.h"

namespace {

using four_char_codes::C;

// A restarted station stays down (real time) until the test ends that.
constexpr int32_t kDownUntilToldBack = 60000;
constexpr const char *kNewPassword = "pecan-tree";
// seFl: the WAN is up and this computer reaches the station over it.
constexpr int32_t kReachedOverWAN = 0x10001;

class AssistantWriteTest : public MainWindowValidStationTest {
 protected:
  void SetUp() override {
    MainWindowValidStationTest::SetUp();
    ASSERT_EQ(Prefs_SetAppValue(kPrefWarnStationRestart, kKVBooleanTrue, kProgramPrefsDomain), 0);
    for (const char *id : {"Cong", "CngF", "Prob"}) {
      const uint32_t code = CodeOf(id);
      saved_[code] = FindAssistantPageMaker(code);
      WendockAssistant::RegisterPageMaker(code, [](WendockAssistant &, uint32_t pageId) -> AssistantConfigPage * {
        return new TestPage(pageId, {});
      });
    }
  }
  void TearDown() override {
    MainWindowValidStationTest::TearDown();
    for (auto &[code, maker] : saved_) WendockAssistant::RegisterPageMaker(code, maker);
  }

  WendockAssistant &assistant() { return window_->assistant; }

  // The listed station read into the assistant's summary, advertised in
  // discovery as it restarts, changed by a new name and password. Given
  // capabilities replace the profile's.
  void ReadAndChange(const std::string &capabilities = "") {
    // The station reports the password it takes.
    const char *password = StationConstants_Get()->factoryPassword;
    ASSERT_TRUE(SimProfile_Apply(&sim_, kSimProductSRP, password));
    if (!capabilities.empty()) {
      KVOwned codes(KVDataCreate(nullptr, reinterpret_cast<const uint8_t *>(capabilities.data()),
                                 static_cast<int32_t>(capabilities.size())));
      ASSERT_EQ(sim_.SetProperty(C("feat"), codes.get()), 0);
    }
    KVOwned reported(KVStringCreateWithCString(nullptr, password, kKVStringEncodingUTF8));
    ASSERT_EQ(sim_.SetProperty(C("syPW"), reported.get()), 0);
    if (beforeRead_) beforeRead_();
    StartAndList(kSimProductSRP);
    assistant().LoadSessionFromBaseStation(&listed_, &window_->session);
    ui::test::OnNextModal(FinishProgress);
    ASSERT_TRUE(assistant().ReadSessionWithProgress(&window_->session, false));
    ASSERT_EQ(assistant().session, &window_->session);
    ASSERT_NO_FATAL_FAILURE(AdvertiseFollowingRestarts());
    setsBefore_ = sim_.Script().Sets().size();
    sim_.SetRestartDowntime(kDownUntilToldBack);
    ASSERT_EQ(window_->session.SetString(C("syNm"), "Loft"), 0);
    ASSERT_EQ(window_->session.SetString(C("syPW"), kNewPassword), 0);
  }
  // Runs Writ; the page shown after it.
  std::string Write() {
    assistant().CreatePage(C("Writ"));
    ui::test::Pump();
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
    AssistantConfigPage *page = assistant().ActiveAssistantPage();
    return page ? PropertyCodeToString(page->pageId()) : "none";
  }
  std::string SheetIds() { return SheetPageIds(assistant()); }
  std::vector<std::string> Written() { return SetLog(sim_, setsBefore_); }

  size_t setsBefore_ = 0;
  std::map<uint32_t, AssistantPageMaker> saved_;
  // What the station holds beyond its profile when it is read.
  std::function<void()> beforeRead_;
};

struct FoundCase {
  const char *name;
  std::vector<uint32_t> problemsAfter;
  const char *page;
  const char *sheet;
};

class AssistantWriteFoundTest : public AssistantWriteTest, public testing::WithParamInterface<FoundCase> {};

TEST_P(AssistantWriteFoundTest, TheStationIsWrittenFoundAgainAndReadWithTheNewPassword) {
  const FoundCase &c = GetParam();
  ASSERT_NO_FATAL_FAILURE(ReadAndChange());
  ASSERT_TRUE(SimProfile_SetProblems(&sim_, c.problemsAfter));
  // The station leaves discovery as it restarts and comes back during the wait.
  ui::test::OnNextModal([this](CDialog *open) { FinishProgressAfter(open, kProgressRestarting); });
  ui::test::OnNextModal([this](CDialog *open) { ComeBackDuringTheWait(open, 1); });
  ui::test::OnNextModal(FinishProgress);
  EXPECT_EQ(Write(), c.page);
  EXPECT_EQ(SheetIds(), c.sheet);
  EXPECT_EQ(assistant().completionFailure, CompletionFailure::kNone);
  EXPECT_EQ(kinds_, (std::vector<int32_t>{kProgressWriting, kProgressRestarting}));
  const std::vector<std::string> written = Written();
  ASSERT_FALSE(written.empty());
  EXPECT_NE(written.front().find("syNm"), std::string::npos) << written.front();
  EXPECT_NE(written.front().find("syPW"), std::string::npos) << written.front();
  EXPECT_NE(written.front().find("acFN"), std::string::npos) << written.front();
  EXPECT_EQ(window_->session.Password(), kNewPassword) << "read with the password just written";
  std::string name;
  EXPECT_EQ(window_->session.GetString(C("syNm"), name, kModeDevice), 0);
  EXPECT_EQ(name, "Loft");
  EXPECT_EQ(window_->deviceList.GetNextItem(-1, LVNI_SELECTED), 0) << "the station selected again";
}

INSTANTIATE_TEST_SUITE_P(Outcomes, AssistantWriteFoundTest,
                         testing::Values(FoundCase{"no_problems", {}, "Cong", "Welc Cong"},
                                         // Problems reported anew start the problem flow over.
                                         FoundCase{"new_problems", {C("wanD")}, "Prob", "Welc Prob"}),
                         [](const testing::TestParamInfo<FoundCase> &info) { return std::string(info.param.name); });

TEST_F(AssistantWriteTest, AStationThatNeverComesBackEndsTheWaitAfterSeventySecondsAndFails) {
  ASSERT_NO_FATAL_FAILURE(ReadAndChange());
  int32_t waitedTicks = 0;
  ui::test::OnNextModal([this](CDialog *open) { FinishProgressAfter(open, kProgressRestarting); });
  ui::test::OnNextModal([&waitedTicks](CDialog *open) {
    ProgressDialog *waiting = WaitDialog(open);
    for (; !waiting->IsClosed() && waitedTicks < 1000; ++waitedTicks) ui::test::AdvanceClock(kProgressTickMs);
    EXPECT_FALSE(waiting->WasCancelled());
  });
  EXPECT_EQ(Write(), "CngF");
  EXPECT_EQ(assistant().completionFailure, CompletionFailure::kNotFound);
  // Seventy seconds, and the close's own pause.
  EXPECT_GE(waitedTicks, 700);
  EXPECT_LE(waitedTicks, 710);
}

// The station acknowledges the name and the network name with status 0 and
// keeps its own; it keeps the password. The closing page names the two
// settings as the pages show them, and shows no success.
TEST_F(AssistantWriteTest, SettingsTheStationDidNotKeepAreNamedOnTheClosingPage) {
  ASSERT_NO_FATAL_FAILURE(ReadAndChange());
  const std::string networkName = MakeRadioKeyPath(0, C("raNm"));
  ASSERT_EQ(window_->session.SetStringAtPath(networkName.c_str(), "Loft Network"), 0);
  for (uint32_t code : {C("syNm"), C("raNm")}) sim_.Script().SetElementStatus(code, 0);
  WendockAssistant::RegisterPageMaker(C("Cong"), saved_[C("Cong")]);
  ui::test::OnNextModal([this](CDialog *open) { FinishProgressAfter(open, kProgressRestarting); });
  ui::test::OnNextModal([this](CDialog *open) { ComeBackDuringTheWait(open, 1); });
  ui::test::OnNextModal(FinishProgress);
  EXPECT_EQ(Write(), "Cong");
  EXPECT_EQ(window_->session.Password(), kNewPassword) << "the password was kept";
  std::string name;
  EXPECT_EQ(window_->session.GetString(C("syNm"), name, kModeDevice), 0);
  EXPECT_NE(name, "Loft") << "read back as the station kept it";
  AssistantConfigPage *page = assistant().ActiveAssistantPage();
  ASSERT_NE(page, nullptr);
  const std::string shown = ui::test::Dump(page);
  EXPECT_NE(shown.find("did not keep"), std::string::npos) << shown;
  for (uint32_t code : {C("syNm"), C("raNm")}) {
    CString label;
    ASSERT_EQ(PropertyDisplayName(code, &label, window_->session.ProductId()), 0);
    EXPECT_NE(shown.find(label.ToUtf8()), std::string::npos) << PropertyCodeToString(code) << "\n" << shown;
  }
  const std::set<uint32_t> notKept(assistant().settingsNotKept.begin(), assistant().settingsNotKept.end());
  EXPECT_EQ(notKept, (std::set<uint32_t>{C("syNm"), C("raNm")})) << "the password was kept";
  EXPECT_EQ(page->layout.FindTextBlock("CongratsComplete", false), nullptr) << shown;
}

// What the assistant changes by itself before writing (the station's mark
// that the assistant set it up) is no setting of the user's: kept or not,
// the closing page tells the success.
TEST_F(AssistantWriteTest, WhatThePreparationChangesIsNotToldAsNotKept) {
  beforeRead_ = [this] { ASSERT_EQ(sim_.SetProperty(C("WAU "), kKVBooleanTrue), 0); };
  ASSERT_NO_FATAL_FAILURE(ReadAndChange());
  sim_.Script().SetElementStatus(C("WAU "), 0);
  WendockAssistant::RegisterPageMaker(C("Cong"), saved_[C("Cong")]);
  ui::test::OnNextModal([this](CDialog *open) { FinishProgressAfter(open, kProgressRestarting); });
  ui::test::OnNextModal([this](CDialog *open) { ComeBackDuringTheWait(open, 1); });
  ui::test::OnNextModal(FinishProgress);
  EXPECT_EQ(Write(), "Cong");
  bool mark = false;
  EXPECT_EQ(window_->session.GetBool(C("WAU "), mark, kModeDevice), 0);
  EXPECT_TRUE(mark) << "the station kept its own mark";
  AssistantConfigPage *page = assistant().ActiveAssistantPage();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(assistant().settingsNotKept.empty());
  EXPECT_NE(page->layout.FindTextBlock("CongratsComplete", false), nullptr) << ui::test::Dump(page);
}

TEST_F(AssistantWriteTest, ARefusedWriteFailsAtOnceWithoutWaiting) {
  ASSERT_NO_FATAL_FAILURE(ReadAndChange());
  sim_.Script().SetElementStatus(C("syNm"), -6);
  std::string told;
  ui::test::OnNextModal([&told](CDialog *open) {
    auto *progress = static_cast<ProgressDialog *>(open);
    EXPECT_EQ(progress->Kind(), kProgressWriting);
    ui::test::OnNextModal([&told](CDialog *alert) {
      CString message;
      GetControlText(alert, IDC_ERROR_MESSAGE, &message);
      told = message.ToUtf8();
      alert->EndDialog(IDOK);
    });
    ASSERT_TRUE(PumpUntil([progress] { return progress->IsClosed(); }));
  });
  EXPECT_EQ(Write(), "CngF");
  EXPECT_EQ(assistant().completionFailure, CompletionFailure::kNotWritten);
  EXPECT_FALSE(told.empty()) << "the refusal is told";
  for (const std::string &set : Written()) EXPECT_EQ(set.find("acRB"), std::string::npos) << "no restart";
}

// This computer has the WLAN interface wlan0; the station is reached over
// it unless a test says otherwise, and its first network is renamed by the
// edits. The renamed network is in range once the service scans.
class AssistantWriteRejoinTest : public AssistantWriteTest {
 protected:
  static constexpr const char *kNewNetwork = "Loft Network";

  AssistantWriteRejoinTest() { GiveWirelessInterface(kNewNetwork); }

  void ReadAndChangeOverWireless(bool overWireless = true) {
    ASSERT_TRUE(assistant().HasWirelessInterface());
    // A station that takes WPA2 and can turn its radios off, as the tests
    // below set it.
    ASSERT_NO_FATAL_FAILURE(ReadAndChange("RsINafupSyStAES-DisW"));
    SessionTestPeer::SetInterfaceName(window_->session,
                                      overWireless ? assistant().wirelessInterfaceName() : std::string("eth0"));
    ASSERT_EQ(window_->session.SetStringAtPath(RadioPath("raNm").c_str(), kNewNetwork), 0);
  }
  static std::string RadioPath(const char (&code)[5]) {
    std::string path;
    MakeRadioKeyPath(&path, 0, C(code));
    return path;
  }
  // The key of the profile of that name, upper-case hex; empty without one.
  std::string ProfileKey(const std::u16string &name) {
    std::lock_guard<std::mutex> hold(wlan_.lock());
    for (const wdtest::FakeWlan::Profile &profile : wlan_.profiles) {
      if (profile.name != name) continue;
      const std::string xml = Utf16ToUtf8(profile.xml);
      const size_t start = xml.find("<keyMaterial>"), end = xml.find("</keyMaterial>");
      if (start == std::string::npos || end == std::string::npos) return "";
      std::string key = xml.substr(start + 13, end - start - 13);
      for (char &digit : key) digit = static_cast<char>(toupper(static_cast<unsigned char>(digit)));
      return key;
    }
    return "";
  }
  std::vector<std::u16string> Profiles() {
    std::lock_guard<std::mutex> hold(wlan_.lock());
    std::vector<std::u16string> names;
    for (const wdtest::FakeWlan::Profile &profile : wlan_.profiles) names.push_back(profile.name);
    return names;
  }
};

TEST_F(AssistantWriteRejoinTest, TheComputerJoinsTheWrittenNetworkBeforeWaitingForTheStation) {
  ASSERT_NO_FATAL_FAILURE(ReadAndChangeOverWireless());
  // WPA2 Personal with a password of its own.
  ASSERT_EQ(window_->session.SetIntAtPath(RadioPath("raWM").c_str(), 5), 0);
  ASSERT_EQ(window_->session.SetStringAtPath(RadioPath("bsSK").c_str(), "almond-grove"), 0);
  ui::test::OnNextModal([this](CDialog *open) { FinishProgressAfter(open, kProgressRestarting); });
  ui::test::OnNextModal(JoinWhileDown(kNewNetwork, &kinds_));
  ui::test::OnNextModal([this](CDialog *open) {
    kinds_.push_back(static_cast<ProgressDialog *>(open)->Kind());
    ComeBackDuringTheWait(open, 1);
  });
  ui::test::OnNextModal(FinishProgress);
  EXPECT_EQ(Write(), "Cong");
  EXPECT_EQ(assistant().completionFailure, CompletionFailure::kNone);
  EXPECT_EQ(kinds_, (std::vector<int32_t>{kProgressWriting, kProgressRestarting, kProgressJoiningNetwork,
                                          kProgressWaitingForStation}));
  EXPECT_EQ(Profiles(), std::vector<std::u16string>{u"Loft Network"}) << "the network as written, put first";
  // The pre-shared key of the new password for the new name.
  EXPECT_EQ(ProfileKey(u"Loft Network"), "213E288590FDDEF1D0199C365F70192A1EF7615EDC8BE115FEAD71A269A5C6F5");
  EXPECT_EQ(WlanConnects(), std::vector<std::u16string>{u"Loft Network"});
  EXPECT_EQ(window_->session.Password(), kNewPassword);
}

TEST_F(AssistantWriteRejoinTest, AJoinThatFailsIsNotFollowedByTheWait) {
  ASSERT_NO_FATAL_FAILURE(ReadAndChangeOverWireless());
  ui::test::OnNextModal([this](CDialog *open) { FinishProgressAfter(open, kProgressRestarting); });
  ui::test::OnNextModal(JoinWhileDown(nullptr, &kinds_));
  EXPECT_EQ(Write(), "CngF");
  EXPECT_EQ(assistant().completionFailure, CompletionFailure::kNotFound);
  EXPECT_EQ(kinds_, (std::vector<int32_t>{kProgressWriting, kProgressRestarting, kProgressJoiningNetwork}));
  EXPECT_EQ(WlanConnects(), std::vector<std::u16string>{u"Loft Network"});
}

struct NoRejoinCase {
  const char *name;
  bool overWireless;
  int32_t networkMode;   // bsNM written: 3 turns the radios off
  int32_t securityMode;  // bsSM written: 9 to 12 WPA Enterprise
};

class AssistantWriteNoRejoinTest : public AssistantWriteRejoinTest, public testing::WithParamInterface<NoRejoinCase> {};

TEST_P(AssistantWriteNoRejoinTest, TheStationIsOnlyWaitedFor) {
  const NoRejoinCase &c = GetParam();
  ASSERT_NO_FATAL_FAILURE(ReadAndChangeOverWireless(c.overWireless));
  if (c.networkMode) {
    ASSERT_EQ(window_->session.SetIntAtPath(RadioPath("bsNM").c_str(), c.networkMode), 0);
  }
  if (c.securityMode) {
    ASSERT_EQ(window_->session.SetIntAtPath(RadioPath("bsSM").c_str(), c.securityMode), 0);
  }
  ui::test::OnNextModal([this](CDialog *open) { FinishProgressAfter(open, kProgressRestarting); });
  ui::test::OnNextModal([this](CDialog *open) {
    kinds_.push_back(static_cast<ProgressDialog *>(open)->Kind());
    ComeBackDuringTheWait(open, 1);
  });
  ui::test::OnNextModal(FinishProgress);
  EXPECT_EQ(Write(), "Cong");
  EXPECT_EQ(kinds_, (std::vector<int32_t>{kProgressWriting, kProgressRestarting, kProgressWaitingForStation}));
  EXPECT_TRUE(Profiles().empty());
  EXPECT_TRUE(WlanConnects().empty());
}

INSTANTIATE_TEST_SUITE_P(Stations, AssistantWriteNoRejoinTest,
                         testing::Values(NoRejoinCase{"over_ethernet", false, 0, 0},
                                         NoRejoinCase{"radios_turned_off", true, 3, 0},
                                         NoRejoinCase{"enterprise_security", true, 0, 10}),
                         [](const testing::TestParamInfo<NoRejoinCase> &info) {
                           return std::string(info.param.name);
                         });

// The edits every write carries, on a session opened from settings.
struct PrepareCase {
  const char *name;
  bool unconfigured;
  bool overWAN;      // bsIW
  int32_t ports;     // entries of bsPS
  int32_t mode;      // bsNM
  bool wanSetupOff;  // bsSW and bsWC turned off
};

class AssistantPrepareForWriteTest : public AssistantFlowTest, public testing::WithParamInterface<PrepareCase> {};

TEST_P(AssistantPrepareForWriteTest, SetUpOverWANIsTurnedOffOnlyWhenSafe) {
  const PrepareCase &c = GetParam();
  StationShape shape;
  shape.flags = c.unconfigured ? kUnconfigured : 0;
  Open(shape);
  BaseStation *model = window_->session.GetHandle()->model;
  // Reached over the WAN: the station's WAN is up and this computer on it.
  ASSERT_EQ(model->SetIntProperty(C("seFl"), c.overWAN ? kReachedOverWAN : 0, kModeDevice), 0);
  // The port status: a word per Ethernet port.
  const std::vector<uint8_t> ports(4 * static_cast<size_t>(c.ports), 1);
  KVOwned status(KVDataCreate(nullptr, ports.data(), static_cast<int32_t>(ports.size())));
  ASSERT_EQ(model->SetProperty(C("PHYS"), status.get(), kModeDevice), 0);
  KVTypeRef portStatus = window_->session.GetValue(C("bsPS"));
  ASSERT_TRUE(KVIsArray(portStatus));
  ASSERT_EQ(KVArrayGetCount(portStatus), c.ports);
  bool overWAN = !c.overWAN;
  ASSERT_EQ(window_->session.GetBool(C("bsIW"), overWAN), 0);
  ASSERT_EQ(overWAN, c.overWAN);
  std::string modePath;
  MakeRadioKeyPath(&modePath, -1, C("bsNM"));
  ASSERT_EQ(model->SetIntAtPath(modePath.c_str(), c.mode, kModeDevice), 0);
  ASSERT_EQ(model->SetBoolProperty(C("bsSW"), true, kModeDevice), 0);
  ASSERT_EQ(model->SetBoolProperty(C("bsWC"), true, kModeDevice), 0);
  ASSERT_EQ(model->SetBoolProperty(C("WAU "), true, kModeCurrent), 0);
  ASSERT_EQ(KVDictionaryGetValue(model->changedValues, KVSTR("WiFi")), nullptr);
  assistant().session = &window_->session;
  assistant().PrepareForWrite();
  EXPECT_NE(KVDictionaryGetValue(model->changedValues, KVSTR("WiFi")), nullptr)
      << "the network mode is written though it is the station's own";
  bool flag = true;
  EXPECT_EQ(model->GetBoolProperty(C("WAU "), &flag, kModeCurrent), 0);
  EXPECT_FALSE(flag) << "no update check asked of the write";
  ASSERT_EQ(window_->session.GetBool(C("bsSW"), flag), 0);
  EXPECT_EQ(flag, !c.wanSetupOff) << "SNMP over the WAN";
}

INSTANTIATE_TEST_SUITE_P(
    Stations, AssistantPrepareForWriteTest,
    testing::Values(PrepareCase{"configured", false, false, 2, 0, false},
                    PrepareCase{"unconfigured_over_lan", true, false, 2, 0, true},
                    PrepareCase{"unconfigured_over_wan", true, true, 2, 0, false},
                    // One port and the radios off: the WAN is the only way in.
                    PrepareCase{"unconfigured_single_port_radios_off", true, false, 1, 3, false},
                    PrepareCase{"unconfigured_single_port_radios_on", true, false, 1, 0, true},
                    PrepareCase{"unconfigured_two_ports_radios_off", true, false, 2, 3, true}),
    [](const testing::TestParamInfo<PrepareCase> &info) { return std::string(info.param.name); });

}  // namespace
