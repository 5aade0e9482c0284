// The idle gate between the session's GUI-thread calls and its workers.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <utility>
#include <thread>

#include "platform/sync/sync_wait.h"
#include "station/session/base_station_config_win.h"
#include "core/base/four_char_code.h"
#include "station/common/station_errors.h"
#include "station/session/session_messages.h"
#include "tests/support/virtual_clock.h"
#include "tests/support/msg_recorder.h"
#include "tests/support/session_message_sink.h"
#include "tests/support/session_test_peer.h"

namespace {

using four_char_codes::C;

// A session with a handle that was never connected; nothing here reaches a
// station.
class SessionGateTest : public VirtualClockTest {
 protected:
  void SetUp() override {
    VirtualClockTest::SetUp();
    ASSERT_EQ(session_.ConnectToAddress("127.0.0.1", {}), 0);
  }
  void TearDown() override {
    session_.Close();
    VirtualClockTest::TearDown();
  }
  // What a running worker holds.
  void TakeGate() {
    gate_ = SessionTestPeer::Gate(session_).Take(0);
    ASSERT_TRUE(gate_);
  }

  BaseStationConfigWin session_;
  SessionGate::Pass gate_;
};

TEST_F(SessionGateTest, RestartGivesUpAfterTheGatesWait) {
  TakeGate();
  std::future<int32_t> restart = std::async(std::launch::async, [this] { return session_.RestartDevice(); });
  AdvanceWhenWaiting(1, BaseStationConfigWin::kIdleGateWaitMs - 1);
  AdvanceWhenWaiting(1, 1);
  EXPECT_EQ(restart.get(), kBusyErr);
  EXPECT_FALSE(session_.IsRestarting());
  EXPECT_FALSE(SessionTestPeer::Gate(session_).IsPollerHeld());
  gate_.GiveBack();
}

TEST_F(SessionGateTest, CloseCancelsAndWaitsForTheRunningWorker) {
  TakeGate();
  std::thread closer([this] { session_.Close(); });
  while (!session_.IsCancelRequested()) std::this_thread::yield();
  // However long the worker takes, the handle stays until it is done.
  AdvanceWhenWaiting(0, 60000);
  EXPECT_NE(session_.GetHandle(), nullptr);
  gate_.GiveBack();
  closer.join();
  EXPECT_EQ(session_.GetHandle(), nullptr);
  EXPECT_TRUE(SessionTestPeer::IsIdle(session_));
}

TEST_F(SessionGateTest, WorkerClosesWithoutWaitingForItself) {
  std::thread worker([this] {
    TakeGate();
    session_.CloseFromWorker();
    EXPECT_EQ(session_.GetHandle(), nullptr);
    EXPECT_FALSE(session_.IsCancelRequested());
    // The gate is still the worker's to give back.
    EXPECT_FALSE(SessionTestPeer::IsIdle(session_));
    gate_.GiveBack();
  });
  worker.join();
}

// Messages of a session that is destroyed before its window retrieved them
// never arrive (their payloads are freed); another session's still do.
TEST(SessionTakeBackTest, ADestroyedSessionDeliversNoneOfItsQueuedMessages) {
  SessionMessageSink gone;
  SessionMessageSink kept;
  auto session = std::make_unique<BaseStationConfigWin>();
  BaseStationConfigWin other;
  const std::pair<BaseStationConfigWin *, HWND> posters[] = {{session.get(), gone.hwnd()}, {&other, kept.hwnd()}};
  for (const auto &[poster, window] : posters) {
    // Without a station each fails: a new {result, setting}, a new
    // ReadRetryInfo naming the session, and a plain error.
    ASSERT_EQ(poster->FetchSettingAsync(window, C("waIP")), 0);
    ASSERT_EQ(poster->ReadConfigurationAsync(window, nullptr, nullptr), 0);
    EXPECT_EQ(poster->FetchStatus(window), kNoStationErr);
  }
  // The destructor waits for the read's worker, so every message is queued.
  session.reset();
  for (UINT message : {WM_WD_SETTING_REFRESH_FAILED, WM_WD_CONFIG_READ_FAILED, WM_WD_STATUS_FAILED}) {
    EXPECT_TRUE(kept.WaitFor(message)) << message;
  }
  PumpPending();
  EXPECT_TRUE(gone.Messages().empty());
  EXPECT_EQ(kept.Messages().size(), 3u);
}

}  // namespace
