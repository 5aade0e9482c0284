// The main window after a write restarted the station it shows: the station
// is waited for in discovery, found again by its MAC and read with the
// password just written; one that does not come back is told. Also opening
// a station seen only in a wireless scan, which this computer cannot join.
#include <optional>
#include <string>

#include "app/alerts/error_dialog.h"
#include "app/prefs/saved_passwords.h"
#include "core/kv/kv_errors.h"
#include "station/common/station_constants.h"
#include "tests/utility/main_window/main_window_sim_fixture.h"
#include "tests/support/session_test_peer.h"

namespace {

using four_char_codes::C;

constexpr const char *kNewPassword = "fresh-secret";
// Longer than the wait for a restarted station (70 s).
constexpr uint64_t kLongerThanTheWaitMs = 80000;

class MainWindowRestartTest : public MainWindowSimTest {
 protected:
  // The station served, discovered, listed in the window and read into the
  // manual layout; discovery follows its restarts.
  void OpenManually() {
    Serve(StationConstants_Get()->factoryPassword);
    ASSERT_NO_FATAL_FAILURE(AdvertiseFollowingRestarts());
    ReadManually();
    ASSERT_TRUE(window_->manualMode);
  }
  // The new password written, as Update's worker writes it: with the gate
  // taken and the poller held, so the summary's status poll keeps off the
  // connection. The station restarts and is gone from discovery.
  void WriteNewPassword() { WriteAndRestart(C("syPW"), kNewPassword); }
  // The value written the same way.
  void WriteAndRestart(uint32_t code, const char *value) {
    sim_.SetRestartDowntime(60000);
    ASSERT_EQ(window_->session.SetString(code, value), 0);
    {
      SessionGate::Pass write = window_->session.BeginOperation(true);
      ASSERT_TRUE(write);
      ASSERT_EQ(window_->session.WriteConfiguration(), 0);
    }
    ASSERT_TRUE(sim_.WaitForDown());
    window_->SetAwaitedDevice(&listed_);
    window_->rereadPending = true;
  }
};

TEST_F(MainWindowRestartTest, TheRestartedStationIsFoundByMACAndReadWithItsNewPassword) {
  OpenManually();
  WriteNewPassword();
  bool waited = false;
  ui::test::OnNextModal([this, &waited](CDialog *open) {
    ComeBackDuringTheWait(open, 1);
    waited = true;
  });
  ui::test::OnNextModal(FinishProgress);
  window_->FindDeviceAfterRestart(&window_->session);
  ui::test::Pump();
  EXPECT_TRUE(waited);
  EXPECT_EQ(window_->operationResult, 0);
  EXPECT_EQ(window_->session.Password(), kNewPassword) << "read with the password written";
  EXPECT_NE(window_->session.GetHandle(), nullptr);
  EXPECT_TRUE(window_->manualMode);
  EXPECT_FALSE(window_->rereading);
  EXPECT_FALSE(window_->busy);
  EXPECT_EQ(window_->deviceList.GetNextItem(-1, LVNI_SELECTED), 0) << "the station found is selected";
  std::string name;
  EXPECT_EQ(window_->session.GetString(C("syNm"), name), 0);
}

// A configured station opened with its own password, remembered on this
// computer: the re-read after the restart logs in with the password written
// when the write changed it, else with the one the station was opened with.
struct ReReadCase {
  const char *name;
  uint32_t code;
  const char *value;
  const char *password;  // the station's after the restart
};
constexpr char kOwnPassword[] = "owner-secret";

class MainWindowReReadPasswordTest : public MainWindowRestartTest,
                                     public ::testing::WithParamInterface<ReReadCase> {};

TEST_P(MainWindowReReadPasswordTest, TheReReadLogsInWithTheNewPasswordOrElseTheOneOpenedWith) {
  const ReReadCase &c = GetParam();
  ASSERT_TRUE(SimProfile_Apply(&sim_, kSimProductSRP, kOwnPassword));
  ASSERT_NO_FATAL_FAILURE(StartAndList(kSimProductSRP));
  ASSERT_EQ(listed_.SetIntProperty(C("syFl"), 0, kModeDevice), 0);  // configured
  BaseStationConfigWin remembering;
  ASSERT_EQ(remembering.SetDevice(&listed_), 0);
  ASSERT_EQ(StoreBaseStationPassword(&remembering, KVSTR(kOwnPassword)), 0);
  ASSERT_NO_FATAL_FAILURE(AdvertiseFollowingRestarts());
  ReadManually();
  ASSERT_TRUE(window_->manualMode);
  ASSERT_EQ(window_->session.Password(), kOwnPassword);

  ASSERT_NO_FATAL_FAILURE(WriteAndRestart(c.code, c.value));
  ui::test::OnNextModal([this](CDialog *open) { ComeBackDuringTheWait(open, 1); });
  ui::test::OnNextModal(FinishProgress);
  window_->FindDeviceAfterRestart(&window_->session);
  ui::test::Pump();
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  EXPECT_EQ(window_->operationResult, 0) << "the station read again after its restart";
  EXPECT_EQ(window_->session.Password(), c.password);
  EXPECT_TRUE(window_->manualMode) << "the window stays on the station";
  EXPECT_NE(window_->session.GetHandle(), nullptr);
  std::string name;
  EXPECT_EQ(window_->session.GetString(C("syNm"), name), 0);
}

INSTANTIATE_TEST_SUITE_P(WhatTheWriteChanged, MainWindowReReadPasswordTest,
                         ::testing::Values(ReReadCase{"NameOnly", C("syNm"), "Loft", kOwnPassword},
                                           ReReadCase{"Password", C("syPW"), kNewPassword, kNewPassword}),
                         [](const ::testing::TestParamInfo<ReReadCase> &info) { return info.param.name; });

TEST_F(MainWindowRestartTest, AStationThatNeverComesBackIsToldAndTheAssistantShown) {
  OpenManually();
  WriteNewPassword();
  std::string alertText;
  ui::test::OnNextModal([](CDialog *open) { AdvanceUntilClosed(WaitDialog(open), kLongerThanTheWaitMs); });
  std::optional<AnimationStepper> stepper;
  ui::test::OnNextModal([&alertText, &stepper](CDialog *alert) {
    alertText = ui::test::Dump(alert);
    stepper.emplace();  // back to the list's layout once the alert is closed
    alert->EndDialog(IDOK);
  });
  window_->FindDeviceAfterRestart(&window_->session);
  stepper.reset();
  ui::test::Pump();
  EXPECT_NE(alertText.find("unable to find your Wendock wireless device after restarting"), std::string::npos)
      << alertText;
  EXPECT_FALSE(window_->manualMode);
  EXPECT_EQ(window_->manualSheet, nullptr);
  EXPECT_TRUE(window_->assistantPaneShown);
}

TEST_F(MainWindowRestartTest, CancellingTheWaitShowsNoAlert) {
  OpenManually();
  WriteNewPassword();
  std::optional<AnimationStepper> stepper;
  ui::test::OnNextModal([&stepper](CDialog *open) {
    WaitDialog(open);
    stepper.emplace();
    open->SendMessage(WM_COMMAND, IDCANCEL);
  });
  window_->FindDeviceAfterRestart(&window_->session);
  stepper.reset();
  ui::test::Pump();
  EXPECT_EQ(window_->operationResult, kCanceledErr);
  EXPECT_FALSE(window_->manualMode);
}

TEST_F(MainWindowRestartTest, AScannedStationThatIsNeverDiscoveredCannotBeOpened) {
  struct Case {
    const char *name;
    std::function<void()> open;
  };
  WendockUtilityWindow *window = window_;
  const Case cases[] = {
      {"Continue", [window] { window->OpenSelectedDeviceInAssistant(false); }},
      {"Manual Setup", [window] { window->OpenSelectedDeviceManually(false, false); }},
      {"a window of its own", [window] { window->OpenSelectedInNewWindow(); }},
  };
  BaseStation scanned;
  ASSERT_EQ(scanned.SetStringProperty(C("syNm"), "Loft", kModeDevice), 0);
  ASSERT_EQ(scanned.SetStringProperty(C("raMA"), "00:11:24:00:00:07", kModeDevice), 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A rescan during the wait drops the entries no wireless scan lists again.
    window_->AddListedDevice(&scanned);
    ASSERT_EQ(window_->deviceList.GetNextItem(-1, LVNI_SELECTED), 0);
    std::string alertText;
    ui::test::OnNextModal([](CDialog *open) { AdvanceUntilClosed(WaitDialog(open), kLongerThanTheWaitMs); });
    ui::test::OnNextModal([&alertText](CDialog *alert) {
      alertText = ui::test::Dump(alert);
      alert->EndDialog(IDOK);
    });
    c.open();
    ui::test::Pump();
    EXPECT_NE(alertText.find("Cannot connect to network"), std::string::npos) << alertText;
    EXPECT_FALSE(window_->manualMode);
    EXPECT_FALSE(window_->summaryMode);
    EXPECT_TRUE(window_->openWindows.empty());
  }
}

// A restart's progress dialog closing (a restart without re-reading) waits
// for the station and selects it, but reads nothing; other kinds do nothing.
TEST_F(MainWindowRestartTest, ARestartsProgressClosingFindsTheStationWithoutReadingIt) {
  OpenManually();
  WriteNewPassword();
  window_->rereadPending = false;
  window_->SendMessage(WM_WD_PROGRESS_CLOSED, kProgressWriting, 0);  // no wait dialog
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);

