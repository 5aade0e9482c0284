// WLANClient through the WLAN functions on NetworkManager's backend, against
// the dbusmock NetworkManager on a private bus: the interface, the networks,
// the profiles sent as connection settings, and joins on virtual time.
#include <gtest/gtest.h>

#include <string>

#include "assistant/wireless/wlan_client.h"
#include "assistant/wireless/wlan_messages.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_owned.h"
#include "platform/sync/sync_clock.h"
#include "platform/wlan/nm_backend.h"
#include "platform/wlan/nm_settings.h"
#include "tests/support/kv_members.h"
#include "tests/support/msg_recorder.h"
#include "tests/support/nm_mock.h"
#include "tests/support/virtual_clock.h"

using four_char_codes::C;
using wdtest::NetworkManagerMock;

namespace {

// The interface that carries RequestScan and LastScan; the state changes and the Managed property
// belong to kDevice.
constexpr char kWireless[] = "org.freedesktop.NetworkManager.Device.Wireless";
constexpr char kDevice[] = "org.freedesktop.NetworkManager.Device";
constexpr uint32_t kDisconnected = 30;

// Connects a WLANClient to the mock service through a real NetworkManagerWlanBackend. SetUp stops
// short of client.Initialize(), so each test can first add access points, stored connections and
// mock methods and then start the client on them.
class WLANClientDBusTest : public VirtualClockTest {
 protected:
  void SetUp() override {
    VirtualClockTest::SetUp();
    // A fatal failure here keeps the test body from running, so no test talks to a mock that
    // didn't start.
    ASSERT_TRUE(mock.ok());
    device = mock.AddWiFiDevice("wlan0", "wlan0", kDisconnected);
    Wlan_SetBackend(&backend);
  }
  // The order matters: the client closes while its backend is still installed, the backend is
  // withdrawn before the members are destroyed, and the virtual clock goes last.
  void TearDown() override {
    client.Close();
    Wlan_SetBackend(nullptr);
    VirtualClockTest::TearDown();
  }

  // Builds a join or profile dictionary that the caller must release, which the tests do by
  // wrapping it in KVOwned. The key goes in as data with an explicit length, so arbitrary bytes
  // survive; an empty key leaves raWE out altogether.
  KVTypeRef Settings(const std::string &name, int mode, const std::string &key = std::string()) {
    KVTypeRef settings = nullptr;
    EXPECT_EQ(KVCreateFormatted(nullptr, &settings, "{%kC=%s%kC=%i}", C("raNm"), name.c_str(), C("raWM"), mode), 0);
    if (!key.empty()) KVAppendFormatted(nullptr, settings, "%kC=%D", C("raWE"), key.data(), key.size());
    return settings;
  }

  // A stored connection that does not activate itself.
  void StoreConnection(const std::string &name) {
    WlanProfileDescription profile;
    profile.name = name;
    profile.ssid = name;
    profile.autoConnect = false;
    // The UUID is fixed, which is enough because no test stores more than one connection this way.
    GVariant *settings = NM_SettingsFromProfile(profile, "0b9f4c57-32e4-4d6b-9d31-5cbd4e2a7d10", "", 0);
    mock.Do(NetworkManagerMock::kSettingsPath, "org.freedesktop.NetworkManager.Settings", "AddConnection",
            g_variant_new("(@a{sa{sv}})", settings));
    g_variant_unref(settings);
  }

  // Reads one value out of the latest AddConnection call. Byte arrays come back as raw bytes,
  // strings as they are, and other types in GVariant text form, such as ['rsn']. The result is
  // empty if there was no such call or the section or key is absent. Profiles changed through
  // Update are not seen here.
  std::string SentSetting(const char *section, const char *key) {
    std::vector<GVariant *> calls = mock.MethodCalls(NetworkManagerMock::kSettingsPath, "AddConnection");
    std::string text;
    if (!calls.empty()) {
      // The recorded argument is itself wrapped in a variant, so it has to be unboxed before the
      // sections can be looked up.
      GVariant *boxed = g_variant_get_child_value(calls.back(), 0);
      GVariant *settings = g_variant_get_variant(boxed);
      GVariant *part = g_variant_lookup_value(settings, section, nullptr);
      GVariant *value = part != nullptr ? g_variant_lookup_value(part, key, nullptr) : nullptr;
      if (value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_BYTESTRING)) {
        gsize length = 0;
        const void *bytes = g_variant_get_fixed_array(value, &length, 1);
        // The length comes from the array, so an SSID needs no terminator and may hold any bytes.
        text.assign(static_cast<const char *>(bytes), length);
      } else if (value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) {
        text = g_variant_get_string(value, nullptr);
      } else if (value != nullptr) {
        // FALSE leaves out type annotations, which keeps the text equal to the short forms in the
        // tests.
        gchar *printed = g_variant_print(value, FALSE);
        text = printed;
        g_free(printed);
      }
      // Each of these GLib getters returned a reference of its own, and part and value may be
      // null. The text has been copied by now, so the variants can go.
      for (GVariant *held : {value, part, settings, boxed}) {
        if (held != nullptr) g_variant_unref(held);
      }
    }
    wdtest::ReleaseCalls(&calls);
    return text;
  }

