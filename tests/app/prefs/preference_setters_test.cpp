/*
 * Checks that the preference setters report a change only when the stored value or its type
 * differs from the new one. The steps build on each other within one temporary store, so their
 * order is part of the test.
 */
#include "app/prefs/preference_setters.h"

#include <gtest/gtest.h>

#include "core/kv/kv.h"
#include "core/stores/prefs.h"
#include "tests/support/temp_user_folders.h"

namespace {

KVStringRef const kDomain = KVSTR("com.corva.wendock.agent");
KVStringRef const kKey = KVSTR("monitorUpdatesInterval");

TEST(PreferenceSetters, ChangedOnlyWhenTheStoredValueDiffers) {
  TempUserFolders folders;
  struct Step {
    enum { kInteger, kBoolean } kind;
    int32_t value;
    bool changed;
  };
  const Step steps[] = {
      {Step::kInteger, 3600, true},                              // absent
      {Step::kInteger, 3600, false},                             // the same
      {Step::kInteger, 86400, true}, {Step::kBoolean, 1, true},  // another type
      {Step::kBoolean, 1, false},    {Step::kBoolean, 0, true},
      {Step::kInteger, 0, true},  // a false boolean is not the number 0
  };
  for (const Step &step : steps) {
    // Reset for each step, because the setters raise the flag but do not lower it.
    bool changed = false;
    const int32_t err = step.kind == Step::kInteger
                            ? SetIntegerPreference(kKey, step.value, kDomain, &changed)
                            : SetBooleanPreference(kKey, step.value != 0, kDomain, &changed);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(changed, step.changed) << step.kind << " " << step.value;
  }
  // The last step stored the integer 0, and valid tells that apart from a missing value, which
  // would also read as 0.
  bool valid = false;
  EXPECT_EQ(Prefs_GetAppIntegerValue(kKey, kDomain, &valid), 0);
  EXPECT_TRUE(valid);

  // One flag gathers several calls.
  bool changed = false;
  EXPECT_EQ(SetBooleanPreference(KVSTR("monitorUpdates"), true, kDomain, &changed), 0);
  // This value is already stored, so the call changes nothing, yet the flag keeps the true from
  // the call before.
  EXPECT_EQ(SetIntegerPreference(kKey, 0, kDomain, &changed), 0);
  EXPECT_TRUE(changed);
  // Callers that do not care about changes may pass null, and the value is still written.
  EXPECT_EQ(SetIntegerPreference(kKey, 7, kDomain, nullptr), 0);
  EXPECT_EQ(Prefs_GetAppIntegerValue(kKey, kDomain, nullptr), 7);
}

}  // namespace