  ui::test::OnNextModal([this](CDialog *open) { ComeBackDuringTheWait(open, 1); });
  const size_t requestsBefore = sim_.Requests().size();
  window_->SendMessage(WM_WD_PROGRESS_CLOSED, kProgressRestarting, 0);
  ui::test::Pump();
  EXPECT_EQ(sim_.Requests().size(), requestsBefore) << "nothing read";
  EXPECT_TRUE(window_->manualMode);
  EXPECT_EQ(window_->deviceList.GetNextItem(-1, LVNI_SELECTED), 0);
}

// The station is reached over this computer's WLAN interface: after the
// restart the computer joins its network again (the network as the session's
// model names it), and only then waits for the station.
class MainWindowWirelessRestartTest : public MainWindowRestartTest {
 protected:
  MainWindowWirelessRestartTest() { GiveWirelessInterface("Orchard"); }

  // Opened over wlan0 and written, the rejoin decided as a restart's
  // preparation decides it.
  void OpenOverWirelessAndWrite() {
    ASSERT_NO_FATAL_FAILURE(OpenManually());
    SessionTestPeer::SetInterfaceName(window_->session, window_->assistant.wirelessInterfaceName());
    window_->computerWillRejoin = window_->assistant.ComputerWillRejoinNetwork(&window_->session);
    ASSERT_TRUE(window_->computerWillRejoin);
    ASSERT_NO_FATAL_FAILURE(WriteNewPassword());
    window_->SetAwaitedDevice(window_->session.GetHandle()->model);
  }
};

