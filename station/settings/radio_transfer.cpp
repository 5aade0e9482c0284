/*
 * Carries radio settings from a source with one or two radios onto a station with one or two, and
 * separately checks radio values against what the station offers. Source and station radios are
 * first paired by band, then each supported radio property is copied, converted or left out
 * according to the two counts; the access points follow last. Changes go to the station's current
 * values one property path at a time, so an error leaves the earlier ones in place. Two small
 * queries on the guest network and the clock complete the set.
 */
#include "station/settings/radio_transfer.h"

#include <string>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "station/catalog/catalog_lookup.h"
#include "station/catalog/choice_lists.h"
#include "station/common/station_errors.h"
#include "station/model/base_station.h"
#include "station/model/base_station_internal.h"
#include "station/model/code_classes.h"
#include "station/model/key_paths.h"
#include "station/model/supported_codes.h"
#include "station/settings/guest_network_secrets.h"

namespace {

using four_char_codes::C;

constexpr int64_t k2GHzModes = 0x0e;

KVTypeRef Member(KVTypeRef dictionary, const char *key) {
  if (!KVIsDictionary(dictionary)) return nullptr;
  KVOwned keyObject(CreateKeyString(key));
  return keyObject.get() == nullptr ? nullptr : KVDictionaryGetValue(dictionary, keyObject.get());
}

bool Is5GHzSourceMode(int32_t mode) {
  return mode == 4 || mode == 5 || mode == 8;
}

// The first source radio whose phymodes include 2.4 GHz; 0 for one radio or
// when none does.
int32_t Source2GHzIndex(KVTypeRef radios) {
  int32_t count = KVArrayGetCount(radios);
  if (count <= 1) return 0;
  for (int32_t i = 0; i < count; ++i) {
    int64_t modes = 0;
    // phymodes is tested as a bit mask: 0x06 shares bits with 0x0e and counts, 0x10 does not. A
    // radio without the number is passed over.
    if (KVNumberGetValue(Member(KVArrayGetValueAtIndex(radios, i), "phymodes"), kKVNumberSInt64Type, &modes) &&
        (modes & k2GHzModes) != 0) {
      return i;
    }
  }
  return 0;
}

int32_t WriteRadioValue(BaseStation &station, int32_t radio, uint32_t code, KVTypeRef value) {
  std::string path;
  MakeRadioKeyPath(&path, radio, code);
  return station.SetPropertyAtPath(path.c_str(), value, kModeCurrent);
}

int32_t WriteRadioNumber(BaseStation &station, int32_t radio, uint32_t code, int32_t number) {
  std::string path;
  MakeRadioKeyPath(&path, radio, code);
  return station.SetIntAtPath(path.c_str(), number, kModeCurrent);
}

int32_t SourceRadioMode(KVTypeRef radio) {
  // A radio without raMd keeps this 0, which Is5GHzSourceMode does not take for 5 GHz.
  int32_t mode = 0;
  KVNumberGetValue(Member(radio, "raMd"), kKVNumberSInt32Type, &mode);
  return mode;
}

// True when the property at the path has a choice list on this station.
bool HasChoiceList(BaseStation &station, const char *keyPath) {
  KVOwned list;
  return Catalog_GetChoiceList(station, keyPath, list.out(), true) == 0 && list.get() != nullptr;
}

}  // namespace

int32_t ConvertMulticastRate(uint32_t code, bool sourceIs5GHz, bool target5GHz, int32_t sourceRate,
                             int32_t *outRate) {
  if (outRate == nullptr || code != C("raMu") || Catalog_EditorKindOf(code) != EditorKind::PopupList) {
    return kBadArgumentErr;
  }
  // The rate for source values named in no branch below. Results come from 6, 18 and 36 for a 5
  // GHz target and from 2, 85 and 17 for 2.4 GHz, so a rate can change even within one band: 6
  // from a 2.4 GHz source becomes 85 on a 2.4 GHz target.
  int32_t rate = target5GHz ? 6 : 2;
  if (sourceIs5GHz) {
    if (sourceRate == 9 || sourceRate == 17 || sourceRate == 18) rate = target5GHz ? 18 : 85;
    if (sourceRate == 24 || sourceRate == 36) rate = target5GHz ? 36 : 17;
  } else {
    if (sourceRate == 6 || sourceRate == 85) rate = target5GHz ? 18 : 85;
    if (sourceRate == 9 || sourceRate == 17 || sourceRate == 18 || sourceRate == 24 || sourceRate == 36) {
      rate = target5GHz ? 36 : 17;
    }
  }
  *outRate = rate;
  return 0;
}

