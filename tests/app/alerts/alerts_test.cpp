// The alert functions on the real template: which parts each shows, the
// layout rules measured with fixed text widths, the buttons' results and
// the "don't ask again" preference.
#include "app/alerts/alerts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/alerts/error_dialog.h"
#include "app/controls/control_access.h"
#include "app/prefs/program_preferences.h"
#include "core/kv/kv_errors.h"
#include "core/stores/prefs.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_text_metrics.h"
#include "station/common/station_errors.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/support/temp_user_folders.h"

namespace {

// Fixed metrics let the tests compute widths exactly: a title of n characters is 7n pixels wide
// before the button's margin.
constexpr int kCharWidth = 7;
constexpr int kLineHeight = 13;

// A copy of what the alert looked like while open. The tests compare it after the modal call has
// returned, when the dialog can no longer be asked. The control rectangles are relative to the
// dialog, while window is in screen coordinates.
struct Shown {
  CString caption;
  CString message;
  bool codeShown = false;
  CString code;
  bool cancelShown = false;
  bool checkboxShown = false;
  bool thirdShown = false;
  RECT ok{}, cancel{}, third{}, checkbox{}, text{}, window{};
  DWORD defId = 0;
};

CString Text(CWnd *parent, UINT id) {
  CString text;
  GetControlText(parent, id, &text);
  return text;
}

Shown Look(CDialog *dialog) {
  Shown s;
  dialog->GetWindowText(s.caption);
  s.message = Text(dialog, IDC_ERROR_MESSAGE);
  // The number and its label count as shown only together, so a case expecting the code line fails
  // if either one is hidden.
  s.codeShown = IsControlVisible(dialog, IDC_ERROR_CODE) && IsControlVisible(dialog, IDC_ERROR_CODE_LABEL);
  s.code = Text(dialog, IDC_ERROR_CODE);
  s.cancelShown = IsControlVisible(dialog, IDCANCEL);
  s.checkboxShown = IsControlVisible(dialog, IDC_ERROR_CHECKBOX);
  s.thirdShown = IsControlVisible(dialog, IDC_ERROR_THIRD_BUTTON);
  s.ok = ControlRectInParent(dialog->GetDlgItem(IDOK));
  s.cancel = ControlRectInParent(dialog->GetDlgItem(IDCANCEL));
  s.third = ControlRectInParent(dialog->GetDlgItem(IDC_ERROR_THIRD_BUTTON));
  s.checkbox = ControlRectInParent(dialog->GetDlgItem(IDC_ERROR_CHECKBOX));
  s.text = ControlRectInParent(dialog->GetDlgItem(IDC_ERROR_MESSAGE));
  dialog->GetWindowRect(&s.window);
  // The low word is the button's id; the high word only flags that there is a default button, so
  // it is masked off.
  s.defId = dialog->GetDefID() & 0xFFFF;
  return s;
}

CString Resource(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

class AlertTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The alerts measure with these metrics until TearDown takes them out again, which must happen
    // before the fixture's metrics_ is destroyed.
    ui::SetTextMetrics(&metrics_);
  }
  void TearDown() override {
    ui::SetTextMetrics(nullptr);
    UiTest::TearDown();
  }
  // Looks at the next alert and closes it with button.
  void AnswerNext(UINT button) {
    // Must be called before each alert that is expected to show, as the alert call blocks until a
    // button ends it. The look is taken first, then CheckBox may inspect or change the box, and
    // the click comes last because it closes the dialog.
    ui::test::OnNextModal([this, button](CDialog *dialog) {
      shown = Look(dialog);
      ++alertsShown;
      CheckBox(dialog);
      EXPECT_TRUE(ui::test::Click(dialog->GetDlgItem(button))) << button;
    });
  }
  // Does nothing unless a test replaces it; a replacement stays in force for all later alerts of
  // that test.
  std::function<void(CDialog *)> CheckBox = [](CDialog *) {};
  Shown shown;
  int alertsShown = 0;

 private:
  ui::FakeTextMetrics metrics_{kCharWidth, kLineHeight};
};

