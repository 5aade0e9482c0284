// The main window's frame dragged by the user: the station list follows the
// window's height, taller and back. About opens as a dialog of the window.
#include <gtest/gtest.h>

#include "app/main_window/main_window_ids.h"
#include "tests/app/main_window/main_window_fixture.h"

namespace {

using MainWindowFrameTest = MainWindowTest;

constexpr UINT kAboutCommand = 32806;  // Help > About

int ListHeight(CWnd *window) {
  return ControlRectInParent(window->GetDlgItem(IDC_DEVICE_LIST)).bottom -
         ControlRectInParent(window->GetDlgItem(IDC_DEVICE_LIST)).top;
}

TEST_F(MainWindowFrameTest, TheListFollowsTheWindowWhenItsFrameIsDraggedTallerOrBack) {
  for (int grow : {100, -40}) {
    SCOPED_TRACE(grow);
    CRect frame;
    window_->GetWindowRect(&frame);
    const int before = ListHeight(window_);
    ui::test::DragFrame(window_, 0, grow);
    EXPECT_EQ(ListHeight(window_), before + grow);
    CRect after;
    window_->GetWindowRect(&after);
    EXPECT_EQ(after.Height(), frame.Height() + grow);
  }
}

TEST_F(MainWindowFrameTest, AboutOpensAsADialogOfTheMainWindow) {
  ui::test::OnNextModal([this](CDialog *about) {
    EXPECT_EQ(about->GetParent(), window_);
    EXPECT_FALSE(window_->IsWindowEnabled());
    about->EndDialog(IDOK);
  });
  window_->SendMessage(WM_COMMAND, kAboutCommand);
  EXPECT_TRUE(window_->IsWindowEnabled());
}

}  // namespace
