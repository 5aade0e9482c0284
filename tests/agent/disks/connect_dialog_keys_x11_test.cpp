// The connect dialog with real clicks and keys through the X server: its
// alert of a failed connection keeps the keyboard when the user clicks the
// dialog waiting under it, and Return answers it.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "agent/disks/connect_dialog.h"
#include "core/kv/kv_owned.h"
#include "tests/agent/disks/connect_dialog_fixture.h"
#include "tests/agent/disks/disk_fixture.h"
#include "tests/support/x_test_dialogs.h"

namespace {

class ConnectDialogKeysX11Test : public ConnectDialogTest {
 protected:
  void SetUp() override {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (scripts/test runs it under Xvfb)";
    ConnectDialogTest::SetUp();
    ASSERT_TRUE(input_.Ok()) << "no XTest extension";
  }
  XTestInput input_;
};

TEST_F(ConnectDialogKeysX11Test, ReturnAfterAClickOnTheDialogAnswersItsAlert) {
  KVOwned disk(NewDiskRecord(1, "office.local.", {{"Music", 0x6, true}}, {"192.0.2.5"}));
  wnet_.mountResults = {ERROR_LOGON_FAILURE, ERROR_LOGON_FAILURE};
  bool answered = false;
  const INT_PTR result = Run(disk.get(), [&](CDialog *dialog) {
    ASSERT_TRUE(WaitForWindowSystem([&] { return input_.FocusWindow() == ui::test::NativeWindowId(dialog); }))
        << "the dialog never took the keyboard";
    OnNextModalWithKeyboard(input_, [&](CDialog *) {
      CRect rect;
      dialog->GetWindowRect(&rect);
      ClickActivating(input_, dialog, CPoint(rect.left + 20, rect.CenterPoint().y));
      input_.Key(XK_Return);
    });
    Submit(dialog, "anna", "wrong", true);
    answered = ui::test::PendingModalHandlers() == 0u;
    dialog->EndDialog(IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_TRUE(answered) << "no alert";
}

}  // namespace
