// The guest network a radio takes with the access points (vaps) of a file or
// a settings dictionary, completed with the station's own secrets where the
// source holds none: a file whose protected part stayed closed, or an
// archive copy, carries its guest network without them. Same thread rules as
// the station.
#pragma once

#include <cstdint>

#include "core/kv/kv_object.h"

// *outVaps: a new copy of sourceVaps whose guest entry (Mode 6) takes the
// secret members (IsSecretProperty) it lacks from the guest entry of
// stationVaps (may be null): the password and key (raCr, raWE) only when it
// holds neither and its security (raWM 4 or 5) needs them, a RADIUS secret
// whenever it lacks it. *outGuestPassword: the password so taken (a new
// reference), null when none was; its key was made for the station's guest
// network name. kParamErr for a source that is no array or a null output,
// kNoMemoryErr.
int32_t VapsKeepingStationSecrets(KVTypeRef sourceVaps, KVTypeRef stationVaps, KVTypeRef *outVaps,
                                  KVTypeRef *outGuestPassword);
