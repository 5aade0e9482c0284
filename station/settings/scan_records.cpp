/*
 * Turns the records of a wireless scan into dictionaries that also carry settings keys, and
 * answers small questions about scanned and joined networks. Settings_CopyScanResults reads raSR,
 * walks the arrays inside each dictionary of scan_results and sends a deep copy of each record
 * through Settings_ScanRecordToSettings, so the station's own value stays as read. The conversion
 * derives the security mode, DWDS role and radio mode from the raw members and adds them to the
 * record it is given. Settings_ScanRecordName and Settings_ScanRecordInt read such added keys
 * back, so the conversion has to come first.
 */
#include "station/settings/scan_records.h"

#include <cstdlib>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_utilities.h"
#include "core/wireless/vendor_elements.h"
#include "station/common/station_errors.h"
#include "station/model/base_station_internal.h"

namespace {

using four_char_codes::C;

// Bit 4 of the 802.11 capability field. A record without it counts as open, whatever security
// elements it carries.
constexpr int64_t kPrivacyBit = 0x10;
// In both the RSN and the WPA element, authentication selector 2 stands for a pre-shared key. A
// list without it is taken as enterprise.
constexpr int64_t kPreSharedKeySelector = 2;
constexpr uint16_t kNoJoinFlag = 0x8;
// Channels 1 to 14 belong to the 2.4 GHz band, so a higher number is read as 5 GHz.
constexpr int32_t kHighestChannel24 = 14;

// Security modes of bsSM.
constexpr int32_t kSecurityOpen = 1;
constexpr int32_t kSecurityWEP = 3;
constexpr int32_t kSecurityWPAPersonal = 4;
constexpr int32_t kSecurityWPAMixedPersonal = 5;
constexpr int32_t kSecurityWPA2Personal = 7;
constexpr int32_t kSecurityWPAEnterprise = 9;
constexpr int32_t kSecurityWPAMixedEnterprise = 10;
constexpr int32_t kSecurityWPA2Enterprise = 12;

// Radio modes of bs8M.
constexpr int32_t kRadioModeDefault = 2;
constexpr int32_t kRadioModeN = 6;
constexpr int32_t kRadioMode5GHz = 8;

// Network modes and DWDS roles.
constexpr int32_t kNetworkModeDWDS = 20;
constexpr int64_t kRoleMain = 1;
constexpr int64_t kRoleRelay = 2;
constexpr int64_t kRoleRemote = 3;

// The path must end in ":int64", because the result is written through an int64_t pointer. Any
// failure gives the absent value, so a missing number and an unreadable one look the same to the
// caller.
int64_t IntAt(KVTypeRef record, const char *path, int64_t absent) {
  int64_t value = absent;
  return KVExtractFormatted(record, &value, path) == 0 ? value : absent;
}

// A missing list gives false, and entries that do not read as numbers are skipped. One match is
// enough: a network that offers both enterprise and pre-shared key log-in counts as personal.
bool HasPreSharedKeySelector(KVTypeRef record, const char *path) {
  KVTypeRef selectors = nullptr;
  if (KVExtractFormatted(record, &selectors, path) != 0) return false;
  int32_t count = KVArrayGetCount(selectors);
  for (int32_t i = 0; i < count; ++i) {
    int64_t selector = 0;
    if (KVObjectGetInt64(KVArrayGetValueAtIndex(selectors, i), &selector) == 0 &&
        selector == kPreSharedKeySelector) {
      return true;
    }
  }
  return false;
}

bool Has(KVTypeRef record, const char *key) {
  return KVExtractFormatted(record, nullptr, key) == 0;
}

// With the privacy bit set, the two elements choose the family and selector 2 in either list
// chooses personal. Both elements with selector 2 give 5, RSN alone with it gives 7, RSN alone
// without it gives 12, and neither element leaves WEP, 3.
int32_t SecurityMode(KVTypeRef record) {
  if ((IntAt(record, "CAPABILITIES:int64", 0) & kPrivacyBit) == 0) return kSecurityOpen;
  bool rsn = Has(record, "RSN_IE");
  bool psk = HasPreSharedKeySelector(record, "RSN_IE.IE_KEY_RSN_AUTHSELS:KVArray") ||
             HasPreSharedKeySelector(record, "WPA_IE.IE_KEY_WPA_AUTHSELS:KVArray");
  if (Has(record, "WPA_IE")) {
    if (rsn) return psk ? kSecurityWPAMixedPersonal : kSecurityWPAMixedEnterprise;
    return psk ? kSecurityWPAPersonal : kSecurityWPAEnterprise;
  }
  if (rsn) return psk ? kSecurityWPA2Personal : kSecurityWPA2Enterprise;
  return kSecurityWEP;
}

// The conversion writes into its argument, so it gets a copy. The append follows a successful
// conversion, which keeps half-completed records out of the array.
int32_t AddRecordSettings(KVTypeRef record, KVTypeRef records) {
  KVOwned copy(KVCreateDeepCopy(nullptr, record));
  if (copy.get() == nullptr) return kObjectErr;
  int32_t err = Settings_ScanRecordToSettings(copy.get());
  return err != 0 ? err : KVArrayAppendValue(records, copy.get());
}

}  // namespace

