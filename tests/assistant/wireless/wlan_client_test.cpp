// WLANClient on the fake WLAN backend: the interface it chooses, the
// networks it lists, and the profiles it writes, reads and checks.
#include "assistant/wireless/wlan_client.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_owned.h"
#include "core/wireless/vendor_element_ouis.h"
#include "platform/ui/ui_string.h"
#include "tests/support/fake_wlan.h"
#include "tests/support/kv_members.h"

using four_char_codes::C;
using wdtest::FakeWlan;

namespace {

// Offers one managed interface but leaves the client unstarted, so a test can change the
// interfaces or set an error before it calls Start(). Tests then fill the fake's networks, access
// points and profiles directly and look at what the client makes of them.
class WLANClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake.interfaces = {FakeWlan::Interface("wlan0")};
  }

  int32_t Start() { return client.Initialize(); }

  std::string Xml(KVTypeRef settings) {
    std::u16string xml;
    EXPECT_EQ(client.BuildProfileXML(settings, &xml), 0);
    return Utf16ToUtf8(xml);
  }

  FakeWlan fake;
  wdtest::ScopedWlan scoped{&fake};
  WLANClient client;
};

// A new settings dictionary for a join or a profile.
KVTypeRef Settings(const char *name, int mode, const std::string &key = std::string(), bool closed = false) {
  KVTypeRef settings = nullptr;
  // The closed flag is written even when false, while the key is left out when empty. That lets a
  // test tell a missing key from a bad one.
  EXPECT_EQ(KVCreateFormatted(nullptr, &settings, "{%kC=%s%kC=%i%kC=%b}", C("raNm"), name, C("raWM"), mode,
                              C("raCl"), closed ? 1 : 0),
            0);
  if (!key.empty()) {
    EXPECT_EQ(KVAppendFormatted(nullptr, settings, "%kC=%D", C("raWE"), key.data(), key.size()), 0);
  }
  return settings;
}

// The access points differ in the last address byte alone, so an expected address shows which
// entry a row came from. The frequency is given in MHz and stored in kHz: 2437 becomes 2437000.
WlanBss Bss(const std::string &ssid, uint8_t last, uint32_t megahertz, std::vector<uint8_t> elements = {}) {
  WlanBss entry;
  entry.ssid = ssid;
  const uint8_t bssid[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, last};
  memcpy(entry.bssid, bssid, 6);
  entry.frequencyKHz = megahertz * 1000;
  entry.elements = std::move(elements);
  return entry;
}

// Describes a network as the service lists it, without address or frequency; those come from the
// Bss entry with the same SSID.
WlanNetwork Network(const std::string &ssid, bool secure, DOT11_AUTH_ALGORITHM auth, DOT11_CIPHER_ALGORITHM cipher,
                    const std::u16string &profile = std::u16string()) {
  WlanNetwork network;
  network.ssid = ssid;
  network.securityEnabled = secure;
  network.auth = auth;
  network.cipher = cipher;
  network.profileName = profile;
  return network;
}

// The maker's vendor element: OUI, type, then its body.
std::vector<uint8_t> VendorElement(uint32_t oui, uint8_t type, std::vector<uint8_t> body) {
  // Six bytes come before the body: id, length, three OUI bytes and the type. The length counts
  // what follows it, so a 3-byte body gives a length of 7 in an element of 9 bytes.
  std::vector<uint8_t> element(6 + body.size());
  element[0] = 221;
  element[1] = static_cast<uint8_t>(4 + body.size());
  // The OUI is written with its highest byte first.
  element[2] = static_cast<uint8_t>(oui >> 16);
  element[3] = static_cast<uint8_t>(oui >> 8);
  element[4] = static_cast<uint8_t>(oui);
  element[5] = type;
  for (size_t i = 0; i < body.size(); ++i) element[6 + i] = body[i];
  return element;
}

}  // namespace

