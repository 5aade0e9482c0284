// The settings-only pairs of the device model: one getter and one setter per
// code beginning "bs", found by the code of a setting path's last component.
// The wire codes raNm and raCr are served by the pairs of bsRN and bsSK.
// Same thread rules as the BaseStation they act on.
#pragma once

#include <cstdint>
#include <span>

#include "core/kv/kv_object.h"
#include "station/model/virtual_properties.h"

struct SettingsRow {
  uint32_t code;
  SettingsGetter get;  // null: not yet available (kBadArgumentErr)
  SettingsSetter set;
};

// The station's own rows, served to every BaseStation: the file that holds
// them installs their dispatch in the model before main, and the station
// library is linked so that every program loads that file.
inline constexpr size_t kSettingsRowCount = 64;
extern const SettingsRow kSettingsRows[kSettingsRowCount];

// The code whose pair serves the given code: bsRN for raNm, bsSK for raCr,
// else the code itself.
uint32_t Settings_PairCode(uint32_t code);

// Calls the getter of the path's last code. kBadArgumentErr for a null argument, a code
// without a row or a row without the function; the getter's error otherwise,
// kAbsentErr in mode 1 only.
int32_t Settings_DispatchGet(std::span<const SettingsRow> rows, BaseStation &station, const char *keyPath,
                             KVTypeRef *outValue, int32_t mode);
// Calls the setter of the path's last code; kBadArgumentErr as for the getter.
int32_t Settings_DispatchSet(std::span<const SettingsRow> rows, BaseStation &station, const char *keyPath,
                             KVTypeRef value, int32_t mode);

// Reads and writes of a code as a plain key of the model, with the
// settings-only dispatch bypassed for the call: how a pair reaches the stored
// raNm and raCr it presents.
int32_t Settings_GetStored(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode);
int32_t Settings_SetStored(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode);

// The shared setter of read-only settings (and of bsPP and bsPU): nothing to
// store, 0.
int32_t SetReadOnlySetting(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode);
