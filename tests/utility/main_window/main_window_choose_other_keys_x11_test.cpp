// A station opened in Manual Setup and only looked at, then another station
// chosen in the list with a real click or the Down arrow through the X
// server: the window goes straight to it, asking nothing.
#include <X11/keysym.h>
#include <gtest/gtest.h>


#include "tests/support/animation_stepper.h"
#include "tests/support/x_test_dialogs.h"
#include "tests/utility/main_window/main_window_real_keys_fixture.h"
#include "tests/utility/main_window/main_window_station_file_fixture.h"

namespace {

class MainWindowChooseOtherKeysX11Test : public WithRealKeys<MainWindowStationFileTest> {
 protected:
  int Selected() const { return window_->deviceList.GetNextItem(-1, LVNI_SELECTED); }
  // The station opened in Manual Setup, its Wendock tabs shown in turn.
  void OpenAndLook(const char *file) {
    ASSERT_NO_FATAL_FAILURE(ServeStationFile(file));
    ReadManually();
    ASSERT_TRUE(window_->manualMode);
    ASSERT_NE(window_->manualSheet, nullptr);
    for (int32_t tab : {kPageWendock + 1, kPageWendock + 3, kPageWendock}) {
      window_->manualSheet->SelectPage(kPageWendock, tab);
      for (int round = 0; round < 20; ++round) ui::test::Pump();
    }
  }
  // The other station chosen by a click on it or the Down arrow in the
  // list; the layout's animation back to the list steps on the virtual
  // clock meanwhile. True once it is selected and Manual Setup left.
  bool ChooseTheOther(bool arrowKey) {
    AnimationStepper stepper;
    // The Down arrow goes to the list the user clicked into, on the station
    // shown.
    CRect rect;
    window_->deviceList.GetItemRect(arrowKey ? 0 : 1, &rect, LVIR_BOUNDS);
    window_->deviceList.ClientToScreen(&rect);
    input_.Click(rect.CenterPoint().x, rect.CenterPoint().y);
    if (arrowKey) {
      WaitForWindowSystem([&] { return CWnd::GetFocus() == &window_->deviceList; });
      input_.Key(XK_Down);
    }
    return WaitForWindowSystem([&] { return Selected() == 1 && !window_->manualMode; });
  }

};

TEST_F(MainWindowChooseOtherKeysX11Test, AStationOnlyLookedAtIsLeftForTheOneClicked) {
  // A station whose time zone the program moves to the current table.
  ASSERT_NO_FATAL_FAILURE(OpenAndLook("settings_station.plist"));
  EXPECT_TRUE(ChooseTheOther(false)) << "still selected: " << Selected();
  EXPECT_EQ(window_->session.GetHandle(), nullptr);
}

TEST_F(MainWindowChooseOtherKeysX11Test, AStationOnlyLookedAtIsLeftByTheDownArrow) {
  ASSERT_NO_FATAL_FAILURE(OpenAndLook("config_station.plist"));
  EXPECT_TRUE(ChooseTheOther(true)) << "still selected: " << Selected();
  EXPECT_EQ(window_->session.GetHandle(), nullptr);
}

}  // namespace
