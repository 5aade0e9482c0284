#include "station/validation/text_characters.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "station/catalog/catalog_lookup.h"
#include "station/model/base_station.h"
#include "station/model/base_station_internal.h"
#include "station/model/code_classes.h"
#include "station/model/key_paths.h"
#include "station/validation/validation.h"
#include "station/validation/validation_support.h"

namespace {

using four_char_codes::C;

constexpr int64_t kGuestVapMode = 6;

// Members of the guest network that a setting of the guest network presents
// (checked, for every radio, through that setting's getter).
struct GuestMember {
  uint32_t setting;
  uint32_t member;
};
constexpr GuestMember kGuestMembers[] = {{C("bsGN"), C("raNm")}, {C("bsGP"), C("raCr")}};

uint32_t GuestMemberShownBy(uint32_t setting) {
  for (const GuestMember &guest : kGuestMembers) {
    if (guest.setting == setting) return guest.member;
  }
  return 0;
}

bool IsShownByGuestSetting(uint32_t member) {
  for (const GuestMember &guest : kGuestMembers) {
    if (guest.member == member) return true;
  }
  return false;
}

// A control character (C0 or DEL) that the text may not hold.
bool HoldsRefusedControl(std::string_view text, bool lineBreaksAllowed) {
  for (unsigned char c : text) {
    if (lineBreaksAllowed && (c == '\t' || c == '\n' || c == '\r')) continue;
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

bool IsGuestNetwork(KVTypeRef accessPoint) {
  int64_t mode = 0;
  KVTypeRef value = KVDictionaryGetValue(accessPoint, KVSTR("Mode"));
  return KVIsNumber(value) && KVNumberGetValue(value, kKVNumberSInt64Type, &mode) && mode == kGuestVapMode;
}

// How a text found at a place counts.
enum class Standing {
  kShown,   // a setting of the program shows it, where the user corrects it
  kHidden,  // no setting shows it: refused unless the station keeps it
  kKept,    // the station keeps it, as read (or the opened file holds it)
};

// The places of one code's values, looked at one by one.
class TextPlaces {
 public:
  TextPlaces(uint32_t code, const PropertyDescriptor &descriptor)
      : code_(code),
        radioCode_(IsRadioProperty(code)),
        shownByGuestSetting_(IsShownByGuestSetting(code)),
        lineBreaksAllowed_((descriptor.attributes & kPropertyLineBreaksAllowed) != 0),
        key_(CreateKeyString(PropertyCodeToString(code))) {
    uint32_t guestMember = GuestMemberShownBy(code);
    if (guestMember != 0) guestMemberKey_.reset(CreateKeyString(PropertyCodeToString(guestMember)));
  }

  // A text shown by a setting, or a hidden one the station does not keep.
  bool refused() const {
    if (refused_) return true;
    for (const std::string &text : hidden_) {
      if (kept_.count(text) == 0) return true;
    }
    return false;
  }

  // A text, or data: the wire form of a text (a passphrase in the WiFi of a
  // profile).
  void Look(KVTypeRef value, Standing standing) {
    if (KVIsString(value)) {
      const char *text = KVStringGetCStringPtr(value, kKVStringEncodingUTF8);
      if (text != nullptr) Note(std::string_view(text), standing);
    } else if (KVIsData(value)) {
      Note(std::string_view(reinterpret_cast<const char *>(KVDataGetBytePtr(value)),
                            static_cast<size_t>(KVDataGetLength(value))),
           standing);
    }
  }

  // The station's current value at a key path, as the validators read it.
  void LookAtPath(BaseStation &station, const std::string &keyPath) {
    std::string text;
    if (ReadPathString(station, keyPath.c_str(), &text) == 0) Note(text, Standing::kShown);
  }

  // The current settings.
  void LookInStation(BaseStation &station) {
    if (!radioCode_) LookAtPath(station, PropertyCodeToString(code_));
    for (int32_t i = 0, radios = station.GetRadioCount(); radioCode_ && i < radios; ++i) {
      LookAtPath(station, MakeRadioKeyPath(i, code_));
    }
    KVTypeRef wifi = nullptr;
    if (station.GetProperty(C("WiFi"), &wifi, kModeCurrent) == 0) {
      LookInRadios(wifi, false, Standing::kShown, Standing::kHidden);
    }
  }

  // What the station keeps of the code outside its profiles: flat, and in
  // the radios and access points of its WiFi.
  void LookInStationAsRead(BaseStation &station) {
    KVTypeRef value = nullptr;
    if (station.GetProperty(code_, &value, kModeDevice) == 0) Look(value, Standing::kKept);
    KVTypeRef wifi = nullptr;
    if (station.GetProperty(C("WiFi"), &wifi, kModeDevice) == 0) {
      LookInRadios(wifi, true, Standing::kKept, Standing::kKept);
    }
  }

  // The code flat in a profile, and in the radios of its WiFi; no setting
  // shows a profile's texts unless it is the active one.
  void LookInProfile(KVTypeRef profile, Standing standing) {
    if (!KVIsDictionary(profile)) return;
    Look(KVDictionaryGetValue(profile, key_.get()), standing);
    LookInRadios(KVDictionaryGetValue(profile, KVSTR("WiFi")), true, standing, standing);
  }

 private:
  void Note(std::string_view text, Standing standing) {
    if (!HoldsRefusedControl(text, lineBreaksAllowed_)) return;
    switch (standing) {
      case Standing::kShown: refused_ = true; break;
      case Standing::kHidden: hidden_.emplace_back(text); break;
      case Standing::kKept: kept_.emplace(text); break;
    }
  }

  // The access points of each radio of a WiFi value, and with radiosToo the
  // radios' own members. (The guest settings are radio codes too.) shown is
  // the standing of the guest network's members that a guest setting
  // presents, hidden that of every other member of an access point.
  void LookInRadios(KVTypeRef wifi, bool radiosToo, Standing shown, Standing hidden) {
    if (!radioCode_) return;
    KVTypeRef radios = KVDictionaryGetValue(wifi, KVSTR("radios"));
    for (int32_t i = 0; i < KVArrayGetCount(radios); ++i) {
      KVTypeRef radio = KVArrayGetValueAtIndex(radios, i);
      if (radiosToo) Look(KVDictionaryGetValue(radio, key_.get()), shown);
      KVTypeRef accessPoints = KVDictionaryGetValue(radio, KVSTR("vaps"));
      for (int32_t j = 0; j < KVArrayGetCount(accessPoints); ++j) {
        LookInAccessPoint(KVArrayGetValueAtIndex(accessPoints, j), shown, hidden);
      }
    }
  }

  void LookInAccessPoint(KVTypeRef accessPoint, Standing shown, Standing hidden) {
    bool guest = IsGuestNetwork(accessPoint);
    if (guest && guestMemberKey_.get() != nullptr) {
      Look(KVDictionaryGetValue(accessPoint, guestMemberKey_.get()), shown);
    }
    if (!(guest && shownByGuestSetting_)) Look(KVDictionaryGetValue(accessPoint, key_.get()), hidden);
  }

  uint32_t code_;
  bool radioCode_;
  bool shownByGuestSetting_;
  bool lineBreaksAllowed_;
  bool refused_ = false;
  std::vector<std::string> hidden_;
  std::set<std::string> kept_;
  KVOwned key_;
  KVOwned guestMemberKey_;
};

// The profiles of the station's profile list in mode: as they stand (all but
// the active one, which the settings replace before a write, and the restore
// profile unless the station rebuilds it), or as the station keeps them (all).
void LookInProfiles(TextPlaces &places, BaseStation &station, int32_t mode) {
  KVTypeRef stored = nullptr;
  if (!station.HasCapability(C("Prof")) || station.GetProperty(C("Prof"), &stored, mode) != 0) return;
  bool asRead = mode == kModeDevice;
  Standing standing = asRead ? Standing::kKept : Standing::kHidden;
  int64_t active = -1;
  KVTypeRef current = KVDictionaryGetValue(stored, KVSTR("currentProfile"));
  if (!asRead && KVIsNumber(current)) KVNumberGetValue(current, kKVNumberSInt64Type, &active);
  KVTypeRef profiles = KVDictionaryGetValue(stored, KVSTR("profiles"));
  for (int32_t i = 0; i < KVArrayGetCount(profiles); ++i) {
    if (i != active) places.LookInProfile(KVArrayGetValueAtIndex(profiles, i), standing);
  }
  if (asRead || !station.HasCapability(C("rsPr"))) {
    places.LookInProfile(KVDictionaryGetValue(stored, KVSTR("restoreProfile")), standing);
  }
}

}  // namespace

int32_t Catalog_CheckTextCharacters(BaseStation &station, uint32_t code, size_t *count, ProblemRecord **array) {
  const PropertyDescriptor *descriptor = nullptr;
  if (Catalog_GetDescriptor(code, &descriptor) != 0) return 0;
  if (descriptor->valueType != WCPValueType::String || (descriptor->flags & kPropertyReadOnly) != 0) return 0;
  TextPlaces places(code, *descriptor);
  places.LookInStation(station);
  LookInProfiles(places, station, kModeCurrent);
  places.LookInStationAsRead(station);
  LookInProfiles(places, station, kModeDevice);
  return places.refused() ? Catalog_AddProblemRecord(count, array, code, ProblemCode::gErE) : 0;
}
