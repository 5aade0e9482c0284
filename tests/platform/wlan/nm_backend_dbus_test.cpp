// The WLAN functions on NetworkManager's backend, against the dbusmock
// NetworkManager on a private bus: what they answer, and what reached the
// service.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

#include "platform/wlan/nm_backend.h"
#include "platform/wlan/wlan.h"
#include "platform/wlan/wlan_reasons.h"
#include "tests/support/nm_mock.h"

using wdtest::NetworkManagerMock;

namespace {

// Drives the WLAN API through the NetworkManager backend against a mock service, and checks both
// sides: the codes and blocks the API returns, and the D-Bus calls the mock recorded. The fixture
// adds one Wi-Fi device, installs the backend globally and opens a handle; tests then change the
// mock's properties, store profiles or emit signals. Profiles go in as XML and are checked as the
// settings dictionary the service received. The kernel's scan is replaced by a function handed to
// the backend, and notifications are collected in a locked queue.
constexpr char kWireless[] = "org.freedesktop.NetworkManager.Device.Wireless";
constexpr char kDevice[] = "org.freedesktop.NetworkManager.Device";
constexpr char kManager[] = "org.freedesktop.NetworkManager";
constexpr char kSettings[] = "org.freedesktop.NetworkManager.Settings";
constexpr uint32_t kDisconnected = 30;
constexpr uint32_t kPskCcmp = 0x100 | 0x8;

const uint8_t kElements[] = {0, 4, 'T', 'e', 's', 't', 221, 3, 1, 2, 3};

// Owns a block that a WLAN function allocated and gives it back when the scope ends, also when an
// ASSERT leaves the test early. Use a fresh one for each call: a second call writing to the same
// pointer would lose the first block.
template <typename T>
struct Block {
  T *block = nullptr;
  ~Block() { WlanFreeMemory(block); }
};

// Notifications as the callback saw them, waited for in real time.
struct Received {
  std::mutex lock;
  std::condition_variable arrived;
  std::deque<std::pair<DWORD, DWORD>> codes;  // code, reason

  // May run on another thread than the test, so the queue is touched under the lock. Connection
  // notifications alone carry a reason, in the structure behind pData; others are queued with
  // reason 0.
  static void Callback(WLAN_NOTIFICATION_DATA *data, void *context) {
    auto *self = static_cast<Received *>(context);
    DWORD reason = 0;
    if (data->NotificationCode == wlan_notification_acm_connection_complete) {
      EXPECT_EQ(data->dwDataSize, sizeof(WLAN_CONNECTION_NOTIFICATION_DATA));
      reason = static_cast<WLAN_CONNECTION_NOTIFICATION_DATA *>(data->pData)->wlanReasonCode;
    }
    EXPECT_EQ(data->NotificationSource, WLAN_NOTIFICATION_SOURCE_ACM);
    std::lock_guard<std::mutex> hold(self->lock);
    self->codes.emplace_back(data->NotificationCode, reason);
    self->arrived.notify_all();
  }

  // Takes the oldest notification, so tests see them in order of arrival. After 60 seconds without
  // one it returns {0, 0}, which makes the caller's comparison fail instead of hanging the run.
  std::pair<DWORD, DWORD> Next() {
    std::unique_lock<std::mutex> hold(lock);
    // The condition is tested before waiting, so a notification that came before this call is not
    // missed.
    if (!arrived.wait_for(hold, std::chrono::seconds(60), [this] { return !codes.empty(); })) return {0, 0};
    auto next = codes.front();
    codes.pop_front();
    return next;
  }
};

class NMBackendTest : public ::testing::Test {
 protected:
  // The backend has to be installed before WlanOpenHandle, which goes through it. A failed step
  // leaves handle null, which TearDown allows for.
  void SetUp() override {
    ASSERT_TRUE(mock.ok());
    device = mock.AddWiFiDevice("wlan0", "wlan0", kDisconnected);
    Wlan_SetBackend(&backend);
    DWORD version = 0;
    ASSERT_EQ(WlanOpenHandle(kWlanClientVersion2, nullptr, &version, &handle), ERROR_SUCCESS);
    ASSERT_TRUE(GUIDFromInterfaceName("wlan0", &id));
  }
  // The handle is closed while its backend is still installed, and the backend is uninstalled
  // before the member is destroyed, so no pointer to it stays behind.
  void TearDown() override {
    if (handle != nullptr) WlanCloseHandle(handle, nullptr);
    Wlan_SetBackend(nullptr);
  }

