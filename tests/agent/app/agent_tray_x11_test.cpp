// WDAgent at log-on under a real X server: the panel with the notification
// area starts after the agent, and later restarts. The agent's icon docks
// in it each time, with nothing done by the user.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/agent/app/agent_fixture.h"
#include "tests/platform/ui/tray_host.h"

namespace {

class AgentTrayX11Test : public AgentTest {
 protected:
  void SetUp() override {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
    // The panel here speaks the X11 tray protocol only: no session bus.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
    AgentTest::SetUp();
  }
};

TEST_F(AgentTrayX11Test, TheIconDocksInAPanelThatStartsLaterAndAgainWhenItRestarts) {
  AgentAppWindow *window = Start();
  ASSERT_TRUE(ui::test::TrayIconTip(window->m_hWnd, kTrayIconId, nullptr));
  ui::test::Pump();

  TrayHost panel;
  ASSERT_TRUE(panel.Start()) << "no other tray host may run on this display";
  EXPECT_TRUE(WaitForWindowSystem([&] { return panel.DockRequests() > 0; })) << "not docked in the late panel";

  panel.Stop();
  TrayHost restarted;
  ASSERT_TRUE(restarted.Start());
  EXPECT_TRUE(WaitForWindowSystem([&] { return restarted.DockRequests() > 0; })) << "not docked after the restart";
}

}  // namespace
