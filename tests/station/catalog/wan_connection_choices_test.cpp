/*
 * Builds single-radio stations that differ in role, WDS flags, hardware number and model string,
 * then compares the integers the catalog lists for bsIC with an exact, ordered expectation.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "station/catalog/choice_lists.h"
#include "station/model/base_station.h"
#include "tests/support/station_builder.h"

namespace {

std::vector<int32_t> Choices(BaseStation &station) {
  KVOwned list;
  EXPECT_EQ(Catalog_GetChoiceList(station, "bsIC", list.out(), false), 0);
  std::vector<int32_t> values;
  // A null list gives an empty vector. The null test is needed because EXPECT_EQ above lets the
  // function go on after a failed lookup.
  for (int32_t i = 0; list.get() != nullptr && i < KVArrayGetCount(list.get()); ++i) {
    int32_t value = 0;
    KVNumberGetValue(KVArrayGetValueAtIndex(list.get(), i), kKVNumberSInt32Type, &value);
    values.push_back(value);
  }
  return values;
}

TEST(WANConnectionTypeChoices, FollowTheNetworkRole) {
  struct Case {
    int32_t role;
    int32_t wdsFlags;
    int32_t hardware;
    const char *model;
    std::vector<int32_t> expected;
  } cases[] = {
      {0, 0, 0, "", {1, 2, 3}},
      {0, 0, 1, "", {1, 2}},
      {1, 0, 0, "", {5}},
      {0, 3, 0, "", {4}},
      {0, 1, 0, "", {1, 2, 3}},
      // A bridge whose radio is off: bsRM does not apply.
      {3, 0, 0, "Wendock4,1", {1}},
      {3, 0, 0, "Wendock5,1", {1, 2, 3}},
  };
  // Each row gets a new station, so no value carries over. With role 0, WDS flags 3 give {4},
  // while flags 1 leave {1, 2, 3}.
  for (const Case &c : cases) {
    auto station = BuildStation({"wiPL", "WDS-"}, kSingleRadio, c.hardware);
    ASSERT_EQ(station->SetIntAtPath("WiFi.radios.[0].raSt", c.role, kModeDevice), 0);
    ASSERT_EQ(station->SetIntAtPath("WiFi.radios.[0].wdFl", c.wdsFlags, kModeDevice), 0);
    ASSERT_EQ(station->SetStringProperty(CodeOf("syAM"), c.model, kModeDevice), 0);
    EXPECT_EQ(Choices(*station), c.expected) << c.role << " " << c.wdsFlags << " " << c.hardware << " " << c.model;
  }
}

}  // namespace
