// The assistant's front to this computer's wireless interface: the client it
// chooses, the interface's MAC, the scan records of either client, and the
// joined network's BSSID.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "tests/assistant/sheet/assistant_wireless_fixture.h"
#include "assistant/wireless/wzc_networks.h"
#include "core/kv/kv.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_owned.h"
#include "platform/sync/sync_clock.h"

namespace {

using four_char_codes::C;

// Checks how the assistant turns the networks reported by either wireless client into scan
// records, and how it answers questions with one client, the other or neither. Entry builds the
// zero configuration form of a network and Network the WLAN form; both go through a load call into
// the assistant's scan list, which the tests then read by radio path, name or MAC. The addresses
// from Entry differ only in the last byte, so that byte is enough to tell stations apart. The
// fakes and the assistant come from the fixture, and a test picks the client before it asks
// anything.
VisibleNetwork Entry(const std::u16string &ssid, uint8_t lastByte, DWORD authentication, DWORD privacy,
                     DWORD band = 2) {
  VisibleNetwork entry{};
  entry.privacy = privacy;
  entry.infrastructureMode = kWZCInfrastructure;
  entry.authenticationMode = authentication;
  const uint8_t bssid[6] = {0x00, 0x11, 0x24, 0x00, 0x00, lastByte};
  std::memcpy(entry.bssid, bssid, 6);
  // The length is in UTF-16 units and is doubled for the copy: "Cafe" takes 8 bytes. The rest of
  // the field stays zero from the initialiser, and a name longer than the field is cut.
  std::memcpy(entry.ssid, ssid.data(), std::min<size_t>(ssid.size(), kWZCSSIDCharacters) * sizeof(char16_t));
  entry.band = band;
  return entry;
}

// The getter's error is ignored; a value it does not write shows as -1, which matches no expected
// mode.
int32_t IntAt(BaseStation *record, const char (&code)[5]) {
  int32_t value = -1;
  record->GetIntAtPath(RadioPathOf(code).c_str(), &value, kModeCurrent);
  return value;
}

// A record whose flags cannot be read counts as configured, the same as one with the bit clear.
bool Unconfigured(BaseStation *record) {
  int32_t flags = 0;
  return record->GetIntProperty(C("syFl"), &flags, kModeCurrent) == 0 && (flags & kUnconfiguredFlag) != 0;
}

std::string Name(BaseStation *record) {
  std::string name;
  record->GetStringAtPath(RadioPathOf("raNm").c_str(), &name, kModeCurrent);
  return name;
}

TEST_F(AssistantWirelessTest, VisibleNetworksBecomeScanRecords) {
  struct Case {
    const char16_t *ssid;
    DWORD authentication;
    DWORD privacy;
    int32_t mode;
    bool enterprise;
    bool unconfigured;
  };
  // The mode depends on both numbers: authentication 7 gives 5 with privacy 6 but 4 with privacy
  // 4. Unconfigured needs three things at once: authentication 0, privacy 1 and exactly six
  // characters after the prefix.
  const Case cases[] = {
      {u"Corva Network 1A2B3C", 0, 1, 0, false, true},   // open, six characters after the prefix
      {u"Corva Network 1A2B3", 0, 1, 0, false, false},   // five
      {u"Corva Network 1A2B3CD", 0, 1, 0, false, false}, // seven
      {u"Corva Network 1A2B3C", 0, 0, 2, false, false},  // WEP: a configured station's network
      {u"Corva Network 1A2B3C", 7, 6, 5, false, false},  // WPA2 Personal
      {u"Home", 7, 6, 5, false, false},                  // WPA2-PSK with AES
      {u"Home", 7, 4, 4, false, false},                  // WPA2-PSK with TKIP
      {u"Office", 6, 6, 5, true, false},                 // WPA2 enterprise with AES
      {u"Office", 3, 4, 3, true, false},                 // WPA enterprise
      {u"Cafe", 4, 4, 3, false, false},                  // WPA-PSK
      {u"Shed", 1, 0, 2, false, false},                  // shared key
  };
  for (const Case &c : cases) {
    // Narrowing character by character is enough here, because the names in the table are plain
    // ASCII.
    SCOPED_TRACE(std::string(c.ssid, c.ssid + std::char_traits<char16_t>::length(c.ssid)));
    VisibleNetwork entry = Entry(c.ssid, 1, c.authentication, c.privacy);
    // Loads add to the list, as the next test relies on, so it is emptied to keep one record for
    // each row.
    assistant_->ClearScanList();
    assistant_->LoadScanListFromWZC(&entry, 1);
    ASSERT_EQ(assistant_->scanList().size(), 1u);
    BaseStation *record = assistant_->scanList()[0].get();
    EXPECT_EQ(record->identifier, "00:11:24:00:00:01");
    EXPECT_EQ(IntAt(record, "raWM"), c.mode);
    // Starts as the opposite of the expected value, so a property that is missing or not written
    // fails the check.
    bool enterprise = !c.enterprise;
    record->GetBoolAtPath(RadioPathOf("raEA").c_str(), &enterprise, kModeCurrent);
    EXPECT_EQ(enterprise, c.enterprise);
    EXPECT_EQ(Unconfigured(record), c.unconfigured);
    std::vector<BaseStation *> unconfigured;
    assistant_->ListScannedBaseStations(true, unconfigured, nullptr);
    EXPECT_EQ(unconfigured.size(), c.unconfigured ? 1u : 0u);
  }
}

// Six networks in three loads leave three records: the repeated BSSID replaces its record in
// place, so "Attic renamed" stays first, and the ad hoc and unnamed networks add none.
TEST_F(AssistantWirelessTest, OneRecordPerBSSIDAndOnlyTheSixMatchingBytesAreSkipped) {
  const VisibleNetwork entries[] = {
      Entry(u"Attic", 1, 0, 1),
      Entry(u"Barn", 2, 7, 6, 5),
      Entry(u"Attic renamed", 1, 4, 4),  // the same BSSID again: the later entry wins
      Entry(u"Cellar", 3, 0, 1),
  };
  VisibleNetwork adhoc = Entry(u"Peer", 4, 0, 1);
  adhoc.infrastructureMode = 0;
  VisibleNetwork unnamed = Entry(u"", 5, 0, 1);
  assistant_->LoadScanListFromWZC(entries, 4);
  assistant_->LoadScanListFromWZC(&adhoc, 1);
  assistant_->LoadScanListFromWZC(&unnamed, 1);
  ASSERT_EQ(assistant_->scanList().size(), 3u) << "ad hoc and unnamed networks are left out";
  EXPECT_EQ(Name(assistant_->scanList()[0].get()), "Attic renamed");
  EXPECT_EQ(IntAt(assistant_->scanList()[0].get(), "raWM"), 3);

  const uint8_t barn[6] = {0x00, 0x11, 0x24, 0x00, 0x00, 0x02};
  // Differs from Barn's address only in the fifth byte, so a comparison of fewer than six bytes,
  // or of the last byte alone, would show.
  const uint8_t almostBarn[6] = {0x00, 0x11, 0x24, 0x00, 0x01, 0x02};
  std::vector<BaseStation *> listed;
  assistant_->ListScannedBaseStations(false, listed, almostBarn);
  EXPECT_EQ(listed.size(), 3u);
  // The same vector is passed again and ends with two entries, not five: the call replaces its
  // contents.
  assistant_->ListScannedBaseStations(false, listed, barn);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(Name(listed[0]), "Attic renamed");
  EXPECT_EQ(Name(listed[1]), "Cellar");
  EXPECT_EQ(listed[0], assistant_->scanList()[0].get()) << "the records stay the scan list's";

  std::vector<BaseStation *> networks;
  assistant_->ListScannedNetworks(networks, false, true);
  ASSERT_EQ(networks.size(), 2u) << "the 5 GHz network is skipped";
  EXPECT_EQ(assistant_->FindScanRecordByMAC(barn), assistant_->scanList()[1].get());
  EXPECT_EQ(assistant_->FindScanRecordByMAC(almostBarn), nullptr);
  EXPECT_EQ(Name(assistant_->FindScannedNetworkByName("Cellar").get()), "Cellar");
  // "Attic" is the start of "Attic renamed", yet finds nothing: the name is compared whole, and
  // the replaced name is gone.
  EXPECT_EQ(assistant_->FindScannedNetworkByName("Attic"), nullptr);
}

// The caller owns the returned reference and has to release it. Without the mode, both raWM and
// raEA are left out.
KVTypeRef Network(const char *ssid, const char *bssid, int mode, bool withMode = true) {
  KVTypeRef network = KVDictionaryCreateStandard();
  KVAppendFormatted(nullptr, network, "%kC=%s%kC=%s%kC=%i", C("raNm"), ssid, C("raMA"), bssid, C("raMd"), 2);
  if (withMode) KVAppendFormatted(nullptr, network, "%kC=%i%kC=%b", C("raWM"), mode, C("raEA"), 0);
  return network;
}

TEST_F(AssistantWirelessTest, WLANNetworksBecomeRecordsUpToTheFirstThatCannotBe) {
  KVOwned networks(KVArrayCreateStandard());
  // Each dictionary is released once it is appended, which leaves the array as its holder. Den is
  // complete, but it stands after Cellar and so is never turned into a record.
  for (KVTypeRef network : {Network("Attic", "00:11:24:00:00:01", 4), Network("Barn", "00:11:24:00:00:02", 0),
                            Network("Cellar", "00:11:24:00:00:03", 0, false), Network("Den", "00:11:24:00:00:04", 2)}) {
    KVArrayAppendValue(networks.get(), network);
    KVRelease(network);
  }
  assistant_->LoadScanListFromWLAN(networks.get());
  ASSERT_EQ(assistant_->scanList().size(), 2u) << "Cellar has no raWM: the walk ends there";
  EXPECT_EQ(assistant_->scanList()[0]->identifier, "00:11:24:00:00:01");
  EXPECT_EQ(IntAt(assistant_->scanList()[0].get(), "raWM"), 4);
  std::unique_ptr<BaseStation> out;
  EXPECT_EQ(ScanRecordFromDictionary(nullptr, &out), kParamErr);
  EXPECT_EQ(ScanRecordFromDictionary(networks.get(), nullptr), kParamErr);
}

TEST_F(AssistantWirelessTest, TheChosenClientNamesTheInterfaceAndItsMAC) {
  UseWzc();
  EXPECT_TRUE(assistant_->usingWzc());
  EXPECT_FALSE(assistant_->usingWlanApi());
  EXPECT_TRUE(assistant_->HasWirelessInterface());
  EXPECT_TRUE(assistant_->IsWZCClientLoaded());
  EXPECT_TRUE(assistant_->IsWirelessInterfaceName("wlan0"));
  // The start of the interface's name is not enough; the whole name has to match.
  EXPECT_FALSE(assistant_->IsWirelessInterfaceName("wlan"));
  uint8_t mac[6] = {};
  ASSERT_EQ(assistant_->GetComputerWirelessMAC(mac), 0);
  EXPECT_EQ(std::memcmp(mac, kComputerMAC, 6), 0);
  EXPECT_TRUE(assistant_->ComputerSupportsWPA2()) << "the library's third layout";
}

TEST_F(AssistantWirelessTest, WithoutEitherClientThereIsNoInterface) {
  UseNone();
  EXPECT_FALSE(assistant_->usingWzc());
  EXPECT_FALSE(assistant_->usingWlanApi());
  EXPECT_FALSE(assistant_->HasWirelessInterface());
  // An empty name must not pass for the interface's name while there is no interface.
  EXPECT_FALSE(assistant_->IsWirelessInterfaceName(""));
  // The two MAC calls report the same lack with different errors, so a caller has to check for the
  // one belonging to the call it makes.
  EXPECT_EQ(assistant_->ReadComputerWirelessMAC(), kNoWirelessInterfaceErr);
  uint8_t mac[6];
  EXPECT_EQ(assistant_->GetComputerWirelessMAC(mac), kNotFoundErr);
  // True does not prove that a scan took place; without a client it only means that nothing
  // failed.
  EXPECT_TRUE(assistant_->RefreshWirelessScan()) << "nothing to refresh";
}

TEST_F(AssistantWirelessTest, AnAdapterIsFoundByItsExactName) {
  IP_ADAPTER_ADDRESSES adapter;
  ASSERT_EQ(FindAdapterByName("wlan0", &adapter), 0);
  EXPECT_EQ(adapter.PhysicalAddressLength, 6u);
  // The result is a copy with its link cleared, so it cannot be used to walk on through the
  // adapter list.
  EXPECT_EQ(adapter.Next, nullptr);
  EXPECT_EQ(FindAdapterByName("wlan", &adapter), kNotFoundErr);
  // An empty name is a wrong argument, unlike an unknown one, which is merely not found.
  EXPECT_EQ(FindAdapterByName("", &adapter), kParamErr);
  EXPECT_EQ(FindAdapterByName("wlan0", nullptr), kParamErr);
}

// Not on a station's network: 1168 and the MAC untouched, whatever the client.
TEST_F(AssistantWirelessTest, NotJoinedIsAnErrorWithEachClient) {
  // A pattern other than zero, so that an address cleared on the error path would be noticed too.
  const uint8_t untouched[6] = {9, 9, 9, 9, 9, 9};
  auto check = [&](const char *client) {
    SCOPED_TRACE(client);
    uint8_t mac[6];
    std::memcpy(mac, untouched, 6);
    EXPECT_EQ(assistant_->GetJoinedBaseStationMAC(mac), kNotJoinedErr);
    EXPECT_EQ(std::memcmp(mac, untouched, 6), 0);
  };
  check("none");
  UseWlan();
  ASSERT_TRUE(assistant_->usingWlanApi());
  check("WLAN, disconnected");
  // The assistant used so far has already settled on WLAN, so the zero configuration checks start
  // with a new one.
  assistant_ = std::make_unique<WendockAssistant>();
  UseWzc();
  check("zero configuration, no network reported");
  wzc.interfaces[0].currentSSID = "Barn";
  check("zero configuration, a network not scanned");
  // The fake reports only the name of the joined network; the BSSID comes from the scan record of
  // that name. So "Barn" fails until this load and then gives the address ending in 2.
  VisibleNetwork barn = Entry(u"Barn", 2, 0, 1);
  assistant_->LoadScanListFromWZC(&barn, 1);
  uint8_t mac[6] = {};
  ASSERT_EQ(assistant_->GetJoinedBaseStationMAC(mac), 0);
  EXPECT_EQ(mac[5], 2);
}

TEST_F(AssistantWirelessTest, ARefreshIsAskedTenTimesMoreHalfASecondApart) {
  UseWzc();
  // More silent refreshes than the eleven that will be asked, so the assistant runs out of tries
  // without an answer.
  wzc.silentRefreshes = 100;
  const uint64_t start = SyncClock_Now();
  // The refresh blocks this thread while it waits, so another thread has to move the clock: ten
  // steps of 500 ms make the 5 seconds checked below in nanoseconds.
  std::thread stepper([] {
    for (int i = 0; i < 10; ++i) AdvanceWhenWaiting(1, 500);
  });
  EXPECT_FALSE(assistant_->RefreshWirelessScan());
  stepper.join();
  EXPECT_EQ(wzc.refreshes, 11);
  EXPECT_EQ(SyncClock_Now() - start, 5000ull * 1000 * 1000);
  // Now only the first request goes unanswered, so a single step of the clock is enough for the
  // refresh to succeed.
  wzc.silentRefreshes = 1;
  std::thread again([] { AdvanceWhenWaiting(1, 500); });
  EXPECT_TRUE(assistant_->RefreshWirelessScan());
  again.join();
}

}  // namespace
