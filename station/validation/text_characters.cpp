#include "station/validation/text_characters.h"

#include <string>
#include <string_view>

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

  bool refused() const { return refused_; }

  // A text, or data: the wire form of a text (a passphrase in the WiFi of a
  // profile).
  void Look(KVTypeRef value) {
    if (KVIsString(value)) {
      const char *text = KVStringGetCStringPtr(value, kKVStringEncodingUTF8);
      if (text != nullptr) Refuse(std::string_view(text));
    } else if (KVIsData(value)) {
      Refuse(std::string_view(reinterpret_cast<const char *>(KVDataGetBytePtr(value)),
                              static_cast<size_t>(KVDataGetLength(value))));
    }
  }

  // The station's current value at a key path, as the validators read it.
  void LookAtPath(BaseStation &station, const std::string &keyPath) {
    std::string text;
    if (ReadPathString(station, keyPath.c_str(), &text) == 0) Refuse(text);
  }

  // The current settings.
  void LookInStation(BaseStation &station) {
    if (!radioCode_) LookAtPath(station, PropertyCodeToString(code_));
    for (int32_t i = 0, radios = station.GetRadioCount(); radioCode_ && i < radios; ++i) {
      LookAtPath(station, MakeRadioKeyPath(i, code_));
    }
    KVTypeRef wifi = nullptr;
    if (station.GetProperty(C("WiFi"), &wifi, kModeCurrent) == 0) LookInRadios(wifi, false);
  }

  // The code flat in a profile, and in the radios of its WiFi.
  void LookInProfile(KVTypeRef profile) {
    if (!KVIsDictionary(profile)) return;
    Look(KVDictionaryGetValue(profile, key_.get()));
    LookInRadios(KVDictionaryGetValue(profile, KVSTR("WiFi")), true);
  }

 private:
  void Refuse(std::string_view text) {
    if (HoldsRefusedControl(text, lineBreaksAllowed_)) refused_ = true;
  }

  // The access points of each radio of a WiFi value, and with radiosToo the
  // radios' own members. (The guest settings are radio codes too.)
  void LookInRadios(KVTypeRef wifi, bool radiosToo) {
    if (!radioCode_) return;
    KVTypeRef radios = KVDictionaryGetValue(wifi, KVSTR("radios"));
    for (int32_t i = 0; i < KVArrayGetCount(radios); ++i) {
      KVTypeRef radio = KVArrayGetValueAtIndex(radios, i);
      if (radiosToo) Look(KVDictionaryGetValue(radio, key_.get()));
      KVTypeRef accessPoints = KVDictionaryGetValue(radio, KVSTR("vaps"));
      for (int32_t j = 0; j < KVArrayGetCount(accessPoints); ++j) {
        LookInAccessPoint(KVArrayGetValueAtIndex(accessPoints, j));
      }
    }
  }

  void LookInAccessPoint(KVTypeRef accessPoint) {
    bool guest = IsGuestNetwork(accessPoint);
    if (guest && guestMemberKey_.get() != nullptr) Look(KVDictionaryGetValue(accessPoint, guestMemberKey_.get()));
    if (!(guest && shownByGuestSetting_)) Look(KVDictionaryGetValue(accessPoint, key_.get()));
  }

  uint32_t code_;
  bool radioCode_;
  bool shownByGuestSetting_;
  bool lineBreaksAllowed_;
  bool refused_ = false;
  KVOwned key_;
  KVOwned guestMemberKey_;
};

// The profiles a write sends as they stand.
void LookInProfiles(TextPlaces &places, BaseStation &station) {
  KVTypeRef stored = nullptr;
  if (!station.HasCapability(C("Prof")) || station.GetProperty(C("Prof"), &stored, kModeCurrent) != 0) return;
  int64_t active = -1;
  KVTypeRef current = KVDictionaryGetValue(stored, KVSTR("currentProfile"));
  if (KVIsNumber(current)) KVNumberGetValue(current, kKVNumberSInt64Type, &active);
  KVTypeRef profiles = KVDictionaryGetValue(stored, KVSTR("profiles"));
  for (int32_t i = 0; i < KVArrayGetCount(profiles); ++i) {
    if (i != active) places.LookInProfile(KVArrayGetValueAtIndex(profiles, i));
  }
  if (!station.HasCapability(C("rsPr"))) places.LookInProfile(KVDictionaryGetValue(stored, KVSTR("restoreProfile")));
}

}  // namespace

int32_t Catalog_CheckTextCharacters(BaseStation &station, uint32_t code, size_t *count, ProblemRecord **array) {
  const PropertyDescriptor *descriptor = nullptr;
  if (Catalog_GetDescriptor(code, &descriptor) != 0) return 0;
  if (descriptor->valueType != WCPValueType::String || (descriptor->flags & kPropertyReadOnly) != 0) return 0;
  TextPlaces places(code, *descriptor);
  places.LookInStation(station);
  LookInProfiles(places, station);
  return places.refused() ? Catalog_AddProblemRecord(count, array, code, ProblemCode::gErE) : 0;
}
