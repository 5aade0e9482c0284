// Helpers and row templates shared by the settings-only pairs of the
// wireless, network-mode and internet settings. A pair reads and writes the
// wire properties beside its setting path (the path with its last component
// replaced), in the caller's mode. Same thread rules as the station.
#pragma once

#include <cstdint>
#include <string>

#include "core/base/four_char_code.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_object.h"
#include "core/kv/kv_scalars.h"
#include "station/model/base_station.h"

// The path of the wire code beside the setting path's last component.
std::string SettingsWirePath(const char *keyPath, uint32_t code);

// A new 32-bit number object in *outValue; kNoMemoryErr when it cannot be made.
int32_t SettingsNumberResult(int64_t number, KVTypeRef *outValue);
inline int32_t SettingsBoolResult(bool value, KVTypeRef *outValue) {
  *outValue = value ? kKVBooleanTrue : kKVBooleanFalse;
  return 0;
}
// A new UTF-8 string object in *outValue; kNoMemoryErr when it cannot be made.
int32_t SettingsTextResult(const std::string &text, KVTypeRef *outValue);

// The number a setter was given; notNumberErr for any other object.
int32_t SettingsNumberValue(KVTypeRef value, int32_t *outNumber, int32_t notNumberErr = kSizeErr);
// Only the true constant is true.
inline bool SettingsBoolValue(KVTypeRef value) {
  return value == kKVBooleanTrue;
}
// The text a setter was given; kTypeErr for anything but a string (a null
// value never empties a secret).
int32_t SettingsTextValue(KVTypeRef value, std::string *outText);

// The wire code beside the setting path, typed, in the caller's mode.
int32_t SettingsGetInt(BaseStation &station, const char *keyPath, uint32_t code, int32_t *out, int32_t mode);
int32_t SettingsGetBool(BaseStation &station, const char *keyPath, uint32_t code, bool *out, int32_t mode);
int32_t SettingsSetInt(BaseStation &station, const char *keyPath, uint32_t code, int32_t value, int32_t mode);
int32_t SettingsSetBool(BaseStation &station, const char *keyPath, uint32_t code, bool value, int32_t mode);

// Capabilities of the station (feat).
bool SettingsHasCapability(BaseStation &station, uint32_t code);

// 0 and whether the number is a value of the key path's choice list (the
// separator never is); kObjectErr without a list, or the list's error.
int32_t SettingsIsInChoiceList(BaseStation &station, const char *keyPath, int32_t number, bool *inList);

// Row templates.

// A boolean that is one bit (mask) of a number, inverted when asked.
template <uint32_t kWireCode, int32_t kMask, bool kInverted>
int32_t GetBitSetting(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  int32_t flags = 0;
  int32_t err = SettingsGetInt(station, keyPath, kWireCode, &flags, mode);
  if (err != 0) return err;
  return SettingsBoolResult(((flags & kMask) != 0) != kInverted, outValue);
}

template <uint32_t kWireCode, int32_t kMask, bool kInverted>
int32_t SetBitSetting(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  int32_t flags = 0;
  int32_t err = SettingsGetInt(station, keyPath, kWireCode, &flags, mode);
  if (err != 0) return err;
  bool set = SettingsBoolValue(value) != kInverted;
  flags = set ? (flags | kMask) : (flags & ~kMask);
  return SettingsSetInt(station, keyPath, kWireCode, flags, mode);
}

// A boolean presented by a number that is not 0; written as 1 or 0.
template <uint32_t kWireCode>
int32_t GetNonZeroSetting(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  int32_t number = 0;
  int32_t err = SettingsGetInt(station, keyPath, kWireCode, &number, mode);
  if (err != 0) return err;
  return SettingsBoolResult(number != 0, outValue);
}

template <uint32_t kWireCode>
int32_t SetNonZeroSetting(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  return SettingsSetInt(station, keyPath, kWireCode, SettingsBoolValue(value) ? 1 : 0, mode);
}

// A number presented by a boolean: kTrueNumber when it is true, else
// kFalseNumber. A written number stores true when it is kTrueNumber
// (kExact) or when it is not kFalseNumber.
template <uint32_t kWireCode, int32_t kTrueNumber, int32_t kFalseNumber, bool kExact>
int32_t GetBoolAsNumberSetting(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  bool flag = false;
  int32_t err = SettingsGetBool(station, keyPath, kWireCode, &flag, mode);
  if (err != 0) return err;
  return SettingsNumberResult(flag ? kTrueNumber : kFalseNumber, outValue);
}

template <uint32_t kWireCode, int32_t kTrueNumber, int32_t kFalseNumber, bool kExact>
int32_t SetBoolAsNumberSetting(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  int32_t number = 0;
  int32_t err = SettingsNumberValue(value, &number);
  if (err != 0) return err;
  return SettingsSetBool(station, keyPath, kWireCode, kExact ? number == kTrueNumber : number != kFalseNumber,
                         mode);
}
