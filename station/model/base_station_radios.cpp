// The radios inside WiFi: which one is the 2.4 GHz and which the 5 GHz radio,
// their WDS and client roles, and the guest virtual access point.
#include <cstring>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "station/catalog/choice_lists_internal.h"
#include "station/common/station_errors.h"
#include "station/model/base_station.h"
#include "station/model/key_paths.h"

using four_char_codes::C;

namespace {

// Reads and extends the radio list stored under "radios" in the WiFi value. Radios and RadioAt
// fetch the list or an entry for the given mode, and the count, band, WDS, client and channel
// queries read members through them. MakeVapPath writes guest paths with a placeholder segment,
// and ResolveGuestVapPath turns that segment into a real array index, adding the guest entry when
// asked. The region lookups at the end read regulatory data instead of radios.
constexpr uint32_t kCodeWiFi = C("WiFi");
// Masks over a radio's phymodes: bits 1 to 3 here, bits 4 and 5 in the next one. They share no
// bit, so a radio with only 0x30 matches just the second.
constexpr uint32_t k2GHzModes = 0x0e;
constexpr uint32_t k5GHzModes = 0x30;
constexpr uint32_t kCapabilityDualBand = C("sbDB");
constexpr int64_t kGuestVapMode = 6;

// The member of a dictionary by its text key; null when missing.
KVTypeRef Member(KVTypeRef dictionary, const char *key) {
  return KVDictionaryGetValueForText(dictionary, key);
}

// The optional present flag lets a caller tell a stored 0 from a member that is missing or is not
// a number.
int64_t NumberMember(KVTypeRef dictionary, const char *key, bool *present = nullptr) {
  int64_t value = 0;
  bool found = KVNumberGetValue(Member(dictionary, key), kKVNumberSInt64Type, &value);
  if (present != nullptr) *present = found;
  return value;
}

// The guest entry as created: not enabled, mode 6, no name, no security.
KVTypeRef CreateGuestVap() {
  KVOwned vap(KVDictionaryCreateStandard());
  if (vap.get() == nullptr) return nullptr;
  KVOwned mode(nullptr), security(nullptr);
  KVLNumberCreate(nullptr, kGuestVapMode, reinterpret_cast<KVNumberRef *>(mode.out()));
  KVLNumberCreate(nullptr, 0, reinterpret_cast<KVNumberRef *>(security.out()));
  KVOwned name(KVStringCreateWithCString(nullptr, "", kKVStringEncodingUTF8));
  // One check covers the three creations above, since a failed one leaves its holder null.
  if (mode.get() == nullptr || security.get() == nullptr || name.get() == nullptr) return nullptr;
  struct Pair {
    const char *key;
    // Borrowed pointers: mode, name and security must stay alive until the loop has stored them.
    KVTypeRef value;
  } pairs[] = {{"Enabled", kKVBooleanFalse}, {"Mode", mode.get()}, {"raNm", name.get()},
               {"raWM", security.get()},     {"raSk", kKVBooleanFalse}};
  for (const Pair &pair : pairs) {
    KVOwned key(KVStringCreateWithCString(nullptr, pair.key, kKVStringEncodingUTF8));
    if (key.get() == nullptr || KVDictionarySetValue(vap.get(), key.get(), pair.value) != 0) return nullptr;
  }
  // Passes the finished dictionary to the caller. The early returns above leave it to the KVOwned,
  // so a partly filled entry never gets out.
  return vap.release();
}

}  // namespace

KVTypeRef BaseStation::Radios(int32_t mode) {
  // The result is found inside the stored WiFi value and is not retained here, so callers must not
  // release it.
  return Member(FindStoredValue(kCodeWiFi, mode), "radios");
}

KVTypeRef BaseStation::RadioAt(int32_t index, int32_t mode) {
  return KVArrayGetValueAtIndex(Radios(mode), index);
}

int32_t BaseStation::GetRadioCount(int32_t mode) {
  KVTypeRef radios = Radios(mode);
  return radios == nullptr ? 0 : KVArrayGetCount(radios);
}

// The first radio with one of the phymodes bits; 0 on a single-radio station
// or when none has them. Reading feat leaves the radio list as it is.
int32_t BaseStation::RadioIndexWithModes(uint32_t bits, int32_t mode) {
  KVTypeRef radios = Radios(mode);
  int32_t count = radios == nullptr ? 0 : KVArrayGetCount(radios);
  // With a single radio, or without the dual-band capability, both bands map to index 0 and
  // phymodes is not read.
  if (count <= 1 || !HasCapability(kCapabilityDualBand)) return 0;
  for (int32_t i = 0; i < count; ++i) {
    // With phymodes 0x06 and 0x30 and the mask 0x30, radio 0 gives 0 and radio 1 gives 0x30, so
    // the result is 1. As 0 is also the fallback, it does not prove that radio 0 has the bits.
    if ((NumberMember(KVArrayGetValueAtIndex(radios, i), "phymodes") & bits) != 0) return i;
  }
  return 0;
}