// The unmanaged wlan1 is listed first and must be passed over. The test also checks that a started
// client publishes itself in gWLANClient.
TEST_F(WLANClientTest, InitializePicksTheFirstManagedInterface) {
  fake.interfaces = {FakeWlan::Interface("wlan1", false), FakeWlan::Interface("wlan0")};
  ASSERT_EQ(Start(), 0);
  EXPECT_TRUE(client.IsReady());
  EXPECT_TRUE(client.HasInterface());
  EXPECT_EQ(client.InterfaceText(), u"wlan0");
  EXPECT_EQ(client.InterfaceGuid(), FakeWlan::Id("wlan0"));
  EXPECT_EQ(client.BestCipher(), DOT11_CIPHER_ALGO_CCMP);
  // Ready: a second call opens nothing.
  EXPECT_EQ(Start(), 0);
  EXPECT_EQ(fake.opens, 1);
  EXPECT_EQ(gWLANClient, &client);
}

// The choice follows strength and not the order of the list: CCMP, TKIP, WEP104, WEP40, then none.
// In the first case CCMP stands second and still wins.
TEST_F(WLANClientTest, BestCipherIsTheStrongestPair) {
  struct Case {
    std::vector<DOT11_CIPHER_ALGORITHM> ciphers;
    DOT11_CIPHER_ALGORITHM best;
  } cases[] = {
      {{DOT11_CIPHER_ALGO_TKIP, DOT11_CIPHER_ALGO_CCMP, DOT11_CIPHER_ALGO_WEP40}, DOT11_CIPHER_ALGO_CCMP},
      {{DOT11_CIPHER_ALGO_WEP104, DOT11_CIPHER_ALGO_TKIP}, DOT11_CIPHER_ALGO_TKIP},
      {{DOT11_CIPHER_ALGO_WEP40, DOT11_CIPHER_ALGO_WEP104}, DOT11_CIPHER_ALGO_WEP104},
      {{DOT11_CIPHER_ALGO_NONE, DOT11_CIPHER_ALGO_WEP40}, DOT11_CIPHER_ALGO_WEP40},
      {{DOT11_CIPHER_ALGO_NONE}, DOT11_CIPHER_ALGO_NONE},
  };
  for (const Case &c : cases) {
    // A new client for each case, because one that is ready ignores a further Initialize and would
    // keep its first cipher.
    WLANClient other;
    fake.interfaces[0].pairs.clear();
    for (DOT11_CIPHER_ALGORITHM cipher : c.ciphers) fake.interfaces[0].pairs.push_back({DOT11_AUTH_ALGO_WPA, cipher});
    ASSERT_EQ(other.Initialize(), 0);
    EXPECT_EQ(other.BestCipher(), c.best);
  }
}

// A failed start leaves the client not ready, so the same object can try again once the service
// answers. A missing interface, by contrast, isn't a failure: the start succeeds and HasInterface
// is false.
TEST_F(WLANClientTest, NoServiceIsUnsupported) {
  fake.openError = ERROR_SERVICE_NOT_ACTIVE;
  EXPECT_EQ(Start(), -6735);
  EXPECT_FALSE(client.IsReady());
  // Without a managed interface the service still counts.
  fake.openError = 0;
  fake.interfaces = {FakeWlan::Interface("wlan0", false)};
  EXPECT_EQ(Start(), 0);
  EXPECT_FALSE(client.HasInterface());
}

TEST_F(WLANClientTest, CurrentConnection) {
  ASSERT_EQ(Start(), 0);
  // The outputs start with stale values to show that a disconnected interface resets all three.
  bool connected = true;
  std::string ssid = "old", bssid = "old";
  ASSERT_EQ(client.GetCurrentConnection(&connected, &ssid, &bssid), 0);
  EXPECT_FALSE(connected);
  EXPECT_EQ(ssid, "");
  EXPECT_EQ(bssid, "");

  // A reference into the fake, so the change made after Start() is what the next query sees.
  WlanCurrentConnection &current = fake.interfaces[0].current;
  current.state = wlan_interface_state_connected;
  current.ssid = "Office";
  const uint8_t address[6] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
  memcpy(current.bssid, address, 6);
  ASSERT_EQ(client.GetCurrentConnection(&connected, &ssid, &bssid), 0);
  EXPECT_TRUE(connected);
  EXPECT_EQ(ssid, "Office");
  EXPECT_EQ(bssid, "00:1A:2B:3C:4D:5E");
}