  // Stores a profile for all users, replacing one of the same name. Each byte is widened to one
  // UTF-16 unit, which is right for ASCII text, so documents passed here must keep to that.
  std::string AddConnection(const std::string &xml) {
    std::u16string text(xml.begin(), xml.end());
    DWORD reason = 0;
    EXPECT_EQ(WlanSetProfile(handle, &id, 0, text.c_str(), nullptr, TRUE, nullptr, &reason), ERROR_SUCCESS);
    return xml;
  }

  // Declared before the backend, whose initializer asks for the bus address; members are also
  // destroyed in reverse, so the bus outlives the backend.
  NetworkManagerMock mock;
  // Stands in for the kernel's scan dump. It knows elements for the BSSID ending in 55 and no
  // other, which the BSS list test uses to tell an access point with elements from one without.
  NetworkManagerWlanBackend backend{mock.address(), [](const std::string &interface, WlanScanElements *elements) {
                                      EXPECT_EQ(interface, "wlan0");
                                      (*elements)[{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}].assign(
                                          std::begin(kElements), std::end(kElements));
                                      return ERROR_SUCCESS;
                                    }};
  std::string device;
  HANDLE handle = nullptr;
  GUID id{};
};

// Uses the name for both the profile and the SSID and inserts it as it is, so a caller must escape
// XML characters itself. The security part is ready-made XML.
std::string Profile(const std::string &name, const std::string &security) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><WLANProfile xmlns=\"" + std::string(kWlanProfileNamespace) +
         "\"><name>" + name + "</name><SSIDConfig><SSID><name>" + name +
         "</name></SSID><nonBroadcast>false</nonBroadcast></SSIDConfig><connectionType>ESS</connectionType>"
         "<connectionMode>auto</connectionMode><autoSwitch>true</autoSwitch><MSM><security>" +
         security + "</security></MSM></WLANProfile>";
}

// Exactly 64 hexadecimal digits, the form of a raw WPA key; a passphrase is at most 63 characters
// long. It must be defined before kWPA2, which copies it during initialization.
const std::string kPsk(64, 'A');
const std::string kWPA2 = "<authEncryption><authentication>WPA2PSK</authentication><encryption>AES</encryption>"
                          "<useOneX>false</useOneX></authEncryption><sharedKey><keyType>networkKey</keyType>"
                          "<protected>false</protected><keyMaterial>" +
                          kPsk + "</keyMaterial></sharedKey>";
const std::string kOpen = "<authEncryption><authentication>open</authentication><encryption>none</encryption>"
                          "<useOneX>false</useOneX></authEncryption>";

// A setting of the call's a{sa{sv}} argument as text.
std::string SettingText(GVariant *arguments, size_t index, const char *section, const char *key) {
  // The recorded arguments are each boxed in a variant, which is opened first. A section or key
  // that is not there gives an empty text, so callers check for absence by comparing with "". Each
  // value taken out is a new reference and is released here.
  GVariant *boxed = g_variant_get_child_value(arguments, index);
  GVariant *settings = g_variant_get_variant(boxed);
  std::string text;
  GVariant *part = g_variant_lookup_value(settings, section, nullptr);
  if (part != nullptr) {
    GVariant *value = g_variant_lookup_value(part, key, nullptr);
    // The SSID is a byte array with no closing zero, which g_variant_print would write as a list
    // of numbers. Building the text from the counted length keeps it readable.
    if (value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_BYTESTRING)) {
      gsize length = 0;
      const void *bytes = g_variant_get_fixed_array(value, &length, 1);
      text = "b'" + std::string(static_cast<const char *>(bytes), length) + "'";
      g_variant_unref(value);
    } else if (value != nullptr) {
      // Printed without type names, strings keep their quotes: an id reads as 'Home' with the
      // quotes included, and a boolean as true.
      gchar *printed = g_variant_print(value, FALSE);
      text = printed;
      g_free(printed);
      g_variant_unref(value);
    }
    g_variant_unref(part);
  }
  g_variant_unref(settings);
  g_variant_unref(boxed);
  return text;
}

}  // namespace

