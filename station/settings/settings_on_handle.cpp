/*
 * Lets a caller coerce, validate, list and export the settings of a base-station handle. The entry
 * points clear their output, if they have one, reject an invalid handle, and then leave the work
 * to the handle and catalogue functions. Both validating functions go through Problems, which owns
 * the records for the length of the call, so what they hand out is built from a record before the
 * object is destroyed.
 */
#include "station/settings/settings_on_handle.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "station/catalog/catalog_descriptors.h"
#include "station/catalog/catalog_lookup.h"
#include "station/catalog/choice_lists.h"
#include "station/common/station_errors.h"
#include "station/handle/base_station_handle_internal.h"
#include "station/model/base_station_internal.h"
#include "station/model/key_paths.h"
#include "station/validation/problem_lists.h"

namespace {

using four_char_codes::C;

using base_station_handle::Valid;

// The problems the validators find for the codes (null: all of them); false
// when they cannot all be collected.
class Problems {
 public:
  // Releases the records with the C allocator's free; a reference from operator[] is dead after
  // this.
  ~Problems() { free(array_); }
  bool Collect(BaseStationHandle *handle, const uint32_t *codes, size_t codeCount) {
    // A value that cannot be read hides no other problem, so only a failure to
    // record one makes the list incomplete.
    return BaseStationHandle_Validate(handle, codes, codeCount, &count_, &array_) != kObjectErr;
  }
  size_t count() const { return count_; }
  const ProblemRecord &operator[](size_t i) const { return array_[i]; }

 private:
  size_t count_ = 0;
  ProblemRecord *array_ = nullptr;
};

}  // namespace

int32_t Settings_CoerceAllToChoices(BaseStationHandle *handle) {
  if (!Valid(handle)) return kBadArgumentErr;
  // Done ahead of the loop so that coercion meets a status property that is already built.
  if (!BaseStationHandle_HasCapability(handle, C("SySt"))) BaseStationHandle_BuildStatusProblems(handle);
  for (uint32_t code : kCatalogIterationOrder) {
    uint32_t capability = Catalog_GetRequiredCapability(code);
    // A required capability of 0 means the code needs none and is coerced on every station.
    if (capability != 0 && !BaseStationHandle_HasCapability(handle, capability)) continue;
    // The result is dropped on purpose of the loop: one code that fails does not stop the codes
    // after it.
    BaseStationHandle_CoerceSettingToChoices(handle, code, ChoiceCoercion::kKeepHeld);
  }
  return 0;
}

bool Settings_ValidateProperty(BaseStationHandle *handle, uint32_t code, KVTypeRef *outKey) {
  if (outKey != nullptr) *outKey = nullptr;
  if (!Valid(handle)) return false;
  Problems problems;
  if (!problems.Collect(handle, &code, 1)) return false;
  if (problems.count() == 0) return true;
  // The verdict stays false even if no text key could be made, so a false result may come with a
  // null key.
  if (outKey != nullptr) *outKey = Catalog_ProblemTextKey(problems[0]);
  return false;
}

bool Settings_ValidateAll(BaseStationHandle *handle, KVTypeRef *outProblems) {
  if (outProblems != nullptr) *outProblems = nullptr;
  if (!Valid(handle)) return false;
  Problems problems;
  if (!problems.Collect(handle, nullptr, 0)) return false;
  // A caller that wants just the verdict gets it here, before a dictionary is built.
  if (outProblems == nullptr) return problems.count() == 0;
  KVOwned keys(KVDictionaryCreateStandard());
  if (keys.get() == nullptr) return false;
  for (size_t i = 0; i < problems.count(); ++i) {
    KVOwned code(CreateKeyString(PropertyCodeToString(problems[i].propertyCode)));
    if (code.get() == nullptr) return false;
    // The first record of a code wins. Two records for one code followed by one for another give
    // two entries, the first entry holding the text key of the first record.
    if (KVDictionaryContainsKey(keys.get(), code.get())) continue;
    KVOwned key(Catalog_ProblemTextKey(problems[i]));
    // Returning here lets KVOwned drop the partly filled dictionary, and *outProblems stays null.
    if (key.get() == nullptr || KVDictionarySetValue(keys.get(), code.get(), key.get()) != 0) return false;
  }
  *outProblems = keys.release();
  // False with a dictionary means problems were found; false with null means the check itself did
  // not complete.
  return problems.count() == 0;
}

int32_t Settings_GetChoiceList(BaseStationHandle *handle, const char *keyPath, bool showAll, KVTypeRef *outList) {
  if (outList != nullptr) *outList = nullptr;
  // The null test of keyPath must stay ahead of strlen, which reads through the pointer.
  if (!Valid(handle) || keyPath == nullptr || outList == nullptr || strlen(keyPath) < 4) return kBadArgumentErr;
  return Catalog_GetChoiceList(*handle->model, keyPath, outList, showAll);
}

int32_t Settings_ExportConfigurationData(BaseStationHandle *handle, KVTypeRef *outData) {
  if (outData != nullptr) *outData = nullptr;
  if (!Valid(handle) || outData == nullptr) return kBadArgumentErr;
  uint8_t *bytes = nullptr;
  size_t size = 0;
  int32_t err = BaseStationHandle_ExportConfiguration(handle, &bytes, &size);
  if (err != 0) return err;
  // The data object takes a 32-bit length. A larger export skips the creation, leaves *outData
  // null and so ends as kObjectErr.
  if (size <= static_cast<size_t>(INT32_MAX)) *outData = KVDataCreate(nullptr, bytes, static_cast<int32_t>(size));
  free(bytes);
  return *outData != nullptr ? 0 : kObjectErr;
}