int32_t BaseStation::Get2GHzRadioIndex(int32_t mode) {
  return RadioIndexWithModes(k2GHzModes, mode);
}

int32_t BaseStation::Get5GHzRadioIndex(int32_t mode) {
  return RadioIndexWithModes(k5GHzModes, mode);
}

int32_t BaseStation::List5GHzRadioIndexes(KVTypeRef array, int32_t mode) {
  if (array == nullptr) return kParamErr;
  int32_t count = GetRadioCount(mode);
  for (int32_t i = 0; i < count; ++i) {
    bool present = false;
    int64_t modes = NumberMember(RadioAt(i, mode), "phymodes", &present);
    // Only a radio known to lack the 5 GHz bits is skipped. One with 0x0e is left out, while one
    // without phymodes is listed.
    if (present && (modes & k5GHzModes) == 0) continue;
    KVNumberRef number = nullptr;
    if (KVLNumberCreate(nullptr, i, &number) != 0) return kNoMemoryErr;
    // Releases this function's own reference after the append. Indexes appended before a failure
    // stay in the caller's array.
    KVOwned owned(number);
    int32_t err = KVArrayAppendValue(array, number);
    if (err != 0) return err;
  }
  return 0;
}

int32_t BaseStation::IsWDSEnabled(bool *enabled, bool *relay, int32_t mode) {
  if (enabled == nullptr || relay == nullptr) return kParamErr;
  *enabled = false;
  *relay = false;
  // For changed values, a missing WiFi value is an error, so the caller can tell "not changed"
  // from "off". In other modes it counts as no radios and gives false for both.
  if (mode == kModeChanged && FindStoredValue(kCodeWiFi, mode) == nullptr) return kAbsentErr;
  int32_t count = GetRadioCount(mode);
  for (int32_t i = 0; i < count; ++i) {
    int64_t flags = NumberMember(RadioAt(i, mode), "wdFl");
    // The first radio with a nonzero wdFl decides both answers: 1 means enabled without relay, 2
    // or 3 means enabled with relay.
    if (flags != 0) {
      *enabled = true;
      *relay = (flags & 2) != 0;
      return 0;
    }
  }
  return 0;
}

int32_t BaseStation::IsClientMode(bool *clientMode, int32_t mode) {
  if (clientMode == nullptr) return kParamErr;
  *clientMode = false;
  int32_t count = GetRadioCount(mode);
  // Stops at the first radio whose raSt is 1. A missing raSt reads as 0 and does not count.
  for (int32_t i = 0; i < count && !*clientMode; ++i) *clientMode = NumberMember(RadioAt(i, mode), "raSt") == 1;
  return 0;
}

bool BaseStation::HasManualChannelRadio(int32_t mode) {
  if (GetRadioCount(mode) != 2 || !HasCapability(kCapabilityDualBand)) return false;
  for (int32_t i = 0; i < 2; ++i) {
    KVTypeRef automatic = Member(RadioAt(i, mode), "raCA");
    // Compared with the shared false object itself, so a radio without raCA does not count as
    // manual.
    if (automatic == kKVBooleanFalse) return true;
  }
  return false;
}

int32_t BaseStation::GetRadioPropertyOrEmpty(const char *name, int32_t radioIndex, KVTypeRef *outValue,
                                             int32_t mode) {
  if (name == nullptr || outValue == nullptr) return kBadArgumentErr;
  std::string path = MakeRadioKeyPrefix(radioIndex) + name;
  int32_t err = GetPropertyAtPath(path.c_str(), outValue, mode);
  // Only a missing value becomes empty text; other errors reach the caller.
  if (err == kAbsentErr) {
    *outValue = KVSTR("");
    return 0;
  }
  return err;
}

int32_t BaseStation::MakeVapPath(const char *settingPath, const char *name, std::string *out) {
  if (settingPath == nullptr || name == nullptr || out == nullptr) return kBadArgumentErr;
  std::string path = settingPath;
  // Cuts the path back to the radio. Both "WiFi.radios.[0].vaps.[1].raNm" and
  // "WiFi.radios.[0].raCh" become "WiFi.radios.[0]", to which the guest segment and name are
  // added. A path without a dot is refused.
  size_t end = path.rfind(".vaps.");
  if (end == std::string::npos) end = path.rfind('.');
  if (end == std::string::npos) return kBadArgumentErr;
  *out = path.substr(0, end) + "." + kGuestVapSegment + "." + name;
  return 0;
}

