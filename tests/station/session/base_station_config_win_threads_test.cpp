// The idle gate between the session's GUI-thread calls and its workers.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "platform/sync/sync_wait.h"
#include "station/session/base_station_config_win.h"
#include "station/common/station_errors.h"
#include "tests/support/virtual_clock.h"

namespace {

// A session with a handle that was never connected; nothing here reaches a
// station.
class SessionGateTest : public VirtualClockTest {
 protected:
  void SetUp() override {
    VirtualClockTest::SetUp();
    ASSERT_EQ(BaseStationHandle_OpenWithAddress(&session_.handle, "127.0.0.1", nullptr), 0);
  }
  void TearDown() override {
    session_.Close();
    VirtualClockTest::TearDown();
  }
  // What a running worker holds.
  void TakeGate() { ASSERT_EQ(WaitForSingleObject(session_.idleGate, 0), WAIT_OBJECT_0); }

  BaseStationConfigWin session_;
};

TEST_F(SessionGateTest, RestartGivesUpAfterTheGatesWait) {
  TakeGate();
  std::future<int32_t> restart = std::async(std::launch::async, [this] { return session_.RestartDevice(); });
  AdvanceWhenWaiting(1, BaseStationConfigWin::kIdleGateWaitMs - 1);
  AdvanceWhenWaiting(1, 1);
  EXPECT_EQ(restart.get(), kBusyErr);
  EXPECT_FALSE(session_.restarting);
  EXPECT_EQ(WaitForSingleObject(session_.pollPermit, 0), WAIT_OBJECT_0);
  SetEvent(session_.idleGate);
}

TEST_F(SessionGateTest, CloseCancelsAndWaitsForTheRunningWorker) {
  TakeGate();
  std::thread closer([this] { session_.Close(); });
  while (!session_.cancelRequested) std::this_thread::yield();
  // However long the worker takes, the handle stays until it is done.
  AdvanceWhenWaiting(0, 60000);
  EXPECT_NE(session_.handle, nullptr);
  SetEvent(session_.idleGate);
  closer.join();
  EXPECT_EQ(session_.handle, nullptr);
  EXPECT_EQ(WaitForSingleObject(session_.idleGate, 0), WAIT_OBJECT_0);
  SetEvent(session_.idleGate);
}

TEST_F(SessionGateTest, WorkerClosesWithoutWaitingForItself) {
  std::thread worker([this] {
    TakeGate();
    session_.CloseFromWorker();
    EXPECT_EQ(session_.handle, nullptr);
    EXPECT_FALSE(session_.cancelRequested);
    // The gate is still the worker's to give back.
    EXPECT_EQ(WaitForSingleObject(session_.idleGate, 0), WAIT_TIMEOUT);
    SetEvent(session_.idleGate);
  });
  worker.join();
}

}  // namespace
