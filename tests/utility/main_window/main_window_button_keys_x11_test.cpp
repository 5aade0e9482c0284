// The main window's push buttons with real keys through the X server: a
// focused button is pressed by Space and by Return alike, as in every
// dialog; Continue so pressed reads the selected station into the assistant.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <string>

#include "app/host/main_window_ids.h"
#include "platform/ui/ui.h"
#include "station/common/station_constants.h"
#include "tests/support/x_test_input.h"
#include "tests/utility/main_window/main_window_real_keys_fixture.h"
#include "tests/utility/main_window/main_window_sim_fixture.h"

namespace {

class MainWindowButtonKeysX11Test : public WithRealKeys<MainWindowSimTest>, public ::testing::WithParamInterface<unsigned long> {};

TEST_P(MainWindowButtonKeysX11Test, AKeyPressesTheFocusedContinueButton) {
  Serve(StationConstants_Get()->factoryPassword);
  window_->AddListedDevice(&listed_);
  ASSERT_EQ(window_->SelectDevice(window_->devices[0]), 0);
  CWnd *button = window_->GetDlgItem(IDC_CONTINUE);
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->IsWindowVisible() && button->IsWindowEnabled());
  window_->GotoDlgCtrl(button);
  ASSERT_TRUE(WaitForWindowSystem([&] { return CWnd::GetFocus() == button; }));
  ui::test::OnNextModal(FinishProgress);
  input_.Key(GetParam());
  EXPECT_TRUE(WaitForWindowSystem([&] { return window_->summaryMode; })) << "the button was not pressed";
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u) << "no read started";
}

INSTANTIATE_TEST_SUITE_P(Keys, MainWindowButtonKeysX11Test, ::testing::Values(XK_space, XK_Return),
                         [](const ::testing::TestParamInfo<unsigned long> &info) {
                           return std::string(info.param == XK_space ? "Space" : "Return");
                         });

}  // namespace
