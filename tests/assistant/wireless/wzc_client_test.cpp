// WZCClient on the fake Wireless Zero Configuration library: loading, the
// interface, the visible networks, the network in use, the provisioning of
// preferred networks and the reordering of the list, and the errors it
// passes on.
#include "assistant/wireless/wzc_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/net_adapters.h"
#include "platform/wlan/wzc_backend.h"
#include "tests/assistant/wireless/wzc_client_fixture.h"
#include "tests/support/fake_wzc.h"

using wdtest::FakeWzc;

namespace {

// The address the adapter wlan0 has in the lookup of these tests.
const char *gWlanAddress = "0.0.0.0";

// Loopback comes first, so a client that took the first adapter instead of matching the name would
// get the wrong address. gWlanAddress is read on each lookup, which lets a test change the address
// between two calls. Addresses and masks are in network byte order.
bool WlanAdapter(std::vector<NetAdapter> *adapters) {
  in_addr address{};
  inet_pton(AF_INET, gWlanAddress, &address);
  *adapters = {NetAdapter{"lo", 1, {}, {htonl(INADDR_LOOPBACK)}, {htonl(0xFF000000)}},
               NetAdapter{"wlan0", 3, {0, 1, 2, 3, 4, 5}, {address.s_addr}, {htonl(0xFFFFFF00)}}};
  return true;
}

class WZCClientTest : public ::testing::Test, public WZCFakeLibrary {
 protected:
  // The address is a global that tests change, so it is set back here and no test depends on the
  // one before.
  void SetUp() override {
    SetAdapterLookupFunction(WlanAdapter);
    gWlanAddress = "0.0.0.0";
  }
  // The client is closed before the count of live blocks, since it keeps memory from the library
  // while it is open. The lookup is process-wide and must not stay replaced for other suites.
  void TearDown() override {
    client.Close();
    SetAdapterLookupFunction(nullptr);
    EXPECT_EQ(fake.liveBlocks, 0);
  }

