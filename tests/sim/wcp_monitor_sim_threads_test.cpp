// WCPMonitor against the simulated station: events reach the callback on the
// main queue, and Stop races neither the reader nor the deliveries.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/kv/kv.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_owned.h"
#include "core/loop/task_queue.h"
#include "platform/sync/sync_thread.h"
#include "station/wcp/wcp_monitor.h"
#include "tests/sim/station/sim_station.h"
#include "tests/support/msg_recorder.h"

namespace {

constexpr char kPassword[] = "secret";

// What Record saw, handed to the monitor as its context, so it has to outlive the monitor. The
// fields are plain because Record is expected on the thread that also checks them. A copy would
// release each event twice, since the destructor gives up the retains Record took.
struct Received {
  DWORD mainThread = 0;
  bool offMain = false;      // main thread only
  bool afterStop = false;    // a callback ran once Stop had returned
  bool stopReturned = false;
  std::vector<int32_t> errors;
  std::vector<KVTypeRef> events;  // retained
  WCPMonitor *stopInside = nullptr;
  std::vector<int32_t> insideResults;
  ~Received() {
    for (KVTypeRef event : events) KVRelease(event);
  }
};

void Record(int32_t error, KVTypeRef event, void *context) {
  auto *received = static_cast<Received *>(context);
  if (GetCurrentThreadId() != received->mainThread) received->offMain = true;
  if (received->stopReturned) received->afterStop = true;
  received->errors.push_back(error);
  // A failed read adds a null here, which keeps events and errors in step: index i of both belongs
  // to the same callback.
  received->events.push_back(event != nullptr ? KVRetain(event) : nullptr);
  if (received->stopInside != nullptr) {
    WCPMonitor *monitor = received->stopInside;
    // Cleared before stopping, so a further callback would not stop the monitor again. The two
    // calls that follow record 0 and then kStoppedErr.
    received->stopInside = nullptr;
    received->insideResults.push_back(WCPMonitor_Stop(monitor));
    received->insideResults.push_back(WCPMonitor_Stop(monitor));
  }
}

SimEvent Event(const char *format, int value) {
  KVOwned object;
  EXPECT_EQ(KVCreateFormatted(nullptr, object.out(), format, value), 0);
  return SimEvent_Object(object.get());
}

class WCPMonitorTest : public ::testing::TestWithParam<uint32_t> {
 protected:
  void SetUp() override {
    ASSERT_EQ(TaskQueue_Initialize(), 0);
    received_.mainThread = GetCurrentThreadId();
    // The password and the login kind under test are set before the station starts to listen.
    station_.SetPassword(std::string(kPassword));
    station_.SetLogins(GetParam());
    ASSERT_EQ(station_.Start("127.0.0.1", 0), 0);
    // Port 0 lets the system choose a free port, so the address is known only after Start.
    address_ = station_.Entry();
  }

  WCPMonitor *Create() {
    WCPMonitor *monitor = nullptr;
    EXPECT_EQ(WCPMonitor_Create(&monitor, address_.c_str(), kPassword, 0, nullptr, Record, &received_), 0);
    return monitor;
  }

