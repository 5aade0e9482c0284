/*
 * Writes one preference through a shared helper that can first compare it with the stored value,
 * then synchronizes the domain.
 */
#include "app/prefs/preference_setters.h"

#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "core/stores/prefs.h"

namespace {

// Whether the stored value differs from `value` or is of another class.
bool Differs(KVStringRef key, KVTypeRef value, KVStringRef domain) {
  Prefs_AppSynchronize(domain);
  KVOwned stored(Prefs_CopyAppValue(key, domain));
  // The types are compared before the values, so a stored number never passes for a boolean.
  return stored.get() == nullptr || KVGetTypeID(stored.get()) != KVGetTypeID(value) ||
         !KVEqual(stored.get(), value);
}

int32_t SetPreference(KVStringRef key, KVTypeRef value, KVStringRef domain, bool *changed) {
  // The comparison has to come before the write, which would otherwise make both values equal. The
  // flag reports a difference even if the write then fails.
  if (changed != nullptr && Differs(key, value, domain)) *changed = true;
  const int32_t err = Prefs_SetAppValue(key, value, domain);
  Prefs_AppSynchronize(domain);
  return err;
}

}  // namespace

int32_t SetIntegerPreference(KVStringRef key, int32_t value, KVStringRef domain, bool *changed) {
  KVOwned number(KVNumberCreate(nullptr, kKVNumberSInt32Type, &value));
  if (number.get() == nullptr) return kNoMemoryErr;
  return SetPreference(key, number.get(), domain, changed);
}

int32_t SetBooleanPreference(KVStringRef key, bool value, KVStringRef domain, bool *changed) {
  return SetPreference(key, value ? kKVBooleanTrue : kKVBooleanFalse, domain, changed);
}
