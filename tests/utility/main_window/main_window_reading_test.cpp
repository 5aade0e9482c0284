// The main window reading a simulated station over loopback: the summary,
// and the password prompt on a wrong password.
#include <atomic>
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/ui_test_controls.h"
#include "app/firmware_upload/upload_firmware_dialog.h"
#include "app/password/less_secure_warning.h"
#include "platform/ui/ui_file_dialog.h"
#include "app/alerts/error_dialog.h"
#include "app/password/password_request_dialog.h"
#include "app/prefs/program_preferences.h"
#include "app/prefs/saved_passwords.h"
#include "core/stores/prefs.h"
#include "app/progress/progress_dialog.h"
#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"
#include "platform/sync/sync_clock.h"
#include "station/common/station_constants.h"
#include "station/discovery/discovery.h"
#include "station/model/base_station.h"
#include "station/session/session_messages.h"
#include "station/wcp/wcp_message.h"
#include "app/host/main_window_ids.h"
#include "assistant/pages/reconfigure_page.h"
#include "manual/pages/config_page.h"
#include "manual/pages/config_property_sheet.h"
#include "manual/pages/page_codes.h"
#include "manual/sheet/manual_config_sheet.h"
#include "tests/utility/main_window/main_window_sim_fixture.h"
#include "tests/sim/station/sim_profiles.h"
#include "tests/sim/station/sim_station.h"
#include "tests/support/session_test_peer.h"

namespace {

using four_char_codes::C;

// Opens a simulated station on loopback from the main window and checks what each way of opening
// leaves behind: the result code, the mode shown, the session's handle, and the passwords asked
// for or stored. A test serves a station, selects it, queues handlers for the dialogs to come,
// starts the opening, and pumps messages before it checks. Handlers are queued first because the
// opening runs its progress dialog modally, and prompts or alerts open above that dialog. Tests
// that depend on waiting move the sync clock themselves, from a second thread where the opening or
// the click blocks the first.
class MainWindowReadingTest : public MainWindowSimTest {
 protected:
  // Lists the served station and other (made a station named Office) and
  // selects the first.
  void ListBesideOffice(BaseStation *other) {
    // The callers pass a copy of the served station, so this name and the raMA value are what set
    // the two entries apart. A failed ASSERT leaves only this helper, which is why callers wrap it
    // in ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(other->SetStringProperty(C("syNm"), "Office", kModeDevice), 0);
    ASSERT_EQ(other->SetStringProperty(C("raMA"), "00:11:24:AB:CD:01", kModeDevice), 0);
    window_->AddListedDevice(&listed_);
    window_->AddListedDevice(other);
    // The selection starts on the first station because the tests that use this helper then click
    // row 1 to leave it.
    ASSERT_EQ(window_->SelectDevice(window_->devices[0]), 0);
  }
};

TEST_F(MainWindowReadingTest, ContinueReadsTheSelectedStationIntoTheSummary) {
  Serve(StationConstants_Get()->factoryPassword);
  window_->SetSelectedDevice(&listed_);
  ui::test::OnNextModal(FinishProgress);
  window_->OpenSelectedDeviceInAssistant(false);
  // Handles what the opening left posted, so that the checks see the settled window.
  ui::test::Pump();
  EXPECT_EQ(window_->operationResult, 0);
  EXPECT_TRUE(window_->summaryMode);
  EXPECT_FALSE(window_->manualMode);
  EXPECT_EQ(window_->progress, nullptr);
  // A window left busy would refuse to let its station be left.
  EXPECT_FALSE(window_->busy);
  EXPECT_NE(window_->session.GetHandle(), nullptr) << "the read station stays open";
  EXPECT_TRUE(Visible(1336)) << "Go Back";

  // Go Back from the first page returns to the list with the session closed.
  window_->OnGoBack();
  EXPECT_FALSE(window_->summaryMode);
  EXPECT_EQ(window_->session.GetHandle(), nullptr);
  EXPECT_FALSE(Visible(1336));
}

// All cases run against one station whose password is "secret". In "wrong, then right" two answers
// are queued: the first prompt gets "guess", the station refuses it, the second prompt gets
// "secret", and the opening ends with 0 in the summary. In "cancelled" the single null answer ends
// it with kCanceledErr.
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
  Serve("secret");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    window_->SetSelectedDevice(&listed_);
    ui::test::OnNextModal([&c](CDialog *open) {
      // Each answer is queued before the prompt it answers opens.
      for (const char16_t *answer : c.answers) AnswerPassword(answer);
      // Runs the read inside the progress dialog, so the prompts open above it and take the
      // answers queued just before, in order.
      FinishProgress(open);
    });
    window_->OpenSelectedDeviceInAssistant(false);
    ui::test::Pump();
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u) << "every prompt opened, and no alert";
    EXPECT_EQ(window_->operationResult, c.result);
    EXPECT_EQ(window_->summaryMode, c.summary);
    EXPECT_EQ(window_->readCancelled, !c.summary);
    // The session stays open exactly when the summary is shown; a cancelled read must leave no
    // handle behind.
    EXPECT_EQ(window_->session.GetHandle() != nullptr, c.summary);
    // Go Back closes the session, so the next case starts from the list. The cancelled case has no
    // summary to leave.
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
  // One station serves the four cases; it offers the less secure login and no other.
  Serve(StationConstants_Get()->factoryPassword, kSimProductExchange);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The consent is written for each case, so no case depends on what an earlier one stored.
    ASSERT_NO_FATAL_FAILURE(StoreLessSecureConsent(c.warningTurnedOff));
    window_->SetSelectedDevice(&listed_);
    ui::test::OnNextModal([&c](CDialog *open) {
      if (c.answer != 0) {
        // Queued from within the progress dialog's handler, so it meets the next dialog to open,
        // the warning. With an answer of 0 nothing is queued, as that case expects no warning.
        ui::test::OnNextModal([&c](CDialog *warning) { warning->SendMessage(WM_COMMAND, c.answer); });
      }
      // Only the firmware button leads on to an upload, so only that case arranges for one to be
      // cancelled. The opening then ends with kCanceledErr, just as it does for Cancel.
      if (c.answer == kUpdateFirmwareButtonId) CancelChosenFirmwareUpload();
      FinishProgress(open);
    });
    window_->OpenSelectedDeviceInAssistant(false);
    ui::test::Pump();
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
    EXPECT_EQ(window_->operationResult, c.result);
    EXPECT_EQ(window_->summaryMode, c.result == 0);
    // The flag drops only when the less secure login was agreed to. "continue" answers IDOK,
    // giving false; "cancel" and "update firmware" answer otherwise with the warning on, giving
    // true; "turned off" has answer 0, which is not IDOK, but its stored consent makes the result
    // false.
    EXPECT_EQ(window_->secureLogin, c.answer != IDOK && !c.warningTurnedOff) << "the less secure login was used";
    if (c.result == 0) window_->OnGoBack();
  }
}