  // The mock comes first because the backend's initializer reads its address. The client is
  // declared after the backend and is therefore destroyed before it.
  NetworkManagerMock mock;
  // The callback that would supply scan elements reports ERROR_NOT_SUPPORTED, so these tests work
  // from the D-Bus properties alone.
  NetworkManagerWlanBackend backend{mock.address(), [](const std::string &, WlanScanElements *) {
                                      return ERROR_NOT_SUPPORTED;
                                    }};
  std::string device;
  WLANClient client;
  RecordingWindow window;
};



}  // namespace

// Covers two ways of having no service: a working bus on which nobody offers NetworkManager, and
// an address where no bus listens. Both must give the same error, -6735.
TEST(WLANClientServiceTest, NoNetworkManagerIsUnsupported) {
  wdtest::PrivateBus bus;
  for (const std::string &address : {bus.address(), std::string("unix:path=/nonexistent/wd-bus")}) {
    NetworkManagerWlanBackend backend(address);
    Wlan_SetBackend(&backend);
    WLANClient client;
    EXPECT_EQ(client.Initialize(), -6735) << address;
    Wlan_SetBackend(nullptr);
  }
}

// The second device has Managed set to false, so wlan0 is the one candidate left.
TEST_F(WLANClientDBusTest, InitializePicksTheManagedWlan0) {
  std::string other = mock.AddWiFiDevice("wlan1", "wlan1", kDisconnected);
  mock.SetProperty(other, kDevice, "Managed", g_variant_new_boolean(FALSE));
  ASSERT_EQ(client.Initialize(), 0);
  EXPECT_EQ(client.InterfaceText(), u"wlan0");
  EXPECT_EQ(client.BestCipher(), DOT11_CIPHER_ALGO_CCMP);
}

// Five access points give four networks, because the two named Personal are merged. The first one
// found supplies the row, address ending in 03 and band 2, although the other has the higher
// strength, 90 against 60. The frequency decides the band: 2437 gives 2 and 5180 gives 5.
TEST_F(WLANClientDBusTest, VisibleNetworks) {
  mock.AddAccessPoint(device, "ap0", "Open", "00:1A:2B:3C:4D:01", 2437, 60, 0);
  std::string wep = mock.AddAccessPoint(device, "ap1", "Wep", "00:1A:2B:3C:4D:02", 5180, 60, 0);
  // Open and Wep are both added with security 0. This flag alone sets them apart and turns mode 0
  // into mode 2.
  mock.SetProperty(wep, "org.freedesktop.NetworkManager.AccessPoint", "Flags", g_variant_new_uint32(1));
  mock.AddAccessPoint(device, "ap2", "Personal", "00:1A:2B:3C:4D:03", 2437, 60, 0x100 | 0x8);
  mock.AddAccessPoint(device, "ap3", "Enterprise", "00:1A:2B:3C:4D:04", 5180, 60, 0x200 | 0x8);
  mock.AddAccessPoint(device, "ap4", "Personal", "00:1A:2B:3C:4D:05", 5180, 90, 0x100 | 0x8);
  StoreConnection("Personal");
  ASSERT_EQ(client.Initialize(), 0);
  KVOwned networks(KVArrayCreateStandard());
  ASSERT_EQ(client.GetVisibleNetworks(networks.get()), 0);
  // The security bits decide the last two columns: both 0x100 and 0x200 give mode 4, the first
  // with enterprise 0 and the second with 1. An enterprise of -1 means that raEA is absent, since
  // -1 is the fallback passed to NumberOr.
  struct Expected {
    const char *name;
    const char *bssid;
    int band;
    int mode;
    int enterprise;
  } expected[] = {
      {"Open", "00:1A:2B:3C:4D:01", 2, 0, -1},
      {"Wep", "00:1A:2B:3C:4D:02", 5, 2, -1},
      {"Personal", "00:1A:2B:3C:4D:03", 2, 4, 0},
      {"Enterprise", "00:1A:2B:3C:4D:04", 5, 4, 1},
  };
  ASSERT_EQ(KVArrayGetCount(networks.get()), 4);
  for (int32_t i = 0; i < 4; ++i) {
    KVTypeRef network = KVArrayGetValueAtIndex(networks.get(), i);
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(Text(CodeMember(network, C("raNm"))), expected[i].name);
    EXPECT_EQ(Text(CodeMember(network, C("raMA"))), expected[i].bssid);
    EXPECT_EQ(NumberOr(CodeMember(network, C("raMd")), -1), expected[i].band);
    EXPECT_EQ(NumberOr(CodeMember(network, C("raWM")), -1), expected[i].mode);
    EXPECT_EQ(NumberOr(CodeMember(network, C("raEA")), -1), expected[i].enterprise);
  }
  char profile[32] = "";
  // The connection stored under the name Personal is matched to the network at index 2, which then
  // carries the profile's name.
  EXPECT_EQ(KVExtractFormatted(KVArrayGetValueAtIndex(networks.get(), 2), profile, "%ks:*utf8", kWLANProfileNameKey,
                               sizeof profile),
            0);
  EXPECT_STREQ(profile, "Personal");
}

