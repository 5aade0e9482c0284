/*
 * Presents time, SNMP, remote setup, access control, status and product class as settings,
 * translating between the numbers or booleans a caller sees and the differently shaped wire
 * properties beside the setting path. Several wire flags record a prohibition, so their pairs
 * invert them. Access control combines three properties into one number, and the status getter
 * builds a new, filtered problem list rather than returning the stored one. Setters that take a
 * number or text convert it before they write.
 */
#include "station/settings/settings_system.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_utilities.h"
#include "core/text/text_numbers.h"
#include "station/common/station_errors.h"
#include "station/files/time_zones.h"
#include "station/model/base_station.h"
#include "station/model/base_station_internal.h"
#include "station/settings/setting_members.h"
#include "station/settings/settings_pair_support.h"
#include "station/wcp/wcp_products.h"

namespace {

using four_char_codes::C;

// Both snAF bits are prohibitions: 0 permits SNMP everywhere, 0x1 bars it over the WAN, 0x2 bars
// it altogether.
constexpr uint32_t kSNMPFlags = C("snAF");
constexpr int32_t kNoSNMPOverWAN = 0x1;
constexpr uint32_t kNoSNMP = 0x2;
// This bit is kept in both raFl and raF2.
constexpr uint32_t kRADIUSAccess = 0x1;

// Problems an unconfigured station always reports.
constexpr uint32_t kUnconfiguredProblems[] = {C("opNW"), C("pubP"),
                                              C("waSN"), C("waCF")};

int32_t ReadSNMPFlags(BaseStation &station, const char *keyPath, int32_t mode, int32_t *flags) {
  return station.GetIntAtPath(SettingsWirePath(keyPath, kSNMPFlags).c_str(), flags, mode);
}

// Makes a new string that the caller owns; the uses here wrap it in KVOwned.
KVTypeRef StringKey(const char *text) {
  return KVStringCreateWithCString(nullptr, text, kKVStringEncodingUTF8);
}

// The "problems" array of a status dictionary, or null.
KVTypeRef ProblemsOf(KVTypeRef status) {
  if (!KVIsDictionary(status)) return nullptr;
  KVOwned key(StringKey("problems"));
  KVTypeRef problems = key.get() == nullptr ? nullptr : KVDictionaryGetValue(status, key.get());
  return KVIsArray(problems) ? problems : nullptr;
}

// Linear search of the ignored list; a null list ignores nothing, and an entry without a readable
// code is skipped. codeKey is passed in so that one key object serves all the lookups.
bool IsIgnored(KVTypeRef ignored, KVTypeRef codeKey, uint32_t code) {
  int32_t count = ignored != nullptr ? KVArrayGetCount(ignored) : 0;
  for (int32_t i = 0; i < count; ++i) {
    uint32_t listed = 0;
    if (KVExtractFormatted(ignored, &listed, "[*].%kO:code", i, codeKey) == 0 && listed == code) return true;
  }
  return false;
}

}  // namespace

int32_t GetTimeServer(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  std::string server;
  int32_t err =
      station.GetStringAtPath(SettingsWirePath(keyPath, C("ntSV")).c_str(), &server, mode);
  if (err != 0) return err;
  return SettingsTextResult(server, outValue);
}

int32_t SetTimeServer(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  std::string text;
  // Anything but a string ends here with kTypeErr, before the stored server is touched.
  int32_t err = SettingsTextValue(value, &text);
  if (err != 0) return err;
  return station.SetStringAtPath(SettingsWirePath(keyPath, C("ntSV")).c_str(), text.c_str(), mode);
}

int32_t GetTimeZone(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  KVTypeRef zone = nullptr;
  int32_t err =
      station.GetPropertyAtPath(SettingsWirePath(keyPath, C("timz")).c_str(), &zone, mode);
  if (err != 0) return err;
  char *name = nullptr;
  // Produces a C string that is freed after the lookup. The result is not checked: a zone without
  // a readable name leaves name null.
  KVExtractFormatted(zone, &name, "zoneName:utf8");
  int32_t index = FindTimeZoneIndex(name);
  free(name);
  // A name missing from the table is shown as GMT instead of failing the read.
  if (index < 0) index = FindTimeZoneIndex("GMT");
  return SettingsNumberResult(index, outValue);
}

int32_t SetTimeZone(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  int32_t index = 0;
  int32_t err = SettingsNumberValue(value, &index);
  if (err != 0) return err;
  KVOwned zone;
  // Builds the zone object from the index; an index it refuses returns its error, and the stored
  // zone stays.
  err = MakeTimeZoneSetting(index, zone.out());
  if (err != 0) return err;
  return station.SetPropertyAtPath(SettingsWirePath(keyPath, C("timz")).c_str(), zone.get(), mode);
}

