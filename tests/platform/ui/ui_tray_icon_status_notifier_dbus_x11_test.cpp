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

// The panel tells where its item was clicked (a panel at the screen's
// edge, clicked with the pointer or chosen with the keyboard): the icon's
// window handles the click with the pointer there, so that its menu opens
// at the panel, wherever the pointer is.
TEST_F(TrayIconStatusNotifierTest, AClickOnThePanelReportsThePlaceThePanelGives) {
  TrayIconOwner icon;
  ASSERT_TRUE(icon.Add());
  StatusNotifierWatcher panel;
  ASSERT_TRUE(panel.Start()) << "no other watcher may run on this bus";
  ASSERT_TRUE(WaitForWindowSystem([&] { return panel.Registrations() > 0; })) << "not registered with the panel";
  POINT pointer{};
  ASSERT_TRUE(GetCursorPos(&pointer));
  const POINT given{pointer.x + 101, pointer.y > 200 ? pointer.y - 153 : pointer.y + 153};

  ASSERT_TRUE(panel.ActivateItem(given.x, given.y));
  ASSERT_TRUE(WaitForWindowSystem([&] { return icon.Clicks().size() >= 2; })) << "the click did not arrive";
  for (const POINT &place : icon.Places()) {
    EXPECT_EQ(place.x, given.x);
    EXPECT_EQ(place.y, given.y);
  }
  POINT after{};
  ASSERT_TRUE(GetCursorPos(&after));
  EXPECT_EQ(after.x, pointer.x) << "the pointer's place is back once the click is handled";
  EXPECT_TRUE(icon.Remove());
}

}  // namespace
