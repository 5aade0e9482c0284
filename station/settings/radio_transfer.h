// Radio settings carried between stations with one or two radios
// (BaseStation::ApplyRadioSettings and ValidateRadioModes, base_station.h),
// the multicast-rate conversion between bands, and the lookups in the
// station's regulatory data. Same thread rules as the station.
#pragma once

#include <cstdint>

// The multicast rate for a radio of the target band, from the rate of a
// source radio (5 GHz when its raMd is 4, 5 or 8). kBadArgumentErr unless the code is raMu
// and edited by a drop-down list, or for a null output.
int32_t ConvertMulticastRate(uint32_t code, bool sourceIs5GHz, bool target5GHz, int32_t sourceRate,
                             int32_t *outRate);
