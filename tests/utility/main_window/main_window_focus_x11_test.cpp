// The keyboard in the main window and the windows it opens, with real keys
// through the X server: a section chosen from the Settings menu takes the
// keyboard at its first control, a configuration file's window closes
// with Ctrl+W as soon as it is open, and its question about changes keeps
// the keyboard when the user clicks the window waiting under it.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "manual/config_dialog/config_dialog.h"
#include "manual/pages/config_page.h"
#include "manual/pages/page_codes.h"
#include "manual/sheet/manual_config_sheet.h"
#include "platform/ui/ui.h"
#include "tests/support/x_test_dialogs.h"
#include "tests/utility/main_window/main_window_fixture.h"

namespace {

using four_char_codes::C;

class MainWindowFocusX11Test : public MainWindowTest {
 protected:
  void SetUp() override {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (scripts/test runs it under Xvfb)";
    MainWindowTest::SetUp();
    ASSERT_TRUE(input_.Ok()) << "no XTest extension";
    ASSERT_TRUE(HasTheKeyboard(window_)) << "the main window never took the keyboard";
  }
  bool HasTheKeyboard(CWnd *window) {
    const uintptr_t id = ui::test::NativeWindowId(window);
    return WaitForWindowSystem([&] { return input_.FocusWindow() == id; });
  }

  XTestInput input_;
};

TEST_F(MainWindowFocusX11Test, ASectionChosenFromTheSettingsMenuTakesTheKeyboardAtItsFirstControl) {
  OpenSession();
  EnterManual();
  ASSERT_NE(window_->manualSheet, nullptr);
  const struct {
    const char *name;
    unsigned long letter;
    int32_t pageCode;
  } cases[] = {{"Internet", XK_i, kPageInternet}, {"Advanced", XK_v, kPageAdvanced}, {"Wendock", XK_w, kPageWendock}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    input_.Key(XK_s, false, false, true);
    input_.Key(c.letter);
    CWnd *section = window_->manualSheet->GetPageByCode(c.pageCode);
    ASSERT_NE(section, nullptr);
    EXPECT_TRUE(WaitForWindowSystem([&] {
      CWnd *focus = CWnd::GetFocus();
      return section->IsWindowVisible() && focus && section->IsChild(focus);
    })) << "the keyboard stayed outside the section";
  }
}

TEST_F(MainWindowFocusX11Test, AConfigurationFilesWindowClosesWithCtrlWAsSoonAsItIsOpen) {
  window_->OpenConfigurationFile(SaveFile("Office.baseconfig").c_str());
  ASSERT_EQ(window_->openWindows.size(), 1u);
  ASSERT_TRUE(HasTheKeyboard(window_->openWindows.front())) << "the file's window never took the keyboard";
  input_.Key(XK_w, false, true);
  EXPECT_TRUE(WaitForWindowSystem([&] { return window_->openWindows.empty(); })) << "Ctrl+W left the window open";
}

TEST_F(MainWindowFocusX11Test, ReturnAfterAClickOnAConfigurationWindowAnswersItsQuestion) {
  window_->OpenConfigurationFile(SaveFile("Office.baseconfig").c_str());
  ASSERT_EQ(window_->openWindows.size(), 1u);
  ConfigDialog *config = window_->openWindows.front();
  ASSERT_TRUE(HasTheKeyboard(config)) << "the file's window never took the keyboard";
  ASSERT_EQ(config->session()->SetString(C("syNm"), "Loft"), 0);
  config->sheet().PopulateAllPages(false);
  bool asked = false;
  OnNextModalWithKeyboard(input_, [&](CDialog *) {
    asked = true;
    CRect rect;
    config->GetWindowRect(&rect);
    ClickActivating(input_, config, CPoint(rect.left + 20, rect.CenterPoint().y));
    input_.Key(XK_Return);  // Cancel, the default: the window stays
  });
  input_.Key(XK_w, false, true);
  EXPECT_TRUE(WaitForWindowSystem([&] { return asked; })) << "closing asked nothing";
  ui::test::Pump();
  EXPECT_EQ(window_->openWindows.size(), 1u);
}

}  // namespace