TEST_F(MainWindowWirelessRestartTest, TheComputerRejoinsTheNetworkBeforeWaitingForTheStation) {
  OpenOverWirelessAndWrite();
  std::vector<int32_t> kinds;
  ui::test::OnNextModal(JoinWhileDown("Orchard", &kinds));
  ui::test::OnNextModal([this, &kinds](CDialog *open) {
    kinds.push_back(static_cast<ProgressDialog *>(open)->Kind());
    ComeBackDuringTheWait(open, 1);
  });
  ui::test::OnNextModal(FinishProgress);
  window_->FindDeviceAfterRestart(&window_->session);
  ui::test::Pump();
  EXPECT_EQ(kinds, (std::vector<int32_t>{kProgressJoiningNetwork, kProgressWaitingForStation}));
  EXPECT_EQ(WlanConnects(), std::vector<std::u16string>{u"Orchard"});
  EXPECT_EQ(window_->operationResult, 0);
  EXPECT_EQ(window_->session.Password(), kNewPassword) << "read with the password written";
  EXPECT_TRUE(window_->manualMode);
}

TEST_F(MainWindowWirelessRestartTest, AJoinThatFailsIsNotWaitedAfterAndTheStationIsLost) {
  OpenOverWirelessAndWrite();
  std::vector<int32_t> kinds;
  ui::test::OnNextModal(JoinWhileDown(nullptr, &kinds));
  std::string alertText;
  std::optional<AnimationStepper> stepper;
  ui::test::OnNextModal([&alertText, &stepper](CDialog *alert) {
    alertText = ui::test::Dump(alert);
    stepper.emplace();
    alert->EndDialog(IDOK);
  });
  window_->FindDeviceAfterRestart(&window_->session);
  stepper.reset();
  ui::test::Pump();
  EXPECT_EQ(kinds, std::vector<int32_t>{kProgressJoiningNetwork}) << "no wait after the failed join";
  EXPECT_NE(alertText.find("unable to find your Wendock wireless device after restarting"), std::string::npos)
      << alertText;
  EXPECT_FALSE(window_->manualMode);
}

}  // namespace