// A host that copies the MACs of a station read by SRP before, from an
// address of its own, and refuses SRP (status -7): the consent stored for
// the station does not cover it. The warning asks again, and without the
// user's answer the host gets nothing of the less secure login, so never
// the saved password.
TEST_F(MainWindowReadingTest, AHostCopyingAStationThatLoggedInBySRPIsWarnedAboutAndGetsNoSavedPassword) {
  // The password doubles as a marker: the requests the copying host receives are searched for this
  // text at the end.
  constexpr char kSaved[] = "saved secret";
  Serve(kSaved);
  ASSERT_EQ(listed_.SetIntProperty(C("syFl"), 0, kModeDevice), 0);  // advertised as configured
  // A second configuration set to the same station, used only to store its password. The window's
  // own session is not touched and must find the password by itself.
  BaseStationConfigWin remembering;
  ASSERT_EQ(remembering.SetDevice(&listed_), 0);
  ASSERT_EQ(StoreBaseStationPassword(&remembering, KVSTR(kSaved)), 0);
  // Consent is in place before the first read, so a warning later on shows that it was not taken
  // to cover the other host.
  ASSERT_NO_FATAL_FAILURE(StoreLessSecureConsent(true));
  window_->SetSelectedDevice(&listed_);
  ui::test::OnNextModal(FinishProgress);  // no prompt: the saved password opens it
  window_->OpenSelectedDeviceInAssistant(false);
  ui::test::Pump();
  ASSERT_EQ(window_->operationResult, 0);
  ASSERT_TRUE(window_->summaryMode);
  window_->OnGoBack();
  // The station's own simulation ends here, so from now on only the copying host answers.
  sim_.Stop();

  SimStation impostor;
  ASSERT_TRUE(SimProfile_Apply(&impostor, kSimProductSRP, "whatever it likes"));
  // The host advertises the SRP product below but accepts only the exchange and plain logins, so
  // an SRP attempt has to fail.
  impostor.SetLogins(kSimLoginExchange | kSimLoginPlain);
  ASSERT_EQ(impostor.Start("127.0.0.1", 0), 0);
  BaseStation copied;
  // Name, version and both MACs are taken from the listed station, which leaves the address as the
  // difference the user cannot see.
  for (uint32_t code : {C("syNm"), C("syVs"), C("raMA"), C("waMA")}) {
    std::string text;
    ASSERT_EQ(listed_.GetStringProperty(code, &text, kModeDevice), 0);
    ASSERT_EQ(copied.SetStringProperty(code, text.c_str(), kModeDevice), 0);
  }
  ASSERT_EQ(copied.SetIntProperty(C("syWD"), static_cast<int32_t>(kSimProductSRP), kModeDevice), 0);
  ASSERT_EQ(copied.SetIntProperty(C("syFl"), 0, kModeDevice), 0);
  ASSERT_EQ(copied.AddAddress(impostor.Entry().c_str(), 0), 0);
  copied.sourceFlags = kStationSourceDiscovery;

  window_->SetSelectedDevice(&copied);
  bool warned = false;
  ui::test::OnNextModal([&warned](CDialog *open) {
    ui::test::OnNextModal([&warned](CDialog *asked) {
      // Records whether the dialog is the less secure warning and not, say, a password prompt.
      // Either way it is cancelled, so the opening ends and the result is kCanceledErr.
      warned = dynamic_cast<WarnAboutLessSecureWCPDialog *>(asked) != nullptr;
      asked->SendMessage(WM_COMMAND, IDCANCEL);
    });
    FinishProgress(open);
  });
  window_->OpenSelectedDeviceInAssistant(false);
  ui::test::Pump();
  EXPECT_TRUE(warned) << "the less secure login was not asked about again";
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  EXPECT_EQ(window_->operationResult, kCanceledErr);
  std::vector<SimRequest> received = impostor.Requests();
  // Without this check the loop below would also pass if the window had never contacted the host
  // at all.
  EXPECT_FALSE(received.empty()) << "the host was never asked for SRP";
  for (const SimRequest &request : received) {
    EXPECT_FALSE(SimRequest_IsLessSecure(request)) << "command " << request.command;
    EXPECT_FALSE(impostor.Carries(request, kSaved)) << "command " << request.command;
  }
}

