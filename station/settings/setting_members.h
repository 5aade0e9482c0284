// Helpers of the sharing, guest and system settings beside those of
// settings_pair_support.h. Same thread rules as the BaseStation they act on.
#pragma once

#include <cstdint>
#include <string>

#include "core/kv/kv_object.h"

class BaseStation;

// Reads the number at the path in the mode, sets the bits of setMask and
// clears those of clearMask, and writes it back in the mode. A failed read is
// returned and nothing is written.
int32_t ChangeSettingBits(BaseStation &station, const std::string &path, uint32_t setMask, uint32_t clearMask,
                          int32_t mode);

// The object at a path inside a property, of the class expected; kAbsentErr when it
// is absent or of another class (in modes 0 and 2 a missing member reads as
// the default of the property that holds it). Borrowed.
int32_t ReadSettingMember(BaseStation &station, const char *path, KVTypeID expected, KVTypeRef *outValue,
                          int32_t mode);
int32_t ReadSettingMemberInt(BaseStation &station, const char *path, int32_t *outValue, int32_t mode);
