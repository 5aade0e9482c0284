// The alerts answered with real keys through the X server: Enter presses the
// button drawn as the default one and Escape the Cancel button, whichever
// buttons and check box the alert shows.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/alerts/alerts.h"
#include "app/alerts/error_dialog.h"
#include "core/kv/kv_string.h"
#include "platform/ui/ui.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/support/temp_user_folders.h"
#include "tests/support/x_test_input.h"

namespace {

class AlertKeysX11Test : public UiTest {
 protected:
  void SetUp() override {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (scripts/test runs it under Xvfb)";
    UiTest::SetUp();
    ASSERT_TRUE(input_.Ok()) << "no XTest extension";
  }
  // Once the alert has the keyboard, the key, which must end it.
  void AnswerWith(unsigned long keysym, DWORD *drawnDefault) {
    ui::test::OnNextModal([this, keysym, drawnDefault](CDialog *open) {
      const uintptr_t window = ui::test::NativeWindowId(open);
      ASSERT_TRUE(WaitForWindowSystem([&] { return input_.FocusWindow() == window; }))
          << "the alert never took the keyboard";
      CWnd *focus = CWnd::GetFocus();
      ASSERT_TRUE(focus && open->IsChild(focus)) << "no control of the alert has the focus";
      *drawnDefault = LOWORD(open->GetDefID());
      // The modal loop goes on once this returns and ends by the key.
      input_.Key(keysym);
    });
  }

  TempUserFolders folders_;
  XTestInput input_;
};

TEST_F(AlertKeysX11Test, EnterPressesTheDefaultButtonAndEscapeCancels) {
  struct Case {
    const char *name;
    bool cancel;
    bool cancelFirst;
    unsigned long key;
    int32_t expected;
  } cases[] = {
      {"OK alone, Enter", false, false, XK_Return, IDOK},
      {"OK default beside Cancel, Enter", true, false, XK_Return, IDOK},
      {"Cancel default beside OK, Enter", true, true, XK_Return, IDCANCEL},
      {"OK default beside Cancel, Escape", true, false, XK_Escape, IDCANCEL},
      {"OK default beside Cancel, keypad Enter", true, false, XK_KP_Enter, IDOK},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DWORD drawnDefault = 0;
    AnswerWith(c.key, &drawnDefault);
    int32_t answer = AlertWithText(CString(u"Warning"), CString(u"Setting up user accounts may hide files."), c.cancel,
                                   c.cancelFirst);
    EXPECT_EQ(answer, c.expected);
    if (c.key != XK_Escape) {
      EXPECT_EQ(static_cast<int32_t>(drawnDefault), c.expected) << "the button drawn as default";
    }
  }
}

TEST_F(AlertKeysX11Test, EnterWithTheCheckBoxShownPressesOK) {
  DWORD drawnDefault = 0;
  AnswerWith(XK_Return, &drawnDefault);
  KVStringRef key = KVSTR("test-alert-keys-dont-ask");
  EXPECT_EQ(AlertWithDontAskAgain(CString(u"Warning"), CString(u"Disconnect every user?"), CString(u"Don't ask again"),
                                  key, CString(), CString(), true, false),
            IDOK);
}

}  // namespace
