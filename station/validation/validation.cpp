/*
 * Runs the checks on a setting and gathers what they find in one caller-owned list without
 * duplicates. Catalog_ValidateCode screens the texts of a code first, then picks the key paths and
 * hands each to Catalog_RunValidator, which goes from path to descriptor to validator function.
 * Count and array are passed down the whole chain, so the records of several codes can build up in
 * one list. In that chain findings are records, while a non-zero result means that a check could
 * not finish.
 */
#include "station/validation/validation.h"

#include <sys/socket.h>

#include <cstdlib>
#include <string>

#include "core/kv/kv.h"
#include "core/kv/kv_format_extractor.h"
#include "station/catalog/catalog_lookup.h"
#include "station/common/station_errors.h"
#include "station/model/base_station.h"
#include "station/model/code_classes.h"
#include "station/model/key_paths.h"
#include "station/validation/text_characters.h"

namespace {

using four_char_codes::C;

bool IsPerRadioValidatedCode(uint32_t code) {
  return IsRadioProperty(code) || code == C("acTa") || code == C("bsWM");
}

// Per-radio values that are not validated one radio at a time.
bool IsSkippedCode(uint32_t code) {
  return code == C("raLC") || code == C("raLF") || code == C("raPx") || code == C("raTr");
}

}  // namespace

int32_t Catalog_AddProblemRecord(size_t *count, ProblemRecord **array, uint32_t propertyCode,
                                 uint32_t problemCode) {
  if (count == nullptr || array == nullptr) return kBadArgumentErr;
  // A record carries no radio index, so the same problem found on two radios ends up as one entry.
  for (size_t i = 0; i < *count; ++i) {
    if ((*array)[i].propertyCode == propertyCode && (*array)[i].problemCode == problemCode) return 0;
  }
  // The result goes to a separate pointer first: when realloc fails, the old block is still valid
  // and still belongs to the caller.
  auto *grown = static_cast<ProblemRecord *>(std::realloc(*array, (*count + 1) * sizeof(ProblemRecord)));
  if (grown == nullptr) return kObjectErr;
  grown[*count] = ProblemRecord{propertyCode, problemCode};
  *array = grown;
  ++*count;
  return 0;
}

bool Catalog_IsProblemIgnored(BaseStation &station, uint32_t problemCode) {
  KVTypeRef ignored = nullptr;
  if (station.GetProperty(C("syIg"), &ignored, kModeCurrent) != 0) return false;
  KVTypeRef problems = nullptr;
  if (KVExtractFormatted(ignored, &problems, "problems:KVArray") != 0) return false;
  int32_t entries = KVArrayGetCount(problems);
  for (int32_t i = 0; i < entries; ++i) {
    uint32_t code = 0;
    // An entry without a readable code is passed over and the search goes on.
    if (KVExtractFormatted(problems, &code, "[*].code:code", i) == 0 && code == problemCode) return true;
  }
  return false;
}

int32_t Catalog_RunValidator(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  if (keyPath == nullptr || count == nullptr || array == nullptr) return kBadArgumentErr;
  const PropertyDescriptor *descriptor = nullptr;
  if (Catalog_GetDescriptor(KeyPathGetCode(keyPath), &descriptor) != 0) return kBadArgumentErr;
  CatalogValidator validator = Catalog_GetValidator(descriptor->validator);
  if (validator == nullptr) return 0;
  return validator(station, keyPath, count, array);
}

int32_t Catalog_ValidateCode(BaseStation &station, uint32_t code, size_t *count, ProblemRecord **array) {
  if (count == nullptr || array == nullptr) return kBadArgumentErr;
  int32_t err = Catalog_CheckTextCharacters(station, code, count, array);
  if (err != 0) return err;
  if (IsPerRadioValidatedCode(code)) {
    bool only2GHz = code == C("wdLs") || code == C("bsWM");
    int32_t radios = station.GetRadioCount();
    // The index matters only for the 2.4 GHz codes. If it lies outside the loop's range, no
    // validator runs and the result is 0.
    int32_t index2GHz = only2GHz ? station.Get2GHzRadioIndex() : -1;
    for (int32_t i = 0; i < radios; ++i) {
      if (only2GHz && i != index2GHz) continue;
      std::string keyPath;
      MakeRadioKeyPath(&keyPath, i, code);
      int32_t err = Catalog_RunValidator(station, keyPath.c_str(), count, array);
      if (err != 0) return err;
    }
    return 0;
  }
  if (IsSkippedCode(code)) return 0;
  return Catalog_RunValidator(station, PropertyCodeToString(code).c_str(), count, array);
}

int32_t Catalog_CheckIPv4Address(int family, const uint32_t *address, const uint32_t *mask) {
  if (family != AF_INET) return 0;
  if (address == nullptr) return kBadArgumentErr;
  if (*address == 0 || *address == 0xFFFFFFFFu) return kInvalidValueErr;
  if (mask != nullptr) {
    uint32_t host = *address & ~*mask;
    if (host == 0 || host == ~*mask) return kInvalidValueErr;
  }
  return 0;
}
