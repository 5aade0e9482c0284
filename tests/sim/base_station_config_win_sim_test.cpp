// The session controller against the simulated station over loopback.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "platform/sync/sync_wait.h"
#include "station/session/base_station_config_win.h"
#include "station/settings/settings_on_handle.h"
#include "station/common/station_constants.h"
#include "station/common/station_errors.h"
#include "station/wcp/wcp_codes.h"
#include "tests/sim/station/sim_profiles.h"
#include "tests/sim/station/sim_station.h"
#include "tests/sim/station/sim_store.h"
#include "tests/support/kv_compact_xml.h"
#include "tests/support/session_test_peer.h"

namespace {

using four_char_codes::C;

// A station as discovery reports it: identity, address, no password.
void Discovered(BaseStation *station, const std::string &entry) {
  ASSERT_EQ(station->SetIntProperty(C("syWD"), static_cast<int32_t>(kSimProductSRP), kModeDevice), 0);
  ASSERT_EQ(station->SetStringProperty(C("syVs"), "7.6.1", kModeDevice), 0);
  ASSERT_EQ(station->SetStringProperty(C("syNm"), "Attic", kModeDevice), 0);
  ASSERT_EQ(station->SetStringProperty(C("raMA"), "00:11:24:AB:CD:EF", kModeDevice), 0);
  ASSERT_EQ(station->SetStringProperty(C("waMA"), "00:11:24:AB:CD:F0", kModeDevice), 0);
  ASSERT_EQ(station->SetIntProperty(C("syFl"), 0x40, kModeDevice), 0);
  ASSERT_EQ(station->AddAddress(entry.c_str(), 0), 0);
  station->interfaceName = "veth0";
}

class SessionSimTest : public ::testing::Test {
 protected:
  // A station that still has its factory password.
  void Start() {
    ASSERT_TRUE(SimProfile_Apply(&station_, kSimProductSRP, StationConstants_Get()->factoryPassword));
    ASSERT_EQ(station_.SetProperty(C("raMA"), KVSTR("00:11:24:AB:CD:EF")), 0);
    ASSERT_EQ(station_.Start("127.0.0.1", 0), 0);
    Discovered(&discovered_, station_.Entry());
  }
  void TearDown() override { session_.Close(); }
  // Serves a station file of the fixtures as it stands on station and reads
  // it into session; the read's result.
  static int32_t ServeAndRead(const std::string &name, SimStation *station, BaseStationConfigWin *session) {
    const char *root = getenv("WD_SOURCE_DIR");
    SimStore store;
    std::string failed;
    if (SimStore_Load(std::string(root ? root : ".") + "/tests/station/fixtures/" + name, &store, &failed) !=
        0) {
      ADD_FAILURE() << "cannot load " << name << ": " << failed;
      return kGenericErr;
    }
    station->SetStore(std::move(store));
    station->SetPassword(std::string("secret"));
    int32_t err = station->Start("127.0.0.1", 0);
    session->SetPassword("secret");
    if (err == 0) err = session->ConnectToAddress(station->Entry().c_str(), {});
    return err == 0 ? BaseStationHandle_ReadSettings(session->GetHandle(), true) : err;
  }
  // Serves a station file of the fixtures on a station of its own, reads
  // it, validates it and brings it into its choices.
  void CheckStationFileAsRead(const std::string &name) {
    SimStation station;
    BaseStationConfigWin session;
    ASSERT_EQ(ServeAndRead(name, &station, &session), 0);
    EXPECT_TRUE(session.ValidateSettings()) << CompactXML(session.ValidationErrors());
    // A dual-band 802.11n station: a country with its channel lists, each
    // radio's mode among those offered, and a DHCP range.
    int32_t region = -1;
    EXPECT_TRUE(session.HasSetting(C("syRe")));
    EXPECT_EQ(session.GetInt(C("syRe"), &region, kModeDevice), 0);
    EXPECT_TRUE(session.IsValueInChoiceList("syRe", region)) << region;
    for (auto [path, mode] : {std::pair{"WiFi.radios.[0].raMd", 5}, std::pair{"WiFi.radios.[1].raMd", 6}}) {
      EXPECT_TRUE(session.IsValueInChoiceList(path, mode)) << path;
    }
    for (auto [code, address] : {std::pair{C("dhBg"), "10.0.1.2"}, std::pair{C("dhEn"), "10.0.1.200"}}) {
      std::string text;
      EXPECT_EQ(session.GetString(code, text, kModeDevice), 0);
      EXPECT_EQ(text, address);
    }
    KVOwned read(KVCreateDeepCopy(nullptr, session.GetValue(C("WiFi"), kModeDevice)));
    ASSERT_EQ(Settings_CoerceAllToChoices(session.GetHandle()), 0);
    KVTypeRef coerced = session.GetValue(C("WiFi"), kModeDevice);
    EXPECT_TRUE(KVEqual(read.get(), coerced)) << CompactXML(read.get()) << "\nbecame\n" << CompactXML(coerced);
    session.Close();
  }