TEST_F(MainWindowReadingTest, AStationThatCannotBeReachedIsToldWithTheErrorAndClosed) {
  Serve(StationConstants_Get()->factoryPassword);
  // The listed station keeps its address while nothing answers there any more, so the connection
  // itself fails, before any question of a password.
  sim_.Stop();
  window_->SetSelectedDevice(&listed_);
  bool alerted = false;
  ui::test::OnNextModal([&alerted](CDialog *open) {
    // The alert opens while the progress dialog is still up, so its handler is queued from inside
    // the progress dialog's handler.
    ui::test::OnNextModal([&alerted](CDialog *alert) {
      alerted = true;
      alert->EndDialog(IDOK);
    });
    FinishProgress(open);
  });
  window_->OpenSelectedDeviceInAssistant(false);
  ui::test::Pump();
  EXPECT_TRUE(alerted);
  // Which error it is does not matter here, only that the failure is kept as the result.
  EXPECT_NE(window_->operationResult, 0);
  EXPECT_FALSE(window_->summaryMode);
  EXPECT_FALSE(window_->manualMode);
  EXPECT_EQ(window_->session.GetHandle(), nullptr);
}

// Each case advertises a station without one of its values. For "syVs" the station has its name,
// both MACs and its flags but no version. The read must still end in the summary, since it gets
// the values from the station itself.
TEST_F(MainWindowReadingTest, AStationAdvertisingFewerValuesIsReadAllTheSame) {
  Serve(StationConstants_Get()->factoryPassword);
  struct Case {
    const char *name;
    uint32_t missing;
  };
  const Case cases[] = {{"waMA", C("waMA")}, {"syVs", C("syVs")}, {"syFl", C("syFl")}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    BaseStation advertised;
    // Sets a value unless it is the one this case leaves out. A failed ASSERT in here returns from
    // the lambda only, not from the test.
    auto text = [&](uint32_t code, const char *value) {
      if (code != c.missing) {
        ASSERT_EQ(advertised.SetStringProperty(code, value, kModeDevice), 0);
      }
    };
    ASSERT_EQ(advertised.SetIntProperty(C("syWD"), static_cast<int32_t>(kSimProductSRP), kModeDevice), 0);
    text(C("syNm"), "Attic");
    text(C("raMA"), "00:11:24:AB:CD:EF");
    text(C("waMA"), "00:11:24:AB:CD:F0");
    text(C("syVs"), "7.6.1");
    if (c.missing != C("syFl")) {
      ASSERT_EQ(advertised.SetIntProperty(C("syFl"), 0x40, kModeDevice), 0);
    }
    // Points at the running simulation, so the station differs from the served one only in what it
    // advertises.
    ASSERT_EQ(advertised.AddAddress(sim_.Entry().c_str(), 0), 0);
    advertised.sourceFlags = kStationSourceDiscovery;
    window_->SetSelectedDevice(&advertised);
    ui::test::OnNextModal(FinishProgress);
    window_->OpenSelectedDeviceInAssistant(false);
    ui::test::Pump();
    // The one queued handler is FinishProgress; if it is still pending, the progress dialog never
    // opened.
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u) << "the read never started";
    EXPECT_EQ(window_->operationResult, 0);
    EXPECT_TRUE(window_->summaryMode);
    ui::test::Pump();
    if (window_->summaryMode) window_->OnGoBack();
    // The advertised station ends with this pass of the loop, so the window must stop referring to
    // it first.
    window_->SetSelectedDevice(nullptr);
  }
}

