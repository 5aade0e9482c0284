// WLANClient: profile documents, and storing, reading, checking and deleting
// profiles.
#include <cstdlib>
#include <string>

#include "assistant/wireless/wlan_client.h"
#include "assistant/wireless/wlan_client_internal.h"
#include "assistant/wireless/wlan_profile_reader.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_owned.h"
#include "core/text/text_hex.h"
#include "platform/ui/ui_string.h"

using four_char_codes::C;

namespace {

// Key sizes are in raw bytes: 5 are 40 bits, 13 are 104 bits, and 32 are a 256-bit pre-shared key
// rather than a passphrase.
constexpr size_t kWEP40KeyBytes = 5;
constexpr size_t kWEP104KeyBytes = 13;
constexpr size_t kPSKBytes = 32;

bool IsWPA(int64_t mode) { return mode >= 3 && mode <= 8; }

// Escapes what would break element text; quotes may stay, as the result is not used inside
// attributes. It works character by character, so text that already holds an entity is escaped
// again.
std::string Escaped(const std::string &text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

// The extraction's result is ignored: the function relies on value still holding the fallback when
// the code is missing.
int64_t NumberAt(KVTypeRef settings, uint32_t code, int64_t fallback) {
  int64_t value = fallback;
  KVExtractFormatted(settings, &value, "%kC:int64", code);
  return value;
}

// A name with any byte from 0x80 up is written in hex as a whole, so its exact bytes reach the
// profile; plain ASCII names are written as text.
std::string SSIDElement(const std::string &name) {
  if (name.empty()) return std::string();
  for (char c : name) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      // Two digits for each byte and one place for the terminating null, which pop_back removes.
      // "Café" is 5 bytes in UTF-8, so 11 places are made and 10 digits stay: 436166c3a9.
      std::string hex(2 * name.size() + 1, '\0');
      BytesToHexText(reinterpret_cast<const uint8_t *>(name.data()), name.size(), hex.data(), "0123456789abcdef");
      hex.pop_back();
      return "<hex>" + hex + "</hex>";
    }
  }
  return "<name>" + Escaped(name) + "</name>";
}

// The key of raWE in upper-case hex digits: kNotFoundErr when missing,
// kValueErr when it is no data.
int32_t KeyDigits(KVTypeRef settings, size_t *length, std::string *digits) {
  KVTypeRef key = nullptr;
  if (KVExtractFormatted(settings, &key, "%kC", C("raWE")) != kNoErr) return kNotFoundErr;
  // Nothing has been written to length or digits up to here, so on an error the caller's initial
  // values stand.
  if (!KVIsData(key)) return kValueErr;
  *length = static_cast<size_t>(KVDataGetLength(key));
  digits->assign(2 * *length + 1, '\0');
  BytesToHexDigits(*length, KVDataGetBytePtr(key), 2 * *length, digits->data(), nullptr);
  digits->pop_back();
  return kNoErr;
}

// Picks the security markup by mode: outside 1 to 8 is open, 1 and 2 are WEP, 3 to 8 are WPA with
// a pre-shared key. part is written only on success.
int32_t SecurityPart(KVTypeRef settings, DOT11_CIPHER_ALGORITHM bestCipher, std::string *part) {
  int64_t mode = NumberAt(settings, C("raWM"), 0);
  if (mode < 1 || mode > 8) {
    *part = "<authEncryption><authentication>open</authentication><encryption>none</encryption>"
            "<useOneX>false</useOneX></authEncryption>";
    return kNoErr;
  }
  size_t length = 0;
  std::string digits;
  // The error is held back because the families report it differently: WEP passes it on and uses
  // kSizeErr for a wrong length, while WPA turns every key problem into kValueErr.
  int32_t err = KeyDigits(settings, &length, &digits);
  if (!IsWPA(mode)) {
    if (err != kNoErr) return err;
    if (length != kWEP40KeyBytes && length != kWEP104KeyBytes) return kSizeErr;
    *part = "<authEncryption><authentication>shared</authentication><encryption>WEP</encryption>"
            "<useOneX>false</useOneX></authEncryption><sharedKey><keyType>networkKey</keyType>"
            "<protected>false</protected><keyMaterial>" + digits + "</keyMaterial></sharedKey><keyIndex>0</keyIndex>";
    return kNoErr;
  }
  if (err != kNoErr || length != kPSKBytes) return kValueErr;
  // WPA2 with AES needs both an adapter whose best cipher is CCMP and a mode other than 3. Mode 4
  // on a TKIP adapter therefore gives WPAPSK with TKIP, and so does mode 3 on any adapter.
  bool wpa2 = bestCipher == DOT11_CIPHER_ALGO_CCMP && mode != 3;
  *part = std::string("<authEncryption><authentication>") + (wpa2 ? "WPA2PSK" : "WPAPSK") +
          "</authentication><encryption>" + (wpa2 ? "AES" : "TKIP") +
          "</encryption><useOneX>false</useOneX></authEncryption><sharedKey><keyType>networkKey</keyType>"
          "<protected>false</protected><keyMaterial>" + digits + "</keyMaterial></sharedKey>";
  return kNoErr;
}

}  // namespace

// The extractor hands over a C string that this function must free, so it is copied into the
// result first.
std::string WLANSettingsText(KVTypeRef settings, uint32_t code) {
  char *text = nullptr;
  if (KVExtractFormatted(settings, &text, "%kC:utf8", code) != kNoErr) return std::string();
  std::string result(text);
  free(text);
  return result;
}