TEST(NMBackendServiceTest, NoServiceIsNotActive) {
  wdtest::PrivateBus bus;  // a bus without NetworkManager
  ASSERT_FALSE(bus.address().empty());
  // The first address has a bus but no NetworkManager on it; the second has no bus at all. Callers
  // get the same error for both.
  for (const std::string &address : {bus.address(), std::string("unix:path=/nonexistent/wd-bus")}) {
    NetworkManagerWlanBackend backend(address);
    Wlan_SetBackend(&backend);
    HANDLE handle = nullptr;
    DWORD version = 0;
    EXPECT_EQ(WlanOpenHandle(kWlanClientVersion2, nullptr, &version, &handle), ERROR_SERVICE_NOT_ACTIVE) << address;
    // The backend lives for one pass of the loop, so it must be uninstalled before the pass ends.
    Wlan_SetBackend(nullptr);
  }
}

TEST_F(NMBackendTest, InterfacesAreTheWifiDevices) {
  // The wired device must not show in the list, and asking for its GUID further down must find
  // nothing.
  mock.Do(NetworkManagerMock::kRootPath, NetworkManagerMock::kMockInterface, "AddEthernetDevice",
          g_variant_new("(ssi)", "eth0", "eth0", 100));
  Block<WLAN_INTERFACE_INFO_LIST> list;
  ASSERT_EQ(WlanEnumInterfaces(handle, nullptr, &list.block), ERROR_SUCCESS);
  ASSERT_EQ(list.block->dwNumberOfItems, 1u);
  EXPECT_EQ(list.block->InterfaceInfo[0].InterfaceGuid, id);
  EXPECT_EQ(std::u16string(list.block->InterfaceInfo[0].strInterfaceDescription), u"wlan0");
  // Follows from the state 30 that the fixture gave the device.
  EXPECT_EQ(list.block->InterfaceInfo[0].isState, wlan_interface_state_disconnected);

  Block<void> answer;
  DWORD size = 0;
  ASSERT_EQ(WlanQueryInterface(handle, &id, wlan_intf_opcode_autoconf_enabled, nullptr, &size, &answer.block, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(size, sizeof(BOOL));
  EXPECT_EQ(*static_cast<BOOL *>(answer.block), TRUE);

  // An unmanaged device answers FALSE.
  mock.SetProperty(device, kDevice, "Managed", g_variant_new_boolean(FALSE));
  // A second Block, because the first still owns the answer above.
  Block<void> unmanaged;
  ASSERT_EQ(WlanQueryInterface(handle, &id, wlan_intf_opcode_autoconf_enabled, nullptr, &size, &unmanaged.block,
                               nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(*static_cast<BOOL *>(unmanaged.block), FALSE);

  GUID other{};
  GUIDFromInterfaceName("eth0", &other);
  Block<void> none;
  EXPECT_EQ(WlanQueryInterface(handle, &other, wlan_intf_opcode_autoconf_enabled, nullptr, &size, &none.block,
                               nullptr),
            ERROR_NOT_FOUND);
}

TEST_F(NMBackendTest, CurrentConnectionNamesTheActiveAccessPoint) {
  std::string point = mock.AddAccessPoint(device, "ap0", "Office", "00:11:22:33:44:55", 2437, 80, kPskCcmp);
  // The access point is named before the state changes, so that the device already has one when it
  // becomes connected.
  mock.SetProperty(device, kWireless, "ActiveAccessPoint", g_variant_new_object_path(point.c_str()));
  mock.SetProperty(device, kDevice, "State", g_variant_new_uint32(100));
  Block<void> answer;
  DWORD size = 0;
  ASSERT_EQ(WlanQueryInterface(handle, &id, wlan_intf_opcode_current_connection, nullptr, &size, &answer.block,
                               nullptr),
            ERROR_SUCCESS);
  // The size the structure has on Windows: 4 + 4 for state and mode, 512 for a name of 256
  // two-byte units, 68 for the association and 16 for the security part. A different number would
  // mean changed packing or character width.
  ASSERT_EQ(size, 604u);
  const auto *attributes = static_cast<const WLAN_CONNECTION_ATTRIBUTES *>(answer.block);
  EXPECT_EQ(attributes->isState, wlan_interface_state_connected);
  const DOT11_SSID &ssid = attributes->wlanAssociationAttributes.dot11Ssid;
  // An SSID is counted bytes without a terminator, so the length has to be used.
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(ssid.ucSSID), ssid.uSSIDLength), "Office");
  const uint8_t bssid[] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
  EXPECT_EQ(memcmp(attributes->wlanAssociationAttributes.dot11Bssid, bssid, 6), 0);
}

TEST_F(NMBackendTest, BssListCarriesTheKernelsElements) {
  mock.AddAccessPoint(device, "ap0", "Office", "00:11:22:33:44:55", 5180, 80, kPskCcmp);
  mock.AddAccessPoint(device, "ap1", "Lab", "00:11:22:33:44:66", 2437, 40, 0);
  Block<WLAN_BSS_LIST> list;
  ASSERT_EQ(WlanGetNetworkBssList(handle, &id, nullptr, dot11_BSS_type_infrastructure, FALSE, nullptr, &list.block),
            ERROR_SUCCESS);
  ASSERT_EQ(list.block->dwNumberOfItems, 2u);
  const WLAN_BSS_ENTRY &office = list.block->wlanBssEntries[0];
  // The service gives MHz and the API kHz: 5180 becomes 5180000.
  EXPECT_EQ(office.ulChCenterFrequency, 5180000u);
  ASSERT_EQ(office.ulIeSize, sizeof kElements);
  // The offset counts from the start of its own entry, not from the list.
  EXPECT_EQ(memcmp(reinterpret_cast<const uint8_t *>(&office) + office.ulIeOffset, kElements, sizeof kElements), 0);
  // The elements lie in the same block as the entries, so entry, offset and size together must
  // stay within the total size.
  EXPECT_LE(reinterpret_cast<const uint8_t *>(&office) + office.ulIeOffset + office.ulIeSize,
            reinterpret_cast<const uint8_t *>(list.block) + list.block->dwTotalSize);
  // The scan function has nothing for the BSSID ending in 66. Its entry stays in the list, with no
  // elements.
  EXPECT_EQ(list.block->wlanBssEntries[1].ulIeSize, 0u);
  EXPECT_EQ(list.block->wlanBssEntries[1].ulChCenterFrequency, 2437000u);
}

TEST_F(NMBackendTest, AvailableNetworksReadTheSecurityFlags) {
  // The security values differ by single bits so that each bit's effect shows: 0x100 against 0x200
  // turns RSNA_PSK into RSNA, and 0x8 against 0x4 turns CCMP into TKIP. With no security bits, the
  // access point's Flags decide between open and WEP.
  struct Case {
    const char *ssid;
    uint32_t security;
    bool wep;
    BOOL enabled;
    DOT11_AUTH_ALGORITHM auth;
    DOT11_CIPHER_ALGORITHM cipher;
  } cases[] = {
      {"Open", 0, false, FALSE, DOT11_AUTH_ALGO_80211_OPEN, DOT11_CIPHER_ALGO_NONE},
      {"Wep", 0, true, TRUE, DOT11_AUTH_ALGO_80211_OPEN, DOT11_CIPHER_ALGO_WEP},
      {"Personal", kPskCcmp, false, TRUE, DOT11_AUTH_ALGO_RSNA_PSK, DOT11_CIPHER_ALGO_CCMP},
      {"Enterprise", 0x200 | 0x8, false, TRUE, DOT11_AUTH_ALGO_RSNA, DOT11_CIPHER_ALGO_CCMP},
      {"Tkip", 0x100 | 0x4, false, TRUE, DOT11_AUTH_ALGO_RSNA_PSK, DOT11_CIPHER_ALGO_TKIP},
  };
  int n = 0;
  for (const Case &c : cases) {
    std::string name = "ap" + std::to_string(n);
    // The counter advances here, after the name used it, so ap0 gets the BSSID ending in 50. The
    // extra access point below takes 59, which the loop does not reach.
    std::string bssid = "00:11:22:33:44:5" + std::to_string(n++);
    std::string point = mock.AddAccessPoint(device, name.c_str(), c.ssid, bssid.c_str(), 2437, 50, c.security);
    if (c.wep) mock.SetProperty(point, "org.freedesktop.NetworkManager.AccessPoint", "Flags", g_variant_new_uint32(1));
  }
  // A second BSS of a name counts, and a stored profile is named.
  mock.AddAccessPoint(device, "ap9", "Personal", "00:11:22:33:44:59", 5180, 90, kPskCcmp);
  AddConnection(Profile("Personal", kWPA2));

  Block<WLAN_AVAILABLE_NETWORK_LIST> list;
  ASSERT_EQ(WlanGetAvailableNetworkList(handle, &id, 0, nullptr, &list.block), ERROR_SUCCESS);
  // Six access points give five networks, because the two called Personal are merged.
  ASSERT_EQ(list.block->dwNumberOfItems, std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const WLAN_AVAILABLE_NETWORK &network = list.block->Network[i];
    SCOPED_TRACE(cases[i].ssid);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(network.dot11Ssid.ucSSID), network.dot11Ssid.uSSIDLength),
              cases[i].ssid);
    EXPECT_EQ(network.bSecurityEnabled, cases[i].enabled);
    EXPECT_EQ(network.dot11DefaultAuthAlgorithm, cases[i].auth);
    EXPECT_EQ(network.dot11DefaultCipherAlgorithm, cases[i].cipher);
  }
  EXPECT_EQ(list.block->Network[2].uNumberOfBssids, 2u);
  // The merged network reports the stronger of its signals, 90 rather than 50.
  EXPECT_EQ(list.block->Network[2].wlanSignalQuality, 90u);
  EXPECT_EQ(std::u16string(list.block->Network[2].strProfileName), u"Personal");
  // A network without a stored profile has an empty name here.
  EXPECT_EQ(list.block->Network[0].strProfileName[0], 0);
}