TEST_F(MainWindowReadingTest, AReadThatCannotStartIsTold) {
  Serve(StationConstants_Get()->factoryPassword);
  window_->SetSelectedDevice(&listed_);
  // An operation of the session that does not end: the read waits for it in
  // vain, as long as the session lets it wait.
  SessionGate::Pass running = SessionTestPeer::Gate(window_->session).Take(0);
  // If the gate was already taken, the read would be waiting for something else and the test would
  // prove nothing. The pass is kept until the test ends, so the read cannot get it.
  ASSERT_TRUE(running);
  std::string code;
  ui::test::OnNextModal([&code](CDialog *alert) {
    CString text;
    GetControlText(alert, IDC_ERROR_CODE, &text);
    code = text.ToUtf8();
    alert->EndDialog(IDOK);
  });
  // Counted before the read starts, so that its wait can be told from those already there: with
  // none waiting, the thread below looks for one.
  const size_t others = SyncClock_WaiterCount();
  // The opening blocks this thread while it waits for the gate, so another one has to move the
  // clock. It moves it only once the new waiter is there; time advanced earlier would not count
  // for a wait that begins later. The advance is exactly the longest the session waits for its
  // gate.
  std::thread clock([others] {
    if (SyncClock_WaitForWaiters(others + 1, 10000)) SyncClock_Advance(BaseStationConfigWin::kIdleGateWaitMs);
  });
  window_->OpenSelectedDeviceInAssistant(false);
  clock.join();
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u) << "nothing told why the station did not open";
  // An error code in the alert shows that the user is told why, not merely that something failed.
  EXPECT_NE(code, "");
  EXPECT_FALSE(window_->summaryMode);
  EXPECT_FALSE(window_->busy);
}

TEST_F(MainWindowReadingTest, ManualSetupReadsIntoTheManualLayout) {
  Serve(StationConstants_Get()->factoryPassword);
  window_->SetSelectedDevice(&listed_);
  // Measured before the opening, because the manual layout makes the window taller by a fixed
  // amount.
  const CRect listRect = WindowRect();
  ReadManually();
  EXPECT_EQ(window_->operationResult, 0);
  EXPECT_TRUE(window_->manualMode);
  EXPECT_FALSE(window_->summaryMode);
  ASSERT_NE(window_->manualSheet, nullptr);
  EXPECT_EQ(WindowRect().Height(), listRect.Height() + kManualLayoutExtraHeight);
}

// Every Manual Setup opening makes the sheet's pictures again (the status
// light among them); they share their icons, so the layer holds as many
// icons after each opening as after the first.
TEST_F(MainWindowReadingTest, ManualSetupOpeningsMakeNoNewIcons) {
  Serve(StationConstants_Get()->factoryPassword);
  window_->SetSelectedDevice(&listed_);
  std::vector<size_t> icons;
  for (int opening = 0; opening < 4; ++opening) {
    ReadManually();
    ASSERT_TRUE(window_->manualMode);
    icons.push_back(ui::test::IconCount());
    // Back to the assistant with the session closed, so the next round goes through a whole
    // opening and makes the sheet's pictures again.
    window_->ShowAssistantPane();
    window_->session.Close();
    ui::test::Pump();
  }
  // The four counts are compared with four copies of the first, so a mismatch prints them all and
  // shows whether they grow with each opening.
  EXPECT_EQ(icons, std::vector<size_t>(icons.size(), icons[0]));
}

TEST_F(MainWindowReadingTest, TheManualSheetIsShownWithThePagesFilledForIt) {
  Serve(StationConstants_Get()->factoryPassword);
  window_->SetSelectedDevice(&listed_);
  // Gives the window handle of the station name's row, or null while the sheet, a page or the row
  // does not exist. The handle stands for one filling of the page: a row made again would have
  // another handle.
  auto nameRow = [this]() -> HWND {
    ConfigPage *wendock = window_->manualSheet ? window_->manualSheet->GetPageByCode(kPageWendock) : nullptr;
    ConfigPage *summary = wendock ? wendock->GetSubPage(kPageWendock) : nullptr;
    CWnd *row = summary ? summary->layoutManager.FindControlForCode(C("syNm")) : nullptr;
    return row ? row->GetSafeHwnd() : nullptr;
  };
  // Only the read's message is handled inside the progress dialog: the
  // sheet is made and filled, its show still posted.
  HWND filled = nullptr;
  HWND hwnd = window_->GetSafeHwnd();
  ui::test::OnNextModal([&](CDialog *) {
    MSG msg;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The filter takes only the read's end message from the queue and leaves the others there,
    // among them the one that shows the sheet. A plain pump would handle both, and the moment in
    // between could not be seen.
    while (!PeekMessageW(&msg, hwnd, WM_WD_CONFIG_READ_DONE, WM_WD_CONFIG_READ_DONE, PM_REMOVE)) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the read never ended";
      std::this_thread::yield();
    }
    {
      // Handling the message changes the window to the manual layout, whose animation waits on the
      // sync clock. The stepper moves that clock for as long as the dispatch runs.
      AnimationStepper stepper;
      DispatchMessageW(&msg);
    }
    // Taken after the pages were filled and before the sheet is shown, to be compared with the row
    // found once it is visible.
    filled = nameRow();
  });
  window_->SendMessage(WM_COMMAND, kManualSetupCommand);
  // Delivers the show that was left posted.
  ui::test::Pump();
  ASSERT_NE(filled, nullptr);
  ASSERT_TRUE(window_->manualSheet->IsWindowVisible());
  ConfigPage *wendock = window_->manualSheet->GetPageByCode(kPageWendock);
  EXPECT_EQ(window_->manualSheet->GetActivePage(), wendock);
  EXPECT_EQ(wendock->GetSubPageSheet()->GetActivePage(), wendock->GetSubPage(kPageWendock));
  EXPECT_EQ(nameRow(), filled) << "the pages were filled once more as the sheet was shown";
  EXPECT_FALSE(window_->session.HasUnsavedChanges()) << "showing the sheet stored something";
}

