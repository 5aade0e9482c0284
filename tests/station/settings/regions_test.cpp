#include "station/settings/regions.h"

#include <gtest/gtest.h>

namespace {

TEST(Regions, CountryCodes) {
  struct Case {
    const char *code;
    int32_t region;
  } cases[] = {
      {"DEU", 16},
      {"ISR", 137},
      {"USA", 0},
      {"ZWE", 164},
      {"JPN", 7},  // JP by prefix
      // A country's own three-letter row wins over another's two-letter code.
      {"AUT", 8},
      {"CHL", 6},
      {"AUS", 37},
      {"CHE", 35},
      {"ISL", 19},
      {"BRN", 57},
      {"MAC", 146},
      {"MAL", 43},
      // Two-letter codes and longer texts match by prefix, the last row wins.
      {"IL", 137},
      {"DE", 16},
      {"DEU-x", 16},
      {"CHN", 42},
      // No row.
      {"XXX", 0},
      {"", 0},
      {"D", 0},
  };
  for (const Case &c : cases) EXPECT_EQ(Settings_RegionFromCountryCode(c.code), c.region) << c.code;
  EXPECT_EQ(Settings_RegionFromCountryCode(nullptr), 0);
}

// Region 0 is a country's (the United States'); a code without a row has
// no region at all.
TEST(Regions, OnlyCountriesWithARowHaveARegion) {
  struct Case {
    const char *code;
    bool found;
    int32_t region;  // -1: left as it was
  } cases[] = {{"USA", true, 0}, {"DEU", true, 16}, {"IL", true, 137},
               {"XXX", false, -1}, {"", false, -1}, {"D", false, -1}, {nullptr, false, -1}};
  for (const Case &c : cases) {
    int32_t region = -1;
    EXPECT_EQ(Settings_FindCountryRegion(c.code, &region), c.found) << (c.code ? c.code : "(null)");
    EXPECT_EQ(region, c.region) << (c.code ? c.code : "(null)");
  }
}

}  // namespace
