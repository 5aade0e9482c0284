// The computer's time zone and country, in the shapes the program asks for
// them: the bias of the standard and daylight-saving time in minutes west of
// UTC, and the three-letter ISO 3166 code of the user's territory.
//
// Tests replace the source with SetComputerLocaleProvider. The provider is
// set before use and read by any thread.
#pragma once

#include <string>

#include "platform/sync/win_base.h"

struct TIME_ZONE_INFORMATION {
  LONG Bias;  // minutes; UTC = local time + Bias
  LONG StandardBias;
  LONG DaylightBias;
};

// The offsets of 1 January and 1 July of the current year (localtime_r): the
// one outside daylight-saving time is the standard one. FALSE when the local
// time cannot be had.
BOOL GetTimeZoneInformation(TIME_ZONE_INFORMATION *information);
// The territory of the user's locale (LC_ALL, LC_ADDRESS, LANG) as its
// three-letter code; false when the locale names none or is not installed.
bool GetUserCountryISO3(std::string *code);

struct ComputerLocaleProvider {
  BOOL (*timeZone)(TIME_ZONE_INFORMATION *information);
  bool (*country)(std::string *code);
};

// null: back to the system's answers. The provider must outlive its use.
void SetComputerLocaleProvider(const ComputerLocaleProvider *provider);
