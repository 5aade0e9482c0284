// The provisioning document of a preferred network.
#include "assistant/wireless/wzc_profile_xml.h"

#include <cstdio>

#include "core/text/utf8_sequence.h"
#include "platform/ui/ui_string.h"

namespace {

// Builds the provisioning document of one network as a single string. WZCBuildProvisioningXML
// first has KeyElements choose the authentication and encryption names and format the key, and
// returns before writing to the output when the key length does not fit. The SSID and the WEP key
// go in as numeric character references, so none of their characters can be read as markup.
constexpr DWORD kSharedAuthMode = 1;
constexpr DWORD kWEPOnPrivacy = 0;

struct Security {
  const char *authentication;
  const char *encryption;
};

std::string CharacterReference(uint32_t character) {
  char text[16];
  snprintf(text, sizeof text, "&#x%x;", character);
  return text;
}

// Every character of the text as a reference.
std::string References(const WCHAR *text) {
  std::string utf8 = Utf16ToUtf8(text != nullptr ? std::u16string_view(text) : std::u16string_view());
  std::string out;
  const auto *bytes = reinterpret_cast<const uint8_t *>(utf8.data());
  for (size_t i = 0; i < utf8.size();) {
    uint32_t character = 0;
    size_t length = 0;
    // A sequence that does not decode ends the text; what was decoded before it is still returned.
    if (!DecodeUTF8(bytes + i, utf8.size() - i, &character, &length)) return out;
    out += CharacterReference(character);
    i += length;
  }
  return out;
}

// The value is inserted as it stands, so callers must pass fixed text, digits or character
// references.
std::string Element(const char *name, const std::string &value) {
  return std::string("<wp:") + name + ">" + value + "</wp:" + name + ">";
}

bool IsWPA(DWORD mode) {
  return mode == 3 || mode == 4;
}
bool IsWPA2(DWORD mode) {
  return mode == 6 || mode == 7;
}

// The key elements and the security of the settings; false when the key does
// not fit them.
bool KeyElements(const WZCNetworkSettings &settings, Security *security, std::string *key) {
  DWORD mode = settings.authenticationMode;
  if (IsWPA(mode) || IsWPA2(mode)) {
    if (settings.keyLength != wzc_config::kKeyCapacity) return false;
    *security = IsWPA(mode) ? Security{"WPAPSK", "TKIP"} : Security{"WPA2PSK", "AES"};
    std::string digits;
    for (DWORD i = 0; i < settings.keyLength; ++i) {
      char pair[3];
      // The leading zero is kept, so byte 10 gives 0a and a 32-byte key gives 64 digits.
      snprintf(pair, sizeof pair, "%02x", settings.keyMaterial[i]);
      digits += pair;
    }
    *key = Element("networkKey", digits);
    return true;
  }
  // Shared mode counts as WEP whatever the privacy says, and privacy 0 makes the remaining modes
  // WEP too. What is left is open: the key stays empty and its length is not checked.
  if (mode != kSharedAuthMode && settings.privacy != kWEPOnPrivacy) {
    *security = Security{"Open", "None"};
    return true;
  }
  // The usual WEP key sizes: 5 or 13 characters, or 10 or 26 hex digits. The bytes are passed on
  // as they are, without turning digits into binary.
  switch (settings.keyLength) {
    case 5:
    case 10:
    case 13:
    case 26: break;
    default: return false;
  }
  *security = Security{"Shared", "WEP"};
  std::string references;
  for (DWORD i = 0; i < settings.keyLength; ++i) references += CharacterReference(settings.keyMaterial[i]);
  *key = Element("keyIndex", "1") + Element("networkKey", references);
  return true;
}

}  // namespace

bool WZCBuildProvisioningXML(const WCHAR *ssid, const WZCNetworkSettings &settings, std::string *xml) {
  Security security{};
  std::string key;
  if (!KeyElements(settings, &security, &key)) return false;
  std::string ns = kWirelessProvisioningNamespace;
  *xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  *xml += "<wp:WirelessProfile xmlns=\"" + ns + "\" xmlns:wp=\"" + ns + "\">";
  *xml += Element("version", "1") + Element("ssid", References(ssid)) + Element("connectionType", "ESS") +
          Element("authentication", security.authentication) + Element("encryption", security.encryption) +
          key + Element("keyProvidedAutomatically", "false") + Element("IEEE802.1XEnabled", "false");
  *xml += "</wp:WirelessProfile>";
  return true;
}
