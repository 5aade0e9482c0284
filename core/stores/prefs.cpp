/*
 * Converts preference objects to typed registry values and back, one value per call. A write lets
 * ValueOf pick the type and bytes, then stores them under the domain's key; a read fetches the
 * bytes and lets ObjectOf rebuild an object from them. The two mappings must change together,
 * because the registry type and the bytes are the only record of what kind of object was saved.
 * The boolean and integer accessors sit on top of the generic pair and release the temporary
 * object they get or make.
 */
#include "core/stores/prefs.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "core/kv/kv_binary.h"
#include "core/text/unicode_convert.h"
#include "platform/registry/registry.h"

KVStringRef const kKVPreferencesCurrentApplication = KVSTR("CurrentApplication");

namespace {

// Ends in a backslash because DomainPath appends the id directly.
constexpr char16_t kDomainsKey[] = u"Software\\Corva Inc.\\Preferences\\";

// Registry texts are little-endian UTF-16.
int32_t ToUTF16(KVTypeRef string, std::u16string *out) {
  if (!KVIsString(string)) return kParamErr;
  const char *text = KVStringGetCStringPtr(string, kKVStringEncodingUTF8);
  char16_t *converted = nullptr;
  size_t bytes = 0;
  int32_t err =
      UTF8ToUTF16Alloc(text, static_cast<size_t>(KVStringGetLength(string)), &converted, &bytes, 0, 0);
  if (err) return err;
  // The converter reports bytes while assign counts UTF-16 units, hence the division.
  out->assign(converted, bytes / sizeof(char16_t));
  free(converted);
  return kNoErr;
}

int32_t DomainPath(KVStringRef applicationID, std::u16string *path) {
  std::u16string id;
  if (int32_t err = ToUTF16(applicationID, &id)) return err;
  *path = kDomainsKey + id;
  return kNoErr;
}

KVTypeRef ObjectOf(DWORD type, const std::vector<BYTE> &data) {
  const auto size = static_cast<int32_t>(data.size());
  // Tested before the KVB0 attempt below, so a single binary byte is a boolean and never reaches
  // the reader.
  if (type == REG_BINARY && size == 1) return data[0] ? kKVBooleanTrue : kKVBooleanFalse;
  if (type == REG_DWORD && size == 4) {
    // Assembled byte by byte, lowest first, matching the order ValueOf writes: 01 02 00 00 gives
    // 0x0201, which is 513.
    const int32_t value = static_cast<int32_t>(uint32_t{data[0]} | uint32_t{data[1]} << 8 |
                                               uint32_t{data[2]} << 16 | uint32_t{data[3]} << 24);
    return KVNumberCreate(nullptr, kKVNumberSInt32Type, &value);
  }
  if (type == REG_SZ) {
    KVStringRef string = nullptr;
    // Clearing the lowest bit drops an odd trailing byte, so 7 bytes are read as 3 whole units. If
    // no string is made, the null set above is returned.
    KVLStringCreateWithBytes(nullptr, data.data(), size & ~1, kKVStringEncodingUTF16LE, &string);
    return string;
  }
  KVTypeRef object = nullptr;
  if (KVBinaryRead(nullptr, data.data(), data.size(), &object) == kNoErr) return object;
  // Bytes that are not a KVB0 document are still handed out, as raw data, rather than reported as
  // missing.
  return KVDataCreate(nullptr, data.data(), size);
}

// The registry type and bytes that stand for the object.
int32_t ValueOf(KVTypeRef object, DWORD *type, std::vector<BYTE> *data) {
  if (!object) return kUnsupportedErr;
  const KVTypeID typeID = KVGetTypeID(object);
  if (typeID == kKVBooleanTypeID) {
    *type = REG_BINARY;
    data->assign(1, KVBooleanGetValue(object) ? 1 : 0);
    return kNoErr;
  }
  if (typeID == kKVNumberTypeID) {
    int64_t value = 0;
    KVNumberGetValue(object, kKVNumberSInt64Type, &value);
    // Fetched as 64 bits and then cut: 4294967297 is stored as 1, while -1 becomes FF FF FF FF and
    // reads back as -1.
    const auto low = static_cast<uint32_t>(value);
    *type = REG_DWORD;
    *data = {static_cast<BYTE>(low), static_cast<BYTE>(low >> 8), static_cast<BYTE>(low >> 16),
             static_cast<BYTE>(low >> 24)};
    return kNoErr;
  }
  if (typeID == kKVStringTypeID) {
    std::u16string text;
    if (int32_t err = ToUTF16(object, &text)) return err;
    const auto *bytes = reinterpret_cast<const BYTE *>(text.c_str());
    *type = REG_SZ;
    // The extra unit is the NUL that c_str() guarantees: "ab" takes 6 bytes. An empty string
    // therefore still stores 2 bytes and is not mistaken for an empty value by Prefs_CopyAppValue.
    data->assign(bytes, bytes + (text.size() + 1) * sizeof(char16_t));
    return kNoErr;
  }
  KVDataRef document = nullptr;
  if (int32_t err = KVBinaryWrite(nullptr, object, &document)) return err;
  const uint8_t *bytes = KVDataGetBytePtr(document);
  *type = REG_BINARY;
  data->assign(bytes, bytes + KVDataGetLength(document));
  KVRelease(document);
  return kNoErr;
}

}  // namespace