  WZCClient client;
};

TEST_F(WZCClientTest, VersionsChooseTheRecordFormsAndLaterCallsChangeNothing) {
  const struct {
    DWORD build, revision;
    int kind;
    bool longRecords;
  } cases[] = {{2600, 2180, 2, true}, {2600, 5512, 3, true}, {2600, 1106, 1, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.revision);
    UseVersion(c.build, c.revision);
    WZCClient versioned;
    ASSERT_EQ(versioned.Initialize(), 0u);
    EXPECT_EQ(versioned.LayoutKind(), c.kind);
    EXPECT_EQ(versioned.UsesLongRecords(), c.longRecords);
    // Switches the fake to a version of another layout: 1106 after kind 3, otherwise 5512. If the
    // second Initialize read the version again, the kind would change and the checks below would
    // fail.
    UseVersion(2600, c.kind == 3 ? 1106 : 5512);
    EXPECT_EQ(versioned.Initialize(), 0u);
    EXPECT_EQ(versioned.LayoutKind(), c.kind);
    EXPECT_EQ(versioned.UsesLongRecords(), c.longRecords);
  }
  // One load for each of the three clients shows that the second Initialize loaded nothing. The
  // unloads come from the clients' destructors at the end of each round.
  EXPECT_EQ(fake.loads, 3);
  EXPECT_EQ(fake.unloads, 3);
}

TEST_F(WZCClientTest, MissingLibraryGivesBadEnvironmentAndNothingElseIsCalled) {
  fake.present = false;
  EXPECT_EQ(client.Initialize(), ERROR_BAD_ENVIRONMENT);
  EXPECT_FALSE(client.IsLoaded());
  CString id;
  EXPECT_EQ(client.GetInterfaceId(id), ERROR_BAD_ENVIRONMENT);
  VisibleNetwork *entries = nullptr;
  DWORD count = 0;
  EXPECT_EQ(client.GetVisibleNetworks(&entries, &count), ERROR_BAD_ENVIRONMENT);
  EXPECT_EQ(client.AddPreferredNetwork(u"Home", WZCNetworkSettings{}), ERROR_BAD_ENVIRONMENT);
  // The calls after the failed Initialize return its error without trying to load again, so the
  // count stays at one.
  EXPECT_EQ(fake.loads, 1);
  EXPECT_EQ(fake.unloads, 0);
  EXPECT_EQ(fake.enums + fake.queries + fake.sets + fake.refreshes, 0);
}

// No fake is installed here, so the platform's own lookup answers.
TEST(WZCClientSystem, ThisPlatformHasNoLibrary) {
  WZCClient client;
  EXPECT_EQ(client.Initialize(), ERROR_BAD_ENVIRONMENT);
  EXPECT_FALSE(client.IsLoaded());
  EXPECT_EQ(client.FindWirelessInterface(), ERROR_BAD_ENVIRONMENT);
}

// Each entry point is left out in turn. The library itself is found, so every failed attempt has
// to give it back. The same client is used throughout, which shows that a failure does not keep it
// from loading later.
TEST_F(WZCClientTest, LibraryMissingAnEntryPointIsUnloaded) {
  for (const char *name : {"WZCEnumInterfaces", "WZCQueryInterface", "WZCSetInterface", "WZCDeleteIntfObj",
                           "WZCRefreshInterface"}) {
    SCOPED_TRACE(name);
    fake.missingEntryPoints = {name};
    // The fake's count runs on through the loop, so each round compares with its own start.
    int unloads = fake.unloads;
    EXPECT_EQ(client.Initialize(), ERROR_BAD_ENVIRONMENT);
    EXPECT_FALSE(client.IsLoaded());
    EXPECT_EQ(fake.unloads, unloads + 1);
  }
  // Once complete, it loads.
  fake.missingEntryPoints.clear();
  EXPECT_EQ(client.Initialize(), 0u);
  EXPECT_TRUE(client.IsLoaded());
}

TEST_F(WZCClientTest, FirstInterfaceWithZeroConfigurationIsChosen) {
  fake.interfaces = {FakeWzc::Enabled(u"eth1"), FakeWzc::Enabled(u"wlan1"), FakeWzc::Enabled(u"wlan2")};
  // All of the low fifteen bits are set and eth1 is still passed over, so flags that are merely
  // nonzero do not count as enabled. Of the two that qualify, the earlier one, wlan1, wins.
  fake.interfaces[0].controlFlags = 0x7FFF;
  ASSERT_EQ(client.Initialize(), 0u);
  CString id;
  ASSERT_EQ(client.GetInterfaceId(id), 0u);
  EXPECT_EQ(id, CString(u"wlan1"));
  int enums = fake.enums;
  EXPECT_EQ(client.FindWirelessInterface(), 0u);
  EXPECT_EQ(fake.enums, enums);  // kept once found
}

TEST_F(WZCClientTest, NoInterfaceWithZeroConfigurationGives1058) {
  // First no interface at all, then one whose flags are cleared below; both end in the same error.
  const std::vector<std::vector<FakeWzc::Interface>> cases = {{}, {FakeWzc::Enabled(u"wlan0")}};
  for (const auto &interfaces : cases) {
    WZCClient fresh;
    fake.interfaces = interfaces;
    for (FakeWzc::Interface &found : fake.interfaces) found.controlFlags = 0;
    ASSERT_EQ(fresh.Initialize(), 0u);
    // Starts with text to show that a failed call empties it and leaves no old id behind.
    CString id(u"old");
    EXPECT_EQ(fresh.GetInterfaceId(id), ERROR_SERVICE_DISABLED);
    EXPECT_TRUE(id.IsEmpty());
  }
}

// A silent query succeeds but reports nothing. After four of them the fifth attempt still finds
// the interface; after five the client gives up and treats the interface as not enabled.
TEST_F(WZCClientTest, ControlFlagsAreAskedFiveTimesWhileTheServiceDoesNotAnswer) {
  const struct {
    int silent;
    DWORD result;
    int controlQueries;
  } cases[] = {{0, 0, 1}, {4, 0, 5}, {5, ERROR_SERVICE_DISABLED, 5}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.silent);
    WZCClient fresh;
    ASSERT_EQ(fresh.Initialize(), 0u);
    fake.queryFlags.clear();
    fake.silentQueries = c.silent;
    EXPECT_EQ(fresh.FindWirelessInterface(), c.result);
    int controlQueries = 0;
    // Other queries may be made once the interface is found, so only those for the control flags
    // are counted.
    for (DWORD flags : fake.queryFlags) controlQueries += flags == INTF_CTLFLAGS;
    EXPECT_EQ(controlQueries, c.controlQueries);
    fake.silentQueries = 0;
  }
}

