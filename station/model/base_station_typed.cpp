// Typed getters and setters over the object ones.
#include <string>

#include "core/format/format.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "station/common/station_errors.h"
#include "station/model/base_station.h"
#include "station/model/key_paths.h"

// Converts between stored value objects and plain C++ types. The getters by code turn the code
// into a one-component path and use the getters by path, which fetch the object with
// GetPropertyAtPath and pass its errors on. The setters wrap the plain value in an object and give
// it to SetPropertyAtPath or, by code, to SetProperty.
int32_t BaseStation::GetIntAtPath(const char *keyPath, int32_t *outValue, int32_t mode) {
  if (outValue == nullptr) return kBadArgumentErr;
  KVTypeRef value = nullptr;
  int32_t err = GetPropertyAtPath(keyPath, &value, mode);
  if (err != 0) return err;
  return KVNumberGetValue(value, kKVNumberSInt32Type, outValue) ? 0 : kSizeErr;
}

int32_t BaseStation::GetIntProperty(uint32_t code, int32_t *outValue, int32_t mode) {
  return GetIntAtPath(PropertyCodeToString(code).c_str(), outValue, mode);
}

int32_t BaseStation::GetInt16AtPath(const char *keyPath, int16_t *outValue, int32_t mode) {
  if (outValue == nullptr) return kBadArgumentErr;
  KVTypeRef value = nullptr;
  int32_t err = GetPropertyAtPath(keyPath, &value, mode);
  if (err != 0) return err;
  // A value that cannot be read as a 16-bit number gives kSizeErr, apart from the errors of the
  // lookup above.
  return KVNumberGetValue(value, kKVNumberSInt16Type, outValue) ? 0 : kSizeErr;
}

int32_t BaseStation::GetInt16Property(uint32_t code, int16_t *outValue, int32_t mode) {
  return GetInt16AtPath(PropertyCodeToString(code).c_str(), outValue, mode);
}

// True only for the shared true object. Any other value, a number 1 included, gives false with a
// success result.
int32_t BaseStation::GetBoolAtPath(const char *keyPath, bool *outValue, int32_t mode) {
  if (outValue == nullptr) return kBadArgumentErr;
  KVTypeRef value = nullptr;
  int32_t err = GetPropertyAtPath(keyPath, &value, mode);
  if (err != 0) return err;
  *outValue = value == kKVBooleanTrue;
  return 0;
}

int32_t BaseStation::GetBoolProperty(uint32_t code, bool *outValue, int32_t mode) {
  return GetBoolAtPath(PropertyCodeToString(code).c_str(), outValue, mode);
}

int32_t BaseStation::GetStringAtPath(const char *keyPath, std::string *outValue, int32_t mode) {
  if (outValue == nullptr) return kBadArgumentErr;
  KVTypeRef value = nullptr;
  int32_t err = GetPropertyAtPath(keyPath, &value, mode);
  if (err != 0) return err;
  KVTypeID type = KVGetTypeID(value);
  // Numbers are accepted too and come back as decimal text, so a stored 5 reads as "5".
  if (type == kKVNumberTypeID) {
    long number = 0;
    if (!KVNumberGetValue(value, kKVNumberSInt64Type, &number)) return kSizeErr;
    // Large enough for any 64-bit value: the longest, -9223372036854775808, takes 20 characters
    // and the closing null.
    char text[32];
    FormatToBuffer(text, sizeof text, "%ld", number);
    outValue->assign(text);
    return 0;
  }
  if (type != kKVStringTypeID) return kSizeErr;
  const char *text = KVStringGetCStringPtr(value, kKVStringEncodingUTF8);
  // Even a string object may have no direct UTF-8 pointer to give; outValue is then left
  // unchanged.
  if (text == nullptr) return kObjectErr;
  outValue->assign(text);
  return 0;
}

int32_t BaseStation::GetStringProperty(uint32_t code, std::string *outValue, int32_t mode) {
  return GetStringAtPath(PropertyCodeToString(code).c_str(), outValue, mode);
}

namespace {

KVTypeRef NumberObject(int64_t value) {
  KVNumberRef number = nullptr;
  // number stays null when creation fails, and the setters turn that into kNoMemoryErr.
  KVLNumberCreate(nullptr, value, &number);
  return number;
}

}  // namespace

int32_t BaseStation::SetIntAtPath(const char *keyPath, int32_t value, int32_t mode) {
  KVOwned number(NumberObject(value));
  if (number.get() == nullptr) return kNoMemoryErr;
  // The KVOwned gives up its reference when this returns, so nothing here needs a release on
  // either result.
  return SetPropertyAtPath(keyPath, number.get(), mode);
}

int32_t BaseStation::SetIntProperty(uint32_t code, int32_t value, int32_t mode) {
  KVOwned number(NumberObject(value));
  if (number.get() == nullptr) return kNoMemoryErr;
  return SetProperty(code, number.get(), mode);
}

int32_t BaseStation::SetInt16AtPath(const char *keyPath, int16_t value, int32_t mode) {
  // Widening from 16 to 32 bits loses nothing, so the int setter serves both.
  return SetIntAtPath(keyPath, value, mode);
}

int32_t BaseStation::SetBoolAtPath(const char *keyPath, bool value, int32_t mode) {
  // The shared constants are passed without a KVOwned because no object is made. They are also
  // what GetBoolAtPath compares with.
  return SetPropertyAtPath(keyPath, value ? kKVBooleanTrue : kKVBooleanFalse, mode);
}

int32_t BaseStation::SetBoolProperty(uint32_t code, bool value, int32_t mode) {
  return SetProperty(code, value ? kKVBooleanTrue : kKVBooleanFalse, mode);
}

int32_t BaseStation::SetStringAtPath(const char *keyPath, const char *value, int32_t mode) {
  // A null value is stored as empty text, as the string is made from a C string and needs one to
  // read.
  KVOwned string(KVStringCreateWithCString(nullptr, value != nullptr ? value : "", kKVStringEncodingUTF8));
  if (string.get() == nullptr) return kNoMemoryErr;
  return SetPropertyAtPath(keyPath, string.get(), mode);
}

int32_t BaseStation::SetStringProperty(uint32_t code, const char *value, int32_t mode) {
  // Treats null as SetStringAtPath does, so both ways of naming a property store the same text.
  KVOwned string(KVStringCreateWithCString(nullptr, value != nullptr ? value : "", kKVStringEncodingUTF8));
  if (string.get() == nullptr) return kNoMemoryErr;
  return SetProperty(code, string.get(), mode);
}
