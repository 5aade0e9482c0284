/*
 * Fits values to the object class their property code is stored in, and answers from the catalogue
 * and the station's current state whether a setting applies, can be imported or offers a given
 * choice. A key path is first reduced to its code, whose value type then selects the accepted
 * class. Coercion needs no station, whereas the applicability, import, default and choice queries
 * read current values from one. Applicability leans towards yes: when a value it depends on cannot
 * be read, the setting counts as applicable.
 */
#include "station/model/value_coercion.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "station/catalog/catalog_lookup.h"
#include "station/catalog/choice_lists.h"
#include "station/common/station_errors.h"
#include "station/model/base_station.h"
#include "station/model/base_station_internal.h"
#include "station/model/key_paths.h"

namespace {

using four_char_codes::C;

// The match is on exact text, so another spelling such as "0:0:0:0:0:0:0:0" is not taken as zero.
// A string without a direct UTF-8 pointer also counts as non-zero and is then stored as it is.
bool IsZeroAddressText(KVTypeRef string) {
  const char *text = KVStringGetCStringPtr(string, kKVStringEncodingUTF8);
  if (text == nullptr) return false;
  return strcmp(text, "0.0.0.0") == 0 || strcmp(text, "00:00:00:00:00:00") == 0 || strcmp(text, "::") == 0;
}

// The outputs change only on success; *created then tells the caller that the number is its own to
// release.
int32_t MakeNumber(int64_t number, KVTypeRef *outValue, bool *created) {
  KVNumberRef made = nullptr;
  if (KVLNumberCreate(nullptr, number, &made) != 0 || made == nullptr) return kObjectErr;
  *outValue = made;
  *created = true;
  return 0;
}

bool AnyOf(uint32_t code, std::span<const uint32_t> codes) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Settings whose applicability follows sharing, the radio's role, or both
// (the guest network's).
constexpr std::array kSharingSettings = {C("aWan"), C("bsRF"), C("bsRP"), C("bsSW"), C("bsWC"), C("bsWU"), C("waSD")};
// These apply only while raSt of the same radio is 0.
constexpr std::array kMainRadioSettings = {C("bs8M"), C("bsMu"), C("bsRC"), C("dWDS"),
                                           C("raCl"), C("raMu"), C("raPo"), C("syRe")};
constexpr std::array kGuestSettings = {C("bsGC"), C("bsGE"), C("bsGN"), C("bsGP"), C("bsGS")};
// The others whose applicability the station's state decides.
constexpr std::array kOtherDecidedSettings = {C("bsGD"), C("bsRM"), C("raRo"), C("raWC")};

// Whether the network role, radio mode, sharing or product class decide if
// the setting applies; every other one applies where the capability allows.
bool DecidedByState(uint32_t code) {
  // IsSettingApplicable answers true for a code outside these four lists before it reads any
  // state, so a new state rule there has no effect until its code is listed here too.
  return AnyOf(code, kSharingSettings) || AnyOf(code, kMainRadioSettings) || AnyOf(code, kGuestSettings) ||
         AnyOf(code, kOtherDecidedSettings);
}

}  // namespace

bool RadioModeIncludes2GHz(int32_t mode) {
  // The low half of a pair holds the 2.4 GHz mode, and 0 there means none: 0x50002 gives true,
  // 0x50000 false.
  if (mode >= 0x10000) return (mode & 0xffff) != 0;
  return mode == 1 || mode == 2 || mode == 3 || mode == 6 || mode == 7;
}

bool RadioModeIncludes5GHz(int32_t mode) {
  // A value from 0x10000 up has a non-zero upper half, so a pair counts as 5 GHz whatever its low
  // half is.
  return mode >= 0x10000 || mode == 4 || mode == 5 || mode == 8;
}

int32_t CoerceValueForKeyPath(const char *keyPath, KVTypeRef value, KVTypeRef *outValue, bool *created) {
  // This return comes before the outputs are reset, so they keep their old contents after a null
  // path.
  if (keyPath == nullptr) return kBadArgumentErr;
  uint32_t code = KeyPathGetCode(keyPath);
  const PropertyDescriptor *descriptor = nullptr;
  // The result is not checked: the descriptor starts as null, which CoerceValueForCode takes as
  // having none.
  if (code != 0) Catalog_GetDescriptor(code, &descriptor);
  return CoerceValueForCode(code, descriptor, value, outValue, created);
}

