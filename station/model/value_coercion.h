// Values brought into the stored form the catalogue prescribes for their key
// path, the rule of whether a setting applies to a station at all, and the
// codes a configuration file may set. The station members of this family
// (IsSettingApplicable, GetDefaultIntValue, IsValueInChoiceList) are declared
// in base_station.h. Same thread rules as the station.
#pragma once

#include <cstdint>

#include "core/kv/kv_object.h"

class BaseStation;
struct PropertyDescriptor;

// *outValue gets the value to store for the key path's last code: the value
// itself (borrowed) or, with *created set, a new object the caller releases. A
// null value stays null. kBadArgumentErr for a value of the wrong class or a
// null output, kObjectErr when a number cannot be made, kNotTableErr for a code
// of a value type that is never stored.
int32_t CoerceValueForKeyPath(const char *keyPath, KVTypeRef value, KVTypeRef *outValue, bool *created);
// The same for the last code of a path already parsed and its descriptor
// (null: none).
int32_t CoerceValueForCode(uint32_t code, const PropertyDescriptor *descriptor, KVTypeRef value,
                           KVTypeRef *outValue, bool *created);

// True when a configuration file may set the code on this station.
bool IsImportableCode(BaseStation &station, uint32_t code);

// Radio modes (bs8M and raMd values): the bands a mode includes. A mode of
// 0x10000 or more is a dual-band pair, 5 GHz in the upper 16 bits.
bool RadioModeIncludes2GHz(int32_t mode);
bool RadioModeIncludes5GHz(int32_t mode);
