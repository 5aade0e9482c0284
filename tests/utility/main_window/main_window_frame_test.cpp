// The main window's frame dragged by the user: the station list follows the
// window's height, taller and back (a screenshot of the taller window lists
// a station whose name needs fallback fonts). About opens as a dialog of the
// window.
#include <gtest/gtest.h>

#include "app/host/main_window_ids.h"
#include "core/base/four_char_code.h"
#include "station/discovery/discovery.h"
#include "station/model/base_station.h"
#include "tests/utility/main_window/main_window_fixture.h"

namespace {

using MainWindowFrameTest = MainWindowTest;

constexpr UINT kAboutCommand = 32806;  // Help > About

int ListHeight(CWnd *window) {
  return ControlRectInParent(window->GetDlgItem(IDC_DEVICE_LIST)).bottom -
         ControlRectInParent(window->GetDlgItem(IDC_DEVICE_LIST)).top;
}

TEST_F(MainWindowFrameTest, TheListFollowsTheWindowWhenItsFrameIsDraggedTallerOrBack) {
  auto *station = new BaseStation();
  station->SetStringProperty(four_char_codes::C("syNm"), "Büro Ärger – 東京 café", kModeDevice);
  station->SetStringProperty(four_char_codes::C("raMA"), "00:11:24:00:00:0a", kModeDevice);
  station->sourceFlags = kStationSourceDiscovery;
  window_->SendMessage(WM_WD_DEVICE_ADDED, TRUE, reinterpret_cast<LPARAM>(station));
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
    if (grow > 0) {
      EXPECT_TRUE(ui::test::Screenshot(window_, ScreenshotPath("main_window_taller.png")));
    }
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
