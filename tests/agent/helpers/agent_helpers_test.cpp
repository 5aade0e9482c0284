// The agent's helpers: the program-wide lock and update thread with their
// magics, the stop event's timed wait on the virtual clock, and the install
// folder from the registry.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "agent/helpers/agent_lock.h"
#include "agent/helpers/agent_thread.h"
#include "agent/helpers/install_folder.h"
#include "agent/helpers/stop_wait.h"
#include "core/kv/kv_errors.h"
#include "platform/registry/registry.h"
#include "tests/support/temp_user_folders.h"
#include "tests/support/virtual_clock.h"

namespace {

// Checks the agent's program-wide helpers through their free functions. The lock, the update
// thread and the stop event each exist once per process, so a test first shows that use without
// creation gives kBadReferenceErr and a second creation kParamErr, and then leaves nothing behind
// for the next. The timed waits sleep on a second thread while the test advances the virtual
// clock. The install folder cases store a registry value and read it back through
// GetInstallFolder.
TEST(AgentLock, OnlyACreatedLockIsEntered) {
  EXPECT_EQ(Lock_Enter(), kBadReferenceErr);
  EXPECT_EQ(Lock_Leave(), kBadReferenceErr);
  ASSERT_EQ(Lock_Create(), 0);
  EXPECT_EQ(Lock_Create(), kParamErr);
  EXPECT_EQ(Lock_Enter(), 0);
  EXPECT_EQ(Lock_Enter(), 0);  // the holder may enter again
  EXPECT_EQ(Lock_Leave(), 0);
  EXPECT_EQ(Lock_Leave(), 0);
  EXPECT_EQ(Lock_Delete(), 0);
  EXPECT_EQ(Lock_Enter(), kBadReferenceErr);
  EXPECT_EQ(Lock_Delete(), kBadReferenceErr);
}

// The thread's function captures nothing, so it counts in a variable at namespace scope. The count
// is final once Thread_Join has returned.
std::atomic<int> g_threadRuns{0};

TEST(AgentThread, RunsItsFunctionOnceAndIsJoinedOnce) {
  EXPECT_EQ(agent::Thread_Join(), kBadReferenceErr);
  EXPECT_EQ(agent::Thread_Start(nullptr), kParamErr);
  ASSERT_EQ(agent::Thread_Start([](void *argument) {
              EXPECT_EQ(argument, nullptr);
              g_threadRuns++;
            }),
            0);
  // Refused even if the first function has already returned: it is the join that makes room for
  // another thread, not the function's end.
  EXPECT_EQ(agent::Thread_Start([](void *) {}), kParamErr);  // one update thread at a time
  EXPECT_EQ(agent::Thread_Join(), 0);
  EXPECT_EQ(g_threadRuns.load(), 1);
  EXPECT_EQ(agent::Thread_Join(), kBadReferenceErr);
}

class StopWaitTest : public VirtualClockTest {
 protected:
  void TearDown() override {
    // Closes the event even when a test stopped early at an assertion, so that the next
    // StopEvent_Create isn't refused.
    StopEvent_Close();
    VirtualClockTest::TearDown();
  }
};

TEST_F(StopWaitTest, TheWaitEndsWithItsSecondsOrTheStopEvent) {
  EXPECT_EQ(WaitSecondsOrStop(1), kBadReferenceErr);
  ASSERT_EQ(StopEvent_Create(), 0);
  EXPECT_EQ(StopEvent_Create(), kParamErr);
  EXPECT_EQ(WaitSecondsOrStop(-1), kParamErr);
  // Zero seconds is a valid wait that only polls the event, while a negative time is refused.
  EXPECT_EQ(WaitSecondsOrStop(0), kTimeoutErr);

  std::atomic<int32_t> result{1};
  std::thread waiter([&] { result = WaitSecondsOrStop(2); });
  // 1999 ms and then 1 ms make up the two seconds. The second step needs the thread still waiting,
  // so a wait that ended early would show.
  AdvanceWhenWaiting(1, 1999);
  AdvanceWhenWaiting(1, 1);
  waiter.join();
  EXPECT_EQ(result.load(), kTimeoutErr);

  // Signalled before the wait: it returns at once, and the event resets.
  ASSERT_EQ(StopEvent_Signal(), 0);
  EXPECT_EQ(WaitSecondsOrStop(600), 0);
  // The signal was used up by the wait before, so this poll finds the event unset again.
  EXPECT_EQ(WaitSecondsOrStop(0), kTimeoutErr);

  // Signalled during a long wait: it ends then.
  result = 1;
  std::thread sleeper([&] { result = WaitSecondsOrStop(86400); });
  // Only one second of the day passes, so the wait can end with 0 only through the signal.
  AdvanceWhenWaiting(1, 1000);
  ASSERT_EQ(StopEvent_Signal(), 0);
  sleeper.join();
  EXPECT_EQ(result.load(), 0);
}

void SetInstallValue(DWORD type, const std::u16string &text) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Corva Inc.\\Wendock", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            0);
  // The size is in bytes, two for each UTF-16 unit, and counts a terminating zero only when the
  // text holds one; the cases below rely on that.
  ASSERT_EQ(RegSetValueExW(key, u"WendockPath", 0, type, reinterpret_cast<const BYTE *>(text.data()),
                           static_cast<DWORD>(text.size() * 2)),
            0);
  RegCloseKey(key);
}

TEST(InstallFolder, ReadsTextValuesOnly) {
  TempUserFolders folders;
  std::u16string folder = u"unchanged";
  EXPECT_EQ(GetInstallFolder(&folder), kNotFoundErr);
  // A missing value leaves the caller's string as it was.
  EXPECT_EQ(folder, u"unchanged");
  // The explicit lengths keep the zero in the stored text: 13 characters and the terminator make
  // 14. The result must come without it, and a value stored with no terminator must read whole.
  struct Case {
    DWORD type;
    std::u16string stored;
    int32_t result;
    std::u16string folder;
  } cases[] = {
      {REG_SZ, std::u16string(u"/opt/wendock/\0", 14), 0, u"/opt/wendock/"},
      {REG_EXPAND_SZ, std::u16string(u"/opt/w\u00E9ndock\0", 13), 0, u"/opt/w\u00E9ndock"},
      {REG_SZ, std::u16string(u"/no/terminator"), 0, u"/no/terminator"},
      {REG_DWORD, std::u16string(u"\x0001\x0000", 2), kTypeErr, u""},
      {REG_BINARY, std::u16string(u"/opt\0", 5), kTypeErr, u""},
  };
  for (const Case &c : cases) {
    SetInstallValue(c.type, c.stored);
    // Cleared so that a refused type can't pass or fail on the folder of the case before.
    folder.clear();
    EXPECT_EQ(GetInstallFolder(&folder), c.result) << c.type;
    EXPECT_EQ(folder, c.folder) << c.type;
  }
  EXPECT_EQ(GetInstallFolder(nullptr), kParamErr);
}

}  // namespace
