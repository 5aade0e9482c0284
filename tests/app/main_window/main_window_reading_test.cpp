// The main window reading a simulated station over loopback: the summary,
// and the password prompt on a wrong password.
#include <chrono>
#include <thread>

#include "platform/ui/ui_test_controls.h"
#include "app/firmware_upload/upload_firmware_dialog.h"
#include "app/password/less_secure_warning.h"
#include "platform/ui/ui_file_dialog.h"
#include "app/password/password_request_dialog.h"
#include "app/prefs/program_preferences.h"
#include "app/prefs/saved_passwords.h"
#include "core/stores/prefs.h"
#include "app/progress/progress_dialog.h"
#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"
#include "station/common/station_constants.h"
#include "station/model/base_station.h"
#include "station/session/session_messages.h"
#include "tests/app/main_window/main_window_sim_fixture.h"
#include "tests/sim/station/sim_profiles.h"
#include "tests/sim/station/sim_station.h"

namespace {

using four_char_codes::C;

// Runs reads of a station simulated on loopback through the main window and checks what they leave
// behind: the operation result, the layout mode and whether the session is still open. The tests
// first call Serve, which starts the simulator and fills listed_, then select a station, queue
// modal handlers and only then start the read. That order matters because the progress dialog
// takes the next queued handler when it opens. Handlers for dialogs that appear during the read
// are queued inside the progress dialog's handler, before FinishProgress pumps until that dialog
// closes.
constexpr UINT kManualSetupCommand = 32839;

class MainWindowReadingTest : public MainWindowSimTest {
 protected:
  // The password dialog answered with password, or cancelled without one.
  static void AnswerPassword(const char16_t *password) {
    // The lambda keeps a copy of the pointer, not of the text, and runs after this method has
    // returned. The text must therefore outlive the prompt, as the string literals in the case
    // tables do.
    ui::test::OnNextModal([password](CDialog *dialog) {
      if (!password) {
        dialog->EndDialog(IDCANCEL);
        return;
      }
      ui::test::Type(dialog->GetDlgItem(kPasswordFieldId), password);
      // Sending IDOK as a command runs the dialog's own OK handling, which takes the typed text.
      // Ending the dialog directly would skip that.
      dialog->SendMessage(WM_COMMAND, IDOK);
    });
  }

};

TEST_F(MainWindowReadingTest, ContinueReadsTheSelectedStationIntoTheSummary) {
  // The factory password lets the read through without a prompt, so the progress dialog needs the
  // only handler.
  Serve(StationConstants_Get()->factoryPassword);
  window_->SetSelectedDevice(&listed_);
  ui::test::OnNextModal(FinishProgress);
  window_->OpenSelectedDeviceInAssistant(false);
  ui::test::Pump();
  EXPECT_EQ(window_->operationResult, 0);
  EXPECT_TRUE(window_->summaryMode);
  EXPECT_FALSE(window_->manualMode);
  // The progress pointer must be cleared once its dialog has closed, or the window would keep
  // pointing at a finished dialog.
  EXPECT_EQ(window_->progress, nullptr);
  EXPECT_FALSE(window_->busy);
  EXPECT_NE(window_->session.GetHandle(), nullptr) << "the read station stays open";
  EXPECT_TRUE(Visible(1336)) << "Go Back";

  // Go Back from the first page returns to the list with the session closed.
  window_->OnGoBack();
  EXPECT_FALSE(window_->summaryMode);
  EXPECT_EQ(window_->session.GetHandle(), nullptr);
  EXPECT_FALSE(Visible(1336));
}

TEST_F(MainWindowReadingTest, AWrongPasswordAsksTheUserUntilTheReadSucceedsOrIsCancelled) {
  struct Case {
    const char *name;
    std::vector<const char16_t *> answers;  // null: Cancel
    int32_t result;
    bool summary;
  };
  const Case cases[] = {
      {"right at once", {u"secret"}, 0, true},
      {"wrong, then right", {u"guess", u"secret"}, 0, true},
      {"cancelled", {nullptr}, kCanceledErr, false},
  };
  // The station is started once and serves all the cases, so each case has to leave the window
  // back at the list.
  Serve("secret");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    window_->SetSelectedDevice(&listed_);
    // For "wrong, then right" two handlers wait in order: the first prompt gets "guess", the
    // station refuses it, and the second prompt gets "secret". An answer no prompt took would
    // still be counted as pending after the read.
    ui::test::OnNextModal([&c](CDialog *open) {
      // Each answer is queued before the prompt it answers opens.
      for (const char16_t *answer : c.answers) AnswerPassword(answer);
      FinishProgress(open);
    });
    window_->OpenSelectedDeviceInAssistant(false);
    ui::test::Pump();
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u) << "every prompt opened, and no alert";
    EXPECT_EQ(window_->operationResult, c.result);
    EXPECT_EQ(window_->summaryMode, c.summary);
    EXPECT_EQ(window_->readCancelled, !c.summary);
    // A cancelled read must not leave a half-opened session behind, so the handle is expected only
    // together with the summary.
    EXPECT_EQ(window_->session.GetHandle() != nullptr, c.summary);
    // Going back closes the session and returns to the list for the next case. A cancelled read
    // never left the list.
    if (c.summary) window_->OnGoBack();
  }
}

