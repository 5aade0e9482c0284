// Fixed classes of property codes. Pure functions of the code; any thread.
#pragma once

#include <cstdint>

#include "core/kv/kv_object.h"

// Codes that exist once per radio (inside "WiFi.radios"), and settings-only
// codes that act on the radios.
bool IsRadioProperty(uint32_t code);
// Codes that get no default at reset.
bool IsRadioSetupProperty(uint32_t code);
// IsRadioProperty without the codes the radio-mode and channel computation
// treats per band.
bool IsRadioOnlyProperty(uint32_t code);
bool IsBandProperty(uint32_t code);
bool IsMulticastRateProperty(uint32_t code);
bool IsWDSChannelProperty(uint32_t code);
bool IsWDSProperty(uint32_t code);
// Codes whose device form and model form differ (see table_properties.h).
bool IsTableProperty(uint32_t code);
// Codes kept in the protected part of configuration files.
bool IsSecretProperty(uint32_t code);
bool IsRadioSecretProperty(uint32_t code);
bool IsExportedProperty(uint32_t code);

// True when the data object holds the code among its big-endian 32-bit codes;
// false for a null list, a list that is not data, or a zero code. A trailing
// part shorter than four bytes is ignored.
bool FindCodeInList(KVTypeRef list, uint32_t code);
