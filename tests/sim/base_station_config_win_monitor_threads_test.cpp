// The event monitor of the session controller against the simulated station:
// events reach the window flattened, the settings they name are read again
// without the GUI thread waiting on the idle gate, and a station without the
// capability is never asked for events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/loop/task_queue.h"
#include "platform/sync/sync_wait.h"
#include "station/common/station_errors.h"
#include "tests/sim/session_sim_fixture.h"
#include "tests/support/session_test_peer.h"

namespace {

class SessionMonitorTest : public OpenSessionTest {
 protected:
  void SetUp() override {
    OpenSessionTest::SetUp();
    ASSERT_EQ(TaskQueue_Initialize(), 0);
  }

  void Push(const char *format) {
    KVTypeRef event = nullptr;
    ASSERT_EQ(KVCreateFormatted(nullptr, &event, format), 0);
    station_.Script().PushEvent(SimEvent_Object(event));
    KVRelease(event);
  }

  void StartMonitoring() {
    session_->SetDefaultMonitorFilters();
    ASSERT_EQ(session_->StartMonitoring(Window()), 0);
    ASSERT_TRUE(session_->IsMonitoring());
    ASSERT_TRUE(station_.Script().WaitForMonitorStarts(1));
  }

  // The keys of the last event forwarded.
  std::vector<std::string> EventKeys() const { return sink_->Last(WM_WD_MONITOR_EVENT).keys; }

  size_t MonitorRequests() const {
    size_t count = 0;
    for (const SimRequest &request : station_.Requests())
      count += request.command == kWCPCommandMonitor ? 1 : 0;
    return count;
  }
};

TEST_F(SessionMonitorTest, EventsReachTheWindowFlatAndNamedSettingsAreReadAgain) {
  ASSERT_NO_FATAL_FAILURE(Open({C("AMon")}));
  // Without filters nothing starts.
  EXPECT_EQ(session_->StartMonitoring(Window()), 0);
  EXPECT_FALSE(session_->IsMonitoring());
  EXPECT_EQ(MonitorRequests(), 0u);
  ASSERT_NO_FATAL_FAILURE(StartMonitoring());

  // A running operation holds the gate: the event still reaches the window.
  ASSERT_NO_FATAL_FAILURE(TakeGate());
  Push("{drTY={waIP=10.0.9.9}}");
  ASSERT_TRUE(PumpUntil([&] { return Count(WM_WD_MONITOR_EVENT) == 1; }));
  EXPECT_EQ(EventKeys(), std::vector<std::string>{"waIP"});
  EXPECT_NE(KVDictionaryGetValue(SessionTestPeer::LastMonitorEvent(*session_), KVSTR("drTY")), nullptr);
  EXPECT_EQ(Requested(C("waIP")), 0u);

  GiveGate();
  ASSERT_TRUE(PumpUntil([&] { return Count(WM_WD_SETTING_REFRESHED) == 1; }));
  EXPECT_EQ(Refreshed(WM_WD_SETTING_REFRESHED), std::vector<std::string>{"waIP"});
  EXPECT_EQ(Requested(C("waIP")), 1u);

  // The status is read as a status; settings the station lacks fail by
  // name; other keys are only forwarded.
  Push("{sySt=1;prnR=1;deSt=1}");
  ASSERT_TRUE(PumpUntil([&] {
    return Count(WM_WD_MONITOR_EVENT) == 2 && Count(WM_WD_STATUS_READY) == 1 &&
           Count(WM_WD_SETTING_REFRESH_FAILED) == 1;
  }));
  EXPECT_EQ(EventKeys(), (std::vector<std::string>{"deSt", "prnR", "sySt"}));
  EXPECT_EQ(Refreshed(WM_WD_SETTING_REFRESH_FAILED), std::vector<std::string>{"prnR"});
  EXPECT_EQ(Requested(C("sySt")), 1u);
  EXPECT_EQ(Requested(C("deSt")), 0u);
  EXPECT_EQ(session_->StopMonitoring(), 0);
  EXPECT_FALSE(session_->IsMonitoring());
}

TEST_F(SessionMonitorTest, StopEndsAReReadStillWaitingForTheGate) {
  ASSERT_NO_FATAL_FAILURE(Open({C("AMon")}));
  ASSERT_NO_FATAL_FAILURE(StartMonitoring());
  ASSERT_NO_FATAL_FAILURE(TakeGate());
  Push("{waIP=10.0.9.9}");
  ASSERT_TRUE(PumpUntil([&] { return Count(WM_WD_MONITOR_EVENT) == 1; }));
  EXPECT_EQ(session_->StopMonitoring(), 0);
  GiveGate();
  PumpPending();
  EXPECT_EQ(Requested(C("waIP")), 0u);
  EXPECT_EQ(Count(WM_WD_SETTING_REFRESHED) + Count(WM_WD_SETTING_REFRESH_FAILED), 0u);
  // The gate is free again for the next operation.
  EXPECT_TRUE(SessionTestPeer::IsIdle(*session_));
}

TEST_F(SessionMonitorTest, StationWithoutTheCapabilityIsNeverAskedForEvents) {
  ASSERT_NO_FATAL_FAILURE(Open());
  session_->SetDefaultMonitorFilters();
  EXPECT_EQ(session_->StartMonitoring(Window()), kNoCapabilityErr);
  EXPECT_FALSE(session_->IsMonitoring());
  EXPECT_EQ(MonitorRequests(), 0u);
  EXPECT_EQ(station_.Script().MonitorStarts(), 0u);
}

}  // namespace