int32_t GetAllowSNMP(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  int32_t flags = 0;
  int32_t err = ReadSNMPFlags(station, keyPath, mode, &flags);
  if (err != 0) return err;
  // 0 and 1 read as allowed, 2 and 3 as not allowed.
  return SettingsBoolResult(flags != 2 && flags != 3, outValue);
}

// Not symmetrical. Switching off sets both bits, so 0 becomes 3; switching on clears just 0x2, so
// 3 becomes 1 and access over the WAN stays barred until SetAllowSNMPOverWAN permits it.
int32_t SetAllowSNMP(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  std::string path = SettingsWirePath(keyPath, kSNMPFlags);
  if (SettingsBoolValue(value)) return ChangeSettingBits(station, path, 0, kNoSNMP, mode);
  return ChangeSettingBits(station, path, kNoSNMP | kNoSNMPOverWAN, 0, mode);
}

int32_t GetAllowSNMPOverWAN(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  int32_t flags = 0;
  int32_t err = ReadSNMPFlags(station, keyPath, mode, &flags);
  if (err != 0) return err;
  // 0 and 2 read as allowed, 1 and 3 as not, so the 0x2 bit does not influence this answer.
  return SettingsBoolResult(flags != 1 && flags != 3, outValue);
}

// Inverted: true clears 0x1 and false sets it, with 0x2 kept as it was.
int32_t SetAllowSNMPOverWAN(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  return SetBitSetting<kSNMPFlags, kNoSNMPOverWAN, true>(station, keyPath, value, mode);
}

int32_t GetAllowSetupOverWAN(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  bool noSetup = false;
  int32_t err =
      station.GetBoolAtPath(SettingsWirePath(keyPath, C("waNM")).c_str(), &noSetup, mode);
  if (err != 0) return err;
  // waNM is true when setup over the WAN is barred, hence the negation here and in the setter.
  return SettingsBoolResult(!noSetup, outValue);
}

// Only the true constant permits setup; another object, or null, stores the prohibition.
int32_t SetAllowSetupOverWAN(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  return station.SetBoolAtPath(SettingsWirePath(keyPath, C("waNM")).c_str(),
                               !SettingsBoolValue(value), mode);
}

// Gives 0 for no control, 1 for local, 2 for RADIUS and 3 for timed access. acEn is decided first,
// so the RADIUS bits are not even read while it is true.
int32_t GetAccessControlMode(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  bool enabled = false;
  int32_t err =
      station.GetBoolAtPath(SettingsWirePath(keyPath, C("acEn")).c_str(), &enabled, mode);
  if (err != 0) return err;
  if (enabled)
    return SettingsNumberResult(SettingsHasCapability(station, C("tACL")) ? 3 : 1, outValue);
  int32_t flags = 0, flags2 = 0;
  err = station.GetIntAtPath(SettingsWirePath(keyPath, C("raFl")).c_str(), &flags, mode);
  if (err == 0)
    err = station.GetIntAtPath(SettingsWirePath(keyPath, C("raF2")).c_str(), &flags2, mode);
  if (err != 0) return err;
  // The bit in either word is enough: raFl 0 with raF2 1 gives mode 2.
  bool radius = ((static_cast<uint32_t>(flags) | static_cast<uint32_t>(flags2)) & kRADIUSAccess) != 0;
  return SettingsNumberResult(radius ? 2 : 0, outValue);
}

int32_t SetAccessControlMode(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  int32_t access = 0;
  int32_t err = SettingsNumberValue(value, &access);
  if (err != 0) return err;
  std::string flagsPath = SettingsWirePath(keyPath, C("raFl"));
  std::string flags2Path = SettingsWirePath(keyPath, C("raF2"));
  int32_t flags = 0, flags2 = 0;
  // Both words are read before the first write, so a failing read changes nothing.
  err = station.GetIntAtPath(flagsPath.c_str(), &flags, mode);
  if (err == 0) err = station.GetIntAtPath(flags2Path.c_str(), &flags2, mode);
  if (err != 0) return err;
  // A number out of range is ignored and reported as success, though a read error above still
  // takes precedence.
  if (access < 0 || access > 3) return 0;
  // Local (1) and timed (3) access are stored alike; tACL tells them apart.
  bool radius = access == 2;
  bool enabled = access == 1 || access == 3;
  // Changes the RADIUS bit alone: 0x4 becomes 0x5 for mode 2, and 0x5 becomes 0x4 for the other
  // modes.
  auto withRADIUS = [radius](int32_t bits) {
    return static_cast<int32_t>(radius ? static_cast<uint32_t>(bits) | kRADIUSAccess
                                       : static_cast<uint32_t>(bits) & ~kRADIUSAccess);
  };
  // The three writes stop at the first failure, and writes already made are not undone here.
  err = station.SetBoolAtPath(SettingsWirePath(keyPath, C("acEn")).c_str(), enabled, mode);
  if (err == 0) err = station.SetIntAtPath(flagsPath.c_str(), withRADIUS(flags), mode);
  if (err == 0) err = station.SetIntAtPath(flags2Path.c_str(), withRADIUS(flags2), mode);
  return err;
}

