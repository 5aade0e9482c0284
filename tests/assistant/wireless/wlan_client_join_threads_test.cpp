// WLANClient::Connect on the fake WLAN backend and virtual time: joining at
// once, the rescans of a network not yet in range, the message that ends a
// join, and Close while a rescan waits.
#include <gtest/gtest.h>

#include <string>

#include "assistant/wireless/wlan_client.h"
#include "assistant/wireless/wlan_messages.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_owned.h"
#include "platform/sync/sync_clock.h"
#include "tests/support/fake_wlan.h"
#include "tests/support/msg_recorder.h"
#include "tests/support/virtual_clock.h"

using four_char_codes::C;
using wdtest::FakeWlan;

namespace {

// The notifications must name the interface the client chose, so this id is made from the same
// name as the one in SetUp.
const GUID kWlan0 = FakeWlan::Id("wlan0");

// Runs Connect against a fake service whose scans and notifications the test controls. Time moves
// only through the virtual clock, so the rescan delays cost no real waiting. State shared with the
// client's threads is touched under fake.lock().
class WLANJoinTest : public VirtualClockTest {
 protected:
  void SetUp() override {
    VirtualClockTest::SetUp();
    // The interface has to be there before Initialize, which picks it.
    fake.interfaces = {FakeWlan::Interface("wlan0")};
    ASSERT_EQ(client.Initialize(), 0);
  }
  void TearDown() override {
    // Closing comes before the base TearDown, so a client that still waits for a rescan is stopped
    // while the virtual clock is in force.
    client.Close();
    VirtualClockTest::TearDown();
  }

  // Asks for an open network, mode 0, of the given name. scanAllowed tells the client whether it
  // may scan when the network isn't in range.
  int32_t Connect(const std::string &name, bool scanAllowed = true) {
    KVOwned settings;
    EXPECT_EQ(KVCreateFormatted(nullptr, settings.out(), "{%kC=%s%kC=%i}", C("raNm"), name.c_str(), C("raWM"), 0),
              0);
    return client.Connect(window.hwnd(), settings.get(), scanAllowed);
  }

  void InRange(const std::string &name) {
    std::lock_guard<std::mutex> hold(fake.lock());
    WlanNetwork network;
    network.ssid = name;
    fake.networks.push_back(network);
  }

  // Every scan completes with a notification, as the service's do.
  void ScansComplete(int inRangeAfter = 0, const std::string &name = std::string()) {
    // The lambda captures by value because it outlives the call that sets it. With inRangeAfter 4,
    // the network is added during the fourth scan and before the notification, so a client that
    // looks on being notified finds it. With 0 it is never added.
    fake.onScan = [=](FakeWlan &self) {
      if (inRangeAfter != 0 && self.scans == inRangeAfter) {
        WlanNetwork network;
        network.ssid = name;
        self.networks.push_back(network);
      }
      self.Notify(kWlan0, wlan_notification_acm_scan_complete);
    };
  }

  void Complete(DWORD reason) {
    std::lock_guard<std::mutex> hold(fake.lock());
    fake.Notify(kWlan0, wlan_notification_acm_connection_complete, reason);
  }

  // The fake must outlive both the object that installs it and the client that uses it, hence its
  // place at the top.
  FakeWlan fake;
  wdtest::ScopedWlan scoped{&fake};
  WLANClient client;
  RecordingWindow window;
};

}  // namespace

TEST_F(WLANJoinTest, InRangeConnectsAtOnceAndReportsSuccess) {
  InRange("Office");
  ASSERT_EQ(Connect("Office"), 0);
  EXPECT_EQ(fake.Scans(), 0);
  {
    // The inner block releases the lock before Complete takes it again; std::mutex can't be locked
    // twice by one thread.
    std::lock_guard<std::mutex> hold(fake.lock());
    EXPECT_EQ(fake.connects, std::vector<std::u16string>{u"Office"});
  }
  EXPECT_TRUE(client.IsJoining());
  Complete(WLAN_REASON_CODE_SUCCESS);
  ASSERT_TRUE(AdvanceUntil([&] { return window.Count(WM_WD_WLAN_CONNECTED) == 1; }));
  EXPECT_EQ(window.Messages()[0].wParam, 0u);
  // The success message can be seen before the joining state is cleared, so this is waited for and
  // not read once.
  EXPECT_TRUE(AdvanceUntil([&] { return !client.IsJoining(); }));
  EXPECT_EQ(window.Count(WM_WD_WLAN_CONNECT_FAILED), 0u);
}

