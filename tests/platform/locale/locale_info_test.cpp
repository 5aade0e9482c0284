/*
 * Checks the time zone biases and the country code read from the environment, and that a provider
 * set by SetComputerLocaleProvider answers both queries instead.
 */
#include "platform/locale/locale_info.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(ComputerTimeZone, BiasesOfTheLocalZone) {
  struct Case {
    const char *zone;
    // Minutes to add to local time to get UTC, so zones east of it are negative: Kathmandu at
    // +5:45 gives -(5 * 60 + 45) = -345. The daylight bias is added on top, -120 in all for Berlin
    // in summer.
    LONG bias, daylightBias;
  } cases[] = {
      {"UTC", 0, 0},
      {"Europe/Berlin", -60, -60},
      {"America/Halifax", 240, -60},
      {"Australia/Sydney", -600, -60},
      {"Asia/Kathmandu", -345, 0},
  };
  const char *saved = getenv("TZ");
  // Copied because setenv may invalidate the pointer from getenv; later only its being null is
  // used.
  std::string restore = saved != nullptr ? saved : "";
  for (const Case &c : cases) {
    setenv("TZ", c.zone, 1);
    TIME_ZONE_INFORMATION information{};
    ASSERT_TRUE(GetTimeZoneInformation(&information)) << c.zone;
    EXPECT_EQ(information.Bias, c.bias) << c.zone;
    EXPECT_EQ(information.StandardBias, 0) << c.zone;
    EXPECT_EQ(information.DaylightBias, c.daylightBias) << c.zone;
  }
  if (saved != nullptr)
    setenv("TZ", restore.c_str(), 1);
  else
    unsetenv("TZ");
  EXPECT_FALSE(GetTimeZoneInformation(nullptr));
}

TEST(ComputerCountry, NoneForALocaleWithoutTerritory) {
  setenv("LC_ALL", "C", 1);
  std::string code = "unchanged";
  EXPECT_FALSE(GetUserCountryISO3(&code));
  EXPECT_EQ(code, "unchanged");
  unsetenv("LC_ALL");
}

TEST(ComputerLocale, ProviderReplacesTheSystem) {
  static const ComputerLocaleProvider provider = {
      [](TIME_ZONE_INFORMATION *information) -> BOOL {
        *information = {-345, 0, 0};
        return TRUE;
      },
      [](std::string *code) {
        *code = "NPL";
        return true;
      },
  };
  SetComputerLocaleProvider(&provider);
  TIME_ZONE_INFORMATION information{};
  std::string code;
  EXPECT_TRUE(GetTimeZoneInformation(&information));
  EXPECT_EQ(information.Bias, -345);
  EXPECT_TRUE(GetUserCountryISO3(&code));
  EXPECT_EQ(code, "NPL");
  // The provider would otherwise stay set for tests that run later.
  SetComputerLocaleProvider(nullptr);
}

}  // namespace
