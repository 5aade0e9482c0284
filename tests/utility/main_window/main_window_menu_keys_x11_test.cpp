// The main window's menus with real keys through the X server: Alt with an
// entry's letter opens its popup, F10 opens the first, and an item's letter
// in the open popup chooses it.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/ui.h"
#include "manual/pages/config_page.h"
#include "manual/pages/page_codes.h"
#include "manual/sheet/manual_config_sheet.h"
#include "platform/ui/ui_test_controls.h"
#include "tests/utility/main_window/main_window_real_keys_fixture.h"
#include "tests/utility/main_window/main_window_fixture.h"
#include "tests/support/x_test_input.h"

namespace {

struct MenuKey {
  unsigned long keysym;
  bool alt;
};

class MainWindowMenuKeysX11Test : public WithRealKeys<MainWindowTest> {
 protected:
  // The popup the key opened, as it shows its items; empty when none opened.
  std::string OpenWith(MenuKey key) {
    input_.Key(key.keysym, false, false, key.alt);
    WaitForWindowSystem([&] { return !ui::test::OpenMenuText(window_).empty(); });
    return ui::test::OpenMenuText(window_);
  }

  // Escape closes the popup, and a second one takes the keyboard from the
  // bar back to the window's controls.
  void CloseMenus() {
    input_.Key(XK_Escape);
    WaitForWindowSystem([&] { return ui::test::OpenMenuText(window_).empty(); });
    if (!CWnd::GetFocus()) input_.Key(XK_Escape);
    ASSERT_TRUE(WaitForWindowSystem([&] { return ui::test::OpenMenuText(window_).empty() && CWnd::GetFocus(); }))
        << "the menu kept the keyboard";
  }

};

TEST_F(MainWindowMenuKeysX11Test, AltWithAnEntrysLetterOrF10OpensItsPopup) {
  struct Case {
    const char *name;
    MenuKey key;
    const char *firstItem;
  } cases[] = {
      {"Alt+F", {XK_f, true}, "&Open Configuration File..."},
      {"Alt+B", {XK_b, true}, "&Assist Me... (grayed)"},
      {"Alt+H", {XK_h, true}, "Wendock Utility &Help"},
      {"F10 opens the first", {XK_F10, false}, "&Open Configuration File..."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string open = OpenWith(c.key);
    EXPECT_EQ(open.rfind(c.firstItem, 0), 0u) << open;
    CloseMenus();
  }
}

TEST_F(MainWindowMenuKeysX11Test, AnItemsLetterInTheOpenPopupChoosesIt) {
  struct Case {
    const char *name;
    MenuKey open;
    unsigned long letter;
    const char16_t *dialogTitle;
  } cases[] = {
      {"Alt+H, A: About", {XK_h, true}, XK_a, u"About Wendock Utility"},
      {"F10, E: Preferences", {XK_F10, false}, XK_e, u"Preferences"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(OpenWith(c.open).empty()) << "no popup opened";
    CString title;
    ui::test::OnNextModal([&](CDialog *dialog) {
      dialog->GetWindowText(title);
      dialog->EndDialog(IDCANCEL);
    });
    input_.Key(c.letter);
    WaitForWindowSystem([&] { return !title.IsEmpty(); });
    EXPECT_EQ(std::u16string(title.GetString()), c.dialogTitle);
    EXPECT_TRUE(ui::test::OpenMenuText(window_).empty()) << "the popup closed once the item was chosen";
  }
}

// In Manual Setup the Base Station menu's Status and its Logs item, however
// the station has it titled, answer their letters.
TEST_F(MainWindowMenuKeysX11Test, InManualSetupStatusAndTheLogsItemAnswerTheirLetters) {
  OpenSession();
  EnterManual();
  struct Case {
    const char *name;
    unsigned long letter;
    int32_t pageCode;
  } cases[] = {
      {"S: Status", XK_s, kPageErrors},
      {"L: the logs", XK_l, kPageLogs},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ConfigPage *page = window_->manualSheet->GetPageByCode(c.pageCode);
    ASSERT_NE(page, nullptr);
    const std::string open = OpenWith({XK_b, true});
    ASSERT_FALSE(open.empty()) << "no popup opened";
    input_.Key(c.letter);
    EXPECT_TRUE(WaitForWindowSystem([&] { return window_->manualSheet->GetActivePage() == page; }))
        << open;
    EXPECT_TRUE(ui::test::OpenMenuText(window_).empty()) << "the popup closed once the item was chosen";
  }
}

}  // namespace
