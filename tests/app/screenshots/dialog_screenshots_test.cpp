// Pictures of the program's small dialogs as the user sees them (real font
// metrics), written to WD_SCREENSHOT_DIR or the test's temporary folder:
// an alert with a long message, three buttons and a check box, the
// progress dialog, the text entry dialog and Configure Other's dialog.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/alerts/alerts.h"
#include "app/alerts/error_dialog.h"
#include "app/controls/control_access.h"
#include "app/editing/edit_string_dialog.h"
#include "app/firmware_upload/choose_other_dialog.h"
#include "app/progress/progress_dialog.h"
#include "platform/ui/ui.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

std::string PathOf(const std::string &name) { return ScreenshotFile(name); }

using DialogScreenshotTest = UiTest;

// The third button and the check box both sit at the message's left in
// OK's row: no alert function asks for both, so each has its picture.
TEST_F(DialogScreenshotTest, AlertsWithALongMessageAndThreeButtonsOrACheckBox) {
  const CString message =
      u"The settings were saved, but the Corva wireless device has to restart before they take effect. "
      u"Clients lose their connection for about a minute while it restarts. Restart it now, or choose "
      u"Later to restart it yourself when no one is using the network.";
  for (bool threeButtons : {true, false}) {
    ErrorDialog alert;
    alert.title = u"Restart Required";
    alert.message = message;
    alert.showCancel = true;
    alert.okTitle = u"Restart";
    if (threeButtons) {
      alert.thirdButtonTitle = u"Later";
      alert.errorCode = -6722;
    } else {
      alert.checkboxTitle = u"Don't ask me again";
      alert.cancelFirst = true;
    }
    ui::test::OnNextModal([threeButtons](CDialog *dialog) {
      EXPECT_TRUE(ui::test::Screenshot(
          dialog, PathOf(threeButtons ? "alert_three_buttons.png" : "alert_checkbox.png")));
      RECT ok = ControlRectInParent(dialog->GetDlgItem(IDOK));
      RECT text = ControlRectInParent(dialog->GetDlgItem(IDC_ERROR_MESSAGE));
      EXPECT_GE(ok.top, text.bottom);
      ui::test::Click(dialog->GetDlgItem(IDCANCEL));
    });
    EXPECT_EQ(alert.DoModal(), IDCANCEL);
  }
}

TEST_F(DialogScreenshotTest, TheProgressDialogHalfway) {
  ProgressDialog progress(u"Attic", kProgressReading, nullptr, nullptr, nullptr);
  ui::test::OnNextModal([](CDialog *dialog) {
    auto *open = static_cast<ProgressDialog *>(dialog);
    open->SetPercent(45);
    EXPECT_TRUE(ui::test::Screenshot(dialog, PathOf("progress.png")));
    dialog->SendMessage(WM_COMMAND, ID_PROGRESS_CLOSE);
  });
  progress.DoModal();
}

TEST_F(DialogScreenshotTest, TheTextEntryDialog) {
  ui::test::OnNextModal([](CDialog *dialog) {
    EXPECT_TRUE(ui::test::Screenshot(dialog, PathOf("edit_string.png")));
    ui::test::Click(dialog->GetDlgItem(IDCANCEL));
  });
  std::string out;
  ShowEditStringDialog(383, 384, "Office profile", &out, true, 32, nullptr, nullptr);
}

TEST_F(DialogScreenshotTest, ConfigureOtherWithAnAddressTyped) {
  ui::test::OnNextModal([](CDialog *dialog) {
    ui::test::Type(dialog->GetDlgItem(IDC_CHOOSE_OTHER_ADDRESS), u"10.0.1.1");
    ui::test::Type(dialog->GetDlgItem(IDC_CHOOSE_OTHER_PASSWORD), u"secret");
    EXPECT_TRUE(ui::test::Screenshot(dialog, PathOf("choose_other.png")));
    RECT ok = ControlRectInParent(dialog->GetDlgItem(IDOK));
    RECT password = ControlRectInParent(dialog->GetDlgItem(IDC_CHOOSE_OTHER_PASSWORD));
    EXPECT_GE(ok.top, password.bottom);
    ui::test::Click(dialog->GetDlgItem(IDCANCEL));
  });
  ChooseOtherDialog dialog;
  EXPECT_FALSE(dialog.Run(nullptr, nullptr));
}

}  // namespace
