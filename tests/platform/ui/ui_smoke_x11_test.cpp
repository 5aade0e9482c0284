// The sample dialog under a real X server (Xvfb in CI): shown, activated by
// the window system, keyboard focus moved by Tab, and a modal loop ended by
// Enter on the default button. Offscreen has none of these.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

#include "platform/res/res_dialog_ids.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_test_controls.h"
#include "tests/platform/ui/sample_dialog.h"
#include "tests/platform/ui/ui_fixture.h"

namespace {

class SmokeX11Test : public UiTest {
 protected:
  void SetUp() override {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (scripts/test runs it under Xvfb)";
    UiTest::SetUp();
  }
};

TEST_F(SmokeX11Test, TheSampleDialogTakesKeyboardFocusAndEndsItsModalLoopOnEnter) {
  sample::SampleDialog dialog;
  ui::test::OnNextModal([](CDialog *open) {
    auto *sampleDialog = static_cast<sample::SampleDialog *>(open);
    // The window system's own focus: until it activates the dialog, a
    // focus change inside it sends no focus events.
    ASSERT_TRUE(WaitForWindowSystem([&] {
      return QApplication::focusWidget() != nullptr && CWnd::GetFocus() == &sampleDialog->name;
    })) << "the dialog never got the keyboard focus";
    sampleDialog->name.SetSel(0, -1);
    ui::test::Type(&sampleDialog->name, u"Pine\t");
    CWnd *count = open->GetDlgItem(sample::kCountEdit);
    EXPECT_TRUE(WaitForWindowSystem([&] { return CWnd::GetFocus() == count; })) << "Tab did not move the focus";
    EXPECT_EQ(sampleDialog->nameLeft, 1) << "EN_KILLFOCUS when the focus left the name";
    ui::test::Type(count, u"\r");
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.nameValue, CString(u"Pine"));
  EXPECT_EQ(dialog.events.back(), "ok");
}

// The main window's menu bar under a window manager: the window still takes
// the keyboard focus into its first control, and the bar's popup opens and
// posts its command.
TEST_F(SmokeX11Test, TheMainWindowsMenuBarOpensAndTheFirstControlHasTheFocus) {
  constexpr UINT kStationList = 1038;
  constexpr UINT kRescan = 32828;
  class MainWindow : public CDialog {
   public:
    MainWindow() : CDialog(IDD_MAIN_WINDOW) {}
    int rescans = 0;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
      if (LOWORD(wParam) == kRescan) ++rescans;
      return CDialog::OnCommand(wParam, lParam);
    }
  } window;
  ui::test::OnNextModal([&](CDialog *open) {
    CWnd *list = open->GetDlgItem(kStationList);
    EXPECT_TRUE(WaitForWindowSystem([&] { return CWnd::GetFocus() == list; }))
        << "the list never got the keyboard focus";
    ASSERT_TRUE(ui::test::ClickMenuBar(open, 0));
    ASSERT_TRUE(WaitForWindowSystem([&] { return !ui::test::OpenMenuText(open).empty(); }))
        << "the File popup did not open";
    ASSERT_TRUE(ui::test::ClickMenuItem(open, kRescan));
    EXPECT_TRUE(WaitForWindowSystem([&] { return window.rescans == 1; })) << "Rescan was not posted";
    open->EndDialog(IDOK);
  });
  EXPECT_EQ(window.DoModal(), IDOK);
}

}  // namespace
