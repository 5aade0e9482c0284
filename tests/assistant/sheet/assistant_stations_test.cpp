// The assistant's view of the stations: finding a discovered station by any
// of its radio MACs, and the wireless operations of a computer without a
// wireless client.
#include <gtest/gtest.h>

#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_owned.h"
#include "station/discovery/discovery.h"
#include "station/model/base_station.h"
#include "tests/platform/ui/ui_fixture.h"

namespace {

using four_char_codes::C;

// Feeds made-up stations into the assistant's discovery and looks them up by MAC, then asks an
// assistant without a wireless client for its wireless operations. Discovered builds a station
// with a name, one or two radio MACs and a WAN MAC that is the same for all; the tests hand it to
// discovery and do not delete it themselves. Lookups follow a pump of the message loop and are
// compared by name, where an empty name stands for no station.
BaseStation *Discovered(const char *name, const char *radio, const char *secondRadio) {
  auto *station = new BaseStation();
  station->SetStringProperty(C("syNm"), name, kModeDevice);
  station->SetStringProperty(C("raMA"), radio, kModeDevice);
  if (*secondRadio) station->SetStringProperty(C("raM2"), secondRadio, kModeDevice);
  station->SetStringProperty(C("waMA"), "00:11:24:00:10:01", kModeDevice);
  station->sourceFlags = kStationSourceDiscovery;
  return station;
}

std::string Name(const BaseStation *station) {
  std::string name;
  // The getter is not const, hence the cast. A null station gives the empty name, which lets the
  // table below state "none" as a plain string.
  if (station) const_cast<BaseStation *>(station)->GetStringProperty(C("syNm"), &name, kModeCurrent);
  return name;
}

class AssistantStationsTest : public UiTest {
 protected:
  WendockAssistant assistant_;
};

TEST_F(AssistantStationsTest, ADiscoveredStationIsFoundByEitherRadioMAC) {
  assistant_.discovery()->AddOrUpdateDevice(Discovered("Attic", "00:11:24:00:00:01", ""), true, nullptr);
  assistant_.discovery()->AddOrUpdateDevice(Discovered("Barn", "00:11:24:00:00:02", "00:11:24:00:00:12"), true,
                                            nullptr);
  ui::test::Pump();
  struct Case {
    uint8_t mac[6];
    const char *found;  // empty: none
  };
  // Barn is found by ...00:02 and by its second radio ...00:12. The WAN address ...10:01 belongs
  // to both stations and still finds neither.
  const Case cases[] = {
      {{0x00, 0x11, 0x24, 0x00, 0x00, 0x01}, "Attic"},
      {{0x00, 0x11, 0x24, 0x00, 0x00, 0x02}, "Barn"},
      {{0x00, 0x11, 0x24, 0x00, 0x00, 0x12}, "Barn"},
      {{0x00, 0x11, 0x24, 0x00, 0x10, 0x01}, ""},  // a WAN MAC is no radio
      {{0x00, 0x11, 0x24, 0x00, 0x00, 0x09}, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.found);
    EXPECT_EQ(Name(assistant_.FindBaseStationByMAC(c.mac).get()), c.found);
  }
}

TEST_F(AssistantStationsTest, AStationWithoutARadioMACDoesNotHideTheStationsAfterIt) {
  // Annex reports its radio MAC as something no text can be read from.
  BaseStation *annex = Discovered("Annex", "", "00:11:24:00:00:21");
  const uint8_t bytes[3] = {1, 2, 3};
  KVOwned unreadable(KVDataCreate(nullptr, bytes, sizeof bytes));
  // Written straight into the device values, replacing the empty text with a three-byte data value
  // that the string getter must fail on.
  KVDictionarySetValue(annex->deviceValues, KVSTR("raMA"), unreadable.get());
  std::string text;
  // The test means something only if the read really fails, so that is made sure of first.
  ASSERT_NE(annex->GetStringProperty(C("raMA"), &text, kModeCurrent), 0);
  assistant_.discovery()->AddOrUpdateDevice(annex, true, nullptr);
  assistant_.discovery()->AddOrUpdateDevice(Discovered("Barn", "00:11:24:00:00:02", ""), true, nullptr);
  ui::test::Pump();
  std::vector<std::unique_ptr<BaseStation>> listed = assistant_.discovery()->CopyListedDevices();
  ASSERT_EQ(listed.size(), 2u);
  // If Barn were listed first, the search could end before it reached Annex and the test would
  // pass without trying the unreadable MAC.
  ASSERT_EQ(Name(listed[0].get()), "Annex") << "listed before the station looked for";
  const uint8_t barn[6] = {0x00, 0x11, 0x24, 0x00, 0x00, 0x02};
  EXPECT_EQ(Name(assistant_.FindBaseStationByMAC(barn).get()), "Barn");
  const uint8_t annexSecond[6] = {0x00, 0x11, 0x24, 0x00, 0x00, 0x21};
  EXPECT_EQ(Name(assistant_.FindBaseStationByMAC(annexSecond).get()), "Annex") << "its second radio still counts";
}

TEST_F(AssistantStationsTest, WithoutAWirelessClientNothingIsScannedOrJoined) {
  BaseStation station;
  uint8_t mac[6] = {};
  std::vector<BaseStation *> scanned;
  assistant_.ListScannedBaseStations(false, scanned, nullptr);
  EXPECT_TRUE(scanned.empty());
  EXPECT_FALSE(assistant_.HasWirelessInterface());
  EXPECT_TRUE(assistant_.RefreshWirelessScan()) << "nothing to refresh";
  assistant_.ListScannedBaseStations(false, scanned, nullptr);
  EXPECT_TRUE(scanned.empty());
  EXPECT_EQ(assistant_.GetJoinedBaseStationMAC(mac), kNotJoinedErr);
  // Joining reports success although there is no interface to join with, so 0 alone does not tell
  // that the computer is on the station's network.
  EXPECT_EQ(assistant_.JoinBaseStationNetwork(&station), 0);
  EXPECT_FALSE(assistant_.ComputerWillRejoinNetwork(nullptr));
  // Waiting needs the main window, which this test has not.
  EXPECT_EQ(assistant_.WaitForBaseStation(&station, nullptr, true), kParamErr);
}

}  // namespace