int32_t WLANClient::BuildProfileXML(KVTypeRef settings, std::u16string *xml) {
  if (settings == nullptr || xml == nullptr) return kParamErr;
  std::string security;
  // Done first, so that a bad key ends the call before xml is touched.
  int32_t err = SecurityPart(settings, bestCipher_, &security);
  if (err != kNoErr) return err;
  std::string name = WLANSettingsText(settings, C("raNm"));
  bool closed = false;
  KVExtractFormatted(settings, &closed, "%kC:bool", C("raCl"));
  // The network's name also becomes the profile's name, which is how ConnectNow, FindProfile and
  // DeleteProfile find it again. security goes in unescaped because it is markup already.
  std::string text = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><WLANProfile xmlns=\"") +
                     kWlanProfileNamespace + "\"><name>" + Escaped(name) + "</name><SSIDConfig><SSID>" +
                     SSIDElement(name) + "</SSID><nonBroadcast>" + (closed ? "true" : "false") +
                     "</nonBroadcast></SSIDConfig><connectionType>ESS</connectionType>"
                     "<connectionMode>auto</connectionMode><autoSwitch>true</autoSwitch><MSM><security>" +
                     security + "</security></MSM></WLANProfile>";
  *xml = Utf8ToUtf16(text);
  return kNoErr;
}

int32_t WLANClient::InstallProfile(KVTypeRef settings, bool moveFirst) {
  if (settings == nullptr) return kParamErr;
  std::string name = WLANSettingsText(settings, C("raNm"));
  // BuildProfileXML would accept an empty name, but a profile without one could not be looked up
  // later.
  if (name.empty()) return kParamErr;
  std::u16string xml;
  int32_t err = BuildProfileXML(settings, &xml);
  if (err != kNoErr) return err;
  std::u16string profileName = Utf8ToUtf16(name);
  DWORD flags = 0;
  LPWSTR existing = nullptr;
  // An existing profile's scope is kept, so the new document replaces it instead of landing beside
  // it in another scope. The per-user flag is looked at first, then group policy; a new profile
  // gets 0, which means all users.
  if (WlanGetProfile(handle_, &interface_, profileName.c_str(), nullptr, &existing, &flags, nullptr) == 0) {
    flags = (flags & WLAN_PROFILE_USER) ? WLAN_PROFILE_USER : (flags & WLAN_PROFILE_GROUP_POLICY);
  } else {
    flags = 0;
  }
  WlanFreeMemory(existing);
  DWORD reason = 0;
  // TRUE allows overwriting; without it a second install under the same name would fail.
  DWORD result = WlanSetProfile(handle_, &interface_, flags, xml.c_str(), nullptr, TRUE, nullptr, &reason);
  if (result != 0) return static_cast<int32_t>(result);
  if (!moveFirst) return kNoErr;
  // Position 0 is the top of the preference order. An error here is returned although the profile
  // has already been stored.
  return static_cast<int32_t>(WlanSetProfilePosition(handle_, &interface_, profileName.c_str(), 0, nullptr));
}

// With a null answer this only tests that the profile exists, which DeleteProfile uses. A failure
// can be a Windows error from the lookup or a code from WLANReadProfileAnswer.
int32_t WLANClient::FindProfile(const std::string &name, KVTypeRef *answer) {
  if (name.empty()) return kParamErr;
  std::u16string profileName = Utf8ToUtf16(name);
  LPWSTR xml = nullptr;
  DWORD err = WlanGetProfile(handle_, &interface_, profileName.c_str(), nullptr, &xml, nullptr, nullptr);
  if (err != 0) return static_cast<int32_t>(err);
  std::string text = Utf16ToUtf8(xml);
  WlanFreeMemory(xml);
  if (answer == nullptr) return kNoErr;
  return WLANReadProfileAnswer(text, answer);
}

// Compares the stored profile's security with that of the network in range. kMismatchErr means
// they differ; kNoErr means they agree or the network is not visible, as there is then nothing to
// compare.
int32_t WLANClient::CheckProfileAgainstNetworks(const std::string &name) {
  if (name.empty()) return kParamErr;
  KVOwned answer;
  int32_t err = FindProfile(name, answer.out());
  if (err != kNoErr) return err;
  int64_t mode = NumberAt(answer.get(), C("raWM"), 0);
  bool enterprise = false;
  if (IsWPA(mode)) KVExtractFormatted(answer.get(), &enterprise, "%kC:bool", C("raEA"));
  KVOwned networks(KVArrayCreateStandard());
  if (networks.get() == nullptr) return kNoMemoryErr;
  err = GetVisibleNetworks(networks.get());
  if (err != kNoErr) return err;
  for (int32_t i = 0; i < KVArrayGetCount(networks.get()); ++i) {
    KVTypeRef network = KVArrayGetValueAtIndex(networks.get(), i);
    // GetVisibleNetworks lists a name once, so the first match decides.
    if (WLANSettingsText(network, C("raNm")) != name) continue;
    int64_t visibleMode = NumberAt(network, C("raWM"), 0);
    if (visibleMode != mode) return kMismatchErr;
    bool visibleEnterprise = false;
    KVExtractFormatted(network, &visibleEnterprise, "%kC:bool", C("raEA"));
    // raEA counts for WPA modes only; for open and WEP networks the mode alone decides.
    if (IsWPA(mode) && visibleEnterprise != enterprise) return kMismatchErr;
    return kNoErr;
  }
  return kNoErr;
}

int32_t WLANClient::DeleteProfile(const std::string &name) {
  // A failed lookup counts as nothing to delete, so deleting twice succeeds, and so does an empty
  // name.
  if (FindProfile(name, nullptr) != kNoErr) return kNoErr;
  std::u16string profileName = Utf8ToUtf16(name);
  return static_cast<int32_t>(WlanDeleteProfile(handle_, &interface_, profileName.c_str(), nullptr));
}
