// The region number a station is set to for the computer's country. Any
// thread.
#pragma once

#include <cstdint>

inline constexpr int32_t kRegionRowCount = 163;

// The region of a country code (ISO 3166 alpha-3, or a text beginning with an
// alpha-2 code): the row whose three-letter code equals the first three
// characters, else the last row whose two-letter code equals the first two;
// 0 when no row matches or the text is null.
int32_t Settings_RegionFromCountryCode(const char *countryCode);
// The same look-up, false (region untouched) when no row matches: a country
// without a region number is none of a station's regions.
bool Settings_FindCountryRegion(const char *countryCode, int32_t *region);
