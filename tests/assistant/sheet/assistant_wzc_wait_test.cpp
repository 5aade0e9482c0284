// Zero configuration's wait for a network and its join of a station's
// network, on the virtual clock: on the network already, the wait settles and
// asks whether a station was seen since it began; otherwise the joined
// network is put first and the joining progress waits until this computer is
// on it with an address; a join ends with the wait's answer.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "app/progress/progress_dialog.h"
#include "platform/sync/sync_clock.h"
#include "station/discovery/discovery.h"
#include "tests/assistant/sheet/assistant_wireless_fixture.h"

namespace {

// wlan0 associated but still without an IPv4 address.
bool AdaptersWithoutAddress(std::vector<NetAdapter> *adapters) {
  *adapters = {NetAdapter{"wlan0", 3, {kComputerMAC, kComputerMAC + 6}, {}, {}}};
  return true;
}

class AssistantWzcWaitTest : public AssistantWirelessTest {
 protected:
  void SetUp() override {
    AssistantWirelessTest::SetUp();
    UseWzc();
    ASSERT_TRUE(assistant_->usingWzc());
    ASSERT_TRUE(assistant_->Create(nullptr));
  }

  // Runs the wait while a helper moves the clock through its sleep of ms:
  // halfway, a station is reported when one is to be seen.
  bool WaitThroughSleep(const std::string &name, uint64_t ms, bool stationSeen, bool showProgress) {
    const size_t others = SyncClock_WaiterCount();
    std::thread helper([&] {
      AdvanceWhenWaiting(others + 1, ms / 2);
      if (stationSeen) {
        auto *station = new BaseStation();
        station->SetStringProperty(four_char_codes::C("raMA"), "00:11:24:00:00:02", kModeDevice);
        assistant_->discovery()->AddOrUpdateDevice(station, true, nullptr);
      }
      AdvanceWhenWaiting(others + 1, ms - ms / 2);
    });
    const bool joined = assistant_->WaitForNetworkWithWZC(name, nullptr, showProgress);
    helper.join();
    return joined;
  }

  // The joining progress: still open after ten asks, then ends once the
  // computer is on the network with an address (when join says so).
  ui::test::ModalHandler Joining(const std::string &name, bool join, int *ticks) {
    return [this, name, join, ticks](CDialog *open) {
      auto *progress = dynamic_cast<ProgressDialog *>(open);
      ASSERT_NE(progress, nullptr);
      EXPECT_EQ(progress->Kind(), kProgressJoiningNetwork);
      for (int tick = 0; tick < 100; ++tick) ui::test::AdvanceClock(kProgressTickMs);
      EXPECT_FALSE(progress->IsClosed()) << "joined before the computer was on the network";
      if (join) {
        wzc.interfaces[0].currentSSID = name;
        SetAdapterLookupFunction(ComputerAdapters);
      }
      for (*ticks = 0; !progress->IsClosed() && *ticks < 10000; ++*ticks) ui::test::AdvanceClock(kProgressTickMs);
      EXPECT_TRUE(progress->IsClosed());
      EXPECT_FALSE(progress->WasCancelled());
    };
  }
};

TEST_F(AssistantWzcWaitTest, OnTheNetworkTheWaitAsksWhetherAStationWasSeenSinceItBegan) {
  wzc.interfaces[0].currentSSID = "Barn";
  for (bool seen : {false, true}) {
    SCOPED_TRACE(seen);
    const int refreshes = wzc.refreshes;
    EXPECT_EQ(WaitThroughSleep("Barn", 1000, seen, true), seen);
    EXPECT_EQ(wzc.refreshes, refreshes + 1) << "the scan refreshed first";
  }
}

TEST_F(AssistantWzcWaitTest, OffTheNetworkTheJoiningProgressWaitsForTheNetworkAndAnAddress) {
  wzc.interfaces[0].currentSSID = "Attic";
  int ticks = 0;
  ui::test::OnNextModal(Joining("Barn", true, &ticks));
  EXPECT_TRUE(assistant_->WaitForNetworkWithWZC("Barn", nullptr, true));
  EXPECT_LE(ticks, 20) << "the network is asked about every tenth tick";

  // Associated without an address yet: the network is put first, then waited for.
  SetAdapterLookupFunction(AdaptersWithoutAddress);
  wzc.interfaces[0].currentSSID = "Den";
  wzc.interfaces[0].preferred = {wdtest::FakeWzc::Named("Attic"), wdtest::FakeWzc::Named("Den")};
  ui::test::OnNextModal(Joining("Den", true, &ticks));
  EXPECT_TRUE(assistant_->WaitForNetworkWithWZC("Den", nullptr, true));
  ASSERT_EQ(wzc.interfaces[0].preferred.size(), 2u);
  EXPECT_EQ(wzc.interfaces[0].preferred[0].ssid, "Den");
}

TEST_F(AssistantWzcWaitTest, ANetworkThatCannotBePutFirstOrNeverComesIsNoJoin) {
  // Associated without an address, but not a preferred network: no wait at all.
  SetAdapterLookupFunction(AdaptersWithoutAddress);
  wzc.interfaces[0].currentSSID = "Barn";
  EXPECT_FALSE(assistant_->WaitForNetworkWithWZC("Barn", nullptr, true));
  // Without the progress: one sleep of five seconds, and no join.
  SetAdapterLookupFunction(ComputerAdapters);
  wzc.interfaces[0].currentSSID = "Attic";
  EXPECT_FALSE(WaitThroughSleep("Barn", 5000, true, false));
  // The progress ends at its own limit.
  int ticks = 0;
  ui::test::OnNextModal(Joining("Barn", false, &ticks));
  EXPECT_FALSE(assistant_->WaitForNetworkWithWZC("Barn", nullptr, true));
}

TEST_F(AssistantWzcWaitTest, AJoinOfAStationsNetworkEndsWithTheWait) {
  wzc.interfaces[0].currentSSID = "Attic";
  std::unique_ptr<BaseStation> open = NetworkRecord("00:11:24:00:00:02", "Barn", 0);
  int ticks = 0;
  ui::test::OnNextModal(Joining("Barn", true, &ticks));
  EXPECT_EQ(assistant_->JoinNetworkOfBaseStation(open.get(), nullptr, true), 0);
  ASSERT_FALSE(wzc.interfaces[0].preferred.empty());
  EXPECT_EQ(wzc.interfaces[0].preferred[0].ssid, "Barn");

  std::unique_ptr<BaseStation> other = NetworkRecord("00:11:24:00:00:03", "Cellar", 0);
  ui::test::OnNextModal(Joining("Cellar", false, &ticks));
  EXPECT_EQ(assistant_->JoinNetworkOfBaseStation(other.get(), nullptr, true), kConnectionClosedErr);

  // Declining to switch, or leaving the password empty, ends the join before any wait.
  std::unique_ptr<BaseStation> secured = NetworkRecord("00:11:24:00:00:04", "Den", 4);
  ui::test::OnNextModal([](CDialog *alert) { ui::test::Click(alert->GetDlgItem(IDCANCEL)); });
  EXPECT_EQ(assistant_->JoinNetworkOfBaseStation(secured.get(), nullptr, false), kCanceledErr);
  ui::test::OnNextModal([](CDialog *dialog) { ui::test::Click(dialog->GetDlgItem(IDCANCEL)); });
  EXPECT_EQ(assistant_->JoinNetworkOfBaseStation(secured.get(), nullptr, true), kNetworkPasswordCancelledErr);
}

}  // namespace