// Support needs both the third layout and the pair {6, 6}: 5512 with {7, 4} fails, and so does
// 2180 with the right pair. The capabilities are asked up to five times, so four silent answers
// still give true and five give false.
TEST_F(WZCClientTest, WPA2WithAESOnlyForTheThirdLayoutWithThePair) {
  const struct {
    DWORD revision;
    std::vector<std::pair<DWORD, DWORD>> pairs;
    int silentCapabilityQueries;
    bool supported;
  } cases[] = {
      {5512, {{4, 2}, {6, 6}}, 0, true},
      {5512, {{4, 2}, {6, 6}}, 4, true},
      {5512, {{4, 2}, {6, 6}}, 5, false},
      {5512, {{4, 2}, {7, 4}}, 0, false},
      {5512, {}, 0, false},
      {2180, {{6, 6}}, 0, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.revision << " " << c.silentCapabilityQueries);
    UseVersion(2600, c.revision);
    Wlan().pairs = c.pairs;
    // Only the capability queries are silent, so the interface is found in every case and a lack
    // of capabilities does not make that fail.
    fake.silentFlags = INTF_CAPABILITIES;
    fake.silentQueries = c.silentCapabilityQueries;
    WZCClient fresh;
    ASSERT_EQ(fresh.Initialize(), 0u);
    EXPECT_EQ(fresh.FindWirelessInterface(), 0u);
    EXPECT_EQ(fresh.SupportsWPA2WithAES(), c.supported);
  }
}

// Unlike the queries, a silent refresh is not repeated inside the call: three calls make three
// refreshes, and the caller decides whether to try again.
TEST_F(WZCClientTest, RefreshAnswersRetryWhileTheServiceReportsNothing) {
  ASSERT_EQ(client.Initialize(), 0u);
  EXPECT_EQ(client.Refresh(), 0u);
  fake.silentRefreshes = 1;
  EXPECT_EQ(client.Refresh(), ERROR_RETRY);
  EXPECT_EQ(client.Refresh(), 0u);
  EXPECT_EQ(fake.refreshes, 3);
}

TEST_F(WZCClientTest, VisibleNetworksInBothRecordForms) {
  for (DWORD revision : {1106u, 2180u}) {
    SCOPED_TRACE(revision);
    UseVersion(2600, revision);
    // The frequencies come in two scales: 2437000 and 2412 both give band 2, and 5180 gives band
    // 5. The SSID of 32 characters is the longest that fits and must arrive uncut.
    Wlan().visible = {Visible("Office", 2437000, 4, 4), Visible(std::string(32, 'x'), 5180, 0, 1),
                      Visible("Cafe", 2412, 1, 0)};
    WZCClient versioned;
    ASSERT_EQ(versioned.Initialize(), 0u);
    // The list stays the client's, so the test does not free it.
    VisibleNetwork *entries = nullptr;
    DWORD count = 0;
    ASSERT_EQ(versioned.GetVisibleNetworks(&entries, &count), 0u);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(std::u16string(entries[0].ssid), u"Office");
    EXPECT_EQ(entries[0].band, 2u);
    EXPECT_EQ(entries[0].privacy, 4u);
    EXPECT_EQ(entries[0].authenticationMode, 4u);
    // The strength travels as an unsigned DWORD and has to be read as signed to give -60 again.
    EXPECT_EQ(static_cast<int32_t>(entries[0].rssi), -60);
    EXPECT_EQ(entries[0].infrastructureMode, 1u);
    // Visible puts the SSID's length in the last byte of the BSSID, 6 for Office, which ties each
    // address to its own entry.
    EXPECT_EQ(entries[0].bssid[5], 6);
    EXPECT_EQ(std::u16string(entries[1].ssid), std::u16string(32, u'x'));
    EXPECT_EQ(entries[1].band, 5u);
    EXPECT_EQ(std::u16string(entries[2].ssid), u"Cafe");
    EXPECT_EQ(entries[2].band, 2u);
  }
}

