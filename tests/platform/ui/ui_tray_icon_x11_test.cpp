// The notification-area icon under a real X server whose tray host comes
// after the icon was added (a panel that starts late at log-on) and goes
// and comes back (a panel that restarts): the icon asks each new tray host
// to dock it, without being added again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/ui/ui.h"
#include "tests/platform/ui/tray_host.h"
#include "tests/platform/ui/ui_fixture.h"

namespace {

constexpr UINT kTrayMessage = 1280;
constexpr UINT kTrayId = 1280;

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
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, u"", WS_OVERLAPPED, CRect(0, 0, 10, 10), nullptr, 0));
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = owner.m_hWnd;
  data.uID = kTrayId;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kTrayMessage;
  data.hIcon = LoadIconResource(129, 16);
  std::u16string tip = u"Wendock Base Station Agent";
  std::copy(tip.begin(), tip.end(), data.szTip);
  ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
  ui::test::Pump();

  TrayHost panel;
  ASSERT_TRUE(panel.Start()) << "no other tray host may run on this display";
  EXPECT_TRUE(WaitForWindowSystem([&] { return panel.DockRequests() > 0; })) << "not docked in the late tray";

  panel.Stop();
  TrayHost restarted;
  ASSERT_TRUE(restarted.Start());
  EXPECT_TRUE(WaitForWindowSystem([&] { return restarted.DockRequests() > 0; })) << "not docked after the restart";

  EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
  owner.DestroyWindow();
}

}  // namespace
