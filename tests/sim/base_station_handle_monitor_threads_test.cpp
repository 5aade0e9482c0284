// The event monitor of a base-station handle against the simulated station:
// events reach the callback on the main queue, a second start replaces the
// first monitor, and the monitor logs in as the handle's last read did.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_owned.h"
#include "core/loop/task_queue.h"
#include "station/handle/base_station_handle.h"
#include "station/common/station_errors.h"
#include "station/wcp/wcp_session.h"
#include "tests/sim/station/sim_profiles.h"
#include "tests/sim/station/sim_station.h"
#include "tests/support/msg_recorder.h"

using four_char_codes::C;

namespace {

constexpr char kPassword[] = "secret";

// The two lists grow together, one entry in each per callback, so the same index in both describes
// one delivery. The lists have no lock; the tests fill them by pumping the main queue and read
// them in between.
struct Received {
  std::vector<int32_t> errors;
  std::vector<int32_t> values;  // the event's "sySt" number, -1 when it has none
};

// Monitor callback; context is the test's Received, which has to outlive the monitor. A null event
// or one that is no dictionary still adds an entry, with -1 as its value, so a delivery that
// carries an error is counted too. The event {sySt=2} with error 0 adds 0 to errors and 2 to
// values.
void Record(int32_t error, KVTypeRef event, void *context) {
  auto *received = static_cast<Received *>(context);
  received->errors.push_back(error);
  int32_t value = -1;
  if (event != nullptr && KVIsDictionary(event)) {
    KVNumberGetValue(KVDictionaryGetValue(event, KVSTR("sySt")), kKVNumberSInt32Type, &value);
  }
  received->values.push_back(value);
}

SimEvent StatusEvent(int value) {
  KVOwned object;
  // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function returning
  // void.
  EXPECT_EQ(KVCreateFormatted(nullptr, object.out(), "{sySt=%i}", value), 0);
  return SimEvent_Object(object.get());
}

class HandleMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(TaskQueue_Initialize(), 0); }
  // Runs before the fixture's members are destroyed, so the monitor ends while station_ and
  // received_ still exist.
  void TearDown() override { BaseStationHandle_Close(handle_); }

  void Open(uint32_t product, uint32_t logins) {
    ASSERT_TRUE(SimProfile_Apply(&station_, product, kPassword));
    station_.SetLogins(logins);
    // Port 0 lets the system choose a free port; Entry() then gives the address to open.
    ASSERT_EQ(station_.Start("127.0.0.1", 0), 0);
    ASSERT_EQ(BaseStationHandle_OpenWithAddress(&handle_, station_.Entry().c_str(), kPassword), 0);
    BaseStation *model = BaseStationHandle_GetBaseStation(handle_);
    // Opening takes only an address and a password, so the product number is put into the model by
    // hand, before a read or a monitor start.
    ASSERT_EQ(model->SetIntProperty(C("syWD"), static_cast<int32_t>(product), kModeDevice), 0);
  }

  SimStation station_;
  BaseStationHandle *handle_ = nullptr;
  Received received_;
};

