// The whole start-up in this process: the main window comes up in list
// mode, the firewall step opens the DNS-SD port and warns when the firewall
// allows no exceptions, and the exit lets the next start run.
#include <gtest/gtest.h>

#include "app/alerts/error_dialog.h"
#include "app/controls/control_access.h"
#include "utility/main_window/wendock_utility_window.h"
#include "utility/startup/admin_app.h"
#include "utility/startup/firewall_exception.h"
#include "platform/msg/msg_named_mutex.h"
#include "platform/sync/sync_wait.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/support/fake_firewall.h"
#include "tests/support/fake_wlan.h"
#include "tests/support/private_runtime_folder.h"
#include "tests/support/temp_user_folders.h"

namespace {

using wdtest::FakeFirewall;
using wdtest::ScopedFirewall;

class StartupTest : public UiTest {
 protected:
  void SetUp() override {
    UsePrivateRuntimeFolder();
    UiTest::SetUp();
  }
  void TearDown() override {
    if (WendockUtilityWindow *window = WendockUtilityWindow::GetInstance()) window->DestroyWindow();
    ui::test::Pump();
    app_.ExitInstance();
    UiTest::TearDown();
  }
  // Runs the next alert's handler: its message, closed with OK.
  void ExpectAlert(CString *message) {
    ui::test::OnNextModal([message](CDialog *alert) {
      GetControlText(alert, IDC_ERROR_MESSAGE, message);
      ui::test::Click(alert->GetDlgItem(IDOK));
    });
  }
  TempUserFolders folders_;
  wdtest::OwnWlanService wlan_;
  AdminApp app_;
};

TEST_F(StartupTest, TheFirstStartShowsTheMainWindowInListMode) {
  ASSERT_TRUE(app_.InitInstance());
  auto *window = dynamic_cast<WendockUtilityWindow *>(app_.m_pMainWnd);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window, WendockUtilityWindow::GetInstance());
  EXPECT_TRUE(window->IsWindowVisible());
  EXPECT_FALSE(window->manualMode);
  EXPECT_EQ(window->forwardMessage, app_.forwardMessage);
  EXPECT_NE(app_.forwardMessage, 0u);
  EXPECT_EQ(writerMarker, 1);
  EXPECT_NE(programVersion, 0u);
  EXPECT_TRUE(app_.htmlHelp);
  EXPECT_EQ(app_.profileName, CString(u"Wendock Utility"));
  // The program holds its instance.
  HANDLE second = CreateMutexW(nullptr, FALSE, kInstanceMutexName);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  CloseHandle(second);
  // Closing the window ends the program's loop.
  window->SendMessage(WM_CLOSE);
  ui::test::Pump();
  EXPECT_EQ(app_.m_pMainWnd, nullptr);
  EXPECT_EQ(WendockUtilityWindow::GetInstance(), nullptr);
}

TEST_F(StartupTest, TheProgramsAssistantFindsTheSuitesWlanServiceNeverTheMachines) {
  wlan_.fake.interfaces = {wdtest::FakeWlan::Interface("wlan0")};
  ASSERT_TRUE(app_.InitInstance());
  auto *window = dynamic_cast<WendockUtilityWindow *>(app_.m_pMainWnd);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->assistant.usingWlanApi());
  EXPECT_EQ(window->assistant.wirelessInterfaceName(), "wlan0");
  std::lock_guard<std::mutex> hold(wlan_.fake.lock());
  EXPECT_GT(wlan_.fake.opens, 0);
}

TEST_F(StartupTest, TheFirewallStepOpensThePortAndWarnsOnlyWithoutExceptions) {
  struct Case {
    bool enabled, noExceptions, vista;
    const char16_t *box;  // the check box the warning names; null: no warning
  } cases[] = {{true, true, true, u"Block all incoming connections"},
               {true, true, false, u"Don't allow exceptions"},
               {true, false, true, nullptr},
               {false, true, true, nullptr}};
  for (const Case &c : cases) {
    FakeFirewall fake;
    fake.enabled = c.enabled;
    fake.exceptionsNotAllowed = c.noExceptions;
    ScopedFirewall scoped(&fake);
    CString message;
    if (c.box) ExpectAlert(&message);
    OpenFirewallForDiscovery(c.vista);
    ui::test::Pump();
    ASSERT_EQ(fake.ports.size(), 1u);
    EXPECT_EQ(fake.ports[0].entry.port, kMulticastDNSPort);
    EXPECT_EQ(fake.ports[0].entry.protocol, NET_FW_IP_PROTOCOL_UDP);
    EXPECT_EQ(fake.ports[0].name, u"Tallyho");
    EXPECT_EQ(fake.closes, 1);
    if (c.box) {
      EXPECT_GE(message.Find(c.box), 0) << message.ToUtf8();
      EXPECT_GE(message.Find(u"may prevent the discovery"), 0);
    }
  }
}

TEST_F(StartupTest, WithoutAFirewallManagerStartUpGoesOnQuietly) {
  // The system backend: nothing opened, nothing shown, the window comes up.
  ASSERT_TRUE(app_.InitInstance());
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  EXPECT_NE(WendockUtilityWindow::GetInstance(), nullptr);
}

TEST_F(StartupTest, AFailingFirewallIsNotReported) {
  FakeFirewall fake;
  fake.listError = -2147024891;
  fake.exceptionsNotAllowed = true;
  ScopedFirewall scoped(&fake);
  CString message;
  ExpectAlert(&message);  // the state still reads, so the warning comes
  OpenFirewallForDiscovery(true);
  EXPECT_TRUE(fake.ports.empty());
  EXPECT_EQ(fake.closes, 1);
  EXPECT_GE(message.Find(u"Block all incoming connections"), 0);
}

}  // namespace