// Joins two lists of the service: access points supply address, band and elements, and networks
// supply security and profile name. Eight access points give six rows: the second Personal is
// merged into the first and the one with an empty SSID is dropped. Unlisted has no network entry
// but is kept with mode 0.
TEST_F(WLANClientTest, VisibleNetworksInTheStationsVocabulary) {
  const MakerOUIs ouis = MakerOUIs_Get();
  // Starts with an ordinary SSID element, so the client has to step over it to reach the two
  // vendor elements.
  std::vector<uint8_t> station = {0, 4, 'B', 'a', 's', 'e'};
  // The 108 comes back as syWD, and bit 0x2 in the last byte makes syFl 64.
  for (uint8_t byte : VendorElement(ouis.first, kMakerGeneralIEType, {108, 0x00, 0x02})) station.push_back(byte);
  // In this body the 2 comes back as the DWDS role and the closing 9 as the capabilities.
  for (uint8_t byte : VendorElement(ouis.second, kMakerDWDSIEType, {0, 1, 2, 0, 0, 0, 9})) station.push_back(byte);
  // Has the general element but not flag bit 0x2, so syWD is reported and syFl is not.
  std::vector<uint8_t> plain = VendorElement(ouis.first, kMakerGeneralIEType, {120, 0x00, 0x01});

  fake.bss = {Bss("Open", 1, 2437),       Bss("Wep", 2, 5180),        Bss("Personal", 3, 2437, station),
              Bss("Enterprise", 4, 5180), Bss("Personal", 5, 5180),   Bss("", 6, 2437),
              Bss("Wpa1x", 7, 2412, plain), Bss("Unlisted", 8, 2484)};
  fake.networks = {Network("Open", false, DOT11_AUTH_ALGO_80211_OPEN, DOT11_CIPHER_ALGO_NONE),
                   Network("Wep", true, DOT11_AUTH_ALGO_80211_OPEN, DOT11_CIPHER_ALGO_WEP),
                   Network("Personal", true, DOT11_AUTH_ALGO_RSNA_PSK, DOT11_CIPHER_ALGO_CCMP, u"Personal"),
                   Network("Enterprise", true, DOT11_AUTH_ALGO_RSNA, DOT11_CIPHER_ALGO_CCMP),
                   Network("Wpa1x", true, DOT11_AUTH_ALGO_WPA, DOT11_CIPHER_ALGO_TKIP)};
  ASSERT_EQ(Start(), 0);
  KVOwned networks(KVArrayCreateStandard());
  // An entry left from an earlier call. The count and the first row below show that it is replaced
  // and not added to.
  KVOwned stale;
  ASSERT_EQ(KVCreateFormatted(nullptr, stale.out(), "{%kC=%s}", C("raNm"), "Stale"), 0);
  KVArrayAppendValue(networks.get(), stale.get());
  ASSERT_EQ(client.GetVisibleNetworks(networks.get()), 0);

  // Wpa1x shows that mode 4 covers WPA with TKIP as well, not just WPA2. Its authentication isn't
  // a pre-shared key, so enterprise is 1.
  struct Expected {
    const char *name;
    const char *bssid;
    int band;
    int mode;
    int enterprise;  // -1: none
  } expected[] = {
      {"Open", "00:1A:2B:3C:4D:01", 2, 0, -1},       {"Wep", "00:1A:2B:3C:4D:02", 5, 2, -1},
      {"Personal", "00:1A:2B:3C:4D:03", 2, 4, 0},    {"Enterprise", "00:1A:2B:3C:4D:04", 5, 4, 1},
      {"Wpa1x", "00:1A:2B:3C:4D:07", 2, 4, 1},       {"Unlisted", "00:1A:2B:3C:4D:08", 2, 0, -1},
  };
  ASSERT_EQ(KVArrayGetCount(networks.get()), static_cast<int32_t>(std::size(expected)));
  for (size_t i = 0; i < std::size(expected); ++i) {
    KVTypeRef network = KVArrayGetValueAtIndex(networks.get(), static_cast<int32_t>(i));
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(Text(CodeMember(network, C("raNm"))), expected[i].name);
    EXPECT_EQ(Text(CodeMember(network, C("raMA"))), expected[i].bssid);
    EXPECT_EQ(NumberOr(CodeMember(network, C("raMd")), -1), expected[i].band);
    EXPECT_EQ(NumberOr(CodeMember(network, C("raWM")), -1), expected[i].mode);
    EXPECT_EQ(NumberOr(CodeMember(network, C("raEA")), -1), expected[i].enterprise);
  }
  KVTypeRef personal = KVArrayGetValueAtIndex(networks.get(), 2);
  char profile[64] = "";
  EXPECT_EQ(KVExtractFormatted(personal, profile, "%ks:*utf8", kWLANProfileNameKey, sizeof profile), 0);
  EXPECT_STREQ(profile, "Personal");
  EXPECT_EQ(NumberOr(CodeMember(personal, C("syWD")), -1), 108);
  EXPECT_EQ(NumberOr(CodeMember(personal, C("syFl")), -1), 64);
  EXPECT_EQ(NumberOr(Member(personal, kWLANDWDSRoleKey), -1), 2);
  EXPECT_EQ(NumberOr(Member(personal, kWLANDWDSCapabilitiesKey), -1), 9);
  KVTypeRef raw = nullptr;
  ASSERT_EQ(KVExtractFormatted(personal, &raw, "%ks:KVData", kWLANInfoElementsKey), 0);
  // The elements are kept whole, including the SSID element that the client doesn't interpret.
  EXPECT_EQ(static_cast<size_t>(KVDataGetLength(raw)), station.size());

  // The general element without flag bit 0x2 and without a DWDS element.
  KVTypeRef wpa = KVArrayGetValueAtIndex(networks.get(), 4);
  EXPECT_EQ(NumberOr(CodeMember(wpa, C("syWD")), -1), 120);
  EXPECT_EQ(NumberOr(CodeMember(wpa, C("syFl")), -1), -1);
  EXPECT_EQ(NumberOr(Member(wpa, kWLANDWDSRoleKey), -1), -1);
  KVTypeRef open = KVArrayGetValueAtIndex(networks.get(), 0);
  EXPECT_EQ(NumberOr(CodeMember(open, C("syWD")), -1), -1);
  EXPECT_EQ(KVExtractFormatted(open, nullptr, "%ks", kWLANProfileNameKey), kNotFoundErr);

  // A null array is refused with an error code before anything is written to it.
  EXPECT_EQ(client.GetVisibleNetworks(nullptr), -6705);
}

