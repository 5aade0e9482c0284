// The changes the program makes by itself, told apart from the user's: which
// changes count as unsaved, and how a ProgramChangeScope's writes are noted.
#include <vector>

#include "core/base/four_char_code.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_utilities.h"
#include "station/model/base_station.h"
#include "station/model/base_station_internal.h"
#include "station/model/key_paths.h"

namespace {

constexpr uint32_t kCodeProf = four_char_codes::C("Prof");

}  // namespace

// True while the changed value differs from the copy noted in programChanges. The comparison is by
// value: if the program wrote 6 and the user then picks 11, the change becomes the user's, and
// picking 6 again makes it the program's once more.
bool BaseStation::IsUserChange(KVTypeRef key) const {
  KVTypeRef changed = KVDictionaryGetValue(changedValues, key);
  if (changed == nullptr) return false;
  KVTypeRef left = KVDictionaryGetValue(programChanges, key);
  return left == nullptr || !KVEqual(left, changed);
}

// Must be constructed before the write it notes, because it records whether the code was the
// user's change at that moment. Without a key the destructor does nothing.
BaseStation::ProgramNote::ProgramNote(BaseStation &station, uint32_t code, int32_t mode) : station_(station) {
  if (station.programChangeDepth <= 0 || mode == kModeDevice) return;
  key_ = CreateKeyString(PropertyCodeToString(code));
  if (key_ != nullptr) userChangeBefore_ = station.IsUserChange(key_);
}

BaseStation::ProgramNote::~ProgramNote() {
  if (key_ == nullptr) return;
  KVOwned key(key_);
  // A change that was the user's before the write stays the user's, even though the program has
  // now replaced its value.
  if (userChangeBefore_) return;
  KVTypeRef changed = KVDictionaryGetValue(station_.changedValues, key.get());
  KVOwned copy;
  // A copy that cannot be made leaves the change the user's, which only
  // asks once too often.
  if (changed == nullptr || KVLCreateDeepCopy(changed, copy.out()) != 0) {
    KVDictionaryRemoveValue(station_.programChanges, key.get());
    return;
  }
  // The note is a deep copy, so a later edit made inside the changed value makes the two differ.
  KVDictionarySetValue(station_.programChanges, key.get(), copy.get());
}

bool BaseStation::HasUnsavedChanges() const {
  int32_t count = 0;
  bool profilesOnly = true;
  const int32_t total = KVDictionaryGetCount(changedValues);
  std::vector<KVTypeRef> keys(static_cast<size_t>(total > 0 ? total : 0));
  if (!keys.empty()) KVDictionaryGetKeysAndValues(changedValues, keys.data(), nullptr);
  KVOwned profiles(CreateKeyString(PropertyCodeToString(kCodeProf)));
  for (KVTypeRef key : keys) {
    if (!IsUserChange(key)) continue;
    ++count;
    profilesOnly = profilesOnly && profiles.get() != nullptr && KVEqual(key, profiles.get());
  }
  if (count == 0) return false;
  // A lone change to Prof counts only when profilesChanged is set. With Prof and syNm both
  // changed, count is 2 and the answer is true.
  return profilesChanged || count > 1 || !profilesOnly;
}

std::vector<uint32_t> BaseStation::ListUserChangedCodes() const {
  std::vector<uint32_t> codes;
  const int32_t total = KVDictionaryGetCount(changedValues);
  std::vector<KVTypeRef> keys(static_cast<size_t>(total > 0 ? total : 0));
  if (!keys.empty()) KVDictionaryGetKeysAndValues(changedValues, keys.data(), nullptr);
  for (KVTypeRef key : keys) {
    const uint32_t code = KeyPathGetCode(key);
    if (code != 0 && IsUserChange(key)) codes.push_back(code);
  }
  return codes;
}