int32_t Settings_ScanRecordToSettings(KVTypeRef record) {
  int32_t productId = static_cast<int32_t>(IntAt(record, "CORVA_IE.CORVA_IE_PRODUCT_ID:int64", 0));
  int32_t err = KVAppendFormatted(nullptr, record, "%kC=%i", C("syWD"), productId);
  if (err != 0) return err;
  // A record without SSID_STR is no error: it gets no raNm, and Settings_ScanRecordName then gives
  // an empty text.
  KVTypeRef ssid = nullptr;
  if (KVExtractFormatted(record, &ssid, "SSID_STR") == 0) {
    err = KVAppendFormatted(nullptr, record, "%kC=%O", C("raNm"), ssid);
    if (err != 0) return err;
  }
  err = KVAppendFormatted(nullptr, record, "%kC=%i", C("bsSM"), SecurityMode(record));
  if (err != 0) return err;

  // Role 1 adds dWDS true. Role 2 adds bsDA true and role 3 bsDA false, both with bsNM 20. Any
  // other role, or none, adds nothing and leaves err at 0.
  int64_t role = IntAt(record, "DWDS_IE.IE_KEY_DWDS_ROLE:int64", 0);
  if (role == kRoleMain) {
    err = KVAppendFormatted(nullptr, record, "%kC=%b", C("dWDS"), 1);
  } else if (role == kRoleRelay || role == kRoleRemote) {
    err = KVAppendFormatted(nullptr, record, "%kC=%b%kC=%i", C("bsDA"), role == kRoleRelay ? 1 : 0,
                            C("bsNM"), kNetworkModeDWDS);
  }
  if (err != 0) return err;

  // The channel test comes last because it overrides the product: product 102 on channel 36 gives
  // 8, product 104 on channel 6 gives 6, and no product on channel 6 gives 2.
  int32_t radioMode = kRadioModeDefault;
  if (productId != 0 && productId != 3 && productId != 102) radioMode = kRadioModeN;
  if (IntAt(record, "CHANNEL:int64", 0) > kHighestChannel24) radioMode = kRadioMode5GHz;
  return KVAppendFormatted(nullptr, record, "%kC=%i", C("bs8M"), radioMode);
}

int32_t Settings_CopyScanResults(BaseStation *station, KVTypeRef *outRecords) {
  if (station == nullptr || outRecords == nullptr) return kParamErr;
  KVTypeRef scan = nullptr;
  int32_t err = station->GetProperty(C("raSR"), &scan, kModeCurrent);
  if (err != 0) return err;
  KVOwned records(KVArrayCreateStandard());
  if (records.get() == nullptr) return kObjectErr;
  KVTypeRef results = nullptr;
  if (KVExtractFormatted(scan, &results, "scan_results:KVArray") != 0) return kAbsentErr;
  int32_t count = KVArrayGetCount(results);
  for (int32_t i = 0; i < count; ++i) {
    KVTypeRef group = KVArrayGetValueAtIndex(results, i);
    KVDictionaryIterator *iterator = nullptr;
    // A group that cannot be iterated is passed over and does not fail the whole scan.
    if (KVDictionaryIteratorCreate(group, &iterator) != 0) continue;
    KVTypeRef list = nullptr;
    // Both loops test err, so the first failing record leads out to free(iterator) before the
    // function returns.
    while (err == 0 && KVDictionaryIteratorNext(iterator, nullptr, &list)) {
      if (!KVIsArray(list)) continue;
      int32_t listCount = KVArrayGetCount(list);
      for (int32_t j = 0; err == 0 && j < listCount; ++j) {
        KVTypeRef record = KVArrayGetValueAtIndex(list, j);
        if (KVIsDictionary(record)) err = AddRecordSettings(record, records.get());
      }
    }
    free(iterator);
    if (err != 0) return err;
  }
  *outRecords = records.release();
  return 0;
}

std::string Settings_ScanRecordName(KVTypeRef record) {
  char *name = nullptr;
  // The ":utf8" form hands over an allocated text, which is freed below once it has been copied.
  if (KVExtractFormatted(record, &name, "%kC:utf8", C("raNm")) != 0 || name == nullptr) return std::string();
  std::string text(name);
  free(name);
  return text;
}

int32_t Settings_ScanRecordInt(KVTypeRef record, uint32_t code, int32_t absent) {
  int32_t value = absent;
  return KVExtractFormatted(record, &value, "%kC:int", code) == 0 ? value : absent;
}

bool Settings_HasVendorIEFlag(KVTypeRef record) {
  KVTypeRef elements = nullptr;
  if (KVExtractFormatted(record, &elements, "IE:KVData") != 0) return false;
  const uint8_t *begin = KVDataGetBytePtr(elements);
  if (begin == nullptr) return false;
  uint8_t productId = 0;
  uint16_t flags = 0;
  if (ParseGeneralIE(begin, begin + KVDataGetLength(elements), &productId, &flags) != 0) return false;
  // Mask 0x8 tests bit 3: flags 0x0C give true, 0x04 false.
  return (flags & kNoJoinFlag) != 0;
}

bool Settings_HasPreSharedKey(KVTypeRef networkSettings) {
  if (Has(networkSettings, "psk")) return true;
  KVTypeRef ssids = nullptr;
  if (KVExtractFormatted(networkSettings, &ssids, "ssids:KVArray") != 0) return false;
  int32_t count = KVArrayGetCount(ssids);
  for (int32_t i = 0; i < count; ++i) {
    if (Has(KVArrayGetValueAtIndex(ssids, i), "psk")) return true;
  }
  return false;
}