// Checks the profile document piece by piece: each case looks for the fragment its settings
// decide, and the loop then checks the parts common to all of them.
TEST_F(WLANClientTest, ProfileDocuments) {
  ASSERT_EQ(Start(), 0);
  const std::string psk(32, '\x5a');
  std::string pskDigits;
  // Each key byte 0x5A becomes the two digits 5A, so 32 bytes give 64 digits.
  for (int i = 0; i < 32; ++i) pskDigits += "5A";
  struct Case {
    const char *title;
    KVOwned settings;
    std::string wanted;
  };
  // Key bytes are written in upper-case hex, but the hex form of a name is lower case: the name
  // with a final é becomes 436166c3a9. Markup characters are escaped in both places where the name
  // appears. The WPA2 case depends on the interface offering CCMP.
  Case cases[] = {
      {"open", KVOwned(Settings("Home", 0)),
       "<authEncryption><authentication>open</authentication><encryption>none</encryption><useOneX>false</useOneX>"
       "</authEncryption></security>"},
      {"outside 1 to 8 is open", KVOwned(Settings("Home", 9)), "<authentication>open</authentication>"},
      {"WEP 13 bytes", KVOwned(Settings("Home", 2, "ABCDEFGHIJKLM")),
       "<authentication>shared</authentication><encryption>WEP</encryption><useOneX>false</useOneX>"
       "</authEncryption><sharedKey><keyType>networkKey</keyType><protected>false</protected><keyMaterial>"
       "4142434445464748494A4B4C4D</keyMaterial></sharedKey><keyIndex>0</keyIndex>"},
      {"WEP 5 bytes", KVOwned(Settings("Home", 1, "\x01\x02\x03\x04\xAB")), "<keyMaterial>01020304AB</keyMaterial>"},
      {"WPA2 on CCMP", KVOwned(Settings("Home", 4, psk)),
       "<authentication>WPA2PSK</authentication><encryption>AES</encryption><useOneX>false</useOneX>"
       "</authEncryption><sharedKey><keyType>networkKey</keyType><protected>false</protected><keyMaterial>" +
           pskDigits + "</keyMaterial></sharedKey></security>"},
      {"WPA always TKIP", KVOwned(Settings("Home", 3, psk)),
       "<authentication>WPAPSK</authentication><encryption>TKIP</encryption>"},
      {"closed network", KVOwned(Settings("Home", 0, "", true)), "<nonBroadcast>true</nonBroadcast>"},
      {"open network", KVOwned(Settings("Home", 0)), "<SSID><name>Home</name></SSID><nonBroadcast>false</nonBroadcast>"},
      {"non-ASCII name as hex", KVOwned(Settings("Caf\xC3\xA9", 0)), "<SSID><hex>436166c3a9</hex></SSID>"},
      {"entities", KVOwned(Settings("A&B</name>", 0)),
       "<name>A&amp;B&lt;/name&gt;</name><SSIDConfig><SSID><name>A&amp;B&lt;/name&gt;</name></SSID>"},
      {"empty name", KVOwned(Settings("", 0)), "<SSID></SSID>"},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.title);
    std::string xml = Xml(c.settings.get());
    EXPECT_NE(xml.find(c.wanted), std::string::npos) << xml;
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(xml.rfind(std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><WLANProfile xmlns=\"") +
                            kWlanProfileNamespace + "\"><name>",
                        0),
              0u);
    EXPECT_NE(xml.find("<connectionType>ESS</connectionType><connectionMode>auto</connectionMode>"
                       "<autoSwitch>true</autoSwitch><MSM><security>"),
              std::string::npos);
  }
}