  SimStation station_;
  BaseStation discovered_;
  BaseStationConfigWin session_;
};

TEST_F(SessionSimTest, DiscoveredStationWithoutPasswordOpensWithTheFactoryPassword) {
  Start();
  ASSERT_EQ(session_.SetDevice(&discovered_), 0);
  EXPECT_EQ(session_.Password(), StationConstants_Get()->factoryPassword);
  EXPECT_EQ(session_.ProductId(), static_cast<int32_t>(kSimProductSRP));
  EXPECT_EQ(session_.Name(), "Attic");
  EXPECT_EQ(session_.FirmwareVersion(), "7.6.1");
  EXPECT_EQ(session_.WanMAC()[5], 0xF0);
  EXPECT_EQ(session_.CachedFlags(), 0x40u);
  EXPECT_EQ(session_.InterfaceName(), "veth0");
  EXPECT_TRUE(session_.IsUnconfigured());

  ASSERT_EQ(session_.Connect(), 0);
  ASSERT_NE(session_.GetHandle(), nullptr);
  EXPECT_EQ(session_.GetHandle()->model->sessionPassword, StationConstants_Get()->factoryPassword);
  ASSERT_EQ(BaseStationHandle_ReadSettings(session_.GetHandle(), true), 0);
  ASSERT_EQ(session_.CacheDeviceIdentity(), 0);
  std::string name;
  EXPECT_EQ(session_.GetString(C("syNm"), name), 0);
  EXPECT_STREQ(session_.GetPagePathForCode(C("syNm")), "Wendock.BaseStation");

  // A new password reaches the open model too.
  session_.SetPassword("changed");
  EXPECT_EQ(session_.GetHandle()->model->sessionPassword, "changed");
}

// The README's station files, served as wcpsim serves them and read over
// WCP: each holds what a real station reports (its country and range), each
// passes validation as it is, so an Update needs nothing retyped,
// and its radios and guest network hold only what their choices offer, so
// bringing the values into their choices after a read changes none of them
// (a security the popups cannot show would be taken for none, a channel
// outside its radio's list for the list's first).
TEST_F(SessionSimTest, TheReadmeStationFilesPassValidationAsRead) {
  for (const char *name : {"config_station.plist", "disk_station.plist"}) {
    SCOPED_TRACE(name);
    CheckStationFileAsRead(name);
  }
}

// Every station file of the fixtures holds what each station reports (its
// flags among them), so the simulated station serving it as it stands can
// be read.
TEST_F(SessionSimTest, TheStationFilesAreReadAsServed) {
  for (const char *name : {"config_station.plist", "disk_station.plist", "dual_band_station.plist",
                           "validation_dual_band.plist"}) {
    SimStation station;
    BaseStationConfigWin session;
    EXPECT_EQ(ServeAndRead(name, &station, &session), 0) << name;
    session.Close();
  }
}

TEST_F(SessionSimTest, ConnectNeedsAnAddress) {
  EXPECT_EQ(session_.Connect(), kBadArgumentErr);
  EXPECT_EQ(session_.ConnectToAddress("", {}), kBadArgumentErr);
  EXPECT_EQ(session_.GetHandle(), nullptr);
}

TEST_F(SessionSimTest, RestartSendsTheCommandAndHoldsThePoller) {
  Start();
  ASSERT_EQ(session_.SetDevice(&discovered_), 0);
  ASSERT_EQ(session_.ConnectToAddress(station_.Entry().c_str(), discovered_.AddressRecords()), 0);
  station_.ClearRequests();
  ASSERT_EQ(session_.RestartDevice(), 0);
  EXPECT_TRUE(session_.IsRestarting());
  EXPECT_TRUE(SessionTestPeer::Gate(session_).IsPollerHeld());
  // The gate was given back.
  EXPECT_TRUE(SessionTestPeer::IsIdle(session_));
  ASSERT_TRUE(station_.WaitForRestarts(1));
}

TEST_F(SessionSimTest, FailedRestartIsNotLeftRestarting) {
  Start();
  ASSERT_EQ(session_.SetDevice(&discovered_), 0);
  session_.SetPassword("wrong");
  ASSERT_EQ(session_.Connect(), 0);
  EXPECT_EQ(session_.RestartDevice(), kWrongPasswordErr);
  EXPECT_FALSE(session_.IsRestarting());
}

}  // namespace
