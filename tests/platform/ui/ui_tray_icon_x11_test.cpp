// The notification-area icon under a real X server whose tray host comes
// after the icon was added (a panel that starts late at log-on) and goes
// and comes back (a panel that restarts): the icon asks each new tray host
// to dock it, without being added again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/ui/ui.h"
#include "tests/platform/ui/tray_host.h"
#include "tests/platform/ui/tray_icon_owner.h"
#include "tests/platform/ui/ui_fixture.h"

namespace {

class TrayIconX11Test : public UiTest {
 protected:
  void SetUp() override {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
    // The host here speaks the X11 tray protocol only: no session bus, so
    // that a desktop's own notification service is not used instead.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
    UiTest::SetUp();
  }
};

TEST_F(TrayIconX11Test, TheIconDocksInATrayThatComesLaterAndAgainAfterItRestarts) {
  TrayIconOwner icon;
  ASSERT_TRUE(icon.Add());
  ui::test::Pump();

  TrayHost panel;
  ASSERT_TRUE(panel.Start()) << "no other tray host may run on this display";
  EXPECT_TRUE(WaitForWindowSystem([&] { return panel.DockRequests() > 0; })) << "not docked in the late tray";

  panel.Stop();
  TrayHost restarted;
  ASSERT_TRUE(restarted.Start());
  EXPECT_TRUE(WaitForWindowSystem([&] { return restarted.DockRequests() > 0; })) << "not docked after the restart";

  EXPECT_TRUE(icon.Remove());
}

}  // namespace
