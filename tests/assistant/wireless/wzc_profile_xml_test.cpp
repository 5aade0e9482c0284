// The provisioning documents of preferred networks, as golden texts.
#include "assistant/wireless/wzc_profile_xml.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Each golden text is this head, the body of the case and kTail, compared as one string, so the
// order of the elements and the lack of whitespace between them count too. The SSID is fixed to
// "Home", one hexadecimal reference per character: H is 0x48, o is 0x6f.
const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><wp:WirelessProfile "
    "xmlns=\"http://www.microsoft.com/provisioning/WirelessProfileSchema/2006\" "
    "xmlns:wp=\"http://www.microsoft.com/provisioning/WirelessProfileSchema/2006\"><wp:version>1</wp:version>"
    "<wp:ssid>&#x48;&#x6f;&#x6d;&#x65;</wp:ssid><wp:connectionType>ESS</wp:connectionType>";
const std::string kTail =
    "<wp:keyProvidedAutomatically>false</wp:keyProvidedAutomatically>"
    "<wp:IEEE802.1XEnabled>false</wp:IEEE802.1XEnabled></wp:WirelessProfile>";

// Fills the whole key array and not just keyLength bytes, so a builder that read past keyLength
// would put extra digits into the text. The bytes count up from 0xF0 and wrap at index 16, where
// 0x100 is cut to 0x00.
WZCNetworkSettings Settings(DWORD authenticationMode, DWORD privacy, DWORD keyLength) {
  WZCNetworkSettings settings{};
  settings.length = kWZCNetworkSettingsSize;
  settings.authenticationMode = authenticationMode;
  settings.privacy = privacy;
  settings.keyLength = keyLength;
  for (DWORD i = 0; i < sizeof settings.keyMaterial; ++i)
    settings.keyMaterial[i] = static_cast<BYTE>(0xF0 + i);
  return settings;
}

// The 32 key bytes of Settings as lower-case hex, two digits per byte: 0xF0 to 0xFF, then 0x00 to
// 0x0F.
const char kWPAKey[] = "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff000102030405060708090a0b0c0d0e0f";

TEST(WZCProvisioningXML, GoldenTextsOfEachSecurity) {
  // A WEP key is written as character references and not as hex digits, so this case swaps in
  // printable bytes: k becomes a reference to 0x6b.
  WZCNetworkSettings wep = Settings(1, 0, 5);
  memcpy(wep.keyMaterial, "k3y!Z", 5);
  const struct {
    const char *name;
    WZCNetworkSettings settings;
    std::string body;
  } cases[] = {
      {"WPA", Settings(4, 4, 32),
       std::string("<wp:authentication>WPAPSK</wp:authentication><wp:encryption>TKIP</wp:encryption>"
                   "<wp:networkKey>") +
           kWPAKey + "</wp:networkKey>"},
      {"WPA mode 3", Settings(3, 4, 32),
       std::string("<wp:authentication>WPAPSK</wp:authentication><wp:encryption>TKIP</wp:encryption>"
                   "<wp:networkKey>") +
           kWPAKey + "</wp:networkKey>"},
      {"WPA2", Settings(7, 6, 32),
       std::string("<wp:authentication>WPA2PSK</wp:authentication><wp:encryption>AES</wp:encryption>"
                   "<wp:networkKey>") +
           kWPAKey + "</wp:networkKey>"},
      {"WPA2 mode 6", Settings(6, 6, 32),
       std::string("<wp:authentication>WPA2PSK</wp:authentication><wp:encryption>AES</wp:encryption>"
                   "<wp:networkKey>") +
           kWPAKey + "</wp:networkKey>"},
      {"open", Settings(0, 1, 0),
       "<wp:authentication>Open</wp:authentication><wp:encryption>None</wp:encryption>"},
      {"WEP", wep,
       "<wp:authentication>Shared</wp:authentication><wp:encryption>WEP</wp:encryption><wp:keyIndex>1</"
       "wp:keyIndex>"
       "<wp:networkKey>&#x6b;&#x33;&#x79;&#x21;&#x5a;</wp:networkKey>"},
  };
  for (const auto &c : cases) {
    std::string xml;
    ASSERT_TRUE(WZCBuildProvisioningXML(u"Home", c.settings, &xml)) << c.name;
    EXPECT_EQ(xml, kHead + c.body + kTail) << c.name;
  }
}

TEST(WZCProvisioningXML, WEPFromSharedModeOrPrivacyZero) {
  // Shared mode with privacy off, and open mode with privacy on (0).
  for (WZCNetworkSettings settings : {Settings(1, 1, 13), Settings(0, 0, 26), Settings(2, 0, 10)}) {
    std::string xml;
    ASSERT_TRUE(WZCBuildProvisioningXML(u"Home", settings, &xml));
    EXPECT_NE(xml.find("<wp:encryption>WEP</wp:encryption><wp:keyIndex>1</wp:keyIndex>"), std::string::npos);
  }
}

// The WEP cases above pass with 5, 10, 13 and 26 bytes and the WPA cases with 32. Here 32 is
// refused for WEP settings, and 31 and 33 are refused for WPA, so the valid length depends on the
// security chosen.
TEST(WZCProvisioningXML, KeyOfAnotherLengthIsNotProvisioned) {
  const struct {
    DWORD mode, privacy, keyLength;
  } cases[] = {{1, 0, 8}, {1, 0, 0}, {0, 0, 32}, {1, 0, 6}, {4, 4, 31}, {7, 6, 0}, {3, 4, 33}};
  for (const auto &c : cases) {
    // A marker text shows that a refused key leaves the caller's string as it was, with no
    // half-built document in it.
    std::string xml = "unchanged";
    EXPECT_FALSE(WZCBuildProvisioningXML(u"Home", Settings(c.mode, c.privacy, c.keyLength), &xml))
        << c.mode << " " << c.keyLength;
    EXPECT_EQ(xml, "unchanged");
  }
}

TEST(WZCProvisioningXML, EveryCharacterOfTheSSIDIsAReference) {
  std::string xml;
  // U+1F600 takes two UTF-16 units, a surrogate pair, and has to come out as the single reference
  // 1f600.
  ASSERT_TRUE(WZCBuildProvisioningXML(u"<&\u00e9\U0001F600", Settings(0, 1, 0), &xml));
  EXPECT_NE(xml.find("<wp:ssid>&#x3c;&#x26;&#xe9;&#x1f600;</wp:ssid>"), std::string::npos);
}

}  // namespace