TEST_F(NMBackendTest, ProfileGoesInAsSettingsWithTheKeyAsSecret) {
  // The name is escaped in the document and must arrive at the service as "Office & Lab", both as
  // the id and in the SSID bytes.
  AddConnection(Profile("Office &amp; Lab", kWPA2));
  std::vector<GVariant *> calls = mock.MethodCalls(NetworkManagerMock::kSettingsPath, "AddConnection");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(SettingText(calls[0], 0, "connection", "id"), "'Office & Lab'");
  EXPECT_EQ(SettingText(calls[0], 0, "connection", "type"), "'802-11-wireless'");
  EXPECT_EQ(SettingText(calls[0], 0, "connection", "autoconnect"), "true");
  // No permissions entry means that the connection is open to all users.
  EXPECT_EQ(SettingText(calls[0], 0, "connection", "permissions"), "");
  EXPECT_EQ(SettingText(calls[0], 0, "802-11-wireless", "ssid"), "b'Office & Lab'");
  EXPECT_EQ(SettingText(calls[0], 0, "802-11-wireless-security", "key-mgmt"), "'wpa-psk'");
  EXPECT_EQ(SettingText(calls[0], 0, "802-11-wireless-security", "proto"), "['rsn']");
  EXPECT_EQ(SettingText(calls[0], 0, "802-11-wireless-security", "psk"), "'" + kPsk + "'");
  wdtest::ReleaseCalls(&calls);

  // Read back: the same security, no key material.
  LPWSTR xml = nullptr;
  // Preset to a value the call does not give, so the 0 below proves that it was written.
  DWORD flags = 99;
  ASSERT_EQ(WlanGetProfile(handle, &id, u"Office & Lab", nullptr, &xml, &flags, nullptr), ERROR_SUCCESS);
  std::u16string text(xml);
  // The text belongs to the caller and is released once copied.
  WlanFreeMemory(xml);
  EXPECT_EQ(flags, 0u);
  // On the way out the ampersand is escaped again.
  EXPECT_NE(text.find(u"<name>Office &amp; Lab</name>"), std::u16string::npos);
  EXPECT_NE(text.find(u"<authentication>WPA2PSK</authentication><encryption>AES</encryption>"),
            std::u16string::npos);
  EXPECT_EQ(text.find(u"keyMaterial"), std::u16string::npos);
  // Looks for a piece of the key itself, which would catch it under any element name.
  EXPECT_EQ(text.find(u"AAAA"), std::u16string::npos);
}