  SimStation station_;
  std::string address_;
  Received received_;
};

TEST_P(WCPMonitorTest, EventsReachTheCallbackOnTheMainQueue) {
  KVOwned request;
  ASSERT_EQ(KVCreateFormatted(nullptr, request.out(), "{events=[waIPlogmsySt]}"), 0);
  WCPMonitor *monitor = nullptr;
  ASSERT_EQ(WCPMonitor_Create(&monitor, address_.c_str(), kPassword, 0, request.get(), Record, &received_),
            0);
  station_.Script().PushEvent(SimEvent());
  station_.Script().PushEvent(Event("{waIP=%i}", 0x0A000001));
  station_.Script().PushEvent(Event("{logm=%i}", 3));
  station_.Script().PushEvent(Event("{drTY={ssid=%i}}", 1));
  ASSERT_TRUE(PumpUntil([&] { return received_.events.size() == 4; }));
  EXPECT_EQ(WCPMonitor_Stop(monitor), 0);
  // From here on Record marks any callback as late. The event pushed at the end of the test,
  // followed by a pump, gives such a callback its chance to show.
  received_.stopReturned = true;

  EXPECT_FALSE(received_.offMain);
  EXPECT_EQ(received_.errors, (std::vector<int32_t>{0, 0, 0, 0}));
  // An event without a payload still arrives as an object, an empty dictionary, not as null.
  ASSERT_EQ(KVGetTypeID(received_.events[0]), KVDictionaryGetTypeID());
  EXPECT_EQ(KVDictionaryGetCount(received_.events[0]), 0);
  int32_t address = 0;
  EXPECT_TRUE(KVNumberGetValue(KVDictionaryGetValue(received_.events[1], KVSTR("waIP")), kKVNumberSInt32Type,
                               &address));
  EXPECT_EQ(address, 0x0A000001);
  EXPECT_NE(KVDictionaryGetValue(received_.events[3], KVSTR("drTY")), nullptr);
  station_.Script().PushEvent(SimEvent());
  PumpPending();
  EXPECT_FALSE(received_.afterStop);
}

TEST_P(WCPMonitorTest, FailedReadsAreReportedAndStopStillFrees) {
  struct Case {
    const char *what;
    SimEvent event;
  };
  SimEvent dropped;
  dropped.drop = true;
  SimEvent malformed;
  malformed.payload = {'K', 'V', 'B', '0', 0x7F, 0x7F};
  const Case cases[] = {{"dropped", dropped}, {"malformed", malformed}};
  for (const Case &test : cases) {
    SCOPED_TRACE(test.what);
    // A fresh record for each case, so index 0 is that case's own failure. The monitor is stopped
    // before this goes out of scope.
    Received received;
    received.mainThread = GetCurrentThreadId();
    WCPMonitor *monitor = nullptr;
    ASSERT_EQ(WCPMonitor_Create(&monitor, address_.c_str(), kPassword, 0, nullptr, Record, &received), 0);
    station_.Script().PushEvent(test.event);
    ASSERT_TRUE(PumpUntil([&] { return received.errors.size() == 1; }));
    EXPECT_NE(received.errors[0], 0);
    EXPECT_EQ(received.events[0], nullptr);
    EXPECT_EQ(WCPMonitor_Stop(monitor), 0);
  }
}

TEST_P(WCPMonitorTest, StopInsideTheCallbackAndASecondStop) {
  WCPMonitor *monitor = Create();
  ASSERT_NE(monitor, nullptr);
  received_.stopInside = monitor;
  station_.Script().PushEvent(SimEvent());
  // The second event is there to be dropped: the first callback stops the monitor, so only one
  // event may be recorded even after the queue is pumped.
  station_.Script().PushEvent(SimEvent());
  ASSERT_TRUE(PumpUntil([&] { return received_.insideResults.size() == 2; }));
  EXPECT_EQ(received_.insideResults, (std::vector<int32_t>{0, kStoppedErr}));
  PumpPending();
  EXPECT_EQ(received_.events.size(), 1u);
  EXPECT_EQ(WCPMonitor_Stop(nullptr), kParamErr);
}

TEST_P(WCPMonitorTest, CreateFailsOnTheStationsRefusal) {
  WCPMonitor *monitor = nullptr;
  // The login takes place within Create, so a refusal comes back as its result and no monitor is
  // left to stop.
  EXPECT_EQ(WCPMonitor_Create(&monitor, address_.c_str(), "wrong", 0, nullptr, Record, &received_),
            kSimStatusWrongPassword);
  EXPECT_EQ(monitor, nullptr);
  EXPECT_EQ(WCPMonitor_Create(&monitor, address_.c_str(), kPassword, 0, nullptr, nullptr, &received_), kParamErr);
}

// Events stream in from a pusher thread while the monitor is stopped, from
// the main thread or from another one; no callback may follow the return of
// Stop, and every monitor is freed (the leak checker sees the rest).
TEST_P(WCPMonitorTest, StopRacesDeliveries) {
  // Even rounds stop on the main thread, odd rounds on another, six of each.
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    Received received;
    received.mainThread = GetCurrentThreadId();
    WCPMonitor *monitor = nullptr;
    ASSERT_EQ(WCPMonitor_Create(&monitor, address_.c_str(), kPassword, 0, nullptr, Record, &received), 0);
    std::atomic<bool> pushing{true};
    std::thread pusher([&] {
      for (int i = 0; pushing && i < 2000; ++i) station_.Script().PushEvent(SimEvent());
    });
    // Three deliveries show that events are flowing before Stop is called. The pusher's cap of
    // 2000 keeps it from running on if the test fails to stop it.
    ASSERT_TRUE(PumpUntil([&] { return received.events.size() >= 3; }));
    if (round % 2 == 0) {
      EXPECT_EQ(WCPMonitor_Stop(monitor), 0);
      received.stopReturned = true;
    } else {
      std::atomic<bool> done{false};
      int32_t result = -1;
      std::thread stopper([&] {
        result = WCPMonitor_Stop(monitor);
        // Set before the empty task is queued; the other way round, the pump could wake, find done
        // still false and wait again.
        done = true;
        TaskQueue_Async(TaskQueue_GetMain(), nullptr, [](void *) {});  // wakes the pump
      });
      ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
      stopper.join();
      // Set here and not in the stopper, because Record reads this plain field on the main thread.
      received.stopReturned = true;
      EXPECT_EQ(result, 0);
    }
    pushing = false;
    pusher.join();
    // With the pusher joined, this runs whatever is still queued while received is alive, so a
    // late callback is caught in its own round.
    PumpPending();
    EXPECT_FALSE(received.afterStop);
    EXPECT_FALSE(received.offMain);
  }
}

// Any value other than the first two is named Plain, so a further login kind needs its own branch:
// test names within a suite must be unique.
std::string LoginName(const ::testing::TestParamInfo<uint32_t> &info) {
  return info.param == kSimLoginSRP ? "SRP" : info.param == kSimLoginExchange ? "Exchange" : "Plain";
}

INSTANTIATE_TEST_SUITE_P(Logins, WCPMonitorTest, ::testing::Values(kSimLoginSRP, kSimLoginExchange, kSimLoginPlain),
                         LoginName);

}  // namespace
