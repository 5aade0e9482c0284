// A change of an agent setting in the preferences dialog reaches another
// process that listens for the agent's message, as the agent does; a change
// of the program's own setting sends nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "utility/preferences_dialog/wu_prefs_dialog.h"
#include "app/prefs/program_preferences.h"
#include "core/kv/kv_owned.h"
#include "core/stores/prefs.h"
#include "platform/msg/msg_broadcast.h"
#include "platform/msg/msg_queue.h"
#include "platform/msg/msg_window.h"
#include "platform/ui/ui.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/support/helper_process.h"
#include "tests/support/private_runtime_folder.h"
#include "tests/support/temp_user_folders.h"

namespace {

constexpr char kHelperVariable[] = "WD_PREFS_TEST_HELPER";

// The listening process: reports each agent message with the agent's
// monitorProblems as the registry has it then, and ends after `count`.
int g_left = 0;

LRESULT ListenerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != RegisterWindowMessageW(kAgentPrefsMessageName)) return DefWindowProcW(hwnd, message, wParam, lParam);
  bool valid = false;
  const bool problems = Prefs_GetAppBooleanValue(kPrefMonitorProblems, kAgentPrefsDomain, &valid);
  printf("agent %s\n", valid ? (problems ? "true" : "false") : "-");
  fflush(stdout);
  if (--g_left == 0) PostQuitMessage(0);
  return 0;
}

int Listen(const std::string &role) {
  g_left = std::stoi(role);
  RegisterWindowMessageW(kAgentPrefsMessageName);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = ListenerProc;
  windowClass.lpszClassName = u"WdAgentListener";
  RegisterClassExW(&windowClass);
  CreateWindowExW(0, u"WdAgentListener", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  printf("ready\n");
  fflush(stdout);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}

[[maybe_unused]] const bool gHelperRan = RunHelperRoleIfAsked(kHelperVariable, Listen);

class PrefsBroadcastTest : public UiTest {
 protected:
  static void SetUpTestSuite() { UsePrivateRuntimeFolder(); }
  TempUserFolders folders_;
};

TEST_F(PrefsBroadcastTest, AnotherProcessHearsEachAgentChangeAfterItWasStored) {
  // Stored as the dialog shows them, so opening it changes nothing.
  for (KVStringRef key : {kPrefMonitorUpdates, kPrefMonitorProblems, kPrefMonitorFiltered})
    ASSERT_EQ(Prefs_SetAppValue(key, kKVBooleanTrue, kAgentPrefsDomain), 0);
  ASSERT_EQ(Prefs_SetAppValue(kPrefNoWideAreaBrowsing, kKVBooleanTrue, kAgentPrefsDomain), 0);
  ASSERT_EQ(Prefs_SetAppIntegerValue(kPrefMonitorUpdatesInterval, 604800, kAgentPrefsDomain), 0);
  KVOwned none(KVDictionaryCreateStandard());
  ASSERT_EQ(Prefs_SetAppValue(kPrefMonitorFilter, none.get(), kAgentPrefsDomain), 0);

  HelperProcess agent(kHelperVariable, "2");
  ASSERT_EQ(agent.Line(), "ready");
  WUPrefsDialog dialog;
  ASSERT_TRUE(dialog.Create(kPrefsDialogTemplate));
  dialog.ShowWindow(SW_SHOW);
  ui::test::Pump();

  ASSERT_TRUE(ui::test::Click(dialog.GetDlgItem(kAutoCheckUpdatesBoxId)));  // the program's: not announced
  ASSERT_TRUE(ui::test::Click(dialog.GetDlgItem(kMonitorProblemsBoxId)));
  EXPECT_EQ(agent.Line(), "agent false");
  ASSERT_TRUE(ui::test::Click(dialog.GetDlgItem(kMonitorProblemsBoxId)));
  EXPECT_EQ(agent.Line(), "agent true");
  EXPECT_EQ(agent.Wait(), 0);
  dialog.DestroyWindow();
}

}  // namespace
