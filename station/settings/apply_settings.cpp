/*
 * Turns a dictionary of settings into changes of the station, one key at a time. Each entry passes
 * a chain of filters (importable, supported, offered as a choice, different from the default) and
 * what is left is written by key path, with WiFi split into its members. An entry that is filtered
 * out counts as success, while an error ends the loop and leaves the earlier entries applied. Once
 * all entries are in, the WAN port speed is reconciled with NAT. Discarding empties both change
 * dictionaries and then normalises the profiles again.
 */
#include "station/settings/apply_settings.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "station/catalog/catalog_lookup.h"
#include "station/common/station_errors.h"
#include "station/model/base_station.h"
#include "station/model/base_station_internal.h"
#include "station/model/code_classes.h"
#include "station/model/key_paths.h"
#include "station/model/value_coercion.h"
#include "station/settings/wan_configuration.h"

namespace {

using four_char_codes::C;

constexpr uint32_t kCodeWiFi = C("WiFi");

// The codes of the empty-means-default set that the catalogue does not
// describe; the others carry kPropertyEmptyMeansDefault.
constexpr uint32_t kUndescribedEmptyMeansDefaultCodes[] = {C("6Lfx"), C("gnRo"), C("gnSN"), C("suPR")};

constexpr const char *kWiFiMembers[] = {"radios", "crawl_scan", "band_pref", "join_timeout",
                                        "chan_switch_timeout", "guestnet_intrabss"};

// A string whose characters cannot be read counts as not empty, so it is never replaced by the
// default. A number counts as empty only for usbF.
bool IsEmptyValue(uint32_t code, KVTypeRef value) {
  if (KVIsString(value)) {
    const char *text = KVStringGetCStringPtr(value, kKVStringEncodingUTF8);
    if (text == nullptr) return false;
    return text[0] == '\0' || strcmp(text, "0.0.0.0") == 0 || strcmp(text, "00:00:00:00:00:00") == 0 ||
           strcmp(text, "::") == 0;
  }
  int32_t number = 0;
  return code == C("usbF") && KVNumberGetValue(value, kKVNumberSInt32Type, &number) && number == 0;
}

// A code without a catalogue descriptor counts as not settings-only and is then judged by
// IsSupportedCode.
bool IsSettingsOnly(uint32_t code) {
  const PropertyDescriptor *descriptor = nullptr;
  return Catalog_GetDescriptor(code, &descriptor) == 0 && (descriptor->flags & kPropertySettingsOnly) != 0;
}

// Settings-only codes are judged by the capability the catalogue requires, where 0 means none is
// needed. WiFi passes without a check.
bool ShouldApply(BaseStation &station, uint32_t code) {
  if (IsSettingsOnly(code)) {
    uint32_t capability = Catalog_GetRequiredCapability(code);
    return capability == 0 || station.HasCapability(capability);
  }
  return code == kCodeWiFi || station.IsSupportedCode(code);
}

// Members outside kWiFiMembers are ignored and absent ones skipped. The radios go to
// ApplyRadioSettings along with the whole settings dictionary; the rest are written under paths
// such as WiFi.band_pref. The first error stops the walk, with earlier members already set.
int32_t ApplyWiFi(BaseStation &station, KVTypeRef settings, KVTypeRef wifi) {
  if (!KVIsDictionary(wifi)) return kBadArgumentErr;
  for (const char *member : kWiFiMembers) {
    KVOwned key(CreateKeyString(member));
    if (key.get() == nullptr) return kObjectErr;
    KVTypeRef value = KVDictionaryGetValue(wifi, key.get());
    if (value == nullptr) continue;
    int32_t err = strcmp(member, "radios") == 0
                      ? station.ApplyRadioSettings(settings, value)
                      : station.SetPropertyAtPath((std::string("WiFi.") + member).c_str(), value, kModeCurrent);
    if (err != 0) return err;
  }
  return 0;
}

// One setting; 0 also when it is skipped.
int32_t ApplyOne(BaseStation &station, KVTypeRef settings, uint32_t code, KVTypeRef value, bool importableOnly) {
  if (importableOnly && !IsImportableCode(station, code)) return 0;
  if (!ShouldApply(station, code)) return 0;
  std::string keyPath = PropertyCodeToString(code);
  if (IsRadioProperty(code)) keyPath = kRadioKeyPrefix + keyPath;

  KVOwned number;
  if (Catalog_EditorKindOf(code) == EditorKind::PopupList) {
    int32_t chosen = 0;
    if (!KVIsNumber(value) || !KVNumberGetValue(value, kKVNumberSInt32Type, &chosen)) {
      return kBadArgumentErr;
    }
    if (code == C("waCV")) {
      // Clears bits 15 and 16, so 0x18300 becomes 0x300. The new number replaces value and is
      // therefore what gets written below; its owner, number, lives until the function returns.
      chosen &= ~0x18000;
      KVNumberRef made = nullptr;
      if (KVLNumberCreate(nullptr, chosen, &made) != 0 || made == nullptr) return kObjectErr;
      *number.out() = made;
      value = made;
    }
    // Of waCV only the method is a choice; the other bits are the station's.
    const int32_t offered = code == C("waCV") ? ConfigureMethodOf(chosen) : chosen;
    // A choice this station does not offer is skipped without an error, so one such value does not
    // stop the remaining settings.
    if (!station.IsValueInChoiceList(keyPath.c_str(), offered, kModeCurrent)) return 0;
  }

  KVOwned defaultValue;
  // An empty value of an empty-means-default code is replaced by the default and still written.
  // Any other value equal to the default is skipped, leaving the station as it is. If no default
  // can be made, the value is written unchanged.
  if (!IsSettingsOnly(code) && station.CreateDefaultValue(keyPath.c_str(), defaultValue.out()) == 0 &&
      defaultValue.get() != nullptr) {
    if (IsEmptyMeansDefaultCode(code) && IsEmptyValue(code, value)) {
      value = defaultValue.get();
    } else if (KVEqual(value, defaultValue.get())) {
      return 0;
    }
  }

  if (code == kCodeWiFi) return ApplyWiFi(station, settings, value);
  return station.SetPropertyAtPath(keyPath.c_str(), value, kModeCurrent);
}

}  // namespace

