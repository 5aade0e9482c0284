// Matching the update catalogue's firmware against the watched stations.
// Pure over the monitor's station dictionary and filter; called under the
// monitor lock (the update thread, and the fuzz target and benchmark).
#pragma once

#include <cstdint>

#include "core/kv/kv_object.h"

// For each station (with a syWD) the filter admits: the best entry of the
// catalogue's firmwareUpdates for its product, if one is newer, as
// {deviceInfo: station, updateInfo: entry}. An entry is newer when its
// sourceVersion passes the station's srcv, or else its version passes the
// station's syVs; a final release ranks above its pre-releases, and equal
// is never newer. *matches is a new array (the caller releases it), or null
// for a catalogue without firmwareUpdates. kTypeErr when firmwareUpdates is
// not an array or an entry or a station is not a dictionary;
// kNotInitializedErr without the monitor; kNoMemoryErr.
int32_t MatchFirmwareUpdates(KVTypeRef catalogue, KVTypeRef *matches);
