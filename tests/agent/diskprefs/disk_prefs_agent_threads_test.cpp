// The disk preferences reaching a running agent: the agent runs in a process
// of its own (this program started again, running AgentApp as WDAgent does,
// on the scripted dns_sd), and tells on its standard output each new state
// of its disk browsing and its icon; this process turns the switches of
// WDDiskPrefsDialog.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "agent/app/agent_app.h"
#include "agent/app/agent_app_window.h"
#include "agent/app/schedule_call.h"
#include "agent/diskprefs/disk_prefs_dialog.h"
#include "app/controls/control_access.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/support/fake_dnssd.h"
#include "tests/support/helper_process.h"
#include "tests/support/private_runtime_folder.h"
#include "tests/support/temp_user_folders.h"

namespace {

constexpr char kRoleVariable[] = "WD_DISK_PREFS_AGENT_ROLE";
constexpr char kReportPrefix[] = "agent ";

// The agent, reporting "agent browsing=B browses=N icon=I" whenever that
// changes: B its own browse state, N the live browses of "_wdisk._tcp" in
// dns_sd, I whether its icon is in the tray.
class ReportingAgentApp : public AgentApp {
 public:
  explicit ReportingAgentApp(FakeDNSSD *dnssd) : dnssd_(dnssd) {}

  BOOL InitInstance() override {
    BOOL result = AgentApp::InitInstance();
    Report(this);
    return result;
  }
  // Reports once the message that asked for it is handled, the icon updated.
  int32_t ApplyDiscoverySetting() override {
    int32_t result = AgentApp::ApplyDiscoverySetting();
    ScheduleCall(&ReportingAgentApp::Report, this, 0);
    return result;
  }

 private:
  static void Report(void *context) {
    auto *app = static_cast<ReportingAgentApp *>(context);
    auto *window = dynamic_cast<AgentAppWindow *>(app->m_pMainWnd);
    bool icon = window && ui::test::TrayIconTip(window->m_hWnd, kTrayIconId, nullptr);
    std::string state = std::string(kReportPrefix) + "browsing=" + (app->IsDiskBrowsing() ? "1" : "0") +
                        " browses=" + std::to_string(app->dnssd_->CountLive("_wdisk._tcp", 0)) +
                        " icon=" + (icon ? "1" : "0");
    if (state == app->reported_) return;
    app->reported_ = state;
    printf("%s\n", state.c_str());
    fflush(stdout);
  }

  FakeDNSSD *dnssd_;
  std::string reported_;
};

// The helper's role, once the test program's statics are made: the agent's
// run until it is killed.
class AgentRole : public testing::Environment {
 public:
  void SetUp() override {
    FakeDNSSD dnssd;
    ReportingAgentApp app(&dnssd);
    char name[] = "WDAgent";
    char *argv[] = {name, nullptr};
    _exit(AfxWinMain(1, argv));
  }
};

[[maybe_unused]] testing::Environment *const gAgentRole =
    getenv(kRoleVariable) ? testing::AddGlobalTestEnvironment(new AgentRole) : nullptr;

// Reads the agent's reports until one says state; false when the agent
// falls silent first (its next line does not come within the helper's
// bound). Other lines are the test framework's own.
bool AgentReports(HelperProcess *agent, const std::string &state) {
  for (std::string line = agent->Line(); !line.empty(); line = agent->Line()) {
    if (line == kReportPrefix + state) return true;
  }
  return false;
}

// A click on a check box of the dialog, which stays hidden (no test here
// needs it painted): the box toggles and the dialog hears BN_CLICKED.
void Toggle(CDialog *dialog, UINT id) {
  SetCheckState(dialog, id, GetCheckState(dialog, id) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
  dialog->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(dialog->GetDlgItem(id)->m_hWnd));
}

class DiskPrefsAgentTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    UsePrivateRuntimeFolder();
    folders_ = std::make_unique<TempUserFolders>();
  }
  void TearDown() override {
    folders_.reset();
    UiTest::TearDown();
  }

  std::unique_ptr<TempUserFolders> folders_;
};

TEST_F(DiskPrefsAgentTest, DiscoveryOffHidesTheAgentsIconAndStopsItsDiskBrowsing) {
  HelperProcess agent(kRoleVariable, "agent");
  ASSERT_TRUE(AgentReports(&agent, "browsing=1 browses=1 icon=1")) << "the agent never started";
  WDDiskPrefsDialog dialog;
  ASSERT_TRUE(dialog.Create(IDD_DISK_PREFERENCES));
  Toggle(&dialog, IDC_PREFS_DISCOVER);
  EXPECT_TRUE(AgentReports(&agent, "browsing=0 browses=0 icon=0"));
  // On again: browsing resumes; the icon stays off until its box is ticked.
  Toggle(&dialog, IDC_PREFS_DISCOVER);
  EXPECT_TRUE(AgentReports(&agent, "browsing=1 browses=1 icon=0"));
  Toggle(&dialog, IDC_PREFS_SHOW_ICON);
  EXPECT_TRUE(AgentReports(&agent, "browsing=1 browses=1 icon=1"));
  dialog.DestroyWindow();
}

}  // namespace