// One SSID over the limit of 32 bytes refuses the whole list, including the good entry before it.
// The count starts at 7 to show that it is reset on failure.
TEST_F(WZCClientTest, VisibleEntryOfThirtyThreeBytesStopsTheList) {
  Wlan().visible = {Visible("Office", 2437000, 4, 4), Visible(std::string(33, 'x'), 2437000, 1, 0)};
  ASSERT_EQ(client.Initialize(), 0u);
  VisibleNetwork *entries = nullptr;
  DWORD count = 7;
  EXPECT_EQ(client.GetVisibleNetworks(&entries, &count), ERROR_BAD_ENVIRONMENT);
  EXPECT_EQ(entries, nullptr);
  EXPECT_EQ(count, 0u);
}

TEST_F(WZCClientTest, FindVisibleNetworkGivesItsSettings) {
  FakeWzc::Network home = Visible("Home", 2437000, 6, 7);
  home.keyLength = 32;
  home.key[31] = 0x5A;
  home.keyIndex = 2;
  home.controlFlags = 3;
  FakeWzc::Network wide = Visible("Wide", 2437000, 0, 1);
  // One byte more than the 32 that Home's key shows to be accepted.
  wide.keyLength = 33;
  Wlan().visible = {Visible("Office", 2437000, 4, 4), home, wide};
  ASSERT_EQ(client.Initialize(), 0u);
  WZCNetworkSettings *raw = nullptr;
  ASSERT_EQ(client.FindVisibleNetwork(u"Home", &raw), 0u);
  // The settings are handed over to the caller, who deletes them.
  std::unique_ptr<WZCNetworkSettings> settings(raw);
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->length, kWZCNetworkSettingsSize);
  EXPECT_EQ(std::u16string(settings->ssid), u"Home");
  EXPECT_EQ(settings->privacy, 6u);
  EXPECT_EQ(settings->authenticationMode, 7u);
  EXPECT_EQ(settings->keyLength, 32u);
  EXPECT_EQ(settings->keyMaterial[31], 0x5A);
  EXPECT_EQ(settings->keyIndex, 2u);
  EXPECT_EQ(settings->controlFlags, 3u);
  EXPECT_EQ(settings->macAddress[5], 4);
  // A pointer that is not null and is never followed, to show that the call itself writes null
  // when nothing matches. The result is still 0, so callers must check the pointer too. Wide's
  // long key does no harm here, as it matters only when Wide is the network asked for.
  raw = reinterpret_cast<WZCNetworkSettings *>(1);
  EXPECT_EQ(client.FindVisibleNetwork(u"Nowhere", &raw), 0u);
  EXPECT_EQ(raw, nullptr);
  EXPECT_EQ(client.FindVisibleNetwork(u"Wide", &raw), ERROR_BAD_ENVIRONMENT);
  EXPECT_EQ(raw, nullptr);
}

TEST_F(WZCClientTest, CurrentSSIDWaitsForTheAdaptersAddress) {
  ASSERT_EQ(client.Initialize(), 0u);
  Wlan().currentSSID = "Home";
  CString ssid;
  EXPECT_EQ(client.GetCurrentSSID(ssid), ERROR_RETRY);
  gWlanAddress = "192.168.1.5";
  // Text in the argument is taken as the expected SSID. It is emptied so that the name checked
  // below can only come from the query.
  ssid = CString();
  EXPECT_EQ(client.GetCurrentSSID(ssid), 0u);
  EXPECT_EQ(ssid, CString(u"Home"));
}