TEST_F(WLANClientTest, ProfileDocumentErrors) {
  ASSERT_EQ(Start(), 0);
  // Changed after client has started, so client keeps CCMP while tkipOnly sees an interface
  // limited to WPA with TKIP. On it, mode 4 falls back from WPA2PSK with AES to WPAPSK with TKIP.
  fake.interfaces[0].pairs = {{DOT11_AUTH_ALGO_WPA_PSK, DOT11_CIPHER_ALGO_TKIP}};
  WLANClient tkipOnly;
  ASSERT_EQ(tkipOnly.Initialize(), 0);
  std::u16string xml;
  // The temporary KVOwned lives until the end of the full expression, so the dictionary is valid
  // throughout the call.
  ASSERT_EQ(tkipOnly.BuildProfileXML(KVOwned(Settings("Home", 4, std::string(32, 'k'))).get(), &xml), 0);
  EXPECT_NE(Utf16ToUtf8(xml).find("<authentication>WPAPSK</authentication><encryption>TKIP</encryption>"),
            std::string::npos);

  // The key has an allowed length, 5, but is a string and not data. The type alone must make it
  // fail.
  KVOwned textKey;
  ASSERT_EQ(KVCreateFormatted(nullptr, textKey.out(), "{%kC=%s%kC=%i%kC=%s}", C("raNm"), "Home", C("raWM"), 2,
                              C("raWE"), "ABCDE"),
            0);
  // The error tells WEP faults apart: missing, wrong type or wrong length. For a pre-shared key, a
  // missing key and a wrong length both give kValueErr. The raw references in the table are owned
  // by it and released one by one in the loop.
  struct Case {
    const char *title;
    KVTypeRef settings;
    int32_t error;
  } cases[] = {
      {"WEP without a key", Settings("Home", 2), kNotFoundErr},
      {"WEP key as text", KVRetain(textKey.get()), kValueErr},
      {"WEP key of 32 bytes", Settings("Home", 1, std::string(32, 'k')), kSizeErr},
      {"WEP key of 6 bytes", Settings("Home", 2, "ABCDEF"), kSizeErr},
      {"PSK of 31 bytes", Settings("Home", 4, std::string(31, 'k')), kValueErr},
      {"PSK missing", Settings("Home", 5), kValueErr},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(client.BuildProfileXML(c.settings, &xml), c.error) << c.title;
    KVRelease(c.settings);
  }
}