TEST_F(NMBackendTest, UserProfileIsForThisUserOnlyAndUpdatesKeepTheIdentity) {
  std::u16string xml;
  for (char c : Profile("Home", kOpen)) xml += static_cast<char16_t>(c);
  DWORD reason = 0;
  ASSERT_EQ(WlanSetProfile(handle, &id, WLAN_PROFILE_USER, xml.c_str(), nullptr, TRUE, nullptr, &reason),
            ERROR_SUCCESS);
  std::vector<GVariant *> added = mock.MethodCalls(NetworkManagerMock::kSettingsPath, "AddConnection");
  ASSERT_EQ(added.size(), 1u);
  // A user profile becomes a connection restricted to the user running the test.
  EXPECT_EQ(SettingText(added[0], 0, "connection", "permissions"),
            "['user:" + std::string(g_get_user_name()) + ":']");
  // An open network is sent without key management instead of with an empty one.
  EXPECT_EQ(SettingText(added[0], 0, "802-11-wireless-security", "key-mgmt"), "");
  // Read before the calls are released, as the text is a copy and the variants are gone
  // afterwards.
  std::string uuid = SettingText(added[0], 0, "connection", "uuid");
  wdtest::ReleaseCalls(&added);

  LPWSTR text = nullptr;
  DWORD flags = 0;
  ASSERT_EQ(WlanGetProfile(handle, &id, u"Home", nullptr, &text, &flags, nullptr), ERROR_SUCCESS);
  WlanFreeMemory(text);
  EXPECT_EQ(flags, WLAN_PROFILE_USER);

  // With overwriting off, an existing name is an error and nothing is changed.
  EXPECT_EQ(WlanSetProfile(handle, &id, 0, xml.c_str(), nullptr, FALSE, nullptr, &reason), ERROR_ALREADY_EXISTS);
  ASSERT_EQ(WlanSetProfile(handle, &id, 0, xml.c_str(), nullptr, TRUE, nullptr, &reason), ERROR_SUCCESS);
  // The mock numbers connections from 0 in the order they were added, so this is the profile
  // stored above.
  std::vector<GVariant *> updates = mock.MethodCalls(NetworkManagerMock::kSettingsPath + std::string("/0"), "Update");
  ASSERT_EQ(updates.size(), 1u);
  // Replacing a profile keeps the uuid, so the service sees the same connection changed and not a
  // new one. The count of AddConnection calls below confirms it.
  EXPECT_EQ(SettingText(updates[0], 0, "connection", "uuid"), uuid);
  wdtest::ReleaseCalls(&updates);
  EXPECT_EQ(mock.CallCount(NetworkManagerMock::kSettingsPath, "AddConnection"), 1u);
}

