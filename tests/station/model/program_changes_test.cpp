// Changes the program makes by itself (inside a ProgramChangeScope) stay
// among the changes to write but are no unsaved changes of the user's until
// the user changes them further.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "station/model/base_station.h"
#include "tests/support/settings_roundtrip.h"

namespace {

using four_char_codes::C;

// One write: by the program (inside a scope) or by the user; a text, else
// a number.
struct Step {
  bool program;
  const char *path;
  const char *text;
  int32_t number;
};

struct Case {
  const char *name;
  std::vector<Step> steps;
  bool unsaved;
};

int32_t Apply(BaseStation &station, const Step &step) {
  ProgramChangeScope own(step.program ? &station : nullptr);
  return step.text ? station.SetStringAtPath(step.path, step.text, kModeCurrent)
                   : station.SetIntAtPath(step.path, step.number, kModeCurrent);
}

TEST(ProgramChanges, OnlyTheUsersChangesAreUnsaved) {
  const Case cases[] = {
      {"the program's change alone", {{true, "syNm", "Lab", 0}}, false},
      {"the program's changes of several settings", {{true, "syNm", "Lab", 0}, {true, "syLo", "Hall", 0}}, false},
      {"the user's change alone", {{false, "syNm", "Lab", 0}}, true},
      {"the user changes what the program left",
       {{true, "syNm", "Lab", 0}, {false, "syNm", "Loft", 0}},
       true},
      {"the user sets what the program left", {{true, "syNm", "Lab", 0}, {false, "syNm", "Lab", 0}}, false},
      {"the program writes over the user's change",
       {{false, "syNm", "Loft", 0}, {true, "syNm", "Lab", 0}},
       true},
      {"the program's change beside the user's", {{true, "syNm", "Lab", 0}, {false, "syLo", "Hall", 0}}, true},
      {"the program's change inside a radio", {{true, "WiFi.radios.[0].raCh", nullptr, 40}}, false},
      {"the user's change inside the radio the program changed",
       {{true, "WiFi.radios.[0].raCh", nullptr, 40}, {false, "WiFi.radios.[1].raCh", nullptr, 3}},
       true},
      {"a program change of every radio", {{true, "WiFi.radios.[*].raCh", nullptr, 44}}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto station = LoadStationFixture("dual_band_station.plist");
    for (const Step &step : c.steps) ASSERT_EQ(Apply(*station, step), 0) << step.path;
    EXPECT_GT(KVDictionaryGetCount(station->changedValues), 0) << "kept for the next write";
    EXPECT_EQ(station->HasUnsavedChanges(), c.unsaved);
  }
}

// A copy keeps what the program changed as the program's, Discard forgets
// it, and a change back to the station's value leaves nothing.
TEST(ProgramChanges, CopiesKeepThemAndDiscardForgetsThem) {
  auto station = LoadStationFixture("dual_band_station.plist");
  {
    ProgramChangeScope own(station.get());
    ASSERT_EQ(station->SetStringProperty(C("syNm"), "Lab", kModeCurrent), 0);
  }
  BaseStation copy(*station);
  EXPECT_FALSE(copy.HasUnsavedChanges());
  ASSERT_EQ(copy.SetStringProperty(C("syNm"), "Loft", kModeCurrent), 0);
  EXPECT_TRUE(copy.HasUnsavedChanges());
  EXPECT_FALSE(station->HasUnsavedChanges()) << "the copy's change is its own";

  ASSERT_EQ(station->DiscardChanges(), 0);
  EXPECT_EQ(KVDictionaryGetCount(station->changedValues), 0);
  ASSERT_EQ(station->SetStringProperty(C("syNm"), "Lab", kModeCurrent), 0);
  EXPECT_TRUE(station->HasUnsavedChanges()) << "now the user's";
  ASSERT_EQ(station->SetStringProperty(C("syNm"), "Office", kModeCurrent), 0);
  EXPECT_FALSE(station->HasUnsavedChanges()) << "the station's own value";
}

}  // namespace