int32_t CoerceValueForCode(uint32_t code, const PropertyDescriptor *descriptor, KVTypeRef value,
                           KVTypeRef *outValue, bool *created) {
  // Both outputs are reset before any check of the value, so a later error leaves null and false
  // behind.
  if (outValue == nullptr || created == nullptr) return kBadArgumentErr;
  *outValue = nullptr;
  *created = false;
  if (value == nullptr) return 0;
  WCPValueType valueType = ValueTypeOfCode(code, descriptor);
  EditorKind editor = descriptor != nullptr ? descriptor->editorKind : EditorKind::None;
  KVTypeID type = KVGetTypeID(value);
  bool accepted = false;
  switch (valueType) {
    case WCPValueType::Data:
    case WCPValueType::CodeList:
      accepted = type == kKVDataTypeID;
      break;
    case WCPValueType::String:
      accepted = type == kKVStringTypeID;
      break;
    case WCPValueType::UInt8:
      accepted = type == kKVNumberTypeID;
      break;
    case WCPValueType::UInt16:
      // A 16-bit setting turns a boolean into 1 or 0 under any editor; a 32-bit one does so only
      // under a check box, and an 8-bit one refuses booleans.
      if (type == kKVBooleanTypeID) return MakeNumber(KVBooleanGetValue(value) ? 1 : 0, outValue, created);
      accepted = type == kKVNumberTypeID;
      break;
    case WCPValueType::UInt32:
      if (type == kKVBooleanTypeID && editor == EditorKind::CheckBox) {
        return MakeNumber(KVBooleanGetValue(value) ? 1 : 0, outValue, created);
      }
      accepted = type == kKVNumberTypeID;
      break;
    case WCPValueType::Boolean:
      // Under a popup list the stored form is a number and a boolean is refused; under any other
      // editor it is the reverse.
      accepted = type == (editor == EditorKind::PopupList ? kKVNumberTypeID : kKVBooleanTypeID);
      break;
    case WCPValueType::IPv4Address:
    case WCPValueType::MACAddress:
    case WCPValueType::IPv6Address:
      if (type != kKVStringTypeID) return kBadArgumentErr;
      // An all-zero address is stored as the empty string. That string is a new object, hence
      // *created; other text passes unparsed.
      if (IsZeroAddressText(value)) {
        *outValue = CreateKeyString("");
        if (*outValue == nullptr) return kObjectErr;
        *created = true;
        return 0;
      }
      accepted = true;
      break;
    case WCPValueType::Table:
      accepted = true;
      break;
    case WCPValueType::PropertyList:
      accepted = type == kKVArrayTypeID || type == kKVDictionaryTypeID;
      break;
    default:
      return kNotTableErr;
  }
  // From here the caller gets its own object back without a retain, so *created stays false and it
  // must not release it on that account.
  if (!accepted) return kBadArgumentErr;
  *outValue = value;
  return 0;
}

bool IsImportableCode(BaseStation &station, uint32_t code) {
  const PropertyDescriptor *descriptor = nullptr;
  if (Catalog_GetDescriptor(code, &descriptor) != 0) return false;
  // The order decides: read-only refuses even a settings-only code, while settings-only is
  // accepted before the not-importable attribute is looked at.
  if (Catalog_IsReadOnly(code)) return false;
  if ((descriptor->flags & kPropertySettingsOnly) != 0) return true;
  if ((descriptor->attributes & kPropertyNotImportable) != 0) return false;
  if (code == C("syWD")) {
    int32_t watchdog = 0;
    // The product id can be imported only into a station whose current one reads as 0; a failed
    // read refuses it.
    return station.GetIntProperty(code, &watchdog, kModeCurrent) == 0 && watchdog == 0;
  }
  return true;
}