int32_t BaseStation::ApplyRadioSettings(KVTypeRef settings, KVTypeRef sourceRadios) {
  (void)settings;
  if (!KVIsArray(sourceRadios)) return kBadArgumentErr;
  int32_t sourceCount = KVArrayGetCount(sourceRadios);
  int32_t stationCount = GetRadioCount();
  // Other radio counts are no error: the call reports success and writes nothing.
  if (sourceCount < 1 || sourceCount > 2 || stationCount < 1 || stationCount > 2) return 0;
  int32_t source2GHz = Source2GHzIndex(sourceRadios);
  int32_t station2GHz = Get2GHzRadioIndex();
  // With two radios the other index is 1 minus this one; with one radio both names mean the same
  // one.
  int32_t station5GHz = stationCount == 2 ? 1 - station2GHz : station2GHz;
  KVTypeRef sourceRadio = KVArrayGetValueAtIndex(sourceRadios, source2GHz);
  KVTypeRef otherSource = KVArrayGetValueAtIndex(sourceRadios, sourceCount == 2 ? 1 - source2GHz : source2GHz);

  for (const SupportedCodeRow &row : kSupportableCodes) {
    uint32_t code = row.code;
    if (!IsRadioProperty(code)) continue;
    std::string name = code == C("wdLs") ? "legacywds" : PropertyCodeToString(code);
    KVTypeRef value = Member(sourceRadio, name.c_str());
    int32_t err = 0;
    // One value for all station radios. A single-radio station takes it from the radio
    // Source2GHzIndex picked, even when the source has two.
    if (stationCount == 1 || IsRadioOnlyProperty(code) || (sourceCount == 1 && IsBandProperty(code))) {
      if (value == nullptr) continue;
      for (int32_t radio = 0; radio < stationCount && err == 0; ++radio) {
        err = WriteRadioValue(*this, radio, code, value);
      }
    } else if (sourceCount == 2) {
      // Two radios on both sides: band goes to band, and a value missing in the source leaves that
      // station radio as it is.
      KVTypeRef otherValue = Member(otherSource, name.c_str());
      if (value != nullptr) err = WriteRadioValue(*this, station2GHz, code, value);
      if (err == 0 && otherValue != nullptr) err = WriteRadioValue(*this, station5GHz, code, otherValue);
    } else if (value == nullptr) {
      continue;
    } else if (code == C("raWC")) {
      // One source radio meets two station radios in this and the following branches. raWC goes to
      // the 5 GHz radio alone, and just when the source ran in mode 5 or 8 and the region sets
      // ht40_5GHz.
      int32_t mode = SourceRadioMode(sourceRadio);
      if ((mode == 5 || mode == 8) && GetRegionBool("ht40_5GHz")) {
        err = WriteRadioValue(*this, station5GHz, code, value);
      }
    } else if (IsWDSProperty(code)) {
      err = WriteRadioValue(*this, station2GHz, code, value);
    } else if (code == C("raMu")) {
      int32_t rate = 0;
      if (!KVNumberGetValue(value, kKVNumberSInt32Type, &rate)) return kSizeErr;
      // A source with raMd 5 and raMu 24 gives 17 to the 2.4 GHz radio and 36 to the 5 GHz one.
      bool sourceIs5GHz = Is5GHzSourceMode(SourceRadioMode(sourceRadio));
      for (int32_t radio : {station2GHz, station5GHz}) {
        int32_t converted = 0;
        err = ConvertMulticastRate(code, sourceIs5GHz, radio == station5GHz, rate, &converted);
        if (err == 0) err = WriteRadioNumber(*this, radio, code, converted);
        if (err != 0) break;
      }
    } else if (code == C("raCh") && Catalog_EditorKindOf(C("bsRC")) == EditorKind::PopupList) {
      int32_t channel = 0;
      if (!KVNumberGetValue(value, kKVNumberSInt32Type, &channel)) return kSizeErr;
      for (int32_t radio = 0; radio < stationCount && err == 0; ++radio) {
        std::string listPath;
        MakeRadioKeyPath(&listPath, radio, C("bsRC"));
        // The channel reaches just the radios whose bsRC list holds it; a radio without it keeps
        // its own, and that is no error.
        if (IsValueInChoiceList(listPath.c_str(), channel, 1)) err = WriteRadioValue(*this, radio, code, value);
      }
    }
    if (err != 0) return err;
  }

  KVTypeRef vaps = Member(sourceRadio, "vaps");
  if (vaps == nullptr) return 0;
  // A guest network without its secrets keeps the station's own.
  KVTypeRef stationVaps = nullptr;
  // A failed read does not stop the transfer: with null the guest network is carried over without
  // added secrets.
  if (GetPropertyAtPath((MakeRadioKeyPrefix(station2GHz) + "vaps").c_str(), &stationVaps, kModeCurrent) != 0) {
    stationVaps = nullptr;
  }
  KVOwned kept, guestPassword;
  // Done before the writes below, which replace the very vaps that stationVaps was read from.
  int32_t err = VapsKeepingStationSecrets(vaps, stationVaps, kept.out(), guestPassword.out());
  for (int32_t radio = 0; radio < stationCount && err == 0; ++radio) {
    err = SetPropertyAtPath((MakeRadioKeyPrefix(radio) + "vaps").c_str(), kept.get(), kModeCurrent);
  }
  // The guest network's key made again for the name the source gives it.
  for (int32_t radio = 0; radio < stationCount && err == 0 && guestPassword.get() != nullptr; ++radio) {
    // Comes after the vaps, so that the new network name is in place when the password is set.
    err = SetPropertyAtPath((MakeRadioKeyPrefix(radio) + "bsGP").c_str(), guestPassword.get(), kModeCurrent);
  }
  return err;
}

