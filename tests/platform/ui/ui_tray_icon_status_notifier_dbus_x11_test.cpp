// The notification-area icon on a desktop whose panel offers only the D-Bus
// StatusNotifier protocol (no X11 tray), on a session bus of the test's own:
// the panel starts after the icon was added (log-on) and later restarts. The
// icon registers with each new watcher, without being added again, and a
// click there reaches its window. When that panel quits for good, the icon
// docks in an X11 tray again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "tests/platform/ui/status_notifier_watcher.h"
#include "tests/platform/ui/tray_host.h"
#include "tests/platform/ui/tray_icon_owner.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/support/gvfs_session.h"

namespace {

class TrayIconStatusNotifierTest : public UiTest {
 protected:
  void SetUp() override {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
    std::string reason;
    if (!StartGvfsSession(&reason)) GTEST_SKIP() << reason;
    UiTest::SetUp();
  }
};

TEST_F(TrayIconStatusNotifierTest, TheIconRegistersWithAPanelThatComesLaterAndAgainAfterItRestarts) {
  TrayIconOwner icon;
  ASSERT_TRUE(icon.Add());
  ui::test::Pump();

  StatusNotifierWatcher panel;
  ASSERT_TRUE(panel.Start()) << "no other watcher may run on this bus";
  EXPECT_TRUE(WaitForWindowSystem([&] { return panel.Registrations() > 0; })) << "not registered with the late panel";

  panel.Stop();
  StatusNotifierWatcher restarted;
  ASSERT_TRUE(restarted.Start());
  ASSERT_TRUE(WaitForWindowSystem([&] { return restarted.Registrations() > 0; })) << "not registered after the restart";

  ASSERT_TRUE(restarted.ActivateItem());
  EXPECT_TRUE(WaitForWindowSystem([&] { return icon.Clicks().size() >= 2; })) << "the click did not arrive";
  EXPECT_EQ(icon.Clicks(), (std::vector<LPARAM>{WM_LBUTTONDOWN, WM_LBUTTONUP}));

  restarted.Stop();
  TrayHost tray;
  ASSERT_TRUE(tray.Start()) << "no other tray host may run on this display";
  EXPECT_TRUE(WaitForWindowSystem([&] { return tray.DockRequests() > 0; })) << "not back in the X11 tray";

  EXPECT_TRUE(icon.Remove());
}

}  // namespace