TEST_F(MainWindowReadingTest, AStationWithOnlyTheLessSecureLoginWarnsFirst) {
  struct Case {
    const char *name;
    bool warningTurnedOff;
    UINT answer;  // the warning's button; 0 when no warning may show
    int32_t result;
  };
  const Case cases[] = {
      {"continue", false, IDOK, 0},
      {"cancel", false, IDCANCEL, kCanceledErr},
      {"update firmware", false, kUpdateFirmwareButtonId, kCanceledErr},
      {"turned off", true, 0, 0},
  };
  Serve(StationConstants_Get()->factoryPassword, kSimProductExchange);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Prefs_SetAppValue(kPrefDontWarnLessSecure, c.warningTurnedOff ? kKVBooleanTrue : kKVBooleanFalse,
                                kProgramPrefsDomain),
              0);
    window_->SetSelectedDevice(&listed_);
    ui::test::OnNextModal([&c](CDialog *open) {
      if (c.answer != 0) {
        // Queued ahead of the handlers below because the warning is the first dialog to open
        // during the read. Handlers are used up in the order they were queued.
        ui::test::OnNextModal([&c](CDialog *warning) { warning->SendMessage(WM_COMMAND, c.answer); });
      }
      if (c.answer == kUpdateFirmwareButtonId) {
        // The firmware upload starts for the station: its chooser (this
        // product has no versions to offer), then its dialog, both cancelled.
        ui::test::OnNextModal([](CDialog *chooser) { ui::test::CancelFileDialog(chooser); });
        ui::test::OnNextModal([](CDialog *upload) {
          // Checks the dialog's type, so that some other dialog in this position, such as an error
          // alert, is not mistaken for the upload.
          EXPECT_NE(dynamic_cast<UploadFirmwareDialog *>(upload), nullptr);
          upload->EndDialog(IDCANCEL);
        });
      }
      FinishProgress(open);
    });
    window_->OpenSelectedDeviceInAssistant(false);
    ui::test::Pump();
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
    EXPECT_EQ(window_->operationResult, c.result);
    // Choosing the firmware update ends the read just as Cancel does, with kCanceledErr and no
    // summary.
    EXPECT_EQ(window_->summaryMode, c.result == 0);
    // secureLogin turns false when the user accepts the less secure login. With IDCANCEL or the
    // update button it is expected to stay true.
    EXPECT_EQ(window_->secureLogin, c.answer != IDOK && !c.warningTurnedOff) << "the less secure login was used";
    if (c.result == 0) window_->OnGoBack();
  }
}

TEST_F(MainWindowReadingTest, AStationThatCannotBeReachedIsToldWithTheErrorAndClosed) {
  Serve(StationConstants_Get()->factoryPassword);
  // Stopping the simulator after Serve leaves listed_ with an address where nothing answers any
  // more, so the read fails while connecting.
  sim_.Stop();
  window_->SetSelectedDevice(&listed_);
  bool alerted = false;
  ui::test::OnNextModal([&alerted](CDialog *open) {
    // The alert opens while the progress dialog's handler is still pumping, so its answer has to
    // be queued before FinishProgress.
    ui::test::OnNextModal([&alerted](CDialog *alert) {
      alerted = true;
      alert->EndDialog(IDOK);
    });
    FinishProgress(open);
  });
  window_->OpenSelectedDeviceInAssistant(false);
  ui::test::Pump();
  EXPECT_TRUE(alerted);
  // Only a failure is required here, not one particular error code.
  EXPECT_NE(window_->operationResult, 0);
  EXPECT_FALSE(window_->summaryMode);
  EXPECT_FALSE(window_->manualMode);
  EXPECT_EQ(window_->session.GetHandle(), nullptr);
}

