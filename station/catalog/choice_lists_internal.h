// Helpers shared by the choice-list builders.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>

#include "core/base/four_char_code.h"
#include "core/kv/kv_object.h"
#include "core/kv/kv_owned.h"
#include "station/common/station_errors.h"

class BaseStation;

namespace choice_lists {

using four_char_codes::C;

// Fills one list. A separator asked for is written only when a value follows
// it, so no list starts or ends with one or holds two in a row.
class ListWriter {
 public:
  ListWriter() = default;
  ListWriter(const ListWriter &) = delete;
  ListWriter &operator=(const ListWriter &) = delete;

  // Sets *outArray to null and makes the array: kBadArgumentErr for a null
  // output, kObjectErr when it cannot be made.
  int32_t Start(KVTypeRef *outArray);
  void Add(int32_t value);
  void Add(std::initializer_list<int32_t> values);
  void Add(std::span<const int32_t> values);
  void Separator();
  bool Empty() const { return count_ == 0; }
  // err 0 hands the array out (kObjectErr when a value could not be added); any
  // other error releases it and leaves the output null.
  int32_t Finish(int32_t err = 0);

 private:
  KVTypeRef *out_ = nullptr;
  KVOwned array_;
  int32_t count_ = 0;
  bool separatorPending_ = false;
  bool failed_ = false;
};

// The number (16-bit for ReadInt16AtLevel) or boolean of code at the key
// path's level, in the current mode.
int32_t ReadIntAtLevel(BaseStation &station, const char *keyPath, uint32_t code, int32_t *outValue);
int32_t ReadBoolAtLevel(BaseStation &station, const char *keyPath, uint32_t code, bool *outValue);

// Members of property-list values read from the station; borrowed, null when
// absent or of another class.
KVTypeRef DictionaryMember(KVTypeRef dictionary, const char *key);
KVTypeRef ArrayMember(KVTypeRef dictionary, const char *key);
bool NumberValue(KVTypeRef number, int32_t *outValue);

// The regulatory dictionary syLR when it holds entries, else null.
KVTypeRef RegulatoryData(BaseStation &station);
// The entry of the regulatory "regions" whose "region" equals region. The
// search ends at an entry without "region"; null when none matches.
KVTypeRef RegulatoryEntry(KVTypeRef regulatory, int32_t region);

}  // namespace choice_lists