// The list starts as Other, Home. Installing Home without moveFirst changes no position; with it,
// Home goes to the front. Other stays where it is, and New goes in first, which leaves New, Home,
// Other.
TEST_F(WLANClientTest, InstallKeepsTheStoredFlagsAndMovesFirst) {
  ASSERT_EQ(Start(), 0);
  fake.profiles = {{u"Other", u"<WLANProfile><name>Other</name></WLANProfile>", 0},
                   {u"Home", u"<WLANProfile><name>Home</name></WLANProfile>", WLAN_PROFILE_USER | 4}};
  ASSERT_EQ(client.InstallProfile(KVOwned(Settings("Home", 0)).get(), false), 0);
  ASSERT_EQ(client.InstallProfile(KVOwned(Settings("Home", 0)).get(), true), 0);
  ASSERT_EQ(client.InstallProfile(KVOwned(Settings("Other", 0)).get(), false), 0);
  ASSERT_EQ(client.InstallProfile(KVOwned(Settings("New", 0)).get(), true), 0);
  // One entry for each install, in call order. Home keeps WLAN_PROFILE_USER but loses the extra
  // bit 4 it was stored with; Other and New are written with 0.
  EXPECT_EQ(fake.setProfileFlags, (std::vector<DWORD>{WLAN_PROFILE_USER, WLAN_PROFILE_USER, 0, 0}));
  ASSERT_EQ(fake.profiles.size(), 3u);
  EXPECT_EQ(fake.profiles[0].name, u"New");
  EXPECT_EQ(fake.profiles[1].name, u"Home");
  EXPECT_EQ(fake.profiles[2].name, u"Other");

  fake.profiles[2].flags = WLAN_PROFILE_GROUP_POLICY;
  ASSERT_EQ(client.InstallProfile(KVOwned(Settings("Other", 0)).get(), false), 0);
  // A group policy profile keeps its flag too when it is written again.
  EXPECT_EQ(fake.setProfileFlags.back(), WLAN_PROFILE_GROUP_POLICY);

  EXPECT_EQ(client.InstallProfile(KVOwned(Settings("", 0)).get(), false), kParamErr);
  EXPECT_EQ(client.InstallProfile(nullptr, false), kParamErr);
  // An error from the service is handed on unchanged and not turned into one of the client's own
  // codes.
  fake.setProfileError = ERROR_BAD_PROFILE;
  EXPECT_EQ(client.InstallProfile(KVOwned(Settings("Home", 0)).get(), false), static_cast<int32_t>(ERROR_BAD_PROFILE));
}

TEST_F(WLANClientTest, ProfileAnswers) {
  ASSERT_EQ(Start(), 0);
  // The line break, the indentation and the other namespace show that reading doesn't depend on
  // the exact form the client writes itself.
  auto stored = [&](const std::string &security) {
    return Utf8ToUtf16("<?xml version=\"1.0\"?>\n<WLANProfile xmlns=\"x\">\n  <name>Home</name>\n  <MSM><security>"
                       "<authEncryption>" + security + "</authEncryption></security></MSM></WLANProfile>");
  };
  // The encryption element alone gives the mode, and an unknown one such as GCMP reads as 0. raEA
  // appears when useOneX is present. A wrong or missing root element gives kNameErr, a root
  // without a name or a closing tag kMalformedErr, and an empty document kNotFoundErr.
  struct Case {
    std::u16string xml;
    int32_t error;
    int mode;
    int enterprise;  // -1: none
  } cases[] = {
      {stored("<encryption>none</encryption>"), 0, 0, -1},
      {stored("<encryption>WEP</encryption>"), 0, 2, -1},
      {stored("<encryption>TKIP</encryption><useOneX>false</useOneX>"), 0, 3, 0},
      {stored("<encryption>AES</encryption><useOneX>true</useOneX>"), 0, 4, 1},
      {stored("<encryption>GCMP</encryption>"), 0, 0, -1},
      {u"<Profile><name>Home</name></Profile>", kNameErr, 0, 0},
      {u"<?xml version=\"1.0\"?>", kNameErr, 0, 0},
      {u"<WLANProfile></WLANProfile>", kMalformedErr, 0, 0},
      {u"<WLANProfile><name>Home</name>", kMalformedErr, 0, 0},
      {u"", kNotFoundErr, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.xml));
    fake.profiles = {{u"Home", c.xml, 0}};
    KVOwned answer;
    ASSERT_EQ(client.FindProfile("Home", answer.out()), c.error);
    // Failed lookups have no answer to inspect.
    if (c.error != 0) continue;
    EXPECT_EQ(NumberOr(CodeMember(answer.get(), C("raWM")), -1), c.mode);
    EXPECT_EQ(NumberOr(CodeMember(answer.get(), C("raEA")), -1), c.enterprise);
  }
  EXPECT_EQ(client.FindProfile("", nullptr), kParamErr);
  EXPECT_EQ(client.FindProfile("Elsewhere", nullptr), static_cast<int32_t>(ERROR_NOT_FOUND));
}

