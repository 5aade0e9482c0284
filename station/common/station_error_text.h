// Short English texts of the station error codes (station/station_errors.h).
#pragma once

#include <cstdint>

// The text of a station code; null for a code of another family.
const char *StationErrorText(int32_t code);
