// The main window's automatic update check: asked for once, before the
// first check, with a way to the preferences.
#include <gtest/gtest.h>

#include "app/alerts/error_dialog.h"
#include "app/update/update_engine.h"
#include "core/kv/kv_data.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_owned.h"
#include "utility/preferences_dialog/wu_prefs_dialog.h"
#include "app/strings/shared_resource_wrangler.h"
#include "platform/res/res_table_ids.h"
#include "tests/utility/main_window/main_window_fixture.h"

namespace {

// Drives the main window's update check with window messages and the test clock, and judges it by
// the alerts shown, the stored preferences and the window's own fields. FirstUpdateCheckTest turns
// the fixture's quiet setting off so that the confirmation can appear; UpdateMessagesTest leaves
// it as it is and sends the check's result messages itself. A handler for a modal dialog has to be
// queued before the step that opens the dialog, in the order the dialogs appear.
class FirstUpdateCheckTest : public MainWindowTest {
 protected:
  bool QuietAutomaticUpdateCheck() const override { return false; }
};

TEST_F(FirstUpdateCheckTest, AsksOnceAndOpenPreferencesLeadsThereInsteadOfChecking) {
  CString message, okTitle, expected, explain;
  bool preferencesShown = false;
  // The IDOK button of this alert is the one that leads to the preferences, so clicking it opens
  // the dialog that the second handler takes.
  ui::test::OnNextModal([&](CDialog *alert) {
    GetControlText(alert, IDC_ERROR_MESSAGE, &message);
    GetControlText(alert, IDOK, &okTitle);
    ui::test::Click(alert->GetDlgItem(IDOK));
  });
  ui::test::OnNextModal([&](CDialog *shown) {
    preferencesShown = dynamic_cast<WUPrefsDialog *>(shown) != nullptr;
    shown->EndDialog(IDCANCEL);
  });
  // Both dialogs run inside this call, so the locals captured by the handlers are filled when it
  // returns.
  ui::test::AdvanceClock(5000);

  GetLocalizedString(kGeneralTextsTable, "SUAutoCheckConfirm", &expected);
  GetLocalizedString(kGeneralTextsTable, "SUAutoCheckExplain", &explain);
  expected += u" ";
  expected += explain;
  EXPECT_EQ(message, expected);
  CString showPreferences;
  GetLocalizedString(kGeneralTextsTable, "ShowPreferences", &showPreferences);
  EXPECT_EQ(okTitle, showPreferences);
  EXPECT_TRUE(preferencesShown);
  bool valid = false;
  // The value and valid must both be true: valid alone would also accept a stored false.
  EXPECT_TRUE(Prefs_GetAppBooleanValue(kPrefConfirmedAutoupdates, kProgramPrefsDomain, &valid) && valid);
  EXPECT_FALSE(window_->updateCheckRunning);
  EXPECT_FALSE(window_->operationRunning);
}

}  // namespace

