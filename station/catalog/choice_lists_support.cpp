/*
 * Builds the arrays that the list builders return and reads the station values they depend on. A
 * builder calls Start, adds values and separators, then calls Finish, which hands the array to the
 * caller or reports an error. Failures while adding are remembered and surface only in Finish, so
 * builders need not check each Add. The regulatory helpers stack on one another: RegulatoryEntry
 * uses ArrayMember and NumberValue, which reduce wrong types to null or false.
 */
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "station/catalog/choice_lists_internal.h"
#include "station/common/station_errors.h"
#include "station/model/base_station.h"
#include "station/model/base_station_internal.h"
#include "station/model/key_paths.h"

namespace choice_lists {

int32_t ListWriter::Start(KVTypeRef *outArray) {
  if (outArray == nullptr) return kBadArgumentErr;
  *outArray = nullptr;
  out_ = outArray;
  array_.reset(KVArrayCreateStandard());
  return array_.get() == nullptr ? kObjectErr : 0;
}

void ListWriter::Add(int32_t value) {
  if (array_.get() == nullptr || failed_) return;
  if (separatorPending_) {
    // The flag must be cleared before the nested Add, which would otherwise find it set and
    // recurse without end.
    separatorPending_ = false;
    Add(8888);
  }
  KVTypeRef number = KVNumberCreate(nullptr, kKVNumberSInt32Type, &value);
  // After one failure further values are ignored, so a list with gaps is not handed out.
  if (number == nullptr || KVArrayAppendValue(array_.get(), number) != 0) failed_ = true;
  if (number != nullptr) KVRelease(number);
  ++count_;
}

void ListWriter::Add(std::initializer_list<int32_t> values) {
  for (int32_t value : values) Add(value);
}

void ListWriter::Add(std::span<const int32_t> values) {
  for (int32_t value : values) Add(value);
}

void ListWriter::Separator() {
  // A request on an empty list is ignored, and repeated requests set the same flag, so one
  // separator at most is written.
  if (count_ != 0) separatorPending_ = true;
}

int32_t ListWriter::Finish(int32_t err) {
  if (err == 0 && failed_) err = kObjectErr;
  if (out_ == nullptr) return err;
  if (err == 0) {
    *out_ = array_.release();
  }
  // On an error array_ keeps the array, which is released with the writer.
  return err;
}

int32_t ReadIntAtLevel(BaseStation &station, const char *keyPath, uint32_t code, int32_t *outValue) {
  std::string path;
  KeyPathReplaceLastWithCode(keyPath, code, &path);
  return station.GetIntAtPath(path.c_str(), outValue, kModeCurrent);
}

int32_t ReadBoolAtLevel(BaseStation &station, const char *keyPath, uint32_t code, bool *outValue) {
  std::string path;
  KeyPathReplaceLastWithCode(keyPath, code, &path);
  return station.GetBoolAtPath(path.c_str(), outValue, kModeCurrent);
}

KVTypeRef DictionaryMember(KVTypeRef dictionary, const char *key) {
  if (!KVIsDictionary(dictionary)) return nullptr;
  KVOwned keyString(CreateKeyString(key));
  if (keyString.get() == nullptr) return nullptr;
  return KVDictionaryGetValue(dictionary, keyString.get());
}

KVTypeRef ArrayMember(KVTypeRef dictionary, const char *key) {
  KVTypeRef value = DictionaryMember(dictionary, key);
  return KVIsArray(value) ? value : nullptr;
}

bool NumberValue(KVTypeRef number, int32_t *outValue) {
  return KVIsNumber(number) && KVNumberGetValue(number, kKVNumberSInt32Type, outValue);
}

KVTypeRef RegulatoryData(BaseStation &station) {
  KVTypeRef regulatory = nullptr;
  // A failed read looks the same as missing data to the caller.
  if (station.GetProperty(C("syLR"), &regulatory, kModeCurrent) != 0) return nullptr;
  if (!KVIsDictionary(regulatory) || KVDictionaryGetCount(regulatory) == 0) return nullptr;
  return regulatory;
}

KVTypeRef RegulatoryEntry(KVTypeRef regulatory, int32_t region) {
  KVTypeRef regions = ArrayMember(regulatory, "regions");
  int32_t count = regions == nullptr ? 0 : KVArrayGetCount(regions);
  for (int32_t i = 0; i < count; ++i) {
    KVTypeRef entry = KVArrayGetValueAtIndex(regions, i);
    int32_t number = 0;
    // An entry without a number ends the search even if a later one would match.
    if (!NumberValue(DictionaryMember(entry, "region"), &number)) return nullptr;
    if (number == region) return entry;
  }
  return nullptr;
}

}  // namespace choice_lists