// The first two codes have messages of their own. -6700 falls back to the text of the id passed
// in, 134, and still shows its number; 0 uses the same text but hides the code line.
TEST_F(AlertTest, ErrorsOfTheCommonFamilyPickTheirMessageAndTheCodeLine) {
  struct Case {
    int32_t code;
    CString message;
    bool codeShown;
    CString code_text;
  };
  const Case cases[] = {
      {kNoMemoryErr, Resource(IDS_NO_MEMORY_MESSAGE), true, u"-6728"},
      {kWrongPasswordErr, Resource(IDS_WRONG_PASSWORD_MESSAGE), true, u"-16"},
      {-6700, Resource(134), true, u"-6700"},
      {0, Resource(134), false, u""},
  };
  for (const Case &c : cases) {
    AnswerNext(IDOK);
    EXPECT_EQ(AlertForError(134, c.code, false), IDOK);
    EXPECT_EQ(shown.message, c.message) << c.code;
    EXPECT_EQ(shown.codeShown, c.codeShown) << c.code;
    if (c.codeShown) {
      EXPECT_EQ(shown.code, c.code_text);
    }
    EXPECT_EQ(shown.caption, CString(u"Error"));
    EXPECT_FALSE(shown.cancelShown);
  }
  EXPECT_EQ(alertsShown, 4);

  // No answer is registered for this call: a canceled operation returns IDOK at once, and the
  // unchanged count proves that no dialog came up.
  EXPECT_EQ(AlertForError(134, kCanceledErr, true), IDOK);  // nothing shown
  EXPECT_EQ(alertsShown, 4);
}

TEST_F(AlertTest, ALongMessageGrowsTheDialogAndKeepsTheButtonsBelowIt) {
  AnswerNext(IDOK);
  AlertWithText(u"Short", u"One line.", false, false);
  const Shown small = shown;

  // 400 characters at 7 pixels make 2800 pixels, far more than one line, so the text has to wrap.
  CString longText;
  for (int i = 0; i < 40; ++i) longText += u"word word ";
  AnswerNext(IDOK);
  AlertWithText(u"Long", longText, false, false);

  // The extra height must go entirely to the text: its bottom edge and the OK button move down by
  // the same number of pixels as the window grows.
  const int grown = (shown.window.bottom - shown.window.top) - (small.window.bottom - small.window.top);
  EXPECT_GT(grown, 0);
  EXPECT_EQ(shown.text.bottom - small.text.bottom, grown);
  EXPECT_EQ(shown.ok.top - small.ok.top, grown);
  EXPECT_GE(shown.ok.top, shown.text.bottom);
  EXPECT_EQ(shown.caption, CString(u"Long"));
}

TEST_F(AlertTest, ButtonTitlesSetTheWidthsAndCancelFirstSwapsTheButtons) {
  AnswerNext(IDOK);
  AlertWithText(u"Plain", u"Text", true, false);
  // Kept as the reference for the next two alerts, whose buttons are placed relative to this OK
  // button.
  const Shown plain = shown;
  EXPECT_TRUE(plain.cancelShown);
  EXPECT_EQ(plain.cancel.right + kButtonGap, plain.ok.left);
  EXPECT_EQ(plain.defId, static_cast<DWORD>(IDOK));

  const CString longTitle = u"Erase Everything Now";
  AnswerNext(IDCANCEL);
  EXPECT_EQ(AlertWithButtons(u"Titled", u"Text", longTitle, u"Yes", true, false), IDCANCEL);
  // "Yes" needs only 3 * 7 + 20 = 41 pixels, so the lower limit decides.
  EXPECT_EQ(shown.ok.right - shown.ok.left, kMinimumButtonWidth) << "three characters give the minimum";
  EXPECT_EQ(shown.ok.right, plain.ok.right) << "OK keeps its right edge";
  // The title has 20 characters, which gives 20 * 7 + 20 = 160 pixels.
  EXPECT_EQ(shown.cancel.right - shown.cancel.left, longTitle.GetLength() * kCharWidth + 20);
  EXPECT_EQ(shown.cancel.right + kButtonGap, shown.ok.left);

  AnswerNext(IDOK);
  // Swapping changes the places and the default button but not the results: a click on OK still
  // answers IDOK.
  EXPECT_EQ(AlertWithButtons(u"First", u"Text", u"", u"", true, true), IDOK);
  EXPECT_EQ(shown.cancel.right, plain.ok.right) << "Cancel takes OK's place";
  EXPECT_EQ(shown.ok.right + kButtonGap, shown.cancel.left);
  EXPECT_EQ(shown.defId, static_cast<DWORD>(IDCANCEL));
}