// The read leaves its connection closed, and the summary shown at the end of
// the opening polls the status at once: the opening logs in twice. The poll
// keeps its connection, so its later rounds log in no more.
TEST_F(MainWindowReadingTest, ManualSetupLogsInForTheReadAndForTheSummarysFirstStatusPoll) {
  Serve(StationConstants_Get()->factoryPassword);
  window_->SetSelectedDevice(&listed_);
  // The poll asks for this one code and nothing else, so a request with exactly this list is
  // counted as a poll and the read's own requests are not.
  const std::vector<uint32_t> statusAlone{C("sySt")};
  auto count = [this](const std::function<bool(const SimRequest &)> &which) {
    const std::vector<SimRequest> requests = sim_.Requests();
    return std::count_if(requests.begin(), requests.end(), which);
  };
  // Each login is two rounds of the secure exchange.
  auto logins = [&] { return count([](const SimRequest &r) { return r.command == kSimCommandSRP; }) / 2; };
  auto statusPolls = [&] {
    return count([&](const SimRequest &r) { return r.command == kWCPCommandGetProperties && r.codes == statusAlone; });
  };
  auto statusText = [this] {
    ConfigPage *summary = window_->manualSheet->GetPageByCode(kPageWendock)->GetSubPage(kPageWendock);
    CWnd *row = summary->layoutManager.FindControlForCode(C("bsSS"));
    CString text;
    // The row may be missing; the text is then empty, and the waiting loop below simply tries
    // again.
    if (row) row->GetWindowText(text);
    return text.ToUtf8();
  };

  ReadManually();
  ASSERT_TRUE(window_->manualMode);
  // The poll's round holds the session's gate until its answer is in.
  ASSERT_TRUE(PumpUntil([&] { return statusPolls() == 1 && SessionTestPeer::IsIdle(window_->session); }));
  EXPECT_EQ(logins(), 2) << "the read's and the first status poll's";
  EXPECT_EQ(statusText(), "Normal");

  // The next round, a quiet station's 10 s on, shows what the station reports then.
  ASSERT_TRUE(SimProfile_SetProblems(&sim_, {C("abcd"), C("rdNS")}));
  ASSERT_TRUE(PumpUntil([&] {
    if (statusText() == "2 problems were found") return true;
    // The clock moves in steps of one second, and only while something waits on it, so the 10 s
    // round comes due after about ten steps. The text is checked before each step, so the clock
    // stops once the second answer is shown and no third poll falls due.
    if (SyncClock_WaitForWaiters(1, 10)) SyncClock_Advance(1000);
    return false;
  }));
  EXPECT_EQ(statusPolls(), 2);
  EXPECT_EQ(logins(), 2) << "a later round logged in again";
}

TEST_F(MainWindowReadingTest, AWrongRememberedPasswordIsForgottenAndTheFactoryPasswordTried) {
  Serve(StationConstants_Get()->factoryPassword);
  ASSERT_EQ(listed_.SetIntProperty(C("syFl"), 0, kModeDevice), 0);  // advertised as configured
  BaseStationConfigWin remembering;
  // The password is stored for the same station through a separate configuration, which is also
  // used at the end to ask what is still stored.
  ASSERT_EQ(remembering.SetDevice(&listed_), 0);
  ASSERT_EQ(StoreBaseStationPassword(&remembering, KVSTR("outdated")), 0);
  window_->SetSelectedDevice(&listed_);
  ui::test::OnNextModal(FinishProgress);  // and no prompt
  window_->OpenSelectedDeviceInAssistant(false);
  ui::test::Pump();
  EXPECT_EQ(window_->operationResult, 0);
  EXPECT_TRUE(window_->summaryMode);
  std::string stored;
  // The refused password is gone, and the factory password that opened the station was not stored
  // in its place.
  EXPECT_EQ(window_->assistant.GetStoredPassword(&remembering, stored), kNotFoundErr) << stored;
}