// Copies the problems of sySt into a new dictionary, leaving out those listed in syIg and, while
// ctim is 0 or unreadable, those an unconfigured station always has. If nothing is left the result
// holds an empty array, not an error.
int32_t GetStatus(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  int32_t configured = 0;
  if (station.GetIntAtPath(SettingsWirePath(keyPath, C("ctim")).c_str(), &configured, mode) != 0) {
    configured = 0;
  }
  KVTypeRef status = nullptr;
  int32_t err =
      station.GetPropertyAtPath(SettingsWirePath(keyPath, C("sySt")).c_str(), &status, mode);
  if (err != 0) return err;
  KVTypeRef problems = ProblemsOf(status);
  if (problems == nullptr) return kAbsentErr;
  KVTypeRef ignoredStatus = nullptr;
  KVTypeRef ignored = nullptr;
  // The ignore list is optional: when it cannot be read, ignored stays null and no problem is
  // dropped for it.
  if (station.GetPropertyAtPath(SettingsWirePath(keyPath, C("syIg")).c_str(), &ignoredStatus,
                                mode) == 0) {
    ignored = ProblemsOf(ignoredStatus);
  }

  KVOwned problemsKey(StringKey("problems"));
  KVOwned codeKey(StringKey("code"));
  if (problemsKey.get() == nullptr || codeKey.get() == nullptr) return kNoMemoryErr;
  KVOwned filtered;
  KVTypeRef kept = nullptr;
  // kept receives the inner array, which belongs to filtered. Appending to it below fills the
  // result, and it must not be released separately.
  err = KVCreateFormatted(nullptr, filtered.out(), "{%kO=[%@]}", problemsKey.get(), &kept);
  if (err != 0) return err;
  int32_t count = KVArrayGetCount(problems);
  for (int32_t i = 0; i < count; ++i) {
    uint32_t code = 0;
    err = KVExtractFormatted(problems, &code, "[*].%kO:code", i, codeKey.get());
    // A problem without a readable code fails the whole call, and filtered is released on return.
    if (err != 0) return err;
    if (IsIgnored(ignored, codeKey.get(), code)) continue;
    if (configured == 0 && std::find(std::begin(kUnconfiguredProblems), std::end(kUnconfiguredProblems),
                                     code) != std::end(kUnconfiguredProblems)) {
      continue;
    }
    // Just the code is carried over; other members of a stored problem do not appear in the
    // result.
    err = KVAppendFormatted(nullptr, kept, "{%kO=%C}", codeKey.get(), code);
    if (err != 0) return err;
  }
  *outValue = filtered.release();
  return 0;
}

// Tries the model text first and falls back to the product table. 0 serves as "not determined yet"
// between the two steps.
int32_t GetProductClass(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  int32_t productClass = 0;
  std::string model;
  if (station.GetStringAtPath(SettingsWirePath(keyPath, C("syAM")).c_str(), &model, mode) == 0) {
    size_t at = model.find("Wendock");
    if (model.find("Hoardbox") != std::string::npos) {
      productClass = 6;
    } else if (at != std::string::npos) {
      // Takes the text between the 7-character prefix and the next comma, so "7,120" after the
      // prefix gives "7". Without a comma the count is large and substr stops at the end of the
      // text.
      std::string digits = model.substr(at + 7, model.find(',', at + 7) - (at + 7));
      // Text that is not a number resets the class to 0, which leads to the product table below.
      if (TextToIntegerChecked(digits.c_str(), digits.size(), 10, &productClass) != 0) productClass = 0;
    }
  }
  if (productClass == 0) {
    int32_t productId = 0;
    int32_t err = station.GetIntProperty(C("syWD"), &productId, kModeCurrent);
    if (err != 0) return err;
    const WCPProductInfo *product = WCP_FindProductInfo(static_cast<uint32_t>(productId));
    // A product the table does not know yields class 0 with a successful result, not an error.
    productClass = product != nullptr ? static_cast<int32_t>(product->generation) : 0;
  }
  return SettingsNumberResult(productClass, outValue);
}
