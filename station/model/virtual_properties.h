// How the model reaches its settings-only properties (the codes beginning
// "bs", and the wire codes raNm and raCr they present): through one getter
// and one setter that the settings layer installs when the program starts
// (settings_dispatch.cpp). The model knows nothing else of that layer.
#pragma once

#include <cstdint>

#include "core/kv/kv_object.h"

class BaseStation;

// A getter hands back a new reference in *outValue; the dispatcher keeps it in
// the station's computed values and hands out the kept one. kAbsentErr means no
// value: the dispatcher then gives the default in modes 0 and 2.
typedef int32_t (*SettingsGetter)(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode);
// A setter takes a borrowed value (null in modes 0 and 1: back to the device
// value).
typedef int32_t (*SettingsSetter)(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode);

// What BaseStation::GetVirtualProperty and SetVirtualProperty call. Until it
// is installed, both answer kBadArgumentErr as for an unknown code.
struct VirtualPropertyDispatch {
  SettingsGetter get;
  SettingsSetter set;
};

// Installed once, before any station is used (not thread-safe).
void BaseStation_InstallVirtualPropertyDispatch(const VirtualPropertyDispatch &dispatch);