bool BaseStation::IsSettingApplicable(const char *keyPath) {
  if (keyPath == nullptr) return true;
  std::string path = keyPath;
  // A bare code is placed under the radio prefix, so the sibling paths built below name values of
  // a radio.
  if (path.find('.') == std::string::npos) path = kRadioKeyPrefix + path;
  uint32_t code = KeyPathGetCode(path.c_str());
  if (code == 0) return true;
  uint32_t capability = Catalog_GetRequiredCapability(code);
  if (capability != 0 && !HasCapability(capability)) return false;
  // A guest network is an access point of a radio: without a radio list no
  // write carries one.
  if (AnyOf(code, kGuestSettings) && GetRadioCount(kModeCurrent) == 0) return false;
  if (!DecidedByState(code)) return true;

  int32_t role = 0;
  int32_t radioMode = 0;
  bool nat = false;
  int32_t productClass = 0;
  std::string sibling;
  // raSt and bs8M are read beside the setting, on its own radio, while raNA and bsPF belong to the
  // station. All four are read before any rule is applied, so one unreadable value makes even a
  // setting that needs only sharing applicable.
  KeyPathReplaceLastWithCode(path.c_str(), C("raSt"), &sibling);
  if (GetIntAtPath(sibling.c_str(), &role, kModeCurrent) != 0) return true;
  KeyPathReplaceLastWithCode(path.c_str(), C("bs8M"), &sibling);
  if (GetIntAtPath(sibling.c_str(), &radioMode, kModeCurrent) != 0) return true;
  if (GetBoolProperty(C("raNA"), &nat, kModeCurrent) != 0) return true;
  if (GetIntProperty(C("bsPF"), &productClass, kModeCurrent) != 0) return true;
  // With sbDB the 5 GHz mode is the upper half: 0x50002 gives 5, so fiveGHzN is true. Without it
  // the whole value is compared.
  int32_t upper = HasCapability(C("sbDB")) ? (radioMode >> 16) & 0xffff : radioMode;
  bool fiveGHzN = upper == 5 || upper == 8;

  if (AnyOf(code, kSharingSettings)) return nat;
  if (AnyOf(code, kMainRadioSettings)) return role == 0;
  if (AnyOf(code, kGuestSettings)) return nat && role != 3;
  if (code == C("bsGD")) {
    if (!nat || !HasCapability(C("GstN"))) return false;
    bool guest = false;
    KeyPathReplaceLastWithCode(path.c_str(), C("bsGE"), &sibling);
    // Follows the guest switch bsGE of the same radio; if that cannot be read, the setting stays
    // applicable.
    return GetBoolAtPath(sibling.c_str(), &guest, kModeCurrent) != 0 || guest;
  }
  if (code == C("bsRM")) return productClass != 4 || role != 3;
  if (code == C("raRo")) {
    // Either band suffices, each with its own capability: mode 0x50002 includes both, so RaRo or
    // RRFG alone is enough.
    return role == 0 && ((RadioModeIncludes2GHz(radioMode) && HasCapability(C("RaRo"))) ||
                         (RadioModeIncludes5GHz(radioMode) && HasCapability(C("RRFG"))));
  }
  if (code == C("raWC")) return role == 0 && fiveGHzN && GetRegionBool("ht40_5GHz");
  return true;
}

int32_t BaseStation::GetDefaultIntValue(const char *keyPath, int32_t *outValue) {
  // The two early errors leave *outValue alone; after them it is 0, which is also the default of
  // every code not named below.
  if (keyPath == nullptr || outValue == nullptr) return kBadArgumentErr;
  uint32_t code = KeyPathGetCode(keyPath);
  if (code == 0) return kBadArgumentErr;
  *outValue = 0;
  if (code == C("SUFq")) {
    *outValue = 604800;
  } else if (code == C("raMu")) {
    std::string modePath;
    KeyPathReplaceLastWithCode(keyPath, C("raMd"), &modePath);
    int32_t radioMode = 0;
    int32_t err = GetIntAtPath(modePath.c_str(), &radioMode, kModeCurrent);
    // The default depends on raMd of the same radio: 4 or 5 gives 6, any other mode 2. A failed
    // read returns its error with *outValue at 0.
    if (err != 0) return err;
    *outValue = radioMode == 4 || radioMode == 5 ? 6 : 2;
  }
  return 0;
}

bool BaseStation::IsValueInChoiceList(const char *keyPath, int32_t value, int32_t mode) {
  // The separator is refused even if the list contains it, since it is no choice.
  if (value == ChoiceListSeparator) return false;
  KVOwned list;
  if (Catalog_GetChoiceList(*this, keyPath, list.out(), mode != 0) != 0 || list.get() == nullptr) return false;
  int32_t count = KVArrayGetCount(list.get());
  for (int32_t i = 0; i < count; ++i) {
    int32_t entry = 0;
    // An entry that does not read as a 32-bit number is skipped and does not end the search.
    if (KVNumberGetValue(KVArrayGetValueAtIndex(list.get(), i), kKVNumberSInt32Type, &entry) && entry == value) {
      return true;
    }
  }
  return false;
}
