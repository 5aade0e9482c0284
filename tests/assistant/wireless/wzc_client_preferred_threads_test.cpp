// WZCClient's preferred list on virtual time: adding, removing (which waits
// its settle time on the platform clock after the write) and the errors of
// their steps, in both record forms.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "assistant/wireless/wzc_client.h"
#include "platform/sync/sync_clock.h"
#include "tests/assistant/wireless/wzc_client_fixture.h"
#include "tests/support/fake_wzc.h"
#include "tests/support/virtual_clock.h"

using wdtest::FakeWzc;

namespace {

// Stands for a call that has not returned yet. A call that returned this very value would look
// unfinished to the waiting code below; the results expected in these tests all differ from it.
constexpr DWORD kNotReturned = 0xFFFFFFFF;

// The client is a member here and the fake library a base, so the client is destroyed while the
// fake is still installed.
class WZCPreferredTest : public VirtualClockTest, public WZCFakeLibrary {
 protected:
  // The client is closed before the count, because blocks it still holds would be counted as live.
  // The clock's own teardown comes last, after the client is done with it.
  void TearDown() override {
    client.Close();
    EXPECT_EQ(fake.liveBlocks, 0);
    VirtualClockTest::TearDown();
  }

  // Runs call on a thread of its own while virtual time moves to each of its
  // waits.
  static DWORD OnVirtualTime(const std::function<DWORD()> &call) {
    // Atomic because the worker stores it while the test thread polls it.
    std::atomic<DWORD> result{kNotReturned};
    std::thread worker([&] { result = call(); });
    // Time has to move before the join: a worker waiting on the virtual clock would otherwise
    // never wake, and join would hang. A call that does not wait ends the loop by its result
    // alone.
    EXPECT_TRUE(AdvanceUntil([&] { return result.load() != kNotReturned; }));
    worker.join();
    return result;
  }