TEST_F(MainWindowReadingTest, ManualSetupReadsIntoTheManualLayout) {
  Serve(StationConstants_Get()->factoryPassword);
  window_->SetSelectedDevice(&listed_);
  // Taken in the list layout, before the read, as the base for the height check at the end.
  const CRect listRect = WindowRect();
  HWND hwnd = window_->GetSafeHwnd();
  ui::test::OnNextModal([hwnd](CDialog *open) {
    // The read's message switches the layout, whose animation steps on the
    // virtual clock: the waiters are counted once the read's worker is done.
    MSG msg;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // PM_NOREMOVE only looks at the message. It stays in the queue, so the layout does not switch
    // yet, and the pump in FinishProgress handles it later.
    while (!PeekMessageW(&msg, hwnd, WM_WD_CONFIG_READ_DONE, WM_WD_CONFIG_READ_DONE, PM_NOREMOVE)) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the read never ended";
      std::this_thread::yield();
    }
    // Counts the threads already waiting on the virtual clock. With two of them, the checks for
    // one and two waiters succeed and the check for three fails at once, which leaves others at 2.
    size_t others = 0;
    while (SyncClock_WaitForWaiters(others + 1, 0)) ++others;
    // The animation waits on the virtual clock in this thread, so another thread has to advance
    // it. Before each step the stepper waits for one waiter more than others, which is the
    // animation itself. Advancing earlier would spend the step before the animation was waiting
    // for it.
    std::thread stepper([others] {
      for (int step = 0; step < kAnimationSteps; ++step) {
        if (!SyncClock_WaitForWaiters(others + 1, 10000)) return;
        SyncClock_Advance(kAnimationStepMs);
      }
    });
    FinishProgress(open);
    // The thread must be joined before the handler returns, since destroying a std::thread that is
    // still joinable ends the program.
    stepper.join();
  });
  window_->SendMessage(WM_COMMAND, kManualSetupCommand);
  ui::test::Pump();
  EXPECT_EQ(window_->operationResult, 0);
  EXPECT_TRUE(window_->manualMode);
  EXPECT_FALSE(window_->summaryMode);
  ASSERT_NE(window_->manualSheet, nullptr);
  EXPECT_EQ(WindowRect().Height(), listRect.Height() + kManualLayoutExtraHeight);
}

TEST_F(MainWindowReadingTest, AWrongRememberedPasswordIsForgottenAndTheFactoryPasswordTried) {
  Serve(StationConstants_Get()->factoryPassword);
  // Replaces the 0x40 that Serve put into the same property.
  ASSERT_EQ(listed_.SetIntProperty(C("syFl"), 0, kModeDevice), 0);  // advertised as configured
  // A second session for the same device, used only to store a password under this station and to
  // look it up afterwards.
  BaseStationConfigWin remembering;
  ASSERT_EQ(remembering.SetDevice(&listed_), 0);
  ASSERT_EQ(StoreBaseStationPassword(&remembering, KVSTR("outdated")), 0);
  window_->SetSelectedDevice(&listed_);
  ui::test::OnNextModal(FinishProgress);  // and no prompt
  window_->OpenSelectedDeviceInAssistant(false);
  ui::test::Pump();
  EXPECT_EQ(window_->operationResult, 0);
  EXPECT_TRUE(window_->summaryMode);
  std::string stored;
  // The outdated password must be gone, and the factory password that worked must not have been
  // stored in its place.
  EXPECT_EQ(window_->assistant.GetStoredPassword(&remembering, stored), kNotFoundErr) << stored;
}

// Two listed stations, the first read into the summary, then a click on the
// second while the window is busy or not.
class MainWindowLeavingTest : public MainWindowReadingTest, public testing::WithParamInterface<bool> {};

TEST_P(MainWindowLeavingTest, TheOpenStationStaysSelectedWhileItMayNotBeLeft) {
  const bool busy = GetParam();
  Serve(StationConstants_Get()->factoryPassword);
  // Copied after Serve has filled listed_, then given its own name and raMA so that the two list
  // entries differ.
  BaseStation other(listed_);
  ASSERT_EQ(other.SetStringProperty(C("syNm"), "Office", kModeDevice), 0);
  ASSERT_EQ(other.SetStringProperty(C("raMA"), "00:11:24:AB:CD:01", kModeDevice), 0);
  window_->AddListedDevice(&listed_);
  window_->AddListedDevice(&other);
  ASSERT_EQ(window_->SelectDevice(window_->devices[0]), 0);
  ui::test::OnNextModal(FinishProgress);
  window_->OpenSelectedDeviceInAssistant(false);
  ui::test::Pump();
  ASSERT_TRUE(window_->summaryMode);

  window_->busy = busy;  // leaving is refused while the station is busy
  ui::test::ClickListItem(&window_->deviceList, 1);
  // The click lands on row 1. While the window is busy the selection must be back on row 0, and
  // otherwise it moves to row 1.
  EXPECT_EQ(window_->deviceList.GetNextItem(-1, LVNI_SELECTED), busy ? 0 : 1);
  // Leaving the station ends the summary, so summary mode survives exactly when busy is true.
  EXPECT_EQ(window_->summaryMode, busy) << "the open station was left";
  // The test set this flag by hand, so it clears it again before the fixture takes the window
  // down.
  window_->busy = false;
}

INSTANTIATE_TEST_SUITE_P(BusyOrIdle, MainWindowLeavingTest, testing::Bool());

}  // namespace
