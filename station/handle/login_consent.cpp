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

KVTypeRef CopyStored() {
  Prefs_AppSynchronize(KVSTR(kProgramPreferencesDomain));
  return Prefs_CopyAppValue(kConsentKey, KVSTR(kProgramPreferencesDomain));
}

}  // namespace

bool LoginConsent_IsStored(const uint8_t mac[6]) {
  if (mac == nullptr || IsZero(mac)) return false;
  KVOwned stored(CopyStored());
  KVOwned key(MACKey(mac));
  if (!KVIsDictionary(stored.get()) || key.get() == nullptr) return false;
  return KVDictionaryGetValue(stored.get(), key.get()) == kKVBooleanTrue;
}

int32_t LoginConsent_Store(const uint8_t mac[6], bool consent) {
  if (mac == nullptr || IsZero(mac)) return kParamErr;
  RegHiveLock lock(HKEY_CURRENT_USER);  // other windows store theirs too
  KVOwned stored(CopyStored());
  KVOwned stations(KVIsDictionary(stored.get()) ? KVCreateDeepCopy(nullptr, stored.get())
                                                : KVDictionaryCreateStandard());
  KVOwned key(MACKey(mac));
  if (stations.get() == nullptr || key.get() == nullptr) return kNoMemoryErr;
  int32_t err = consent ? KVDictionarySetValue(stations.get(), key.get(), kKVBooleanTrue)
                        : KVDictionaryRemoveValue(stations.get(), key.get());
  if (err != 0) return err;
  err = Prefs_SetAppValue(kConsentKey, stations.get(), KVSTR(kProgramPreferencesDomain));
  Prefs_AppSynchronize(KVSTR(kProgramPreferencesDomain));
  return err;
}

uint32_t LoginConsent_SessionOptions(uint32_t options, int32_t productId, bool consent) {
  options &= ~uint32_t{kWCPSessionSecureOnly | kWCPSessionOlderOnly};
  if (!consent) return options | kWCPSessionSecureOnly;
  if (LogsInByExchangeOnly(productId)) return options | kWCPSessionOlderOnly;
  return options;
}