// With create set, a missing guest entry is added directly inside topValue, so the caller must
// pass a value that may be changed.
int32_t BaseStation::ResolveGuestVapPath(KVTypeRef topValue, const char *keyPath, bool create,
                                         std::string *subPath) {
  if (topValue == nullptr || keyPath == nullptr || subPath == nullptr) return kBadArgumentErr;
  const char *vap = strstr(keyPath, kGuestVapSegment);
  if (vap == nullptr) return kBadArgumentErr;
  std::string radioPath(keyPath, static_cast<size_t>(vap - keyPath));
  size_t firstDot = radioPath.find('.');
  // topValue already stands for the first component, so that is dropped. "WiFi.radios.[0]."
  // becomes "radios.[0].", and the next line removes the last dot.
  radioPath = firstDot == std::string::npos ? std::string() : radioPath.substr(firstDot + 1);
  if (!radioPath.empty() && radioPath.back() == '.') radioPath.pop_back();
  KVTypeRef radio = topValue;
  // With nothing left between the first component and the guest segment, topValue itself is the
  // radio.
  if (!radioPath.empty()) {
    int32_t err = GetValueAtSubPath(topValue, radioPath, &radio);
    if (err != 0) return err;
  }
  if (!KVIsDictionary(radio)) return kTypeErr;

  int32_t index = -1;
  KVTypeRef vaps = Member(radio, "vaps");
  if (vaps == nullptr) {
    // A radio without any vaps list gives kNotFoundErr, while a list without a guest entry gives
    // kAbsentErr below.
    if (!create) return kNotFoundErr;
    KVOwned entry(CreateGuestVap());
    KVOwned array(KVArrayCreateStandard());
    KVOwned key(KVStringCreateWithCString(nullptr, "vaps", kKVStringEncodingUTF8));
    if (entry.get() == nullptr || array.get() == nullptr || key.get() == nullptr) return kNoMemoryErr;
    int32_t err = KVArrayAppendValue(array.get(), entry.get());
    // The list is attached only once it holds the entry, so a failed append leaves the radio
    // unchanged.
    if (err == 0) err = KVDictionarySetValue(radio, key.get(), array.get());
    if (err != 0) return err;
    index = 0;
  } else {
    if (!KVIsArray(vaps)) return kTypeErr;
    int32_t count = KVArrayGetCount(vaps);
    for (int32_t i = 0; i < count && index < 0; ++i) {
      bool present = false;
      if (NumberMember(KVArrayGetValueAtIndex(vaps, i), "Mode", &present) == kGuestVapMode && present) index = i;
    }
    if (index < 0) {
      if (!create) return kAbsentErr;
      KVOwned entry(CreateGuestVap());
      if (entry.get() == nullptr) return kNoMemoryErr;
      int32_t err = KVArrayAppendValue(vaps, entry.get());
      if (err != 0) return err;
      // The count taken before the append is the new entry's index: with two entries present, the
      // new one is at 2.
      index = count;
    }
  }
  size_t star = subPath->find(kGuestVapSegment);
  if (star == std::string::npos) return kBadArgumentErr;
  // The sizeof includes the closing null byte, hence the minus 1. For index 1 the segment in the
  // caller's subPath becomes "vaps.[1]".
  subPath->replace(star, sizeof kGuestVapSegment - 1, "vaps.[" + std::to_string(index) + "]");
  return 0;
}

KVTypeRef BaseStation::GetRegionValue(const char *key) {
  if (key == nullptr) return nullptr;
  KVTypeRef regulatory = choice_lists::RegulatoryData(*this);
  int32_t region = 0;
  // The region comes from the current syRe value. Without regulatory data or a readable region the
  // result is null.
  if (regulatory == nullptr || GetIntProperty(C("syRe"), &region, kModeCurrent) != 0) return nullptr;
  return Member(choice_lists::RegulatoryEntry(regulatory, region), key);
}

bool BaseStation::GetRegionBool(const char *key) {
  KVTypeRef value = GetRegionValue(key);
  // The entry may hold a boolean object or a number; a number counts as true unless it is 0.
  if (KVIsBoolean(value)) return KVBooleanGetValue(value);
  int32_t number = 0;
  return KVNumberGetValue(value, kKVNumberSInt32Type, &number) && number != 0;
}
