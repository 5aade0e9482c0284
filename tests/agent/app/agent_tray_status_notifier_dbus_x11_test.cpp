// WDAgent at log-on on a desktop whose panel offers only the D-Bus
// StatusNotifier protocol (no X11 tray): the panel starts after the agent,
// and later restarts. The agent's icon shows there each time, with nothing
// done by the user, and a click on it opens the agent's menu.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/agent/app/agent_fixture.h"
#include "tests/platform/ui/status_notifier_watcher.h"
#include "tests/support/gvfs_session.h"

namespace {

class AgentTrayStatusNotifierTest : public AgentTest {
 protected:
  void SetUp() override {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
    std::string reason;
    if (!StartGvfsSession(&reason)) GTEST_SKIP() << reason;
    AgentTest::SetUp();
  }
};

TEST_F(AgentTrayStatusNotifierTest, TheIconShowsOnAPanelThatStartsLaterAndAgainWhenItRestarts) {
  AgentAppWindow *window = Start();
  ASSERT_TRUE(ui::test::TrayIconTip(window->m_hWnd, kTrayIconId, nullptr));
  ui::test::Pump();

  StatusNotifierWatcher panel;
  ASSERT_TRUE(panel.Start()) << "no other watcher may run on this bus";
  EXPECT_TRUE(WaitForWindowSystem([&] { return panel.Registrations() > 0; })) << "not shown on the late panel";

  panel.Stop();
  StatusNotifierWatcher restarted;
  ASSERT_TRUE(restarted.Start());
  ASSERT_TRUE(WaitForWindowSystem([&] { return restarted.Registrations() > 0; })) << "not shown after the restart";

  std::vector<std::string> menu;
  ui::test::OnNextPopupMenu([&](CMenu *shown) {
    menu = MenuLines(shown);
    return 0u;
  });
  ASSERT_TRUE(restarted.ActivateItem());
  EXPECT_TRUE(WaitForWindowSystem([&] { return !menu.empty(); })) << "the click opened no menu";
  EXPECT_EQ(menu, (std::vector<std::string>{"1793 Open Wendock Disk Preferences..."}));
}

}  // namespace
