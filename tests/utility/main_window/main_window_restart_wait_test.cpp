// Restart of the open station on the virtual clock: the wait for it after
// the restart dialog ends as soon as discovery has reported the station
// back, whether it came back during the restart dialog or during the wait,
// and, for a station discovery listed all along, once it answers.
#include <string>

#include "app/host/main_window_ids.h"
#include "app/prefs/program_preferences.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_string.h"
#include "core/stores/prefs.h"
#include "station/common/station_constants.h"
#include "tests/utility/main_window/main_window_sim_fixture.h"

namespace {

// Longer than the restart dialog (30 s) and the wait (70 s).
constexpr uint64_t kLongerThanAnyDialogMs = 80000;
// Some of the restart dialog's time passes before the station is back.
constexpr uint64_t kIntoTheRestartMs = 5000;
// The wait looks at discovery every 2 s.
constexpr uint64_t kOneLookMs = 2500;

struct Case {
  const char *name;
  bool backDuringRestartDialog;
};

class MainWindowRestartWaitTest : public MainWindowSimTest {
 protected:
  void SetUp() override {
    MainWindowSimTest::SetUp();
    // The disk users' warning is answered already.
    ASSERT_EQ(Prefs_SetAppValue(kPrefWarnStationRestart, kKVBooleanTrue, kProgramPrefsDomain), 0);
  }
  void OpenManually() {
    // The station reports the password it takes, so the re-read needs no prompt.
    const char *password = StationConstants_Get()->factoryPassword;
    ASSERT_TRUE(SimProfile_Apply(&sim_, kSimProductSRP, password));
    KVOwned reported(KVStringCreateWithCString(nullptr, password, kKVStringEncodingUTF8));
    ASSERT_EQ(sim_.SetProperty(four_char_codes::C("syPW"), reported.get()), 0);
    StartAndList(kSimProductSRP);
    ASSERT_NO_FATAL_FAILURE(AdvertiseFollowingRestarts());
    ReadManually();
    ASSERT_TRUE(window_->manualMode);
    // Kept down (real time) until the test ends the downtime.
    sim_.SetRestartDowntime(60000);
  }
  void ComeBack() {
    sim_.EndDowntime();
    ASSERT_TRUE(sim_.WaitForRestarts(1));
  }
  // The wait closes by itself within withinMs (a failing run still ends it).
  static void ExpectWaitEnds(ProgressDialog *waiting, uint64_t withinMs, const char *why) {
    AdvanceUntilClosed(waiting, withinMs);
    EXPECT_TRUE(waiting->IsClosed()) << why;
    AdvanceUntilClosed(waiting, kLongerThanAnyDialogMs);
    EXPECT_FALSE(waiting->WasCancelled());
  }
  // Restart from the menu, its dialogs answered by the handlers queued
  // before; the station found is read again.
  void RestartAndExpectReadAgain() {
    ui::test::OnNextModal(FinishProgress);
    window_->SendMessage(WM_COMMAND, ID_RESTART);
    ui::test::Pump();
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
    EXPECT_TRUE(window_->manualMode) << "read again";
    EXPECT_NE(window_->session.GetHandle(), nullptr);
    EXPECT_FALSE(window_->busy);
  }
};

class MainWindowRestartTimingTest : public MainWindowRestartWaitTest,
                                    public testing::WithParamInterface<Case> {};

TEST_P(MainWindowRestartTimingTest, TheWaitEndsOnceDiscoveryReportedTheStationBack) {
  const Case &c = GetParam();
  OpenManually();
  ui::test::OnNextModal([&](CDialog *open) {
    auto *restarting = static_cast<ProgressDialog *>(open);
    EXPECT_EQ(restarting->Kind(), kProgressRestarting);
    ASSERT_TRUE(sim_.WaitForDown());
    ui::test::AdvanceClock(kIntoTheRestartMs);
    if (c.backDuringRestartDialog) ComeBack();
    AdvanceUntilClosed(restarting, kLongerThanAnyDialogMs);
    EXPECT_TRUE(restarting->IsClosed());
  });
  ui::test::OnNextModal([&](CDialog *open) {
    ProgressDialog *waiting = WaitDialog(open);
    if (!c.backDuringRestartDialog) {
      ui::test::AdvanceClock(kOneLookMs);
      EXPECT_FALSE(waiting->IsClosed()) << "the station was taken for back while it was gone";
      ComeBack();
    }
    ExpectWaitEnds(waiting, kOneLookMs, "the station back was not noticed");
  });
  RestartAndExpectReadAgain();
}

// Discovery keeps the station listed through its restart (no goodbye, no
// new report): the wait asks the station itself.
TEST_F(MainWindowRestartWaitTest, AStationListedAllAlongIsBackOnceItAnswers) {
  OpenManually();
  sim_.SetRestartObserver({});
  ui::test::OnNextModal([&](CDialog *open) {
    ASSERT_TRUE(sim_.WaitForDown());
    AdvanceUntilClosed(static_cast<ProgressDialog *>(open), kLongerThanAnyDialogMs);
  });
  ui::test::OnNextModal([&](CDialog *open) {
    ProgressDialog *waiting = WaitDialog(open);
    for (int look = 0; look < 3; ++look) ui::test::AdvanceClock(kOneLookMs);
    EXPECT_FALSE(waiting->IsClosed()) << "the station was taken for back while it was down";
    ComeBack();
    ExpectWaitEnds(waiting, 2 * kOneLookMs, "the station answering was not noticed");
  });
  RestartAndExpectReadAgain();
}

INSTANTIATE_TEST_SUITE_P(Restarts, MainWindowRestartTimingTest,
                         testing::Values(Case{"faster_than_the_restart_dialog", true},
                                         Case{"slower_than_the_restart_dialog", false}),
                         [](const testing::TestParamInfo<Case> &info) {
                           return std::string(info.param.name);
                         });

}  // namespace