bool IsEmptyMeansDefaultCode(uint32_t code) {
  if (Catalog_HasAttributes(code, kPropertyEmptyMeansDefault)) return true;
  for (uint32_t candidate : kUndescribedEmptyMeansDefaultCodes) {
    if (candidate == code) return true;
  }
  return false;
}

int32_t ClearWANPortSpeedWithoutNAT(BaseStation &station) {
  if (!station.HasCapability(C("SDuW"))) return 0;
  bool nat = false;
  int32_t speed = 0;
  if (station.GetBoolProperty(C("raNA"), &nat, kModeCurrent) != 0 || nat) return 0;
  // Only the low four bits decide, but the whole value is cleared: 0x13 becomes 0, while 0x10
  // stays.
  if (station.GetIntProperty(C("waSD"), &speed, kModeCurrent) != 0 || (speed & 0xf) == 0) return 0;
  return station.SetIntProperty(C("waSD"), 0, kModeCurrent);
}

int32_t BaseStation::ApplySettings(KVTypeRef settings, bool importableOnly) {
  if (!KVIsDictionary(settings)) return kBadArgumentErr;
  KVTypeRef *keys = nullptr;
  KVTypeRef *values = nullptr;
  int32_t count = 0;
  if (KVLDictionaryCopyKeysAndValues(settings, &keys, &values, &count) != 0) return kObjectErr;
  int32_t err = 0;
  for (int32_t i = 0; i < count && err == 0; ++i) {
    if (keys[i] == nullptr || values[i] == nullptr) {
      err = kAbsentErr;
      break;
    }
    uint32_t code = KeyPathGetCode(keys[i]);
    if (code == 0) break;
    err = ApplyOne(*this, settings, code, values[i], importableOnly);
  }
  free(keys);
  free(values);
  if (err != 0) return err;
  // Runs after the loop because raNA and waSD can come in either order, and the check needs the
  // final value of both.
  return ClearWANPortSpeedWithoutNAT(*this);
}

int32_t BaseStation::DiscardChanges() {
  // The dictionaries are emptied before the profiles are normalised, so whatever that step changes
  // is not wiped along with the user's changes. The scope marks those changes as the program's
  // own.
  KVDictionaryRemoveAllValues(changedValues);
  KVDictionaryRemoveAllValues(programChanges);
  if (HasCapability(C("Prof"))) {
    ClearProfileFlags();
    ProgramChangeScope own(this);
    NormaliseProfiles(false);
  }
  refreshRadioAddress = false;
  return 0;
}