// Two listed stations, the first read into the summary, then a click on the
// second while the window is busy or not.
class MainWindowLeavingTest : public MainWindowReadingTest, public testing::WithParamInterface<bool> {};

// A click on the second row is a request to leave the open station. When busy, the selection
// returns to row 0 and the summary stays; when idle, row 1 is selected and the summary is gone.
TEST_P(MainWindowLeavingTest, TheOpenStationStaysSelectedWhileItMayNotBeLeft) {
  const bool busy = GetParam();
  Serve(StationConstants_Get()->factoryPassword);
  BaseStation other(listed_);
  ASSERT_NO_FATAL_FAILURE(ListBesideOffice(&other));
  ui::test::OnNextModal(FinishProgress);
  window_->OpenSelectedDeviceInAssistant(false);
  ui::test::Pump();
  ASSERT_TRUE(window_->summaryMode);

  window_->busy = busy;  // leaving is refused while the station is busy
  ui::test::ClickListItem(&window_->deviceList, 1);
  EXPECT_EQ(window_->deviceList.GetNextItem(-1, LVNI_SELECTED), busy ? 0 : 1);
  EXPECT_EQ(window_->summaryMode, busy) << "the open station was left";
  // The flag was set by hand, so it is cleared by hand before the window is torn down.
  window_->busy = false;
}

INSTANTIATE_TEST_SUITE_P(BusyOrIdle, MainWindowLeavingTest, testing::Bool());

// An assistant page with a More Info key of its own, or its own handling.
class MoreInfoPage : public AssistantConfigPage {
 public:
  MoreInfoPage() : AssistantConfigPage(C("Test"), IDD_ASSISTANT_PAGE) {}
  // An empty key makes the window call OnMoreInfo; any other key shows the explanation it names.
  CString MoreInfoKey() const override { return key; }
  CString MoreInfoTitle() const override { return title; }
  void OnMoreInfo() override { ++ownHandling; }
  // Returning false keeps the user on the page, which is how the test refuses Manual Setup.
  bool ValidateAndChooseNext(uint32_t *nextPageId) override {
    *nextPageId = 0;
    return acceptable;
  }
  CString key, title;
  int ownHandling = 0;
  bool acceptable = true;
};

TEST_F(MainWindowReadingTest, TheSummaryIsThePasswordPageForAnUnconfiguredStation) {
  struct Case {
    const char *name;
    int32_t flags;
    uint32_t page;
  };
  const Case cases[] = {
      {"configured", 0, C("Reco")},
      {"unconfigured", 0x40, C("BaPW")},
  };
  Serve(StationConstants_Get()->factoryPassword);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    KVOwned flags(KVNumberCreate(nullptr, kKVNumberSInt32Type, &c.flags));
    // The flags change on the station and not in what it advertises, so the page chosen follows
    // the value that was read: 0 gives "Reco" and 0x40 gives "BaPW".
    ASSERT_EQ(sim_.SetProperty(C("syFl"), flags.get()), 0);
    window_->SetSelectedDevice(&listed_);
    ui::test::OnNextModal(FinishProgress);
    window_->OpenSelectedDeviceInAssistant(false);
    ui::test::Pump();
    ASSERT_TRUE(window_->summaryMode);
    AssistantConfigPage *page = window_->assistant.ActiveAssistantPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->pageId(), c.page);
    if (c.page == C("Reco")) {
      // The choice between changing some settings and starting over.
      EXPECT_NE(ui::test::Dump(page).find("is already set up and is not reporting any problems"), std::string::npos);
      EXPECT_NE(page->GetDlgItem(IDC_RECONFIGURE_SELECTED), nullptr);
      EXPECT_NE(page->GetDlgItem(IDC_RECONFIGURE_START_OVER), nullptr);
    } else {
      // A new station's name field, with the name the page proposes for it.
      EXPECT_NE(page->GetDlgItem(C("syNm")), nullptr) << "the station's name field";
    }
    // The summary is the one page after the welcome: Go Back leaves it.
    window_->OnGoBack();
    EXPECT_FALSE(window_->summaryMode);
    EXPECT_TRUE(window_->assistant.IsWelcomePageActive());
  }
}

