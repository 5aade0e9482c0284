// Leaving a station that has changes, with real clicks and keys through the
// X server: a click on another station asks "Discard Changes?", and Enter,
// which presses the OK drawn as the default, discards them and switches to
// the clicked station, as a click on OK does; so it does after a double
// click, whose second click lands on the main window waiting under the
// question.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/alerts/error_dialog.h"
#include "platform/ui/ui.h"
#include "station/common/station_constants.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_test_dialogs.h"
#include "tests/utility/main_window/main_window_real_keys_fixture.h"
#include "tests/utility/main_window/main_window_sim_fixture.h"

namespace {

using four_char_codes::C;

class MainWindowLeavingKeysX11Test : public WithRealKeys<MainWindowSimTest> {
 protected:
  // The middle of the list's item on the screen.
  CPoint ItemPoint(int item) {
    CRect rect;
    EXPECT_TRUE(window_->deviceList.GetItemRect(item, &rect, LVIR_BOUNDS));
    window_->deviceList.ClientToScreen(&rect);
    return rect.CenterPoint();
  }
  void ClickItem(int item) { input_.Click(ItemPoint(item).x, ItemPoint(item).y); }
  // A station open in the assistant with a change not written, and a
  // second station listed.
  void OpenWithAChange() {
    Serve(StationConstants_Get()->factoryPassword);
    other_ = std::make_unique<BaseStation>(listed_);
    ASSERT_EQ(other_->SetStringProperty(C("syNm"), "Office", kModeDevice), 0);
    ASSERT_EQ(other_->SetStringProperty(C("raMA"), "00:11:24:AB:CD:01", kModeDevice), 0);
    window_->AddListedDevice(&listed_);
    window_->AddListedDevice(other_.get());
    ASSERT_EQ(window_->SelectDevice(window_->devices[0]), 0);
    ui::test::OnNextModal(FinishProgress);
    window_->OpenSelectedDeviceInAssistant(false);
    ui::test::Pump();
    ASSERT_TRUE(window_->summaryMode);
    ASSERT_EQ(window_->session.SetString(C("syNm"), "Changed"), 0);
    ASSERT_TRUE(window_->session.HasUnsavedChanges());
  }
  int Selected() const { return window_->deviceList.GetNextItem(-1, LVNI_SELECTED); }
  static std::string TitleOf(CWnd *window) {
    CString title;
    window->GetWindowText(title);
    return title.ToUtf8();
  }

  std::unique_ptr<BaseStation> other_;
};

TEST_F(MainWindowLeavingKeysX11Test, EnterOnDiscardChangesSwitchesToTheClickedStation) {
  OpenWithAChange();

  std::string asked;
  OnNextModalWithKeyboard(input_, [&](CDialog *alert) {
    asked = TitleOf(alert);
    for (int round = 0; round < 20; ++round) ui::test::Pump();
    EXPECT_TRUE(ui::test::ScreenScreenshot(ScreenshotFile("main-window-discard-changes-keys.png")));
    input_.Key(XK_Return);
  });
  ClickItem(1);
  ASSERT_TRUE(WaitForWindowSystem([&] { return ui::test::PendingModalHandlers() == 0u && Selected() == 1; }))
      << "still selected: " << Selected();
  EXPECT_EQ(asked, "Discard Changes?");
  EXPECT_FALSE(window_->summaryMode) << "the changed station is still open";
  EXPECT_EQ(window_->session.GetHandle(), nullptr);
  for (int round = 0; round < 20; ++round) ui::test::Pump();
  EXPECT_TRUE(ui::test::ScreenScreenshot(ScreenshotFile("main-window-discard-changes-switched.png")));
}

TEST_F(MainWindowLeavingKeysX11Test, EnterAfterADoubleClickOnAnotherStationAnswersDiscardChanges) {
  OpenWithAChange();

  std::string asked;
  OnNextModalWithKeyboard(input_, [&](CDialog *alert) {
    asked = TitleOf(alert);
    // The second click of the double click, on the main window under the
    // question; the window manager activates what is clicked.
    ClickActivating(input_, window_, ItemPoint(1));
    input_.Key(XK_Return);
  });
  ClickItem(1);
  ASSERT_TRUE(WaitForWindowSystem([&] { return ui::test::PendingModalHandlers() == 0u && Selected() == 1; }))
      << "the question was never answered; selected: " << Selected();
  EXPECT_EQ(asked, "Discard Changes?");
  EXPECT_FALSE(window_->summaryMode) << "the changed station is still open";
}

}  // namespace