// Follows profiles in both directions: what InstallProfile sends as connection settings, what
// FindProfile reads back from the stored ones, and how the result compares with a network in
// range.
TEST_F(WLANClientDBusTest, ProfilesGoOutAsSettingsAndComeBack) {
  ASSERT_EQ(client.Initialize(), 0);
  KVOwned wep(Settings("Wep", 2, "ABCDEFGHIJKLM"));
  ASSERT_EQ(client.InstallProfile(wep.get(), false), 0);
  // A 13-byte WEP key is sent as 26 hex digits: A is 41, B is 42, and so on up to M, 4D.
  EXPECT_EQ(SentSetting("802-11-wireless-security", "wep-key0"), "4142434445464748494A4B4C4D");
  EXPECT_EQ(SentSetting("802-11-wireless-security", "key-mgmt"), "none");

  struct Case {
    int mode;
    const char *proto;
    const char *pairwise;
    int answer;
  } cases[] = {{4, "['rsn']", "['ccmp']", 4}, {3, "['wpa']", "['tkip']", 3}};
  for (const Case &c : cases) {
    KVOwned wpa(Settings("Home", c.mode, std::string(32, '\x5a')));
    ASSERT_EQ(client.InstallProfile(wpa.get(), false), 0);
    // SentSetting looks at AddConnection alone, and by the mode 3 pass the name Home is already
    // stored from the mode 4 pass. For mode 3 the test relies on FindProfile below.
    if (c.mode == 4) {
      EXPECT_EQ(SentSetting("802-11-wireless-security", "proto"), c.proto);
      EXPECT_EQ(SentSetting("802-11-wireless-security", "pairwise"), c.pairwise);
      // The 32 key bytes are written as two hex digits each, which makes 64.
      EXPECT_EQ(SentSetting("802-11-wireless-security", "psk").size(), 64u);
    }
    KVOwned answer;
    ASSERT_EQ(client.FindProfile("Home", answer.out()), 0);
    EXPECT_EQ(NumberOr(CodeMember(answer.get(), C("raWM")), -1), c.answer);
    EXPECT_EQ(NumberOr(CodeMember(answer.get(), C("raEA")), -1), 0);
  }

  // Names: non-ASCII bytes and markup survive exactly.
  for (const char *name : {"Caf\xC3\xA9", "A&B</name>"}) {
    KVOwned open(Settings(name, 0));
    ASSERT_EQ(client.InstallProfile(open.get(), true), 0);
    EXPECT_EQ(SentSetting("802-11-wireless", "ssid"), name);
    EXPECT_EQ(SentSetting("connection", "id"), name);
    // With a null answer pointer the return code alone tells whether the profile exists.
    EXPECT_EQ(client.FindProfile(name, nullptr), 0);
  }
  // moveFirst raised the last one above the others.
  std::vector<GVariant *> updates =
      mock.MethodCalls(NetworkManagerMock::kSettingsPath + std::string("/3"), "Update");
  EXPECT_EQ(updates.size(), 1u);
  wdtest::ReleaseCalls(&updates);

  // The stored WPA2 profile against what is in range.
  mock.AddAccessPoint(device, "ap0", "Home", "00:1A:2B:3C:4D:01", 2437, 60, 0x200 | 0x8);
  // The access point reads as mode 4 with enterprise 1, as 0x200 does in VisibleNetworks, while
  // the stored profile was overwritten with mode 3 and is personal.
  EXPECT_EQ(client.CheckProfileAgainstNetworks("Home"), kMismatchErr);  // stored TKIP reads 3
  EXPECT_EQ(client.DeleteProfile("Home"), 0);
  EXPECT_EQ(client.FindProfile("Home", nullptr), static_cast<int32_t>(ERROR_NOT_FOUND));
  EXPECT_EQ(client.CheckProfileAgainstNetworks("Home"), static_cast<int32_t>(ERROR_NOT_FOUND));
}