TEST_F(WZCClientTest, CurrentSSIDNotReported) {
  ASSERT_EQ(client.Initialize(), 0u);
  gWlanAddress = "192.168.1.5";
  CString ssid;
  // Nothing read and nothing expected: the query's answer.
  EXPECT_EQ(client.GetCurrentSSID(ssid), ERROR_RETRY);
  // An expected SSID: the address decides, the text stays.
  ssid = u"Home";
  EXPECT_EQ(client.GetCurrentSSID(ssid), 0u);
  EXPECT_EQ(ssid, CString(u"Home"));
  gWlanAddress = "0.0.0.0";
  EXPECT_EQ(client.GetCurrentSSID(ssid), ERROR_RETRY);
  // With no expected SSID, the query's own error comes back in place of ERROR_RETRY.
  fake.queryErrors = {31};
  ssid = CString();
  EXPECT_EQ(client.GetCurrentSSID(ssid), 31u);
}

// The lookup knows only lo and wlan0. The valid address of wlan0 must not be taken for wlan9, so
// the answer stays ERROR_RETRY even though the SSID can be read.
TEST_F(WZCClientTest, AdapterOfAnotherNameLeavesTheAnswerRetry) {
  fake.interfaces = {FakeWzc::Enabled(u"wlan9")};
  Wlan().currentSSID = "Home";
  gWlanAddress = "192.168.1.5";
  ASSERT_EQ(client.Initialize(), 0u);
  CString ssid;
  EXPECT_EQ(client.GetCurrentSSID(ssid), ERROR_RETRY);
}

TEST_F(WZCClientTest, ProvisioningOfTheLongRecordsForTheInterface) {
  UseVersion(2600, 5512);
  ASSERT_EQ(client.Initialize(), 0u);
  ASSERT_EQ(client.AddPreferredNetwork(u"Home", WPA2Settings()), 0u);
  ASSERT_EQ(fake.provisioned.size(), 1u);
  std::string xml = Utf16ToUtf8(fake.provisioned[0]);
  // The SSID is written as one character reference for each character: H is 48 in hexadecimal, o
  // is 6f, m is 6d and e is 65.
  EXPECT_NE(xml.find("<wp:ssid>&#x48;&#x6f;&#x6d;&#x65;</wp:ssid>"), std::string::npos);
  EXPECT_NE(xml.find("<wp:authentication>WPA2PSK</wp:authentication>"), std::string::npos);
  // The profile has to go to the interface found, named by the GUID derived from its name.
  GUID wlan0{};
  GUIDFromInterfaceName("wlan0", &wlan0);
  EXPECT_EQ(fake.provisionedFor[0], wlan0);
}

TEST_F(WZCClientTest, RefusedProvisioningIsNotTriedAgainAndTheWriteDecides) {
  UseVersion(2600, 2180);
  // A failing HRESULT, as its top bit is set. The profile is tried once, and the call still
  // returns 0 because the write to the preferred list succeeds.
  fake.createProfileResult = static_cast<HRESULT>(0x80004005);
  WZCNetworkSettings wep{};
  wep.privacy = 0;
  wep.authenticationMode = 1;
  // A length that gets as far as provisioning; with another one the refusal would never be
  // reached.
  wep.keyLength = 13;
  memcpy(wep.keyMaterial, "abcdefghijklm", 13);
  ASSERT_EQ(client.Initialize(), 0u);
  EXPECT_EQ(client.AddPreferredNetwork(u"Home", wep), 0u);
  EXPECT_EQ(fake.createProfiles, 1);
  EXPECT_EQ(Names(Wlan().preferred), std::vector<std::string>{"Home"});
}