TEST_F(AlertTest, TheThirdButtonSitsAtTheMessagesLeftInOKsRowAndAnswersItsId) {
  AnswerNext(IDC_ERROR_THIRD_BUTTON);
  EXPECT_EQ(AlertWithThreeButtons(u"Three", u"Which one?", u"Later", u"", u"", false), IDC_ERROR_THIRD_BUTTON);
  EXPECT_TRUE(shown.thirdShown);
  EXPECT_TRUE(shown.cancelShown);
  EXPECT_FALSE(shown.checkboxShown);
  EXPECT_EQ(shown.third.left, shown.text.left);
  EXPECT_EQ(shown.third.top, shown.ok.top);
  EXPECT_EQ(shown.third.bottom, shown.ok.bottom);
  // "Later" has 5 characters: 5 * 7 + 20 = 55 pixels.
  EXPECT_EQ(shown.third.right - shown.third.left, 5 * kCharWidth + 20);
}

TEST_F(AlertTest, AFormattedAlertTakesItsTextsFromTheResources) {
  AnswerNext(IDOK);
  AlertFormatted(375, 378, false, false, u"Home");
  EXPECT_EQ(shown.caption, Resource(375));
  EXPECT_EQ(shown.message, CString(u"Connecting to network 'Home'. Please wait..."));
}

class DontAskAgainAlertTest : public AlertTest {
 protected:
  // Tells a preference that was never written, nullopt, from a stored false; the plain value alone
  // could not show the difference.
  std::optional<bool> Stored() {
    bool valid = false;
    const bool value = Prefs_GetAppBooleanValue(kPrefWarnStationRestart, kProgramPrefsDomain, &valid);
    return valid ? std::optional<bool>(value) : std::nullopt;
  }
  int32_t Ask() {
    return AlertWithDontAskAgain(u"Restart", u"Restart the device?", u"Don't ask again", kPrefWarnStationRestart,
                                 u"", u"", true, false);
  }
  void Tick(bool on) {
    // on is captured by value because the function runs later, inside the alert, after Tick has
    // returned.
    CheckBox = [on](CDialog *dialog) { SetCheckState(dialog, IDC_ERROR_CHECKBOX, on ? BST_CHECKED : BST_UNCHECKED); };
  }
  TempUserFolders folders;
};

// The steps build on each other: the value stored by the first OK is what the silent answer and
// the Ctrl case start from.
TEST_F(DontAskAgainAlertTest, OnlyOKStoresTheBoxAndASetPreferenceAnswersAtOnceUnlessCtrlIsHeld) {
  Tick(true);
  AnswerNext(IDCANCEL);
  EXPECT_EQ(Ask(), IDCANCEL);
  EXPECT_TRUE(shown.checkboxShown);
  EXPECT_EQ(shown.checkbox.bottom, shown.ok.bottom);
  EXPECT_EQ(Stored(), std::nullopt) << "Cancel never writes";

  AnswerNext(IDOK);
  EXPECT_EQ(Ask(), IDOK);
  EXPECT_EQ(Stored(), std::optional<bool>(true));

  // No answer is registered here either; the stored true alone yields IDOK.
  EXPECT_EQ(Ask(), IDOK);
  EXPECT_EQ(alertsShown, 2) << "answered without showing itself";

  // With Ctrl down the alert shows despite the stored true, and its box comes up already checked.
  ui::test::SetKeyState(VK_CONTROL, true);
  CheckBox = [](CDialog *dialog) { EXPECT_EQ(GetCheckState(dialog, IDC_ERROR_CHECKBOX), BST_CHECKED); };
  AnswerNext(IDCANCEL);
  EXPECT_EQ(Ask(), IDCANCEL);
  EXPECT_EQ(alertsShown, 3);
  // OK with the box cleared writes false rather than leaving the old true, so the alert can be
  // turned back on this way.
  Tick(false);
  AnswerNext(IDOK);
  EXPECT_EQ(Ask(), IDOK);
  ui::test::SetKeyState(VK_CONTROL, false);
  EXPECT_EQ(Stored(), std::optional<bool>(false));
}

// A null key leaves nowhere to store the choice, so the box is not offered even though a title for
// it is passed.
TEST_F(DontAskAgainAlertTest, WithoutAKeyTheBoxIsHiddenAndNothingIsStored) {
  AnswerNext(IDOK);
  EXPECT_EQ(AlertWithDontAskAgain(u"T", u"M", u"Box", nullptr, u"", u"", false, false), IDOK);
  EXPECT_FALSE(shown.checkboxShown);
  EXPECT_EQ(Stored(), std::nullopt);
}

}  // namespace