// A join to a network in range needs no scan and ends when the device reports a new state. State
// 100 gives the connected message with wParam 0; state 120 with reason 7 gives the failure message
// with wParam 7.
TEST_F(WLANClientDBusTest, JoinInRangeEndsWithTheDevicesState) {
  mock.AddAccessPoint(device, "ap0", "Office", "00:1A:2B:3C:4D:01", 2437, 60, 0);
  StoreConnection("Office");
  // The replacement only returns an object path and changes no device state, so the outcome of
  // each join is decided by the signal the test emits.
  mock.AddMethod(NetworkManagerMock::kManagerPath, "org.freedesktop.NetworkManager", "ActivateConnection", "ooo", "o",
                 "ret = dbus.ObjectPath('/org/freedesktop/NetworkManager/ActiveConnection/1')");
  ASSERT_EQ(client.Initialize(), 0);
  struct Case {
    uint32_t state;
    uint32_t reason;
    UINT message;
    WPARAM wParam;
  } cases[] = {{100, 0, WM_WD_WLAN_CONNECTED, 0}, {120, 7, WM_WD_WLAN_CONNECT_FAILED, 7}};
  for (const Case &c : cases) {
    KVOwned settings(Settings("Office", 0));
    ASSERT_EQ(client.Connect(window.hwnd(), settings.get(), true), 0);
    EXPECT_EQ(mock.CallCount(device, "RequestScan"), 0u);
    // StateChanged carries the new state, the old state and the reason, in that order.
    mock.EmitSignal(device, kDevice, "StateChanged", "uuu",
                    g_variant_new_parsed("[<%u>, <uint32 40>, <%u>]", c.state, c.reason));
    ASSERT_TRUE(AdvanceUntil([&] { return window.Count(c.message) == 1; }));
    EXPECT_EQ(window.Messages().back().wParam, c.wParam);
    // The join may still be winding down when its message arrives. Waiting here keeps the next
    // Connect from meeting an unfinished one.
    ASSERT_TRUE(AdvanceUntil([&] { return !client.IsJoining(); }));
    window.Clear();
  }
  EXPECT_EQ(mock.CallCount(NetworkManagerMock::kManagerPath, "ActivateConnection"), 2u);
}

TEST_F(WLANClientDBusTest, NeverInRangeScansSixTimes) {
  // Each scan request ends with a new LastScan, as the service's scans do.
  mock.AddMethod(device, kWireless, "RequestScan", "a{sv}", "",
                 "self.Set('org.freedesktop.NetworkManager.Device.Wireless', 'LastScan', "
                 "dbus.Int64(self.Get('org.freedesktop.NetworkManager.Device.Wireless', 'LastScan') + 1))");
  ASSERT_EQ(client.Initialize(), 0);
  // An SSID holds 1 to 32 bytes, so 33 is the first length refused above and 0 the one below. Both
  // fail before a scan is requested.
  KVOwned tooLong(Settings(std::string(33, 'n'), 0));
  KVOwned empty(Settings("", 0));
  EXPECT_EQ(client.Connect(window.hwnd(), tooLong.get(), true), kParamErr);
  EXPECT_EQ(client.Connect(window.hwnd(), empty.get(), true), kParamErr);
  EXPECT_EQ(mock.CallCount(device, "RequestScan"), 0u);

  // 32 bytes is the longest name accepted. No access point has it, so the client uses up its
  // kWLANMaxScans scans and gives up without a message or a pending timer.
  KVOwned settings(Settings(std::string(32, 'n'), 0));
  ASSERT_EQ(client.Connect(window.hwnd(), settings.get(), true), 0);
  ASSERT_TRUE(AdvanceUntil([&] { return !client.IsJoining(); }));
  EXPECT_EQ(mock.CallCount(device, "RequestScan"), kWLANMaxScans);
  EXPECT_EQ(SyncClock_WaiterCount(), 0u);
  EXPECT_TRUE(window.Messages().empty());
}
