#include "station/handle/login_consent.h"

#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "core/stores/prefs.h"
#include "core/text/text_hex.h"
#include "platform/registry/registry.h"
#include "station/wcp/wcp_session.h"

namespace {

constexpr size_t kMACBytes = 6;
KVStringRef const kConsentKey = KVSTR("dont-warn-user-less-secure-config");
KVStringRef const kSecureLoginKey = KVSTR("stations-logged-in-securely");

// Products that offer the older exchange only.
bool LogsInByExchangeOnly(int32_t productId) {
  return productId == 3 || productId == 102;
}

bool IsZero(const uint8_t mac[6]) {
  for (size_t i = 0; i < kMACBytes; ++i) {
    if (mac[i] != 0) return false;
  }
  return true;
}

// The MAC's text as a new string; null when out of memory.
KVTypeRef MACKey(const uint8_t mac[6]) {
  char text[3 * kMACBytes];
  return KVStringCreateWithCString(nullptr, MACAddressToText(mac, kMACBytes, text), kKVStringEncodingUTF8);
}

KVTypeRef CopyStored(KVStringRef key) {
  Prefs_AppSynchronize(KVSTR(kProgramPreferencesDomain));
  return Prefs_CopyAppValue(key, KVSTR(kProgramPreferencesDomain));
}

// Whether the preference key (a dictionary of MAC texts) holds true for mac.
bool IsMarked(KVStringRef key, const uint8_t mac[6]) {
  if (mac == nullptr || IsZero(mac)) return false;
  KVOwned stored(CopyStored(key));
  KVOwned text(MACKey(mac));
  if (!KVIsDictionary(stored.get()) || text.get() == nullptr) return false;
  return KVDictionaryGetValue(stored.get(), text.get()) == kKVBooleanTrue;
}

// Sets or removes mac's mark in the preference key; the other stations keep
// theirs, and a value of another form is replaced.
int32_t Mark(KVStringRef key, const uint8_t mac[6], bool marked) {
  if (mac == nullptr || IsZero(mac)) return kParamErr;
  RegHiveLock lock(HKEY_CURRENT_USER);  // other windows store theirs too
  KVOwned stored(CopyStored(key));
  KVOwned stations(KVIsDictionary(stored.get()) ? KVCreateDeepCopy(nullptr, stored.get())
                                                : KVDictionaryCreateStandard());
  KVOwned text(MACKey(mac));
  if (stations.get() == nullptr || text.get() == nullptr) return kNoMemoryErr;
  int32_t err = marked ? KVDictionarySetValue(stations.get(), text.get(), kKVBooleanTrue)
                       : KVDictionaryRemoveValue(stations.get(), text.get());
  if (err != 0) return err;
  err = Prefs_SetAppValue(key, stations.get(), KVSTR(kProgramPreferencesDomain));
  Prefs_AppSynchronize(KVSTR(kProgramPreferencesDomain));
  return err;
}

}  // namespace

bool LoginConsent_IsStored(const uint8_t mac[6]) {
  return IsMarked(kConsentKey, mac) && !LoginConsent_HasLoggedInSecurely(mac);
}

int32_t LoginConsent_Store(const uint8_t mac[6], bool consent) { return Mark(kConsentKey, mac, consent); }

bool LoginConsent_HasLoggedInSecurely(const uint8_t mac[6]) { return IsMarked(kSecureLoginKey, mac); }

int32_t LoginConsent_NoteSecureLogin(const uint8_t mac[6]) {
  if (LoginConsent_HasLoggedInSecurely(mac)) return 0;
  return Mark(kSecureLoginKey, mac, true);
}

uint32_t LoginConsent_SessionOptions(uint32_t options, int32_t productId, bool consent) {
  options &= ~uint32_t{kWCPSessionSecureOnly | kWCPSessionOlderOnly};
  if (!consent) return options | kWCPSessionSecureOnly;
  if (LogsInByExchangeOnly(productId)) return options | kWCPSessionOlderOnly;
  return options;
}