TEST_F(NMBackendTest, DocumentsThatAreNoProfileAreRefused) {
  // Each document breaks one rule: no content, an unclosed element, another root, an empty name,
  // an authentication that is not supported, a missing key, a WEP key of 7 characters, and an SSID
  // one byte over the 32 that 802.11 allows.
  const std::string cases[] = {
      "",
      "<WLANProfile>",
      "<Other><name>x</name></Other>",
      Profile("", kOpen),
      Profile("Home", "<authEncryption><authentication>WPA3SAE</authentication><encryption>AES</encryption>"
                      "<useOneX>false</useOneX></authEncryption>"),
      Profile("Home", "<authEncryption><authentication>WPA2PSK</authentication><encryption>AES</encryption>"
                      "<useOneX>false</useOneX></authEncryption>"),  // no key
      Profile("Home", "<authEncryption><authentication>shared</authentication><encryption>WEP</encryption>"
                      "<useOneX>false</useOneX></authEncryption><sharedKey><keyMaterial>1234567</keyMaterial>"
                      "</sharedKey>"),  // wrong length
      Profile("123456789012345678901234567890123", kOpen),  // 33 bytes
  };
  for (const std::string &document : cases) {
    std::u16string xml(document.begin(), document.end());
    DWORD reason = 0;
    EXPECT_EQ(WlanSetProfile(handle, &id, 0, xml.c_str(), nullptr, TRUE, nullptr, &reason), ERROR_BAD_PROFILE)
        << document;
    EXPECT_EQ(reason, kWlanReasonBadProfile);
  }
  // The documents are turned down before anything is sent to the service.
  EXPECT_EQ(mock.CallCount(NetworkManagerMock::kSettingsPath, "AddConnection"), 0u);
}