// With 8 bytes in place of 13 no profile is created at all, yet the network still enters the
// preferred list and the call succeeds.
TEST_F(WZCClientTest, WEPKeyOfAnotherLengthSkipsProvisioning) {
  UseVersion(2600, 2180);
  WZCNetworkSettings wep{};
  wep.privacy = 0;
  wep.authenticationMode = 1;
  wep.keyLength = 8;
  ASSERT_EQ(client.Initialize(), 0u);
  EXPECT_EQ(client.AddPreferredNetwork(u"Home", wep), 0u);
  EXPECT_EQ(fake.createProfiles, 0);
  EXPECT_EQ(Names(Wlan().preferred), std::vector<std::string>{"Home"});
}

TEST_F(WZCClientTest, SSIDThatDoesNotFitIsRefusedBeforeTheWrite) {
  ASSERT_EQ(client.Initialize(), 0u);
  EXPECT_EQ(client.AddPreferredNetwork(CString(std::u16string(33, u'x')), WPA2Settings()),
            ERROR_BAD_ENVIRONMENT);
  EXPECT_EQ(client.AddPreferredNetwork(CString(std::u16string(32, u'x')), WPA2Settings()), 0u);
  // Only the SSID of 32 characters reached the library; the one of 33 was refused before any
  // write.
  EXPECT_EQ(fake.sets, 1);
}

// C moves from the third place to the first, A and B each move back by one, and D behind it keeps
// its place. This holds for the short and the long records.
TEST_F(WZCClientTest, ConnectedNetworkMovesToTheFront) {
  for (DWORD revision : {1106u, 5512u}) {
    SCOPED_TRACE(revision);
    UseVersion(2600, revision);
    Wlan().preferred = {FakeWzc::Named("A"), FakeWzc::Named("B"), FakeWzc::Named("C"), FakeWzc::Named("D")};
    Wlan().currentSSID = "C";
    WZCClient versioned;
    ASSERT_EQ(versioned.Initialize(), 0u);
    EXPECT_EQ(versioned.MakeConnectedNetworkFirst(u"C"), 0u);
    EXPECT_EQ(Names(Wlan().preferred), (std::vector<std::string>{"C", "A", "B", "D"}));
  }
}

// C is in use but not listed, which is an error. B is listed but not in use, which is no error and
// moves nothing. Neither call writes.
TEST_F(WZCClientTest, ConnectedNetworkNotPreferredOrNotInUse) {
  Wlan().preferred = {FakeWzc::Named("A"), FakeWzc::Named("B")};
  Wlan().currentSSID = "C";
  ASSERT_EQ(client.Initialize(), 0u);
  EXPECT_EQ(client.MakeConnectedNetworkFirst(u"C"), kWZCNotPreferredErr);
  // Another network in use: nothing changes, the query's answer comes back.
  EXPECT_EQ(client.MakeConnectedNetworkFirst(u"B"), 0u);
  EXPECT_EQ(fake.sets, 0);
  EXPECT_EQ(Names(Wlan().preferred), (std::vector<std::string>{"A", "B"}));
}

TEST_F(WZCClientTest, ConnectedNetworkIsAskedFiveTimesWhileTheServiceDoesNotAnswer) {
  Wlan().preferred = {FakeWzc::Named("A"), FakeWzc::Named("B")};
  Wlan().currentSSID = "B";
  ASSERT_EQ(client.Initialize(), 0u);
  // Done beforehand, so the queries counted below belong to the reordering alone.
  ASSERT_EQ(client.FindWirelessInterface(), 0u);
  const struct {
    DWORD flags;
    int silent;
    DWORD result;
  } cases[] = {{INTF_SSID, 4, 0},      {INTF_SSID, 5, ERROR_RETRY},
               {INTF_BSSIDLIST, 4, 0}, {INTF_BSSIDLIST, 5, ERROR_RETRY},
               {INTF_PREFLIST, 4, 0},  {INTF_PREFLIST, 5, ERROR_RETRY}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.flags << " " << c.silent);
    fake.silentFlags = c.flags;
    fake.silentQueries = c.silent;
    fake.queryFlags.clear();
    EXPECT_EQ(client.MakeConnectedNetworkFirst(u"B"), c.result);
    int asked = 0;
    for (DWORD flags : fake.queryFlags) asked += flags == c.flags;
    // Both kinds of row come to five: four silent answers and a good one, or five silent ones and
    // then the error. Each of the three queries has its own five attempts.
    EXPECT_EQ(asked, c.result == 0 ? c.silent + 1 : 5);
  }
  // The first row already puts B in front. The later successful rows find it there and leave the
  // order as it is.
  EXPECT_EQ(Names(Wlan().preferred), (std::vector<std::string>{"B", "A"}));
}

