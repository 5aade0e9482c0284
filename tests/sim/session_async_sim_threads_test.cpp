// Races of the session controller's idle gate: a second start while a worker
// runs, and Close while a worker runs.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/sync/sync_clock.h"
#include "core/kv/kv_errors.h"
#include "platform/msg/msg_queue.h"
#include "platform/sync/sync_thread.h"
#include "platform/sync/sync_wait.h"
#include "tests/sim/session_async_fixture.h"

namespace {

// The next property request stalls: its worker waits a minute for the
// reply.
void StallNextRead(SimStation *station) {
  station->SetFault({SimFaultKind::kStall, 0, kWCPCommandGetProperties, 1});
}

// Waits (real-time bound) until the stalled request has reached the station.
bool WaitForStall(const SimStation &station) {
  for (size_t count = 1; station.WaitForRequests(count); ++count) {
    for (const SimRequest &request : station.Requests()) {
      if (request.faulted) return true;
    }
  }
  return false;
}

TEST_F(SessionAsyncTest, SecondReadGetsBusyAfterTheGateWait) {
  OpenAndRead();
  StallNextRead(&station_);
  ASSERT_EQ(session_->ReadConfigurationAsync(Window(), nullptr, nullptr), 0);
  ASSERT_TRUE(WaitForStall(station_));

  std::atomic<int32_t> second{1};
  std::thread starter([&] { second = session_->ReadConfigurationAsync(Window(), nullptr, nullptr); });
  // The stalled worker and the starter at the gate.
  ASSERT_TRUE(SyncClock_WaitForWaiters(2, 20000));
  SyncClock_Advance(9999);
  EXPECT_EQ(second.load(), 1);
  SyncClock_Advance(1);
  starter.join();
  EXPECT_EQ(second.load(), kBusyErr);

  station_.ReleaseStall();
  ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE, 2));
  // The gate is free again once the first read has reported.
  ASSERT_EQ(session_->ReadConfigurationAsync(Window(), nullptr, nullptr), 0);
  ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE, 3));
}

TEST_F(SessionAsyncTest, CloseCancelsARunningReadAndWaitsForItsWorker) {
  OpenAndRead();
  StallNextRead(&station_);
  ASSERT_EQ(session_->ReadConfigurationAsync(Window(), nullptr, nullptr), 0);
  ASSERT_TRUE(WaitForStall(station_));

  std::atomic<bool> closed{false};
  std::thread closer([&] {
    session_->Close();
    closed = true;
  });
  while (!session_->cancelRequested) SwitchToThread();
  EXPECT_FALSE(closed.load());
  station_.ReleaseStall();
  closer.join();
  // The worker had reported before Close freed the handle.
  EXPECT_EQ(session_->handle, nullptr);
  MSG msg;
  ASSERT_TRUE(NextMessage(&msg, 0));
  EXPECT_EQ(msg.message, WM_WD_CONFIG_READ_FAILED);
  DispatchMessageW(&msg);
  EXPECT_EQ(sink_->Last(WM_WD_CONFIG_READ_FAILED).wParam, kCanceledErr);
}

// Starters on several threads while time stands still: each waits its turn
// at the gate, so every one runs, one worker at a time on the one handle.
TEST_F(SessionAsyncTest, ConcurrentStartsRunOneAtATime) {
  OpenAndRead();
  constexpr int kStarters = 4;
  std::atomic<int> started{0};
  std::atomic<int> busy{0};
  std::vector<std::thread> starters;
  for (int i = 0; i < kStarters; ++i) {
    starters.emplace_back([&] {
      int32_t err = session_->FetchSettingAsync(Window(), FourCharCode("syNm"));
      (err == 0 ? started : busy)++;
    });
  }
  for (std::thread &starter : starters) starter.join();
  EXPECT_EQ(started.load() + busy.load(), kStarters);
  EXPECT_EQ(busy.load(), 0);
  ASSERT_TRUE(sink_->WaitFor(WM_WD_SETTING_REFRESHED, kStarters));
}

}  // namespace
