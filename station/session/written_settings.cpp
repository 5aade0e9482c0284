#include "station/session/written_settings.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "core/kv/kv.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_errors.h"
#include "station/model/base_station.h"
#include "station/model/key_paths.h"
#include "station/wcp/wcp_codes.h"

namespace {

// A stored value of the dictionary (no default), or null.
KVTypeRef Stored(KVTypeRef dictionary, uint32_t code) {
  return KVDictionaryGetValueForText(dictionary, PropertyCodeToString(code));
}

KVTypeRef CopyOf(KVTypeRef value) {
  KVTypeRef copy = nullptr;
  return value != nullptr && KVLCreateDeepCopy(value, &copy) == 0 ? copy : nullptr;
}

// A switch the user set may be kept as a number where the station keeps a
// Boolean: the same value either way.
bool AsInteger(KVTypeRef value, int64_t *integer) {
  if (KVIsBoolean(value)) {
    *integer = KVBooleanGetValue(value) ? 1 : 0;
    return true;
  }
  return KVIsNumber(value) && KVNumberGetValue(value, kKVNumberSInt64Type, integer);
}

bool Same(KVTypeRef first, KVTypeRef second) {
  if (first == nullptr || second == nullptr) return first == second;
  int64_t a = 0, b = 0;
  if (AsInteger(first, &a) && AsInteger(second, &b)) return a == b;
  return KVEqual(first, second);
}

// The code a member's key names, else the code of its container.
uint32_t MemberCode(KVTypeRef key, uint32_t container) {
  const char *text = KVStringGetCStringPtr(key, kKVStringEncodingUTF8);
  uint32_t code = 0;
  return text != nullptr && WCP_StringToCode(text, -1, &code) == 0 ? code : container;
}

void Add(uint32_t code, std::vector<uint32_t> *codes) {
  if (std::find(codes->begin(), codes->end(), code) == codes->end()) codes->push_back(code);
}

// Walks the members the write changed; a member read back as it was before
// is not kept.
void Compare(uint32_t code, KVTypeRef before, KVTypeRef written, KVTypeRef reread,
             std::vector<uint32_t> *codes) {
  if (before == nullptr || reread == nullptr || Same(before, written)) return;
  if (KVIsDictionary(before) && KVIsDictionary(written) && KVIsDictionary(reread)) {
    const int32_t count = KVDictionaryGetCount(written);
    std::vector<KVTypeRef> keys(static_cast<size_t>(count > 0 ? count : 0));
    std::vector<KVTypeRef> values(keys.size());
    if (!keys.empty()) KVDictionaryGetKeysAndValues(written, keys.data(), values.data());
    for (size_t i = 0; i < keys.size(); ++i) {
      Compare(MemberCode(keys[i], code), KVDictionaryGetValue(before, keys[i]), values[i],
              KVDictionaryGetValue(reread, keys[i]), codes);
    }
    return;
  }
  const int32_t count = KVIsArray(written) ? KVArrayGetCount(written) : -1;
  if (KVIsArray(before) && KVIsArray(reread) && KVArrayGetCount(before) == count &&
      KVArrayGetCount(reread) == count) {
    for (int32_t i = 0; i < count; ++i) {
      Compare(code, KVArrayGetValueAtIndex(before, i), KVArrayGetValueAtIndex(written, i),
              KVArrayGetValueAtIndex(reread, i), codes);
    }
    return;
  }
  if (Same(reread, before)) Add(code, codes);
}

}  // namespace

WrittenSettings::~WrittenSettings() {
  Clear();
}

void WrittenSettings::Clear() {
  for (Setting &setting : settings_) {
    KVRelease(setting.before);
    KVRelease(setting.written);
  }
  settings_.clear();
}

int32_t WrittenSettings::Note(const BaseStation &station) {
  Clear();
  std::lock_guard hold(station.valuesLock);
  for (uint32_t code : station.ListUserChangedCodes()) {
    // The read after the write logs in with the new password: that login,
    // not the value a station reports back, shows the password was kept.
    if (code == four_char_codes::C("syPW")) continue;
    KVTypeRef written = Stored(station.changedValues, code);
    if (written == nullptr) continue;
    KVTypeRef held = Stored(station.deviceValues, code);
    Setting setting = {code, CopyOf(held), CopyOf(written)};
    settings_.push_back(setting);
    if (setting.written == nullptr || (held != nullptr && setting.before == nullptr)) {
      Clear();
      return kNoMemoryErr;
    }
  }
  return 0;
}

std::vector<uint32_t> WrittenSettings::NotKept(BaseStation &reread) const {
  std::vector<uint32_t> codes;
  std::lock_guard hold(reread.valuesLock);
  for (const Setting &setting : settings_) {
    Compare(setting.code, setting.before, setting.written, Stored(reread.deviceValues, setting.code), &codes);
  }
  return codes;
}