  WZCClient client;
};

TEST_F(WZCPreferredTest, RemovalWaitsAfterTheWrite) {
  Wlan().preferred = {FakeWzc::Named("Office"), FakeWzc::Named("Home")};
  // The library and the interface are made ready on the test thread, so the worker has only the
  // removal to do.
  ASSERT_EQ(client.Initialize(), 0u);
  ASSERT_EQ(client.FindWirelessInterface(), 0u);
  uint64_t start = SyncClock_Now();
  std::atomic<DWORD> result{kNotReturned};
  std::thread worker([&] { result = client.RemovePreferredNetwork(u"Home"); });
  AdvanceWhenWaiting(1, kWZCRemoveSettleMs - 1);
  // One millisecond short: the list is written and the client still waits.
  EXPECT_TRUE(SyncClock_WaitForWaiters(1, 0));
  EXPECT_EQ(result.load(), kNotReturned);
  // The last millisecond completes the settle time and lets the removal return, so the join can
  // end.
  SyncClock_Advance(1);
  worker.join();
  EXPECT_EQ(result.load(), 0u);
  ASSERT_EQ(fake.setTimes.size(), 1u);
  // Time moved only once the client was waiting, so a write stamped with the start time came
  // before the wait and not after it.
  EXPECT_EQ(fake.setTimes[0], start);
  EXPECT_EQ(Names(Wlan().preferred), std::vector<std::string>{"Office"});
}

// Revision 1106 writes the short records and 2180 the long ones. A listed SSID moves: Office,
// Home, Cafe with Home added becomes Home, Office, Cafe, still three entries. New is not listed,
// so the list grows to four.
TEST_F(WZCPreferredTest, AddingAPreferredNetworkPutsOneEntryFirstInBothForms) {
  const struct {
    DWORD revision;
    const char *ssid;
    std::vector<std::string> after;
  } cases[] = {
      {1106, "Home", {"Home", "Office", "Cafe"}},
      {2180, "Home", {"Home", "Office", "Cafe"}},
      {1106, "Cafe", {"Cafe", "Office", "Home"}},
      {2180, "New", {"New", "Office", "Home", "Cafe"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.revision << " " << c.ssid);
    UseVersion(2600, c.revision);
    Wlan().preferred = {FakeWzc::Named("Office"), FakeWzc::Named("Home"), FakeWzc::Named("Cafe")};
    fake.createProfiles = 0;
    // Each case needs a client of its own, made after UseVersion, since a loaded client keeps the
    // record form it started with.
    WZCClient versioned;
    ASSERT_EQ(versioned.Initialize(), 0u);
    CString ssid(c.ssid);
    ASSERT_EQ(OnVirtualTime([&] { return versioned.AddPreferredNetwork(ssid, WPA2Settings()); }), 0u);
    EXPECT_EQ(Names(Wlan().preferred), c.after);
    const FakeWzc::Network &first = Wlan().preferred[0];
    EXPECT_EQ(first.authenticationMode, 7u);
    EXPECT_EQ(first.privacy, 6u);
    EXPECT_EQ(first.controlFlags, 3u);
    EXPECT_EQ(first.keyLength, 32u);
    // WPA2Settings fills key byte i with i, so 31 in the last place shows that all 32 bytes
    // arrived.
    EXPECT_EQ(first.key[31], 31);
    EXPECT_EQ(first.mac[0], 0x02);
    EXPECT_EQ(first.infrastructureMode, 1u);
    // Only the long records are provisioned as well.
    EXPECT_EQ(fake.createProfiles, c.revision == 2180 ? 1 : 0);
  }
}

// Each query takes the next entry of queryErrors, where 0 lets it through. Thus {0, 31} passes the
// first query and fails the second. The sets column counts attempts, so a refused write counts as
// one though the list stays as it was.
TEST_F(WZCPreferredTest, AddingPassesOnTheErrorsOfItsSteps) {
  const struct {
    const char *name;
    std::deque<DWORD> queryErrors;
    int silentQueries;
    DWORD setError;
    DWORD result;
    int sets;
  } cases[] = {
      {"refused write", {}, 0, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, 1},
      {"failing query", {31}, 0, 0, 31, 0},
      {"silent query", {}, 1, 0, ERROR_RETRY, 0},
      // The removal's query fails after the first one found the entry.
      {"failing removal", {0, 31}, 0, 0, 31, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Wlan().preferred = {FakeWzc::Named("Office"), FakeWzc::Named("Home")};
    WZCClient fresh;
    ASSERT_EQ(fresh.Initialize(), 0u);
    // Finding the interface makes queries too. Done beforehand, it cannot use up the errors meant
    // for the adding.
    ASSERT_EQ(fresh.FindWirelessInterface(), 0u);
    fake.sets = 0;
    fake.setError = c.setError;
    fake.silentQueries = c.silentQueries;
    fake.queryErrors = c.queryErrors;
    EXPECT_EQ(OnVirtualTime([&] { return fresh.AddPreferredNetwork(u"Home", WPA2Settings()); }), c.result);
    EXPECT_EQ(fake.sets, c.sets);
    EXPECT_EQ(Names(Wlan().preferred), (std::vector<std::string>{"Office", "Home"}));
    // Cleared for the next case, whose search for the interface would otherwise meet what is left
    // over.
    fake.setError = 0;
    fake.queryErrors.clear();
    fake.silentQueries = 0;
  }
}

// An SSID that is not listed gives its own error without a write. The interface is not looked up
// beforehand, so the first removal also has to find it.
TEST_F(WZCPreferredTest, RemovingTakesOutTheEntryAndClosesTheGap) {
  Wlan().preferred = {FakeWzc::Named("Office"), FakeWzc::Named("Home"), FakeWzc::Named("Cafe")};
  ASSERT_EQ(client.Initialize(), 0u);
  EXPECT_EQ(OnVirtualTime([&] { return client.RemovePreferredNetwork(u"Nowhere"); }), kWZCNotPreferredErr);
  EXPECT_EQ(fake.sets, 0);
  EXPECT_EQ(OnVirtualTime([&] { return client.RemovePreferredNetwork(u"Home"); }), 0u);
  EXPECT_EQ(Names(Wlan().preferred), (std::vector<std::string>{"Office", "Cafe"}));
  fake.setError = ERROR_ACCESS_DENIED;
  EXPECT_EQ(OnVirtualTime([&] { return client.RemovePreferredNetwork(u"Cafe"); }), ERROR_ACCESS_DENIED);
}

}  // namespace
