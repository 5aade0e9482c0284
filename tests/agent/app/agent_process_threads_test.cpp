// The agent as a process among others: WDAgent runs once per user and ends
// cleanly on SIGTERM; a preference change broadcast by another process
// reaches the agent's window; ScheduleCall from another thread while the
// window closes either runs its call or fails, and loses no record.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "core/stores/prefs.h"
#include "core/stores/suite_preferences.h"
#include "platform/msg/msg_broadcast.h"
#include "tests/agent/app/agent_fixture.h"
#include "tests/support/helper_process.h"
#include "tests/support/program_run.h"

extern char **environ;

namespace {

constexpr char kHelperVariable[] = "WD_AGENT_TEST_HELPER";

// The other process: announces a change of the disk preferences as
// WDDiskPrefs does.
int Announce(const std::string &) {
  UINT changed = RegisterWindowMessageW(kDiskAgentPrefsMessageName);
  bool sent = PostMessageW(HWND_BROADCAST, changed, 0, 0);
  printf("%s\n", sent ? "sent" : "failed");
  fflush(stdout);
  return 0;
}

[[maybe_unused]] const bool gHelperRan = RunHelperRoleIfAsked(kHelperVariable, Announce);

std::string ProgramPath() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "agent" / "WDAgent";
}

pid_t StartAgent() {
  std::string path = ProgramPath();
  char *argv[] = {path.data(), nullptr};
  pid_t pid = 0;
  return posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) == 0 ? pid : -1;
}

TEST(WDAgentProgram, RunsOncePerUserAndEndsCleanlyOnSIGTERM) {
  UsePrivateRuntimeFolder();
  TempUserFolders folders;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  pid_t first = StartAgent();
  ASSERT_GT(first, 0);
  ASSERT_TRUE(WaitInRealTime([&] { return ProgramListensForBroadcasts(first); })) << "the agent never made its window";
  // It holds disk passwords: a crash may leave no core file.
  struct rlimit core = {1, 1};
  EXPECT_EQ(prlimit(first, RLIMIT_CORE, nullptr, &core), 0);
  EXPECT_EQ(core.rlim_max, 0u);

  // A second start ends at once, quietly, without a window.
  pid_t second = StartAgent();
  ASSERT_GT(second, 0);
  int status = -1;
  ASSERT_EQ(waitpid(second, &status, 0), second);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_FALSE(ProgramListensForBroadcasts(second));

  EXPECT_EQ(waitpid(first, &status, WNOHANG), 0);
  ASSERT_EQ(kill(first, SIGTERM), 0);
  ASSERT_EQ(waitpid(first, &status, 0), first);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_FALSE(ProgramListensForBroadcasts(first));  // its window was destroyed

  // SIGINT ends it the same way.
  pid_t third = StartAgent();
  ASSERT_GT(third, 0);
  ASSERT_TRUE(WaitInRealTime([&] { return ProgramListensForBroadcasts(third); }));
  ASSERT_EQ(kill(third, SIGINT), 0);
  ASSERT_EQ(waitpid(third, &status, 0), third);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(AgentTest, AnotherProcessAnnouncesChangedDiskPreferences) {
  AgentAppWindow *window = Start();
  ASSERT_TRUE(window->IsTrayIconShown());
  ASSERT_EQ(Prefs_SetAppValue(kPrefShowInMenuBar, kKVBooleanFalse, kDiskAgentPrefsDomain), 0);
  HelperProcess other(kHelperVariable, "disk preferences");
  ASSERT_EQ(other.Line(), "sent");
  EXPECT_TRUE(WaitForWindowSystem([&] { return !window->IsTrayIconShown(); }));
  EXPECT_FALSE(ui::test::TrayIconTip(window->m_hWnd, kTrayIconId, nullptr));
}

std::atomic<int> g_runs{0};

TEST_F(AgentTest, ScheduledFromAThreadAsTheWindowClosesEachCallRunsOrFails) {
  AgentAppWindow *window = Start();
  std::atomic<int> accepted{0};
  std::atomic<bool> refused{false};
  std::thread caller([&] {
    while (!refused) {
      // Calls faster than the window's thread runs them would queue without
      // end and the window would never get to close: past a few dozen
      // waiting, one call a millisecond.
      if (accepted.load() - g_runs.load() > 64) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (ScheduleCall([](void *) { g_runs++; }, nullptr, 0) == 0) {
        accepted++;
      } else {
        refused = true;
      }
    }
  });
  // Some calls run before the window goes.
  ASSERT_TRUE(WaitForWindowSystem([&] { return g_runs.load() > 10; }));
  window->SendMessage(WM_CLOSE);
  app_->m_pMainWnd = nullptr;
  caller.join();
  ui::test::Pump();
  // Each accepted call ran or was dropped with the window; none ran after.
  EXPECT_LE(g_runs.load(), accepted.load());
  int runs = g_runs.load();
  ui::test::AdvanceClock(1000);
  EXPECT_EQ(g_runs.load(), runs);
}

}  // namespace
