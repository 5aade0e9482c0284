// The erase dialogs used with real keys through the X server, opened over a
// window of their own: each takes the keyboard as it opens, the typed name
// reaches the name field (its text selected, so typing replaces it) and
// Enter confirms both dialogs.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/controls/control_access.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_owned.h"
#include "manual/disks/disk_maintenance_dialogs.h"
#include "platform/res/res_dialog_ids.h"
#include "platform/ui/ui.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_test_dialogs.h"

namespace {

// Drives the dialogs with keys sent through the X server rather than with posted messages, so
// focus and key delivery are tested too. SetUp must give the owner window the keyboard before a
// test opens a dialog over it.
class DiskDialogsKeysX11Test : public UiTest {
 protected:
  void SetUp() override {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (scripts/test runs it under Xvfb)";
    UiTest::SetUp();
    ASSERT_TRUE(input_.Ok()) << "no XTest extension";
    ASSERT_TRUE(owner_.Create(IDD_MAIN_WINDOW, nullptr));
    owner_.ShowWindow(SW_SHOW);
    const uintptr_t window = ui::test::NativeWindowId(&owner_);
    // Focus changes arrive asynchronously from the window system, so the test body starts only
    // once the server reports the owner's own window as focused.
    ASSERT_TRUE(WaitForWindowSystem([&] { return input_.FocusWindow() == window; })) << "the owner never got the keyboard";
  }
  void TearDown() override {
    // TearDown also runs after a skipped or failed SetUp, when the owner may not have been
    // created.
    if (owner_.GetSafeHwnd()) owner_.DestroyWindow();
    UiTest::TearDown();
  }

  XTestInput input_;
  CDialog owner_;
};

TEST_F(DiskDialogsKeysX11Test, ANameTypedIntoTheEraseDialogAndEnterConfirmBoth) {
  std::string screenshot;
  // The handler is set up before DoModal because DoModal does not return until the dialog closes.
  OnNextModalWithKeyboard(input_, [&](CDialog *open) {
    CWnd *focus = CWnd::GetFocus();
    EXPECT_EQ(focus, open->GetDlgItem(IDC_ERASE_DISK_NAME)) << "the name field has the focus";
    input_.Type(u"Fresh");
    // Typed keys come back through the server's event queue, so the text is polled. Only an exact
    // match ends the wait: text added to the old name would not pass.
    ASSERT_TRUE(WaitForWindowSystem([&] {
      CString name;
      GetControlText(open, IDC_ERASE_DISK_NAME, &name);
      return name == u"Fresh";
    })) << "the typed name never replaced the field's text";
    for (int round = 0; round < 20; ++round) ui::test::Pump();
    EXPECT_TRUE(ui::test::ScreenScreenshot(ScreenshotFile("manual-disks-erase-dialog-typed.png")));
    input_.Key(XK_Return);
  });
  DiskEraseDialog erase(&owner_);
  ASSERT_EQ(erase.DoModal(), IDOK);
  EXPECT_EQ(erase.volumeName.ToUtf8(), "Fresh");

  KVOwned record;
  // The record is declared before the dialog that reads it and so outlives it.
  ASSERT_EQ(KVCreateFormatted(nullptr, record.out(), "{name=Data;users=%i}", 2), 0);
  OnNextModalWithKeyboard(input_, [&](CDialog *) {
    for (int round = 0; round < 20; ++round) ui::test::Pump();
    EXPECT_TRUE(ui::test::ScreenScreenshot(ScreenshotFile("manual-disks-erase-confirm-keys.png")));
    input_.Key(XK_Return);
  });
  DiskEraseConfirmDialog confirm(nullptr, record.get(), true);
  EXPECT_EQ(confirm.DoModal(), IDOK);
}

}  // namespace
