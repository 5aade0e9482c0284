/*
 * Turns values between objects and plain C++ types for the settings pairs and reaches the wire
 * property that sits beside a setting path. A getter typically reads through a typed SettingsGet
 * call and wraps the result; a setter unwraps its value first, so a wrong type is refused before
 * anything is written.
 */
#include "station/settings/settings_pair_support.h"

#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_utilities.h"
#include "station/catalog/choice_lists.h"
#include "station/common/station_errors.h"
#include "station/model/base_station_internal.h"
#include "station/model/key_paths.h"

namespace {


}  // namespace

// The parent components stay as they are: "a.b" with code usbF becomes "a.usbF".
std::string SettingsWirePath(const char *keyPath, uint32_t code) {
  std::string path;
  KeyPathReplaceLastWithCode(keyPath, code, &path);
  return path;
}

int32_t SettingsNumberResult(int64_t number, KVTypeRef *outValue) {
  // The cast keeps the low 32 bits, so callers must pass numbers that fit in 32 bits.
  int32_t value = static_cast<int32_t>(number);
  *outValue = KVNumberCreate(nullptr, kKVNumberSInt32Type, &value);
  return *outValue == nullptr ? kNoMemoryErr : 0;
}

int32_t SettingsTextResult(const std::string &text, KVTypeRef *outValue) {
  *outValue = CreateKeyString(text);
  return *outValue == nullptr ? kNoMemoryErr : 0;
}

int32_t SettingsNumberValue(KVTypeRef value, int32_t *outNumber, int32_t notNumberErr) {
  if (!KVIsNumber(value)) return notNumberErr;
  // A number whose conversion is reported as failed gets the same error as an object that is no
  // number.
  return KVNumberGetValue(value, kKVNumberSInt32Type, outNumber) ? 0 : notNumberErr;
}

int32_t SettingsTextValue(KVTypeRef value, std::string *outText) {
  if (!KVIsString(value)) return kTypeErr;
  const char *text = nullptr;
  char *toFree = nullptr;
  int32_t err = KVStringGetUTF8Text(value, &text, &toFree);
  // The copy comes before the free, since text may point into the buffer held by toFree. On an
  // error outText keeps its old content.
  if (err == 0) outText->assign(text);
  free(toFree);
  return err;
}

int32_t SettingsGetInt(BaseStation &station, const char *keyPath, uint32_t code, int32_t *out, int32_t mode) {
  return station.GetIntAtPath(SettingsWirePath(keyPath, code).c_str(), out, mode);
}

int32_t SettingsGetBool(BaseStation &station, const char *keyPath, uint32_t code, bool *out, int32_t mode) {
  return station.GetBoolAtPath(SettingsWirePath(keyPath, code).c_str(), out, mode);
}

int32_t SettingsSetInt(BaseStation &station, const char *keyPath, uint32_t code, int32_t value, int32_t mode) {
  return station.SetIntAtPath(SettingsWirePath(keyPath, code).c_str(), value, mode);
}

int32_t SettingsSetBool(BaseStation &station, const char *keyPath, uint32_t code, bool value, int32_t mode) {
  return station.SetBoolAtPath(SettingsWirePath(keyPath, code).c_str(), value, mode);
}

bool SettingsHasCapability(BaseStation &station, uint32_t code) {
  return station.HasCapability(code);
}

int32_t SettingsIsInChoiceList(BaseStation &station, const char *keyPath, int32_t number, bool *inList) {
  *inList = false;
  KVTypeRef list = nullptr;
  int32_t err = Catalog_GetChoiceList(station, keyPath, &list, false);
  if (err != 0) return err;
  if (list == nullptr) return kObjectErr;
  // Takes over the list, so it is released on the way out.
  KVOwned owned(list);
  int32_t count = KVArrayGetCount(list);
  for (int32_t i = 0; i < count && !*inList; ++i) {
    int64_t entry = 0;
    // Entries that are not numbers are skipped. The comparison is done in 64 bits, so a wide entry
    // cannot match by losing its upper half, and an entry equal to the separator never counts as a
    // match.
    if (!KVNumberGetValue(KVArrayGetValueAtIndex(list, i), kKVNumberSInt64Type, &entry)) continue;
    *inList = entry == number && entry != ChoiceListSeparator;
  }
  return 0;
}