KVTypeRef Prefs_CopyAppValue(KVStringRef key, KVStringRef applicationID) {
  std::u16string path, name;
  if (DomainPath(applicationID, &path) || ToUTF16(key, &name)) return nullptr;
  HKEY domain;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &domain) != ERROR_SUCCESS) return nullptr;
  DWORD type = 0;
  std::vector<BYTE> data;
  LONG err = RegReadValue(domain, name.c_str(), &type, &data);
  RegCloseKey(domain);
  if (err != ERROR_SUCCESS || data.empty()) return nullptr;
  return ObjectOf(type, data);
}

int32_t Prefs_SetAppValue(KVStringRef key, KVTypeRef value, KVStringRef applicationID) {
  std::u16string path, name;
  if (int32_t err = DomainPath(applicationID, &path)) return err;
  if (int32_t err = ToUTF16(key, &name)) return err;
  DWORD type = 0;
  std::vector<BYTE> data;
  // Converted before the key is created, so an object that cannot be stored leaves no new, empty
  // domain behind.
  if (int32_t err = ValueOf(value, &type, &data)) return err;
  HKEY domain;
  LONG err = RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                             KEY_ALL_ACCESS, nullptr, &domain, nullptr);
  if (err) return err;
  err = RegSetValueExW(domain, name.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size()));
  RegCloseKey(domain);
  return err;
}

bool Prefs_GetAppBooleanValue(KVStringRef key, KVStringRef applicationID, bool *valid) {
  KVTypeRef value = Prefs_CopyAppValue(key, applicationID);
  // Types are not coerced: a stored number 1 yields false with `*valid` false. Callers wanting
  // another default must look at `valid`.
  const bool isBoolean = KVIsBoolean(value);
  const bool result = isBoolean && KVBooleanGetValue(value);
  if (value) KVRelease(value);
  if (valid) *valid = isBoolean;
  return result;
}

int32_t Prefs_GetAppIntegerValue(KVStringRef key, KVStringRef applicationID, bool *valid) {
  KVTypeRef value = Prefs_CopyAppValue(key, applicationID);
  int32_t result = 0;
  // Both the type and the conversion must succeed; otherwise 0 is returned, whatever the
  // conversion left in `result`.
  const bool isNumber = KVIsNumber(value) && KVNumberGetValue(value, kKVNumberSInt32Type, &result);
  if (value) KVRelease(value);
  if (valid) *valid = isNumber;
  return isNumber ? result : 0;
}

int32_t Prefs_SetAppIntegerValue(KVStringRef key, int32_t value, KVStringRef applicationID) {
  KVNumberRef number = KVNumberCreate(nullptr, kKVNumberSInt32Type, &value);
  if (!number) return kNoMemoryErr;
  int32_t err = Prefs_SetAppValue(key, number, applicationID);
  KVRelease(number);
  return err;
}

bool Prefs_AppSynchronize(KVStringRef) {
  return true;
}
