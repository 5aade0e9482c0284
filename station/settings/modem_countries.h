// The country table of the dial-up modem: country numbers 1..37 (the values
// of bsCC) and the moCI and moCC values that select them. Modem versions 1
// and 4 use one column pair, every other version the other. Any thread.
#pragma once

#include <cstdint>

inline constexpr int32_t kModemCountryCount = 37;

// The moCI and moCC values of the country on a modem of the version. kRangeErr
// for a number outside 1..37, kUnsupportedErr when that modem does not offer the
// country; the outputs are left alone on error.
int32_t LookupModemCountry(int32_t country, uint32_t modemVersion, int32_t *outCI, int32_t *outCC);

// The country number of a moCI value on a modem of the version: the first
// row that holds it, 37 when none does.
int32_t FindModemCountry(int32_t countryIndex, uint32_t modemVersion);