TEST_F(NMBackendTest, PositionZeroRaisesThePriorityAboveTheOthers) {
  // The order of these two matters: First becomes connection 0 and Second connection 1, whose path
  // is looked up below.
  AddConnection(Profile("First", kOpen));
  AddConnection(Profile("Second", kWPA2));
  ASSERT_EQ(WlanSetProfilePosition(handle, &id, u"Second", 0, nullptr), ERROR_SUCCESS);
  std::vector<GVariant *> updates = mock.MethodCalls(NetworkManagerMock::kSettingsPath + std::string("/1"), "Update");
  ASSERT_EQ(updates.size(), 1u);
  // One more than the highest priority among the others, which is 0 here as none was set.
  EXPECT_EQ(SettingText(updates[0], 0, "connection", "autoconnect-priority"), "1");
  // The whole settings go, the secret included.
  EXPECT_EQ(SettingText(updates[0], 0, "802-11-wireless-security", "psk"), "'" + kPsk + "'");
  EXPECT_EQ(SettingText(updates[0], 0, "connection", "id"), "'Second'");
  wdtest::ReleaseCalls(&updates);
  // First already: nothing more is sent.
  ASSERT_EQ(WlanSetProfilePosition(handle, &id, u"Second", 0, nullptr), ERROR_SUCCESS);
  // Still the one update from before, so repeating the call costs no write.
  EXPECT_EQ(mock.CallCount(NetworkManagerMock::kSettingsPath + std::string("/1"), "Update"), 1u);
  EXPECT_EQ(WlanSetProfilePosition(handle, &id, u"Third", 0, nullptr), ERROR_NOT_FOUND);
  // A place further down the list is refused, even though the profile exists.
  EXPECT_EQ(WlanSetProfilePosition(handle, &id, u"First", 1, nullptr), ERROR_NOT_SUPPORTED);
}

TEST_F(NMBackendTest, DeleteRemovesTheConnection) {
  AddConnection(Profile("Home", kOpen));
  ASSERT_EQ(WlanDeleteProfile(handle, &id, u"Home", nullptr), ERROR_SUCCESS);
  LPWSTR xml = nullptr;
  EXPECT_EQ(WlanGetProfile(handle, &id, u"Home", nullptr, &xml, nullptr, nullptr), ERROR_NOT_FOUND);
  // Deleting a second time reports the missing profile and not success.
  EXPECT_EQ(WlanDeleteProfile(handle, &id, u"Home", nullptr), ERROR_NOT_FOUND);
}

TEST_F(NMBackendTest, ConnectActivatesTheProfileOnTheDevice) {
  AddConnection(Profile("Home", kOpen));
  WLAN_CONNECTION_PARAMETERS parameters{};
  parameters.wlanConnectionMode = wlan_connection_mode_profile;
  parameters.strProfile = u"Home";
  parameters.dot11BssType = dot11_BSS_type_infrastructure;
  ASSERT_EQ(WlanConnect(handle, &id, &parameters, nullptr), ERROR_SUCCESS);
  std::vector<GVariant *> calls = mock.MethodCalls(NetworkManagerMock::kManagerPath, "ActivateConnection");
  ASSERT_EQ(calls.size(), 1u);
  gchar *printed = g_variant_print(calls[0], FALSE);
  // The arguments are the connection, the device and a specific object; "/" names none, which
  // leaves the choice of access point to NetworkManager.
  EXPECT_EQ(std::string(printed), "[<objectpath '/org/freedesktop/NetworkManager/Settings/0'>, <objectpath '" +
                                      device + "'>, <objectpath '/'>]");
  g_free(printed);
  wdtest::ReleaseCalls(&calls);

  parameters.strProfile = u"Elsewhere";
  EXPECT_EQ(WlanConnect(handle, &id, &parameters, nullptr), ERROR_NOT_FOUND);
}