TEST_F(HandleMonitorTest, EventsReachTheCallbackUntilStopped) {
  Open(kSimProductSRP, kSimLoginSRP);
  ASSERT_EQ(BaseStationHandle_ReadSettings(handle_, true), 0);
  KVOwned request;
  ASSERT_EQ(KVCreateFormatted(nullptr, request.out(), "{filters={sySt={}}}"), 0);
  ASSERT_EQ(BaseStationHandle_StartMonitor(handle_, request.get(), Record, &received_), 0);
  ASSERT_NE(handle_->monitor, nullptr);
  // A successful start is not taken as proof that the station has the request; waiting here keeps
  // the event from being pushed before the monitor is registered.
  ASSERT_TRUE(station_.Script().WaitForMonitorStarts(1));
  station_.Script().PushEvent(StatusEvent(1));
  ASSERT_TRUE(PumpUntil([&] { return received_.values.size() == 1; }));

  // A second start stops the first monitor: each event arrives once.
  ASSERT_EQ(BaseStationHandle_StartMonitor(handle_, request.get(), Record, &received_), 0);
  // The count includes the first start, so the replacement is the second.
  ASSERT_TRUE(station_.Script().WaitForMonitorStarts(2));
  station_.Script().PushEvent(StatusEvent(2));
  // Waits for at least two, so a duplicate delivery ends the wait and shows up in the exact
  // comparison below, as {1, 2, 2} for instance.
  ASSERT_TRUE(PumpUntil([&] { return received_.values.size() >= 2; }));

  EXPECT_EQ(BaseStationHandle_StopMonitor(handle_), 0);
  EXPECT_EQ(handle_->monitor, nullptr);
  station_.Script().PushEvent(StatusEvent(3));
  // Runs whatever is already queued, so that a late delivery of event 3 would be recorded before
  // the lists are compared.
  PumpPending();
  EXPECT_EQ(received_.errors, (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(received_.values, (std::vector<int32_t>{1, 2}));
  // Stopping with no monitor running succeeds, while a missing callback or a null handle is a bad
  // argument.
  EXPECT_EQ(BaseStationHandle_StopMonitor(handle_), 0);
  EXPECT_EQ(BaseStationHandle_StartMonitor(handle_, nullptr, nullptr, nullptr), kBadArgumentErr);
  EXPECT_EQ(BaseStationHandle_StopMonitor(nullptr), kBadArgumentErr);
}

TEST_F(HandleMonitorTest, ClosingTheHandleStopsItsMonitor) {
  Open(kSimProductSRP, kSimLoginSRP);
  // Starts with neither a request nor an earlier read.
  ASSERT_EQ(BaseStationHandle_StartMonitor(handle_, nullptr, Record, &received_), 0);
  ASSERT_TRUE(station_.Script().WaitForMonitorStarts(1));
  BaseStationHandle_Close(handle_);
  // Keeps TearDown from closing the same handle again.
  handle_ = nullptr;
  station_.Script().PushEvent(StatusEvent(1));
  PumpPending();
  EXPECT_TRUE(received_.values.empty());
}

// The monitor logs in as the last read did: with consent the older exchange
// for product 102; without it, never less securely, whatever the product.
TEST(HandleMonitorLoginTest, FollowsTheReadsLoginPolicy) {
  ASSERT_EQ(TaskQueue_Initialize(), 0);
  // The station offers only the older exchange in each row, so secureOnly decides the outcome: a
  // secure-only read fails for both products, and the monitor start must fail with the same error.
  const struct {
    uint32_t product;
    bool secureOnly;
    int32_t read;
    int32_t monitor;
  } cases[] = {
      {kSimProductExchange, false, 0, 0},
      {kSimProductExchange, true, kSecureLoginUnavailableErr, kSecureLoginUnavailableErr},
      {kSimProductSRP, true, kSecureLoginUnavailableErr, kSecureLoginUnavailableErr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.product) + (c.secureOnly ? " secure only" : " with consent"));
    SimStation station;
    ASSERT_TRUE(SimProfile_Apply(&station, c.product, kPassword));
    station.SetLogins(kSimLoginExchange);
    ASSERT_EQ(station.Start("127.0.0.1", 0), 0);
    BaseStationHandle *handle = nullptr;
    ASSERT_EQ(BaseStationHandle_OpenWithAddress(&handle, station.Entry().c_str(), kPassword), 0);
    BaseStation *model = BaseStationHandle_GetBaseStation(handle);
    ASSERT_EQ(model->SetIntProperty(C("syWD"), static_cast<int32_t>(c.product), kModeDevice), 0);
    // Not fatal, because a refused read must still set the policy that the monitor start below
    // follows.
    EXPECT_EQ(BaseStationHandle_ReadSettings(handle, c.secureOnly), c.read);
    Received received;
    EXPECT_EQ(BaseStationHandle_StartMonitor(handle, nullptr, Record, &received), c.monitor);
    EXPECT_EQ(handle->monitor != nullptr, c.monitor == 0);
    if (c.monitor == 0) {
      station.Script().PushEvent(StatusEvent(7));
      ASSERT_TRUE(PumpUntil([&] { return received.values.size() == 1; }));
      EXPECT_EQ(received.values[0], 7);
    }
    // The request log covers both the read and the monitor start, so neither may have fallen back
    // to the older login before failing.
    if (c.secureOnly) {
      for (const SimRequest &request : station.Requests()) EXPECT_FALSE(SimRequest_IsLessSecure(request));
    }
    // Ends the monitor before received, its callback context, goes out of scope.
    BaseStationHandle_Close(handle);
  }
}

}  // namespace
