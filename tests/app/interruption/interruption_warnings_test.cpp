// The confirmations before a station is interrupted: their texts, Cancel as
// the default, and the disk users' warning that stops asking once its box
// was ticked, unless Ctrl is held.
#include "app/interruption/interruption_warnings.h"

#include <gtest/gtest.h>

#include <string>

#include "app/alerts/error_dialog.h"
#include "app/controls/control_access.h"
#include "app/prefs/program_preferences.h"
#include "core/stores/prefs.h"
#include "platform/ui/ui.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/temp_user_folders.h"

namespace {

// Checks the two warnings shown before a station is interrupted, and when the second one is
// skipped. AnswerNext queues a handler that copies the alert's texts, default button and check box
// into shown_ and then presses a button; the warning call returns that button, and the test reads
// shown_ afterwards. AnswerNext therefore has to come before each call that is meant to show an
// alert. The calls within the disk users' test also share the stored preference, so their order
// matters.
struct Shown {
  std::string title, message, ok, cancel;
  UINT defaultButton = 0;
  bool checkBox = false;
};

std::string TextOf(CWnd *window) {
  CString text;
  window->GetWindowText(text);
  return text.ToUtf8();
}

class InterruptionWarningsTest : public UiTest {
 protected:
  // Looks at the next alert, ticks its box when asked, and closes it.
  void AnswerNext(UINT button, bool tick = false) {
    // The button and the tick are captured by value, since the handler runs only when the alert
    // opens, after this function has returned.
    ui::test::OnNextModal([this, button, tick](CDialog *dialog) {
      // Everything is read before the click at the end, because that click closes the alert and
      // its controls go with it.
      shown_.title = TextOf(dialog);
      shown_.message = TextOf(dialog->GetDlgItem(IDC_ERROR_MESSAGE));
      shown_.ok = TextOf(dialog->GetDlgItem(IDOK));
      shown_.cancel = TextOf(dialog->GetDlgItem(IDCANCEL));
      // GetDefID puts the button's id in the low word and a flag in the high word, so the flag is
      // masked off before comparing.
      shown_.defaultButton = dialog->GetDefID() & 0xFFFF;
      shown_.checkBox = IsControlVisible(dialog, IDC_ERROR_CHECKBOX);
      // The tick has to come before the button, which ends the dialog.
      if (tick) ui::test::Click(dialog->GetDlgItem(IDC_ERROR_CHECKBOX));
      EXPECT_TRUE(ui::test::Click(dialog->GetDlgItem(button)));
    });
  }
  // True means that the warning is switched off, whatever the key's name suggests. A preference
  // that was not stored reads as false.
  static bool WarnPreferenceSet() {
    return Prefs_GetAppBooleanValue(kPrefWarnStationRestart, kProgramPrefsDomain, nullptr);
  }

  TempUserFolders folders_;
  Shown shown_;
};

TEST_F(InterruptionWarningsTest, UnsavedChangesAreNamedByWhatWouldLoseThem) {
  struct Case {
    InterruptionKind kind;
    const char *message;
    // One case presses OK and the other Cancel, which shows that the function returns the button
    // pressed and not a fixed answer.
    UINT button;
  } cases[] = {
      {kInterruptionRestart, "Restarting this Wendock wireless device will lose your unsaved changes.", IDOK},
      {kInterruptionFirmwareUpdate, "Updating this Wendock wireless device will lose your unsaved changes.",
       IDCANCEL},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.kind);
    AnswerNext(c.button);
    EXPECT_EQ(WarnUnsavedChangesBeforeInterruption(c.kind), static_cast<int32_t>(c.button));
    EXPECT_EQ(shown_.title, "Warning");
    EXPECT_EQ(shown_.message, c.message);
    EXPECT_EQ(shown_.ok, "Continue");
    EXPECT_EQ(shown_.cancel, "Cancel");
    // Cancel is the default, so pressing Enter without reading interrupts nothing.
    EXPECT_EQ(shown_.defaultButton, static_cast<UINT>(IDCANCEL));
    EXPECT_FALSE(shown_.checkBox);
  }
}

TEST_F(InterruptionWarningsTest, DiskUsersAreWarnedUntilTheBoxIsTickedAndThenOnlyWithCtrl) {
  // The box is ticked but the alert is cancelled: the tick counts only together with OK.
  AnswerNext(IDCANCEL, true);
  EXPECT_EQ(WarnDiskUsersOfInterruption(), IDCANCEL);
  EXPECT_EQ(shown_.message,
            "This device and its network services will be temporarily unavailable. Are you sure you want to "
            "continue?");
  EXPECT_TRUE(shown_.checkBox);
  EXPECT_EQ(shown_.defaultButton, static_cast<UINT>(IDCANCEL));
  EXPECT_FALSE(WarnPreferenceSet()) << "Cancel stores nothing";

  AnswerNext(IDOK, true);
  EXPECT_EQ(WarnDiskUsersOfInterruption(), IDOK);
  EXPECT_TRUE(WarnPreferenceSet());

  // No alert is queued: one shown now would fail the test.
  EXPECT_EQ(WarnDiskUsersOfInterruption(), IDOK);

  // With the preference stored, the held key alone brings the alert back.
  ui::test::SetKeyState(VK_CONTROL, true);
  AnswerNext(IDCANCEL);
  EXPECT_EQ(WarnDiskUsersOfInterruption(), IDCANCEL);
  // The key state would otherwise stay pressed for whatever runs next.
  ui::test::SetKeyState(VK_CONTROL, false);
  // Being asked again with Ctrl and cancelling does not undo the stored choice.
  EXPECT_TRUE(WarnPreferenceSet());
}

// The box's text is longer than the template's box: it grows into the room
// beside it, so the whole text shows.
TEST_F(InterruptionWarningsTest, TheDiskUsersWarningShowsItsWholeCheckBoxText) {
  ui::test::OnNextModal([](CDialog *dialog) {
    CWnd *box = dialog->GetDlgItem(IDC_ERROR_CHECKBOX);
    EXPECT_EQ(TextOf(box), "Do not show this warning again");
    EXPECT_TRUE(ui::test::ShowsWholeText(box)) << TextOf(box) << " is cut";
    RECT boxRect = ControlRectInParent(box);
    // Both rectangles are in the dialog's coordinates, so the edges can be compared: the box may
    // widen only as far as the left edge of OK.
    EXPECT_LE(boxRect.right, ControlRectInParent(dialog->GetDlgItem(IDOK)).left) << "the box runs under OK";
    EXPECT_TRUE(ui::test::Screenshot(dialog, ScreenshotFile("interruption_warning.png")));
    ui::test::Click(dialog->GetDlgItem(IDCANCEL));
  });
  EXPECT_EQ(WarnDiskUsersOfInterruption(), IDCANCEL);
}

}  // namespace
