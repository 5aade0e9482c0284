// Storing one preference and learning whether it changed: the preferences
// dialog broadcasts only real changes to the agent.
#pragma once

#include <cstdint>

#include "core/kv/kv_object.h"

// Stores value under key in the domain. With `changed` (may be null) it is
// set to true when the key was absent, held another type or another value;
// it is left as it was otherwise, so one flag can gather several calls.
// The store's error.
int32_t SetIntegerPreference(KVStringRef key, int32_t value, KVStringRef domain, bool *changed);
int32_t SetBooleanPreference(KVStringRef key, bool value, KVStringRef domain, bool *changed);
