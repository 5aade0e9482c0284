// Races of the session controller's idle gate: a second start while a worker
// runs, and Close while a worker runs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sync/sync_clock.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_owned.h"
#include "platform/msg/msg_queue.h"
#include "platform/sync/sync_thread.h"
#include "platform/sync/sync_wait.h"
#include "station/handle/prepare_upload.h"
#include "tests/sim/session_async_fixture.h"
#include "tests/support/session_test_peer.h"

using four_char_codes::C;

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

// Close (or the destructor) while an operation waits on a station that does
// not answer: the cancel reaches the operation's socket, so Close returns
// without waiting out any time-out, and the worker is done before the handle
// goes.
struct CloseCase {
  const char *name;
  uint32_t stalledCommand;  // 0: every command
  int32_t stalledCount;     // -1: every request
  int32_t (*start)(BaseStationConfigWin *session, HWND window);
  bool destroy;
};

int32_t StartRead(BaseStationConfigWin *session, HWND window) {
  return session->ReadConfigurationAsync(window, nullptr, nullptr);
}
int32_t StartWrite(BaseStationConfigWin *session, HWND window) {
  return session->WriteConfigurationAsync(window, nullptr, nullptr);
}
int32_t StartFetch(BaseStationConfigWin *session, HWND window) {
  return session->FetchSettingAsync(window, C("syNm"));
}
int32_t StartCommand(BaseStationConfigWin *session, HWND window) {
  return session->SendCommandAsync(window, C("lebl"));
}

int32_t StartPolling(BaseStationConfigWin *session, HWND window) {
  session->AddPollRequest(C("bsSS"), window, 1);
  return 0;
}

const CloseCase kCloseCases[] = {
    {"PollRoundStalled", kWCPCommandGetProperties, -1, StartPolling, false},
    {"ReadOneStalled", kWCPCommandGetProperties, 1, StartRead, false},
    {"ReadAllStalled", 0, -1, StartRead, false},
    {"WriteStalled", kWCPCommandSetProperties, 1, StartWrite, false},
    {"FetchAllStalled", 0, -1, StartFetch, false},
    {"CommandStalled", kWCPCommandSetProperties, -1, StartCommand, false},
    {"ReadOneStalledDestroyed", kWCPCommandGetProperties, 1, StartRead, true},
    {"WriteAllStalledDestroyed", 0, -1, StartWrite, true},
};

class CloseWhileStalledTest : public SessionAsyncTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseWhileStalledTest, ReturnsAtOnce) {
  const CloseCase &c = GetParam();
  OpenAndRead();
  station_.SetFault({SimFaultKind::kStall, 0, c.stalledCommand, c.stalledCount});
  ASSERT_EQ(c.start(session_.get(), Window()), 0);
  ASSERT_TRUE(WaitForStall(station_));

  uint64_t start = SyncClock_Now();
  std::mutex lock;
  std::condition_variable changed;
  bool closed = false;
  std::thread closer([&] {
    if (c.destroy) {
      session_.reset();
    } else {
      session_->Close();
    }
    std::lock_guard<std::mutex> guard(lock);
    closed = true;
    changed.notify_all();
  });
  bool returned = false;
  {
    // Virtual time stands still: only the cancel can end the wait. The
    // real-time bound makes a Close that waits for time-outs fail.
    std::unique_lock<std::mutex> guard(lock);
    returned = changed.wait_for(guard, std::chrono::seconds(20), [&] { return closed; });
  }
  // A Close that did wait is let go: the stopped station ends every stall.
  if (!returned) station_.Stop();
  closer.join();
  EXPECT_TRUE(returned);
  EXPECT_LE(SyncClock_Now() - start, uint64_t{10} * 1000000000);
  if (!c.destroy) {
    EXPECT_EQ(session_->GetHandle(), nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(Operations, CloseWhileStalledTest, ::testing::ValuesIn(kCloseCases),
                         [](const ::testing::TestParamInfo<CloseCase> &info) { return std::string(info.param.name); });

// Opening settings or configuration data in place of the station while a
// read runs: the read is cancelled, its worker is waited for before the
// station it uses is freed, and the poller stops, as with Close.
class ReplaceWhileReadingTest : public SessionAsyncTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ReplaceWhileReadingTest, WaitsForTheReadBeforeFreeingTheStation) {
  bool fromData = GetParam();
  OpenAndRead();
  // What replaces the station: the configuration just read.
  BaseStation *model = BaseStationHandle_GetBaseStation(session_->GetHandle());
  UploadTime now = UploadTime_At(1700000000, 0);
  KVOwned settings;
  ASSERT_EQ(model->ExportConfiguration(settings.out(), kModeCurrent, false, now), 0);
  KVDataRef data = nullptr;
  ASSERT_EQ(model->ExportConfigurationXML(&data, kModeCurrent, false, now), 0);
  KVOwned ownedData(data);
  session_->AddPollRequest(C("bsSS"), Window(), 60);
  ASSERT_TRUE(sink_->WaitFor(WM_WD_STATUS_READY));
  ASSERT_TRUE(SessionTestPeer::IsPollerRunning(*session_));

  StallNextRead(&station_);
  ASSERT_EQ(session_->ReadConfigurationAsync(Window(), nullptr, nullptr), 0);
  ASSERT_TRUE(WaitForStall(station_));
  std::atomic<bool> opened{false};
  std::atomic<int32_t> result{1};
  std::thread opener([&] {
    result = fromData ? session_->OpenConfigurationData(KVDataGetBytePtr(data),
                                                        static_cast<size_t>(KVDataGetLength(data)), nullptr)
                      : session_->OpenWithSettings(settings.get());
    opened = true;
  });
  // The cancel reaches the stalled read, so the replacement needs no
  // release of the stall.
  opener.join();
  ASSERT_EQ(result.load(), 0);
  // The new station is one without a session, and nothing polls it.
  ASSERT_NE(session_->GetHandle(), nullptr);
  EXPECT_EQ(session_->GetHandle()->session, nullptr);
  EXPECT_FALSE(SessionTestPeer::IsPollerRunning(*session_));
  EXPECT_FALSE(SessionTestPeer::IsClosed(*session_));
  MSG msg;
  ASSERT_TRUE(NextMessage(&msg, 0));
  EXPECT_EQ(msg.message, WM_WD_CONFIG_READ_FAILED);
  DispatchMessageW(&msg);
  EXPECT_EQ(sink_->Last(WM_WD_CONFIG_READ_FAILED).wParam, kCanceledErr);
}

INSTANTIATE_TEST_SUITE_P(Replacements, ReplaceWhileReadingTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                           return std::string(info.param ? "ConfigurationData" : "Settings");
                         });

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
      int32_t err = session_->FetchSettingAsync(Window(), C("syNm"));
      (err == 0 ? started : busy)++;
    });
  }
  for (std::thread &starter : starters) starter.join();
  EXPECT_EQ(started.load() + busy.load(), kStarters);
  EXPECT_EQ(busy.load(), 0);
  ASSERT_TRUE(sink_->WaitFor(WM_WD_SETTING_REFRESHED, kStarters));
}

}  // namespace
