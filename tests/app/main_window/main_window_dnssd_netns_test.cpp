// The main window end to end over DNS-SD: a simulated station advertised in
// the private test network (scripts/dnssd-netns) is listed by the window's
// own browsing, and Manual Setup reads it into the manual layout.
#include <cstdlib>
#include <string>

#include "station/common/station_constants.h"
#include "tests/app/main_window/main_window_sim_fixture.h"
#include "tests/sim/station/sim_advertise.h"

namespace {

using four_char_codes::C;

constexpr const char *kRadioMAC = "00:11:24:AB:CD:EF";

class MainWindowDNSSDTest : public MainWindowSimTest {
 protected:
  void SetUp() override {
    const char *inNetwork = getenv("WD_IN_DNSSD_NETNS");
    if (!inNetwork || std::string(inNetwork) != "1") GTEST_SKIP() << "needs scripts/dnssd-netns";
    MainWindowSimTest::SetUp();
  }
  // Pumps until the window lists a station, for at most 30 s of real time
  // (the resolve of the advertisement runs on discovery's workers).
  bool WaitUntilListed() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (window_->deviceList.GetItemCount() == 0) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      ui::test::Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }
  SimAdvertiser advertiser_;
};

TEST_F(MainWindowDNSSDTest, AnAdvertisedStationIsListedAndManualSetupReadsIt) {
  ASSERT_TRUE(SimProfile_Apply(&sim_, kSimProductSRP, StationConstants_Get()->factoryPassword));
  ASSERT_EQ(sim_.SetProperty(C("raMA"), KVSTR("00:11:24:AB:CD:EF")), 0);
  ASSERT_EQ(sim_.SetProperty(C("syNm"), KVSTR("Porch")), 0);
  // Every address of the test network: the advertisement resolves to them.
  ASSERT_EQ(sim_.Start("0.0.0.0", 0), 0);
  const SimTXTPairs pairs = {{"syNm", "Porch"},
                             {"waMA", "00:11:24:AB:CD:F0"},
                             {"raMA", kRadioMAC},
                             {"syWD", std::to_string(kSimProductSRP)},
                             {"syFl", "9"},
                             {"syVs", "7.6.1"}};
  ASSERT_EQ(advertiser_.Advertise("Porch", sim_.port(), pairs), 0);

  window_->Rescan(false, true);  // as the first scan does
  ASSERT_TRUE(WaitUntilListed()) << "the advertised station was never listed";
  EXPECT_EQ(window_->deviceList.GetItemText(0, 0).ToUtf8(), "Porch");
  window_->SelectDevice(window_->devices[0]);
  ASSERT_NE(window_->selectedDevice, nullptr);

  ReadManually();
  EXPECT_EQ(window_->operationResult, 0);
  EXPECT_TRUE(window_->manualMode);
  EXPECT_NE(window_->manualSheet, nullptr);
  std::string name;
  EXPECT_EQ(window_->session.GetString(C("syNm"), name), 0);
  EXPECT_EQ(name, "Porch");
}

}  // namespace