TEST_F(NMBackendTest, ServiceErrorsBecomeWlanErrors) {
  AddConnection(Profile("Home", kOpen));
  struct Case {
    const char *name;
    DWORD error;
  } cases[] = {
      {"org.freedesktop.NetworkManager.UnknownConnection", ERROR_NOT_FOUND},
      {"org.freedesktop.NetworkManager.InvalidArguments", ERROR_INVALID_PARAMETER},
      {"org.freedesktop.NetworkManager.PermissionDenied", ERROR_ACCESS_DENIED},
      {"org.freedesktop.DBus.Error.NoReply", ERROR_TIMEOUT},
      {"org.freedesktop.NetworkManager.Failed", ERROR_GEN_FAILURE},
  };
  WLAN_CONNECTION_PARAMETERS parameters{};
  parameters.wlanConnectionMode = wlan_connection_mode_profile;
  parameters.strProfile = u"Home";
  for (const Case &c : cases) {
    // Redefines the mock's method on each pass with Python code that raises the given D-Bus error.
    // The message stays the same, so the error's name alone must select the code.
    mock.AddMethod(NetworkManagerMock::kManagerPath, kManager, "ActivateConnection", "ooo", "o",
                   std::string("raise dbus.exceptions.DBusException('refused', name='") + c.name + "')");
    EXPECT_EQ(WlanConnect(handle, &id, &parameters, nullptr), c.error) << c.name;
  }
}

TEST_F(NMBackendTest, ScanRequestsOneOfTheDevice) {
  ASSERT_EQ(WlanScan(handle, &id, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(mock.CallCount(device, "RequestScan"), 1u);
}

TEST_F(NMBackendTest, SignalsArriveAsNotifications) {
  // The service side holds a pointer to this object from the registration on, so the test
  // unregisters at the end, while it still exists.
  Received received;
  ASSERT_EQ(WlanRegisterNotification(handle, WLAN_NOTIFICATION_SOURCE_ALL, FALSE, Received::Callback, &received,
                                     nullptr, nullptr),
            ERROR_SUCCESS);
  // A changed scan time is what signals a finished scan. Each step is followed by its own Next, so
  // notifications of different steps do not mix.
  mock.SetProperty(device, kWireless, "LastScan", g_variant_new_int64(1234));
  EXPECT_EQ(received.Next(), std::make_pair(wlan_notification_acm_scan_complete, DWORD{0}));
  mock.AddAccessPoint(device, "ap0", "Office", "00:11:22:33:44:55", 2437, 80, 0);
  EXPECT_EQ(received.Next(), std::make_pair(wlan_notification_acm_network_available, DWORD{0}));

  // State 100 ends in success and 120 in failure. A failure passes on the reason it came with, and
  // one that came with 0 becomes the unknown reason.
  struct Case {
    uint32_t state;
    uint32_t why;
    DWORD reason;
  } cases[] = {
      {100, 0, WLAN_REASON_CODE_SUCCESS},
      {120, kWlanReasonNoSecrets, kWlanReasonNoSecrets},
      {120, 0, kWlanReasonUnknown},  // a failure never reads as success
  };
  for (const Case &c : cases) {
    // A state on the way (prepare) is no outcome.
    mock.EmitSignal(device, kDevice, "StateChanged", "uuu",
                    g_variant_new_parsed("[<uint32 40>, <uint32 30>, <uint32 0>]"));
    GVariant *arguments = g_variant_new_parsed("[<%u>, <uint32 40>, <%u>]", c.state, c.why);
    mock.EmitSignal(device, kDevice, "StateChanged", "uuu", arguments);
    // Had the state before it raised a notification too, an extra entry would sit in the queue and
    // the comparisons would go out of step.
    EXPECT_EQ(received.Next(), std::make_pair(wlan_notification_acm_connection_complete, c.reason)) << c.state;
  }
  // Source NONE with no callback ends the registration.
  ASSERT_EQ(WlanRegisterNotification(handle, WLAN_NOTIFICATION_SOURCE_NONE, FALSE, nullptr, nullptr, nullptr,
                                     nullptr),
            ERROR_SUCCESS);
}

TEST_F(NMBackendTest, ClosedHandleIsRefused) {
  ASSERT_EQ(WlanCloseHandle(handle, nullptr), ERROR_SUCCESS);
  HANDLE closed = handle;
  // Cleared so that TearDown does not close the handle a second time; the copy is what the calls
  // below use.
  handle = nullptr;
  Block<WLAN_INTERFACE_INFO_LIST> list;
  EXPECT_EQ(WlanEnumInterfaces(closed, nullptr, &list.block), ERROR_INVALID_HANDLE);
  EXPECT_EQ(WlanScan(closed, &id, nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE);
  // Closing twice is reported as an error like any other use of the handle.
  EXPECT_EQ(WlanCloseHandle(closed, nullptr), ERROR_INVALID_HANDLE);
}
