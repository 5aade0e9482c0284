// The settings a new or reset station starts from. Same thread rules as the
// station.
#pragma once

#include <cstdint>

#include "core/kv/kv_object.h"
#include "station/model/base_station.h"

// A new dictionary keyed by four-character codes: the network name "Corva
// Network xxxxxx" from the last six hex digits of raMA, the mode, WDS and
// access-control defaults, the radio mode for the station's bands, and laIP
// just below dhBg. kBadArgumentErr for a null argument, kNoTextErr when raMA or
// dhBg holds no text, kTooShortErr when raMA is not 17 characters, kObjectErr
// when the dictionary cannot be made; read, parse and builder errors.
int32_t Settings_CreateFactoryDefaults(BaseStation *station, KVTypeRef *outDefaults);