int32_t BaseStation::ValidateRadioModes() {
  if (HasCapability(C("sbDB"))) {
    std::string path = std::string(kRadioKeyPrefix) + "bsSM";
    int32_t security = 0;
    // A bsSM of 2 or 3 missing from its choice list becomes 8; other values, and a failed read,
    // are left alone.
    if (GetIntAtPath(path.c_str(), &security, kModeCurrent) == 0 && (security == 2 || security == 3) &&
        !IsValueInChoiceList(path.c_str(), security, 1)) {
      int32_t err = SetIntAtPath(path.c_str(), 8, kModeCurrent);
      if (err != 0) return err;
    }
  }
  int32_t count = GetRadioCount();
  for (int32_t radio = 0; radio < count; ++radio) {
    for (uint32_t code : {C("raMd"), C("raMu")}) {
      std::string path;
      MakeRadioKeyPath(&path, radio, code);
      KVTypeRef value = nullptr;
      int32_t err = GetPropertyAtPath(path.c_str(), &value, kModeCurrent);
      if (err != 0) return err;
      if (value == nullptr) return kAbsentErr;
      int32_t number = 0;
      if (!KVNumberGetValue(value, kKVNumberSInt32Type, &number)) return kBadArgumentErr;
      // A property without a list on this station has nothing to be checked against.
      if (!HasChoiceList(*this, path.c_str()) || IsValueInChoiceList(path.c_str(), number, 1)) continue;
      KVTypeRef device = nullptr;
      // An unlisted raMd or raMu goes back to the value the device itself reports.
      err = GetPropertyAtPath(path.c_str(), &device, kModeDevice);
      if (err != 0) return err;
      // Holds a reference of its own, so the value lives through the set whatever becomes of the
      // stored one.
      KVOwned kept(KVRetain(device));
      err = SetPropertyAtPath(path.c_str(), kept.get(), kModeCurrent);
      if (err != 0) return err;
    }
  }
  return 0;
}

bool BaseStation::IsGuestNetworkEnabled() {
  if (!HasCapability(C("GstN"))) return false;
  bool enabled = true;
  // Without the capability the answer is false, but when bsGE cannot be read it is true: enabled
  // is the assumed state.
  return GetBoolAtPath((std::string(kRadioKeyPrefix) + "bsGE").c_str(), &enabled, kModeCurrent) != 0 || enabled;
}

bool BaseStation::IsClockUnset() {
  // The -1 start and the error test keep a clock that cannot be read from passing as unset; it
  // takes a value read as 0.
  int32_t clock = -1;
  return GetIntProperty(C("ctim"), &clock, kModeCurrent) == 0 && clock == 0;
}
