// Settings functions over a base-station handle: coercing every value into
// its choice list, validating one code or all codes into problem text keys,
// choice lists and the exported configuration as a data object.
//
// Same thread rules as the handle: one thread at a time, while no worker uses
// it. New objects handed out belong to the caller.
#pragma once

#include <cstdint>

#include "core/kv/kv_object.h"
#include "station/handle/base_station_handle.h"

// Without capability SySt the status property is first built from the older
// status properties; then every code of the catalogue's iteration order whose
// required capability the station has is coerced as a read keeps its values
// (ChoiceCoercion::kKeepHeld; radio codes once per radio). A code that cannot
// be coerced is left as it is.
// kBadArgumentErr for a null handle, else 0.
int32_t Settings_CoerceAllToChoices(BaseStationHandle *handle);

// True when the code's validator finds no problem. Otherwise false and, when
// outKey is given, a new string naming the first problem ("raNm.C"). False
// (and no key) as well for a null handle or when the problems cannot be
// collected.
bool Settings_ValidateProperty(BaseStationHandle *handle, uint32_t code, KVTypeRef *outKey);

// Runs every validator. True when no setting has a problem. *outProblems (may
// be null) gets a new dictionary, empty when all pass, mapping the code text
// of each property with a problem to the text key of its first problem; it is
// null, and the result false, for a null handle or when the problems cannot
// be collected.
bool Settings_ValidateAll(BaseStationHandle *handle, KVTypeRef *outProblems);

// The choice list of the setting at keyPath (showAll: values normally hidden
// as well). kBadArgumentErr for a null argument or a path shorter than four characters;
// otherwise as Catalog_GetChoiceList.
int32_t Settings_GetChoiceList(BaseStationHandle *handle, const char *keyPath, bool showAll, KVTypeRef *outList);

// The handle's exported configuration (change report, no protected part) as XML
// property-list bytes in a new data object. kBadArgumentErr for null arguments,
// kObjectErr when the data object cannot be made, else the export's error.
int32_t Settings_ExportConfigurationData(BaseStationHandle *handle, KVTypeRef *outData);