TEST(MoreInfoTextsTest, TheKeyNamesTheExplanationAndItsTitleWithTheProductPutIn) {
  struct Case {
    const char16_t *key;
    const char16_t *titleText;
    const char16_t *title;
    const char16_t *message;
  };
  const Case cases[] = {
      {u"InternetMoreInfo", u"", u"Connecting to the Internet",
       u"Choose how this Base connects to the Internet. Your Internet service provider can tell you whether you "
       u"use DHCP, a static address, PPPoE or a modem."},
      {u"NameMoreInfo", u"Given by the page", u"Network and Device Names", u"Given by the page"},
      {u"MigrateDiskHeader", u"Given by the page", u"Move Disk", u"Given by the page"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(CString(c.key).ToUtf8());
    CString title, message;
    // The title comes from the key. The text passed second becomes the message when it is not
    // empty; when it is empty, the key's own explanation is used with the product put in, here
    // "Choose how this Base connects".
    MoreInfoTexts(c.key, c.titleText, u"Base", &title, &message);
    EXPECT_EQ(title.ToUtf8(), CString(c.title).ToUtf8());
    EXPECT_EQ(message.ToUtf8(), CString(c.message).ToUtf8());
  }
}

TEST_F(MainWindowReadingTest, MoreInfoOnASummaryPageShowsItsExplanationOrRunsItsOwnHandling) {
  Serve(StationConstants_Get()->factoryPassword);
  window_->SetSelectedDevice(&listed_);
  ui::test::OnNextModal(FinishProgress);
  window_->OpenSelectedDeviceInAssistant(false);
  ui::test::Pump();
  ASSERT_TRUE(window_->summaryMode);
  // Pages live on the heap: the assistant frees a page it removes.
  auto *added = new MoreInfoPage;
  MoreInfoPage &page = *added;
  window_->assistant.AddPage(added);
  ASSERT_TRUE(window_->assistant.SetActivePage(added));
  CWnd *button = window_->GetDlgItem(IDC_MORE_INFO);
  auto clickMoreInfo = [&] {
    // Sends the command with the button's handle, as a click on it would.
    window_->SendMessage(WM_COMMAND, IDC_MORE_INFO, reinterpret_cast<LPARAM>(button->GetSafeHwnd()));
  };

  page.key = u"InternetMoreInfo";
  std::string shown;
  ui::test::OnNextModal([&shown](CDialog *alert) {
    shown = ui::test::Dump(alert);
    alert->EndDialog(IDOK);
  });
  clickMoreInfo();
  EXPECT_NE(shown.find("Connecting to the Internet"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Choose how this "), std::string::npos) << shown;
  // A "%s" left in the text would mean that the product's name was not put in.
  EXPECT_EQ(shown.find("%s"), std::string::npos) << shown;
  EXPECT_EQ(page.ownHandling, 0);

  page.key = CString();
  clickMoreInfo();  // no alert
  EXPECT_EQ(page.ownHandling, 1);
  EXPECT_FALSE(window_->manualMode) << "More Info is not Manual Setup here";

  // Manual Setup from the summary asks the page first; a refusal keeps it.
  page.acceptable = false;
  window_->SendMessage(WM_COMMAND, kManualSetupCommand);
  EXPECT_FALSE(window_->manualMode);
  EXPECT_TRUE(window_->summaryMode);
  // Frees the page, so neither the pointer nor the reference to it may be used after this.
  window_->assistant.RemovePage(added);
}

// The three modes with a station listed and read: list, summary, manual.
TEST_F(MainWindowReadingTest, ScreenshotsOfTheThreeModes) {
  Serve(StationConstants_Get()->factoryPassword);
  BaseStation other(listed_);
  ASSERT_EQ(other.SetStringProperty(C("syNm"), "Office", kModeDevice), 0);
  ASSERT_EQ(other.SetStringProperty(C("raMA"), "00:11:24:AB:CD:01", kModeDevice), 0);
  ASSERT_EQ(other.SetIntProperty(C("syFl"), 0, kModeDevice), 0);
  window_->AddListedDevice(&listed_);
  window_->AddListedDevice(&other);
  ASSERT_EQ(window_->SelectDevice(window_->devices[0]), 0);
  ui::test::Pump();
  EXPECT_TRUE(ui::test::Screenshot(window_, ScreenshotPath("main_window_mode_list.png")));

  ui::test::OnNextModal(FinishProgress);
  CWnd *continueButton = window_->GetDlgItem(IDC_CONTINUE);
  window_->SendMessage(WM_COMMAND, IDC_CONTINUE, reinterpret_cast<LPARAM>(continueButton->GetSafeHwnd()));
  ui::test::Pump();
  ASSERT_TRUE(window_->summaryMode);
  EXPECT_TRUE(ui::test::Screenshot(window_, ScreenshotPath("main_window_mode_summary.png")));

  {
    // Lives only as long as the command, whose change of layout is animated and needs the clock
    // moved.
    AnimationStepper stepper;
    window_->SendMessage(WM_COMMAND, kManualSetupCommand);
  }
  ui::test::Pump();
  ASSERT_TRUE(window_->manualMode);
  EXPECT_TRUE(ui::test::Screenshot(window_, ScreenshotPath("main_window_mode_manual.png")));
}

TEST_F(MainWindowReadingTest, ChoosingAnotherStationAfterManualModeShowsTheListAsAtStart) {
  Serve(StationConstants_Get()->factoryPassword);
  BaseStation other(listed_);
  ASSERT_NO_FATAL_FAILURE(ListBesideOffice(&other));
  ui::test::Pump();
  // What the pane's buttons show: the visible ones, enabled or not, where
  // and titled.
  auto buttons = [&] {
    std::string shown;
    for (UINT id : {IDC_GO_BACK, IDC_CONTINUE, IDC_MORE_INFO}) {
      if (!Visible(id)) continue;
      CRect rect = ControlRect(id);
      shown += std::to_string(id) + (window_->GetDlgItem(id)->IsWindowEnabled() ? " enabled " : " disabled ") +
               std::to_string(rect.left) + "," + std::to_string(rect.top) + " " + std::to_string(rect.Width()) +
               "x" + std::to_string(rect.Height()) + " " + Text(id).ToUtf8() + "\n";
    }
    return shown;
  };
  const std::string atStart = buttons();
  const CRect startWindow = WindowRect();

  ReadManually();
  ASSERT_TRUE(window_->manualMode);
  // Leaving manual mode ends the summary's status poll while the window
  // animates, so the waiters cannot be counted: each pending deadline is
  // reached in turn until the click has returned.
  std::atomic<bool> clicked{false};
  // The click blocks this thread while the window animates, so a second one moves the clock. Its
  // wait is limited to 50 ms so that it looks at the flag again even when nothing is waiting.
  std::thread stepper([&] {
    while (!clicked) {
      if (SyncClock_WaitForWaiters(1, 50)) SyncClock_AdvanceToNextDeadline();
    }
  });
  ui::test::ClickListItem(&window_->deviceList, 1);
  clicked = true;
  stepper.join();
  ui::test::Pump();
  ASSERT_EQ(window_->deviceList.GetNextItem(-1, LVNI_SELECTED), 1);
  EXPECT_FALSE(window_->manualMode);
  EXPECT_EQ(buttons(), atStart);
  EXPECT_EQ(WindowRect().Height(), startWindow.Height());
  EXPECT_TRUE(ui::test::Screenshot(window_, ScreenshotPath("main_window_list_after_manual.png")));
}

// Three passwords are tried in turn: the remembered "outdated" and the factory one are both
// refused, then the prompt's "secret" opens the station. One prompt is answered, and the station
// counts two refusals.
TEST_F(MainWindowReadingTest, AfterAWrongRememberedAndAWrongFactoryPasswordTheUserIsAsked) {
  Serve("secret");
  ASSERT_EQ(listed_.SetIntProperty(C("syFl"), 0, kModeDevice), 0);  // configured: the remembered one is used
  BaseStationConfigWin remembering;
  ASSERT_EQ(remembering.SetDevice(&listed_), 0);
  ASSERT_EQ(StoreBaseStationPassword(&remembering, KVSTR("outdated")), 0);
  window_->SetSelectedDevice(&listed_);
  ui::test::OnNextModal([](CDialog *open) {
    AnswerPassword(u"secret");
    FinishProgress(open);
  });
  window_->OpenSelectedDeviceInAssistant(false);
  ui::test::Pump();
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u) << "the user was asked once";
  EXPECT_EQ(window_->operationResult, 0);
  EXPECT_TRUE(window_->summaryMode);
  // The outdated one forgotten; the prompt's box, ticked, remembers the user's.
  std::string stored;
  EXPECT_EQ(window_->assistant.GetStoredPassword(&remembering, stored), 0);
  // The password typed in has replaced the outdated one in the store.
  EXPECT_EQ(stored, "secret");
  const std::vector<SimRequest> requests = sim_.Requests();
  const auto refused = std::count_if(requests.begin(), requests.end(), [](const SimRequest &request) {
    return request.status == kSimStatusWrongPassword;
  });
  EXPECT_EQ(refused, 2) << "the remembered and the factory password";
}

TEST_F(MainWindowReadingTest, AStationOfAnUnknownOrUnsupportedProductIsClosedAfterTheRead) {
  Serve(StationConstants_Get()->factoryPassword);
  for (int32_t product : {0, 1}) {
    SCOPED_TRACE(product);
    KVOwned value(KVNumberCreate(nullptr, kKVNumberSInt32Type, &product));
    // Set on the station itself, so the product is learned only from the read, after the login has
    // succeeded. That is why the opening has to close a session that was already open.
    ASSERT_EQ(sim_.SetProperty(C("syWD"), value.get()), 0);
    window_->SetSelectedDevice(&listed_);
    ui::test::OnNextModal(FinishProgress);
    window_->OpenSelectedDeviceInAssistant(false);
    ui::test::Pump();
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u) << "no alert";
    EXPECT_EQ(window_->session.GetHandle(), nullptr);
    EXPECT_FALSE(window_->summaryMode);
    EXPECT_FALSE(window_->manualMode);
    // Nothing is left open to hold the user back, so another station can be chosen.
    EXPECT_TRUE(window_->canLeaveResult);
  }
}

}  // namespace
