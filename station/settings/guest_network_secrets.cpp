/*
 * Fills the gaps in a guest network taken from elsewhere with the secrets the station already
 * holds. The source's access points are deep-copied, the guest entry is looked up in both the copy
 * and the station's list, and what is missing moves from the second into the first. The source and
 * the station's list are just read; once the arguments pass, both outputs are cleared, then set
 * when the merge has succeeded.
 */
#include "station/settings/guest_network_secrets.h"

#include <vector>

#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "station/common/station_errors.h"
#include "station/model/base_station_internal.h"
#include "station/model/code_classes.h"
#include "station/model/key_paths.h"

namespace {

constexpr int64_t kGuestVapMode = 6;

KVTypeRef Member(KVTypeRef dictionary, const char *key) {
  KVOwned keyString(CreateKeyString(key));
  return keyString.get() == nullptr ? nullptr : KVDictionaryGetValue(dictionary, keyString.get());
}

// The -1 start matches no mode or security value tested here, so a member that fills nothing in
// counts neither as a guest entry nor as a secured one.
int64_t NumberMember(KVTypeRef dictionary, const char *key) {
  int64_t value = -1;
  KVNumberGetValue(Member(dictionary, key), kKVNumberSInt64Type, &value);
  return value;
}

// The first guest entry of the access points; null when there is none.
KVTypeRef GuestEntry(KVTypeRef vaps) {
  for (int32_t i = 0; i < KVArrayGetCount(vaps); ++i) {
    KVTypeRef entry = KVArrayGetValueAtIndex(vaps, i);
    if (KVIsDictionary(entry) && NumberMember(entry, "Mode") == kGuestVapMode) return entry;
  }
  return nullptr;
}

// Secured (WPA, WPA2) but without a password or key of its own.
bool LacksItsPassword(KVTypeRef entry) {
  int64_t kind = NumberMember(entry, "raWM");
  return (kind == 4 || kind == 5) && Member(entry, "raCr") == nullptr && Member(entry, "raWE") == nullptr;
}

// The station's secret members that entry lacks, laid into entry; its
// password and key only when takePassword is set.
int32_t AddMissingSecrets(KVTypeRef entry, KVTypeRef stationEntry, bool takePassword) {
  int32_t count = KVDictionaryGetCount(stationEntry);
  std::vector<KVTypeRef> keys(static_cast<size_t>(count > 0 ? count : 0));
  std::vector<KVTypeRef> values(keys.size());
  if (!keys.empty()) KVDictionaryGetKeysAndValues(stationEntry, keys.data(), values.data());
  for (size_t i = 0; i < keys.size(); ++i) {
    uint32_t code = KeyPathGetCode(keys[i]);
    // An entry holding just one of raCr and raWE gets neither from the station, so its own half is
    // not paired with a foreign one.
    if (!IsSecretProperty(code) || (IsRadioSecretProperty(code) && !takePassword) ||
        KVDictionaryContainsKey(entry, keys[i])) {
      continue;
    }
    int32_t err = KVDictionarySetValue(entry, keys[i], values[i]);
    if (err != 0) return err;
  }
  return 0;
}

}  // namespace

int32_t VapsKeepingStationSecrets(KVTypeRef sourceVaps, KVTypeRef stationVaps, KVTypeRef *outVaps,
                                  KVTypeRef *outGuestPassword) {
  if (!KVIsArray(sourceVaps) || outVaps == nullptr || outGuestPassword == nullptr) return kParamErr;
  *outVaps = nullptr;
  *outGuestPassword = nullptr;
  KVOwned vaps;
  if (KVLCreateDeepCopy(sourceVaps, vaps.out()) != 0) return kNoMemoryErr;
  KVTypeRef guest = GuestEntry(vaps.get());
  KVTypeRef stationGuest = GuestEntry(stationVaps);
  KVOwned password;
  if (guest != nullptr && stationGuest != nullptr) {
    // Must be asked before the merge: once the station's password is laid in, the entry no longer
    // lacks one and the answer would be false.
    const bool takePassword = LacksItsPassword(guest);
    int32_t err = AddMissingSecrets(guest, stationGuest, takePassword);
    if (err != 0) return err;
    // With takePassword set the entry had no raCr before, so one found now came from the station;
    // it is retained to outlive the copy.
    if (takePassword && Member(guest, "raCr") != nullptr) password.reset(KVRetain(Member(guest, "raCr")));
  }
  *outVaps = vaps.release();
  *outGuestPassword = password.release();
  return 0;
}
