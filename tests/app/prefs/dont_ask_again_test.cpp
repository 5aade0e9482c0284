/*
 * Checks when an alert may be skipped because of a stored "don't ask again" choice, and which
 * button stores that choice. The steps run against one preference in temporary folders, so each
 * one starts from what the previous step left.
 */
#include "app/prefs/dont_ask_again.h"

#include <gtest/gtest.h>

#include <optional>

#include "app/prefs/program_preferences.h"
#include "core/kv/kv.h"
#include "core/stores/prefs.h"
#include "tests/support/temp_user_folders.h"

namespace {

// Keeps a stored false apart from no usable boolean, which comes back as nullopt.
std::optional<bool> Stored() {
  bool valid = false;
  const bool value = Prefs_GetAppBooleanValue(kPrefWarnStationRestart, kProgramPrefsDomain, &valid);
  return valid ? std::optional<bool>(value) : std::nullopt;
}

TEST(DontAskAgain, OnlyASetPreferenceSkipsTheAlertAndOnlyOKWritesIt) {
  TempUserFolders folders;
  EXPECT_FALSE(DontAskAgainAnswersAtOnce(kPrefWarnStationRestart, false));
  EXPECT_FALSE(DontAskAgainAnswersAtOnce(nullptr, false));

  struct Step {
    int32_t button;
    bool checked;
    std::optional<bool> stored;
  };
  // Order matters here: after OK has stored true, Cancel and button 1452 arrive with the box
  // unticked and must leave it true. Only the last OK turns it to false.
  const Step steps[] = {
      {2, true, std::nullopt},                                         // Cancel never writes
      {1, true, true},         {2, false, true}, {1452, false, true},  // nor does another button
      {1, false, false},
  };
  for (const Step &step : steps) {
    EXPECT_EQ(StoreDontAskAgainChoice(kPrefWarnStationRestart, step.button, step.checked), 0);
    EXPECT_EQ(Stored(), step.stored) << step.button << " " << step.checked;
  }

  ASSERT_EQ(StoreDontAskAgainChoice(kPrefWarnStationRestart, 1, true), 0);
  EXPECT_TRUE(DontAskAgainAnswersAtOnce(kPrefWarnStationRestart, false));
  EXPECT_FALSE(DontAskAgainAnswersAtOnce(kPrefWarnStationRestart, true));  // Ctrl shows it again
  // An integer 1 must not pass for a stored true.
  ASSERT_EQ(Prefs_SetAppIntegerValue(kPrefWarnStationRestart, 1, kProgramPrefsDomain), 0);
  EXPECT_FALSE(DontAskAgainIsSet(kPrefWarnStationRestart));  // not a boolean
  // An alert without a preference key has nothing to store, and that counts as success.
  EXPECT_EQ(StoreDontAskAgainChoice(nullptr, 1, true), 0);
}

}  // namespace