TEST_F(WZCClientTest, ExceptionInsideTheLibraryGivesBadEnvironment) {
  ASSERT_EQ(client.Initialize(), 0u);
  fake.throwInQuery = true;
  // While the interface is being looked for, an exception only means that this one is not usable,
  // so the search ends as if none were enabled. Once the interface is known, the same exception
  // gives ERROR_BAD_ENVIRONMENT.
  EXPECT_EQ(client.FindWirelessInterface(), ERROR_SERVICE_DISABLED);
  fake.throwInQuery = false;
  ASSERT_EQ(client.FindWirelessInterface(), 0u);
  fake.throwInQuery = true;
  VisibleNetwork *entries = nullptr;
  DWORD count = 0;
  EXPECT_EQ(client.GetVisibleNetworks(&entries, &count), ERROR_BAD_ENVIRONMENT);
  EXPECT_EQ(client.AddPreferredNetwork(u"Home", WPA2Settings()), ERROR_BAD_ENVIRONMENT);
}

TEST_F(WZCClientTest, CloseUnloadsAndFreesTheVisibleNetworks) {
  Wlan().visible = {Visible("Office", 2437000, 4, 4)};
  ASSERT_EQ(client.Initialize(), 0u);
  VisibleNetwork *entries = nullptr;
  DWORD count = 0;
  ASSERT_EQ(client.GetVisibleNetworks(&entries, &count), 0u);
  // Close also frees the list, so entries must not be read again until another call has filled it.
  client.Close();
  EXPECT_FALSE(client.IsLoaded());
  EXPECT_EQ(fake.unloads, 1);
  EXPECT_EQ(client.GetVisibleNetworks(&entries, &count), ERROR_BAD_ENVIRONMENT);
  // Loads again.
  ASSERT_EQ(client.Initialize(), 0u);
  ASSERT_EQ(client.GetVisibleNetworks(&entries, &count), 0u);
  EXPECT_EQ(count, 1u);
}

// Closing one client must not take the library from the other: the unload comes only when the last
// one closes.
TEST_F(WZCClientTest, TwoClientsShareTheLibrary) {
  Wlan().visible = {Visible("Office", 2437000, 4, 4)};
  WZCClient other;
  ASSERT_EQ(client.Initialize(), 0u);
  ASSERT_EQ(other.Initialize(), 0u);
  other.Close();
  VisibleNetwork *entries = nullptr;
  DWORD count = 0;
  EXPECT_EQ(client.GetVisibleNetworks(&entries, &count), 0u);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(fake.unloads, 0);
  client.Close();
  EXPECT_EQ(fake.unloads, 1);
}

TEST_F(WZCClientTest, InterfaceRecordsOfAShorterLayoutAreRefused) {
  UseVersion(2600, 5512);
  // The client goes by version 5512 and expects the third layout, while the fake now writes
  // records of the first. UseVersion sets the layout itself, so this has to follow it.
  fake.layoutKind = 1;
  ASSERT_EQ(client.Initialize(), 0u);
  EXPECT_EQ(client.FindWirelessInterface(), ERROR_SERVICE_DISABLED);
  EXPECT_EQ(fake.queries, 1);  // a refused record is not asked again
}

}  // namespace
