/*
 * Rewrites IPv4 address texts so that they lie in the network of the station's DHCP range.
 * ReadDHCPNetwork supplies the network, and the two walkers hand it with each text to
 * CreateMovedAddress, replacing a text only when a new one comes back. They change the given
 * arrays and dictionaries in place, so a caller that must not alter the session's value passes a
 * copy.
 */
#include "manual/advanced/mapping_readdress.h"

#include <string>

#include "app/layout/layout_ipv4_text.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "station/session/base_station_config_win.h"

namespace {

constexpr uint32_t kNetworkMask = 0xFFFFFF00;

// The moved text of an address outside the network; null when it is not a
// text, not an address or already inside.
KVTypeRef CreateMovedAddress(KVTypeRef text, uint32_t network) {
  if (!KVIsString(text)) return nullptr;
  uint32_t address = 0;
  if (!ParseIPv4Text(KVStringGetCStringPtr(text, kKVStringEncodingUTF8), &address)) return nullptr;
  // Addresses already inside stay untouched.
  if ((address & kNetworkMask) == network) return nullptr;
  const std::string moved = IPv4Text(network | (address & ~kNetworkMask));
  return KVStringCreateWithCString(nullptr, moved.c_str(), kKVStringEncodingUTF8);
}

}  // namespace

bool ReadDHCPNetwork(BaseStationConfigWin *session, uint32_t *network) {
  std::string text;
  uint32_t address = 0;
  // The output is written only on success.
  if (!session || session->GetString(four_char_codes::C("dhBg"), text) != 0 || !ParseIPv4Text(text, &address))
    return false;
  *network = address & kNetworkMask;
  return true;
}

void ReaddressEntryKey(KVTypeRef entries, const char *key, uint32_t network) {
  if (!KVIsArray(entries)) return;
  KVOwned name(KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8));
  for (int32_t i = 0; i < KVArrayGetCount(entries); ++i) {
    KVTypeRef entry = KVArrayGetValueAtIndex(entries, i);
    if (!KVIsDictionary(entry)) continue;
    KVOwned moved(CreateMovedAddress(KVDictionaryGetValue(entry, name.get()), network));
    if (moved.get()) KVDictionarySetValue(entry, name.get(), moved.get());
  }
}

void ReaddressEntryArrays(KVTypeRef entries, const char *key, uint32_t network) {
  if (!KVIsArray(entries)) return;
  KVOwned name(KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8));
  for (int32_t i = 0; i < KVArrayGetCount(entries); ++i) {
    KVTypeRef entry = KVArrayGetValueAtIndex(entries, i);
    KVTypeRef hosts = KVIsDictionary(entry) ? KVDictionaryGetValue(entry, name.get()) : nullptr;
    if (!KVIsArray(hosts)) continue;
    for (int32_t j = 0; j < KVArrayGetCount(hosts); ++j) {
      // Texts are replaced at their own index, so the count the loop tests does not change.
      KVOwned moved(CreateMovedAddress(KVArrayGetValueAtIndex(hosts, j), network));
      if (moved.get()) KVArraySetValueAtIndex(hosts, j, moved.get());
    }
  }
}
