/*
 * Decides from one stored boolean whether an alert may answer by itself, and writes that boolean
 * back after OK.
 */
#include "app/prefs/dont_ask_again.h"

#include "app/prefs/preference_setters.h"
#include "app/prefs/program_preferences.h"
#include "core/stores/prefs.h"

namespace {

constexpr int32_t kButtonOK = 1;

}  // namespace

bool DontAskAgainIsSet(KVStringRef key) {
  if (key == nullptr) return false;
  bool valid = false;
  const bool value = Prefs_GetAppBooleanValue(key, kProgramPrefsDomain, &valid);
  // The value counts only when the read was valid, so a missing preference means the alert is
  // shown.
  return valid && value;
}

bool DontAskAgainAnswersAtOnce(KVStringRef key, bool ctrlHeld) {
  return !ctrlHeld && DontAskAgainIsSet(key);
}

int32_t StoreDontAskAgainChoice(KVStringRef key, int32_t button, bool checked) {
  if (key == nullptr || button != kButtonOK) return kNoErr;
  return SetBooleanPreference(key, checked, kProgramPrefsDomain, nullptr);
}
