// The main window's automatic update check: asked for once, before the
// first check, with a way to the preferences.
#include <gtest/gtest.h>

#include "app/alerts/error_dialog.h"
#include "app/preferences_dialog/wu_prefs_dialog.h"
#include "app/strings/shared_resource_wrangler.h"
#include "platform/res/res_table_ids.h"
#include "tests/app/main_window/main_window_fixture.h"

namespace {

// Lets the window's automatic update check come due on the virtual clock and follows the question
// it asks first. The override returns false so that the check is not silenced. Both dialog
// handlers are queued before the clock moves, because the dialogs open while it advances.
class FirstUpdateCheckTest : public MainWindowTest {
 protected:
  bool QuietAutomaticUpdateCheck() const override { return false; }
};

TEST_F(FirstUpdateCheckTest, AsksOnceAndOpenPreferencesLeadsThereInsteadOfChecking) {
  CString message, okTitle, expected, explain;
  bool preferencesShown = false;
  ui::test::OnNextModal([&](CDialog *alert) {
    GetControlText(alert, IDC_ERROR_MESSAGE, &message);
    GetControlText(alert, IDOK, &okTitle);
    ui::test::Click(alert->GetDlgItem(IDOK));
  });
  // The second dialog must be the preferences, reached through the alert's OK button.
  ui::test::OnNextModal([&](CDialog *shown) {
    preferencesShown = dynamic_cast<WUPrefsDialog *>(shown) != nullptr;
    shown->EndDialog(IDCANCEL);
  });
  ui::test::AdvanceClock(5000);

  GetLocalizedString(kGeneralTextsTable, "SUAutoCheckConfirm", &expected);
  GetLocalizedString(kGeneralTextsTable, "SUAutoCheckExplain", &explain);
  // The alert shows two localized texts joined by one space.
  expected += u" ";
  expected += explain;
  EXPECT_EQ(message, expected);
  CString showPreferences;
  GetLocalizedString(kGeneralTextsTable, "ShowPreferences", &showPreferences);
  EXPECT_EQ(okTitle, showPreferences);
  EXPECT_TRUE(preferencesShown);
  bool valid = false;
  // Requiring valid as well keeps a missing preference from passing as an answer.
  EXPECT_TRUE(Prefs_GetAppBooleanValue(kPrefConfirmedAutoupdates, kProgramPrefsDomain, &valid) && valid);
  // Opening the preferences takes the place of the check, so none may be running.
  EXPECT_FALSE(window_->updateCheckRunning);
  EXPECT_FALSE(window_->operationRunning);
}

}  // namespace
