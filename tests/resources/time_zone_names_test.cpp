// Table 507 names every zone of the time-zone table the program carries.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "station/files/time_zones.h"
#include "tests/support/string_files.h"

namespace {

constexpr uint32_t kTimeZoneNames = 507;

TEST(TimeZoneNames, EveryZoneOfTheTableHasADisplayName) {
  const char *root = getenv("WD_SOURCE_DIR");
  std::string table = std::string(root != nullptr ? root : ".") + "/resources/timezones.kvb0";
  ASSERT_EQ(LoadTimeZoneTable(table.c_str()), 0);
  std::map<std::string, std::string> names = ReadStringTable(kTimeZoneNames);
  ASSERT_GT(GetTimeZoneCount(), 0);
  for (int32_t i = 0; i < GetTimeZoneCount(); ++i) {
    auto found = names.find(GetTimeZoneName(i));
    ASSERT_NE(found, names.end()) << GetTimeZoneName(i);
    EXPECT_FALSE(found->second.empty()) << GetTimeZoneName(i);
  }
  // Every zone the program offers by country is among them.
  for (size_t i = 0; i < kTimeZoneCountryCount; ++i)
    EXPECT_TRUE(names.contains(TimeZoneCountryZoneName(i))) << TimeZoneCountryZoneName(i);
  ReleaseTimeZoneTable();
}

}  // namespace