// The reason in the notification reaches the window unchanged as wParam, and a failed join sends
// no success message.
TEST_F(WLANJoinTest, FailureCarriesTheReason) {
  InRange("Office");
  ASSERT_EQ(Connect("Office"), 0);
  Complete(7);
  ASSERT_TRUE(AdvanceUntil([&] { return window.Count(WM_WD_WLAN_CONNECT_FAILED) == 1; }));
  EXPECT_EQ(window.Messages()[0].wParam, 7u);
  EXPECT_EQ(window.Count(WM_WD_WLAN_CONNECTED), 0u);
}

TEST_F(WLANJoinTest, NeverInRangeEndsSilentlyAfterSixScans) {
  ScansComplete();
  // Read before Connect, so that the measured span covers all the waits.
  uint64_t start = SyncClock_Now();
  ASSERT_EQ(Connect("Office"), 0);
  ASSERT_TRUE(AdvanceUntil([&] { return fake.Scans() == 6 && !client.IsJoining(); }));
  // Five waits of 5 s between the six scans.
  EXPECT_EQ((SyncClock_Now() - start) / 1000000, 5 * kWLANRescanDelayMs);
  // Nothing more is scheduled.
  EXPECT_EQ(SyncClock_WaiterCount(), 0u);
  EXPECT_EQ(fake.Scans(), 6);
  EXPECT_TRUE(window.Messages().empty());
  std::lock_guard<std::mutex> hold(fake.lock());
  EXPECT_TRUE(fake.connects.empty());
}

TEST_F(WLANJoinTest, ComesIntoRangeAfterTheThirdRescan) {
  // The fourth scan is the first one plus three rescans.
  ScansComplete(4, "Office");
  ASSERT_EQ(Connect("Office"), 0);
  ASSERT_TRUE(AdvanceUntil([&] {
    std::lock_guard<std::mutex> hold(fake.lock());
    return !fake.connects.empty();
  }));
  EXPECT_EQ(fake.Scans(), 4);
  // Once the network is found no further rescan may be armed, or it would scan in the middle of
  // the join.
  EXPECT_EQ(SyncClock_WaiterCount(), 0u);
  EXPECT_EQ(fake.Scans(), 4);
  Complete(WLAN_REASON_CODE_SUCCESS);
  EXPECT_TRUE(AdvanceUntil([&] { return window.Count(WM_WD_WLAN_CONNECTED) == 1; }));
}

// The two bad names come first and must leave no scan behind. The single scan counted afterwards
// therefore belongs to the 32-byte name.
TEST_F(WLANJoinTest, NameLengthIsCheckedBeforeAnyScan) {
  struct Case {
    std::string name;
    int32_t result;
  } cases[] = {
      {std::string(33, 'n'), kParamErr},
      {"", kParamErr},
      {std::string(32, 'n'), 0},
  };
  ScansComplete();
  for (const Case &c : cases) {
    EXPECT_EQ(Connect(c.name), c.result) << c.name.size();
  }
  EXPECT_EQ(fake.Scans(), 1);
  // The accepted name now comes into range, so the pending rescan finds it and the join goes on to
  // connect.
  InRange(std::string(32, 'n'));
  ASSERT_TRUE(AdvanceUntil([&] {
    std::lock_guard<std::mutex> hold(fake.lock());
    return !fake.connects.empty();
  }));
}

// A network out of range with scanning forbidden is not an error: Connect returns 0 but starts no
// scan, arms no timer and sends no message.
TEST_F(WLANJoinTest, WithoutScanNothingHappens) {
  ScansComplete();
  ASSERT_EQ(Connect("Office", false), 0);
  EXPECT_EQ(SyncClock_WaiterCount(), 0u);
  EXPECT_EQ(fake.Scans(), 0);
  EXPECT_TRUE(window.Messages().empty());
}

// Close must cancel a rescan that is already scheduled. The scan count stays at 1 and the service
// handle is closed once.
TEST_F(WLANJoinTest, CloseDuringTheRescanWait) {
  ScansComplete();
  ASSERT_EQ(Connect("Office"), 0);
  // The first scan's notification arms the wait for the first rescan.
  ASSERT_TRUE(SyncClock_WaitForWaiters(1, 60000));
  client.Close();
  EXPECT_FALSE(client.IsJoining());
  // Once the timer thread has looked again, nothing waits for a deadline.
  ASSERT_TRUE(SyncClock_WaitForWaiters(0, 60000));
  EXPECT_EQ(SyncClock_WaiterCount(), 0u);
  EXPECT_EQ(fake.Scans(), 1);
  std::lock_guard<std::mutex> hold(fake.lock());
  EXPECT_EQ(fake.closes, 1);
}
