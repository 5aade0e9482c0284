/*
 * Gives validators typed reads of station values, together with the small conversions they need. A
 * sibling read builds its key path with SiblingPath and passes it to the matching exact-path read,
 * which asks the station in the current mode and then checks form and range. Errors from the
 * station come back unchanged, so a caller can tell an absent value from one of the wrong form.
 * The helpers keep no state of their own.
 */
#include "station/validation/validation_support.h"

#include <limits>

#include "core/text/ip_text.h"
#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"
#include "station/model/base_station.h"
#include "station/model/key_paths.h"
#include "station/common/station_errors.h"

namespace {

int32_t NumberOf(KVTypeRef value, int64_t *out) {
  if (!KVIsNumber(value)) return kSizeErr;
  return KVNumberGetValue(value, kKVNumberSInt64Type, out) ? 0 : kSizeErr;
}

// Reads at 64 bits whatever the caller's type, so that the callers can check the range before they
// narrow the number.
int32_t ReadNumber(BaseStation &station, const char *keyPath, int64_t *out) {
  KVTypeRef value = nullptr;
  int32_t err = station.GetPropertyAtPath(keyPath, &value, kModeCurrent);
  if (err != 0) return err;
  return NumberOf(value, out);
}

}  // namespace

std::string SiblingPath(const char *keyPath, const char *code) {
  std::string path;
  KeyPathReplaceLast(keyPath, code, &path);
  return path;
}

// The first character lands in the highest byte: "raNm" gives 0x72614E6D. A shorter text stops at
// its terminator and leaves the low bytes zero; characters after the fourth are ignored. The cast
// to uint8_t keeps a character above 0x7F from spreading its sign into the other bytes.
uint32_t CodeOfText(const char *text) {
  uint32_t code = 0;
  for (int i = 0; i < 4 && text[i] != '\0'; ++i) code |= uint32_t{static_cast<uint8_t>(text[i])} << (24 - 8 * i);
  return code;
}

int32_t ReadSiblingObject(BaseStation &station, const char *keyPath, const char *code, KVTypeRef *out) {
  // The temporary path string lives until the end of the full expression, so its c_str() is valid
  // throughout the call.
  return station.GetPropertyAtPath(SiblingPath(keyPath, code).c_str(), out, kModeCurrent);
}

int32_t ReadPathInt(BaseStation &station, const char *keyPath, int32_t *out) {
  int64_t number = 0;
  int32_t err = ReadNumber(station, keyPath, &number);
  if (err != 0) return err;
  // 4294967295 is refused here but accepted by ReadPathUInt; -1 goes the other way. On any error
  // *out keeps its earlier value.
  if (number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max()) return kSizeErr;
  *out = static_cast<int32_t>(number);
  return 0;
}

int32_t ReadPathUInt(BaseStation &station, const char *keyPath, uint32_t *out) {
  int64_t number = 0;
  int32_t err = ReadNumber(station, keyPath, &number);
  if (err != 0) return err;
  if (number < 0 || number > std::numeric_limits<uint32_t>::max()) return kSizeErr;
  *out = static_cast<uint32_t>(number);
  return 0;
}

int32_t ReadPathBool(BaseStation &station, const char *keyPath, bool *out) {
  KVTypeRef value = nullptr;
  int32_t err = station.GetPropertyAtPath(keyPath, &value, kModeCurrent);
  if (err != 0) return err;
  // Booleans are tested first, by identity with kKVBooleanTrue. Other values must be numbers,
  // where 2 or -1 also counts as true; a text gives kSizeErr.
  if (KVIsBoolean(value)) {
    *out = value == kKVBooleanTrue;
    return 0;
  }
  int64_t number = 0;
  err = NumberOf(value, &number);
  if (err != 0) return err;
  *out = number != 0;
  return 0;
}

int32_t ReadPathString(BaseStation &station, const char *keyPath, std::string *out) {
  return station.GetStringAtPath(keyPath, out, kModeCurrent);
}

int32_t ReadSiblingInt(BaseStation &station, const char *keyPath, const char *code, int32_t *out) {
  return ReadPathInt(station, SiblingPath(keyPath, code).c_str(), out);
}

int32_t ReadSiblingUInt(BaseStation &station, const char *keyPath, const char *code, uint32_t *out) {
  return ReadPathUInt(station, SiblingPath(keyPath, code).c_str(), out);
}

int32_t ReadSiblingBool(BaseStation &station, const char *keyPath, const char *code, bool *out) {
  return ReadPathBool(station, SiblingPath(keyPath, code).c_str(), out);
}

int32_t ReadSiblingString(BaseStation &station, const char *keyPath, const char *code, std::string *out) {
  return ReadPathString(station, SiblingPath(keyPath, code).c_str(), out);
}

// With emptyIsZero false, an empty text goes to the converter like any other and its result is
// returned.
int32_t ConvertIPv4Text(const std::string &text, bool emptyIsZero, uint32_t *address) {
  if (text.empty() && emptyIsZero) {
    *address = 0;
    return 0;
  }
  return TextToIPv4Address(text.c_str(), 0, address, nullptr, nullptr, nullptr, nullptr);
}

bool StationHas(BaseStation &station, const char *capability) {
  return station.HasCapability(CodeOfText(capability));
}

int32_t AddProblem(size_t *count, ProblemRecord **array, const char *propertyCode, ProblemCode problem) {
  return Catalog_AddProblemRecord(count, array, CodeOfText(propertyCode), problem);
}
