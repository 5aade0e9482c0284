// Named sets of settings kept by stations with capability Prof, in the
// property Prof: {"profiles": [{"name", code: wire value, ...}],
// "currentProfile": index, "restoreProfile": {...}}. The operations are
// members of BaseStation (base_station.h); every edit writes the whole
// dictionary back in mode 0 and sets profilesChanged. Same thread rules as
// the station.
#pragma once

#include <cstdint>
#include <string>

#include "core/kv/kv_object.h"

class BaseStation;

// The name of a profile made without one ("untitled" until set). Set once at
// program start, before any station is used.
void SetDefaultProfileName(const char *name);
const std::string &DefaultProfileName();

// True for the codes whose values a profile keeps.
bool IsProfileProperty(uint32_t code);

// *outProfile gets a new profile named name holding the wire values (mode 0)
// of the station's supported profile properties. kParamErr without a name or
// output, kNotPreparedErr when the supported list is empty, read errors.
int32_t BuildProfileFromSettings(BaseStation &station, const std::string &name, KVTypeRef *outProfile);
