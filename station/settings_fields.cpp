/*
 * Converts between value objects and the plain numbers, texts and flags that settings code works
 * with, and reads or changes station properties by path. The bit helpers do a read, a change in
 * memory and a write through the station, all in the caller's mode. The typed readers check an
 * object's class before handing it on, so callers need not repeat that check.
 */
#include "station/settings_fields.h"

#include "core/four_char_code.h"
#include "core/kv.h"
#include "station/base_station.h"
#include "station/base_station_internal.h"
#include "station/key_paths.h"
#include "station/station_errors.h"

std::string SettingWirePath(const char *settingPath, uint32_t code) {
  std::string path;
  KeyPathReplaceLastWithCode(settingPath, code, &path);
  return path;
}

int32_t SettingNumberArgument(KVTypeRef value, int32_t *outNumber) {
  // The class is tested first, so the numeric read only runs on a number object. A number that
  // cannot be read as 32 bits gives the same error as a wrong class.
  if (KVGetTypeID(value) != kKVNumberTypeID || !KVNumberGetValue(value, kKVNumberSInt32Type, outNumber)) {
    return kSizeErr;
  }
  return 0;
}

bool SettingBoolArgument(KVTypeRef value) {
  // Compares the pointer with the constant, so a number object holding 1 counts as false.
  return value == kKVBooleanTrue;
}

int32_t SettingNumberResult(int32_t number, KVTypeRef *outValue) {
  KVNumberRef object = nullptr;
  if (KVLNumberCreate(nullptr, number, &object) != 0) return kNoMemoryErr;
  *outValue = object;
  return 0;
}

int32_t SettingTextResult(const char *text, KVTypeRef *outValue) {
  *outValue = KVStringCreateWithCString(nullptr, text, kKVStringEncodingUTF8);
  return *outValue == nullptr ? kNoMemoryErr : 0;
}

int32_t SettingBoolResult(bool on, KVTypeRef *outValue) {
  *outValue = on ? kKVBooleanTrue : kKVBooleanFalse;
  return 0;
}

int32_t ChangeSettingBits(BaseStation &station, const std::string &path, uint32_t setMask, uint32_t clearMask,
                          int32_t mode) {
  int32_t bits = 0;
  int32_t err = station.GetIntAtPath(path.c_str(), &bits, mode);
  if (err != 0) return err;
  // Clearing comes before setting, so a bit named in both masks ends up set. With bits 0x5,
  // clearMask 0x4 and setMask 0x2, 0x5 becomes 0x1 and then 0x3.
  uint32_t changed = (static_cast<uint32_t>(bits) & ~clearMask) | setMask;
  return station.SetIntAtPath(path.c_str(), static_cast<int32_t>(changed), mode);
}

int32_t SetSettingBits(BaseStation &station, const std::string &path, uint32_t mask, bool on, int32_t mode) {
  return ChangeSettingBits(station, path, on ? mask : 0, on ? 0 : mask, mode);
}

int32_t ReadSettingMember(BaseStation &station, const char *path, KVTypeID expected, KVTypeRef *outValue,
                          int32_t mode) {
  KVTypeRef value = nullptr;
  int32_t err = station.GetPropertyAtPath(path, &value, mode);
  if (err != 0) return err;
  // *outValue is assigned only after this test, so a caller's variable keeps its old value on
  // failure.
  if (KVGetTypeID(value) != expected) return kAbsentErr;
  *outValue = value;
  return 0;
}

int32_t ReadSettingMemberInt(BaseStation &station, const char *path, int32_t *outValue, int32_t mode) {
  KVTypeRef value = nullptr;
  int32_t err = ReadSettingMember(station, path, kKVNumberTypeID, &value, mode);
  if (err != 0) return err;
  return KVNumberGetValue(value, kKVNumberSInt32Type, outValue) ? 0 : kSizeErr;
}

bool StationHasCapability(BaseStation &station, uint32_t code) {
  KVTypeRef list = nullptr;
  if (station.GetProperty(FourCharCode("feat"), &list, kModeCurrent) != 0) return false;
  if (KVGetTypeID(list) != kKVDataTypeID) return false;
  const uint8_t *bytes = KVDataGetBytePtr(list);
  int32_t length = KVDataGetLength(list);
  // Only whole four-byte codes are compared: a list of 10 bytes is read at 0 and 4, and its last
  // two bytes are ignored.
  for (int32_t i = 0; bytes != nullptr && i + 4 <= length; i += 4) {
    // The first byte is the most significant: 01 02 03 04 gives 0x01020304, whatever the byte
    // order of the host.
    uint32_t listed = uint32_t{bytes[i]} << 24 | uint32_t{bytes[i + 1]} << 16 | uint32_t{bytes[i + 2]} << 8 | bytes[i + 3];
    if (listed == code) return true;
  }
  return false;
}