TEST_F(WLANClientTest, ProfileCheckedAgainstTheNetworksOfItsName) {
  ASSERT_EQ(Start(), 0);
  // A reduced document: the check needs the root, the name, encryption and useOneX, without the
  // usual nesting around them.
  auto profile = [](const char *encryption, bool oneX) {
    return Utf8ToUtf16(std::string("<WLANProfile><name>Home</name><encryption>") + encryption +
                       "</encryption><useOneX>" + (oneX ? "true" : "false") + "</useOneX></WLANProfile>");
  };
  // Both the mode and the enterprise flag must agree. A TKIP profile fails even against a TKIP
  // network, since the profile reads 3 and the network 4. A profile whose network isn't in range
  // has nothing to contradict it and gives 0.
  struct Case {
    const char *title;
    std::u16string xml;
    WlanNetwork visible;
    int32_t result;
    bool inRange = true;
  } cases[] = {
      {"same personal", profile("AES", false),
       Network("Home", true, DOT11_AUTH_ALGO_RSNA_PSK, DOT11_CIPHER_ALGO_CCMP), 0},
      {"TKIP reads 3, the network 4", profile("TKIP", false),
       Network("Home", true, DOT11_AUTH_ALGO_WPA_PSK, DOT11_CIPHER_ALGO_TKIP), kMismatchErr},
      {"personal against enterprise", profile("AES", false),
       Network("Home", true, DOT11_AUTH_ALGO_RSNA, DOT11_CIPHER_ALGO_CCMP), kMismatchErr},
      {"same enterprise", profile("AES", true), Network("Home", true, DOT11_AUTH_ALGO_RSNA, DOT11_CIPHER_ALGO_CCMP),
       0},
      {"open against WEP", profile("none", false),
       Network("Home", true, DOT11_AUTH_ALGO_80211_OPEN, DOT11_CIPHER_ALGO_WEP), kMismatchErr},
      {"not in range", profile("WEP", false), Network("Other", false, DOT11_AUTH_ALGO_80211_OPEN,
                                                       DOT11_CIPHER_ALGO_NONE), 0, false},
  };
  for (const Case &c : cases) {
    fake.profiles = {{u"Home", c.xml, 0}};
    fake.networks = {c.visible};
    // Other is in range in every case, so the last case tests a list that lacks Home and not an
    // empty one. Home is put in front of it when wanted.
    fake.bss = {Bss("Other", 2, 2437)};
    if (c.inRange) fake.bss.insert(fake.bss.begin(), Bss("Home", 1, 2437));
    EXPECT_EQ(client.CheckProfileAgainstNetworks("Home"), c.result) << c.title;
  }
  EXPECT_EQ(client.CheckProfileAgainstNetworks(""), kParamErr);
}

// Deleting a name that isn't stored counts as success and leaves the other profiles alone, so
// callers needn't look first.
TEST_F(WLANClientTest, DeleteOnlyWhatExists) {
  ASSERT_EQ(Start(), 0);
  fake.profiles = {{u"Home", u"<WLANProfile><name>Home</name></WLANProfile>", 0}};
  EXPECT_EQ(client.DeleteProfile("Elsewhere"), 0);
  EXPECT_EQ(fake.profiles.size(), 1u);
  EXPECT_EQ(client.DeleteProfile("Home"), 0);
  EXPECT_TRUE(fake.profiles.empty());
}