namespace {

class UpdateMessagesTest : public MainWindowTest {
 protected:
  static CString Text(const char *key) {
    CString text;
    GetLocalizedString(kGeneralTextsTable, key, &text);
    return text;
  }
};

TEST_F(UpdateMessagesTest, AFailedCheckIsToldOnlyWhenTheUserAskedAndNotForACancel) {
  struct Case {
    bool requested;
    int32_t error;
    const char *messageKey;  // null: nothing shown
  } cases[] = {
      {false, -6753, nullptr},
      {false, -6743, nullptr},
      {true, kCanceledErr, nullptr},
      {true, -6753, "SUServerFailure"},
      {true, -6743, "SoftwareUpdateBadFirmware"},
      {true, -6716, "SoftwareUpdateBadFirmware"},
      {true, -29, "SoftwareUpdateBadFirmware"},
      {true, -20, "SoftwareUpdateBadFirmware"},
      {true, -15, "SoftwareUpdateBadFirmware"},
      {true, -16, "SUServerFailure"},
  };
  for (const Case &c : cases) {
    window_->userRequestedUpdateCheck = c.requested;
    CString message;
    bool shown = false;
    // A handler queued for a silent row would stay pending and could take the alert of a later
    // row.
    if (c.messageKey) {
      ui::test::OnNextModal([&](CDialog *alert) {
        shown = true;
        GetControlText(alert, IDC_ERROR_MESSAGE, &message);
        ui::test::Click(alert->GetDlgItem(IDOK));
      });
    }
    // Seven letters and the terminating null fill the eight bytes. Each message gets its own
    // block, which goes along with the message and is not freed here.
    char *address = new char[8]{"catalog"};
    window_->SendMessage(WM_WD_UPDATE_CHECK_FAILED, static_cast<WPARAM>(c.error), reinterpret_cast<LPARAM>(address));
    // The result is kept for silent rows too; the negative code has to survive its passage through
    // the unsigned WPARAM.
    EXPECT_EQ(window_->operationResult, c.error);
    if (c.messageKey) {
      EXPECT_TRUE(shown) << c.error;
      EXPECT_EQ(message, Text(c.messageKey)) << c.error;
    }
  }
}

TEST_F(UpdateMessagesTest, ADoneCheckStoresItsTimeAsEightBytes) {
  ui::test::AdvanceClock(0);
  window_->SendMessage(WM_WD_UPDATE_CHECK_DONE, 0, 0);
  KVOwned stored(Prefs_CopyAppValue(kPrefUpdateLastCheckDate, kProgramPrefsDomain));
  ASSERT_NE(stored.get(), nullptr);
  ASSERT_EQ(KVDataGetLength(stored.get()), 8);
  const uint8_t *bytes = KVDataGetBytePtr(stored.get());
  uint64_t seconds = 0;
  // The lowest byte is stored first, so the loop starts at the highest: bytes 10 02 followed by
  // six zeros (hex) give 0x02 at index 1 and 0x0210, or 528, at index 0.
  for (int index = 7; index >= 0; --index) seconds = (seconds << 8) | bytes[index];
  // Dividing by a million turns the clock's microseconds into the stored seconds.
  EXPECT_EQ(static_cast<int64_t>(seconds), SyncClock_WallTime() / 1000000);
  // Just checked: the automatic check is not due with any interval.
  EXPECT_FALSE(AutomaticUpdateCheckDue(static_cast<int64_t>(seconds), 0, SyncClock_WallTime() / 1000000));
}

TEST_F(UpdateMessagesTest, AnUpdateURLOrTheCommandAsksForACheckUnlessAStationIsOpen) {
  // Without an engine the check itself does not run.
  CSUWendock *engine = window_->updateEngine;
  // The pointer is put back at the end. The checks in between are EXPECTs, which do not leave the
  // test early and skip that.
  window_->updateEngine = nullptr;
  window_->manualMode = true;
  window_->HandleLaunchArgument(CString("wdupdate://check"), false);
  EXPECT_FALSE(window_->userRequestedUpdateCheck);
  window_->manualMode = false;
  // The same URL now counts, and the launch is noted as coming from a URL but not as an act of the
  // user.
  window_->HandleLaunchArgument(CString("wdupdate://check"), true);
  EXPECT_TRUE(window_->userRequestedUpdateCheck);
  EXPECT_TRUE(window_->launchTracking.launchedFromURL);
  EXPECT_FALSE(window_->launchTracking.userActed);

  // The menu's command is the user's doing.
  window_->userRequestedUpdateCheck = false;
  window_->SendMessage(WM_COMMAND, ID_CHECK_FOR_UPDATES, 0);
  EXPECT_TRUE(window_->userRequestedUpdateCheck);
  EXPECT_TRUE(window_->launchTracking.userActed);
  window_->updateEngine = engine;
}

}  // namespace
