// Helpers of the settings-only pairs of the sharing, guest and system
// settings: wire paths, value arguments, results and bit fields. Same thread
// rules as the BaseStation they act on.
#pragma once

#include <cstdint>
#include <string>

#include "core/kv_object.h"

class BaseStation;

// The setting path with its last component replaced by the wire code.
std::string SettingWirePath(const char *settingPath, uint32_t code);

// The number of a setter's value; -6743 when it is not a number object.
int32_t SettingNumberArgument(KVTypeRef value, int32_t *outNumber);
// True only for the true constant.
bool SettingBoolArgument(KVTypeRef value);

// A getter's result: a new number or string in *outValue; -6728 when it
// cannot be made.
int32_t SettingNumberResult(int32_t number, KVTypeRef *outValue);
int32_t SettingTextResult(const char *text, KVTypeRef *outValue);
// The true or false constant.
int32_t SettingBoolResult(bool on, KVTypeRef *outValue);

// Reads the number at the path in the mode, sets the bits of setMask and
// clears those of clearMask, and writes it back in the mode. A failed read is
// returned and nothing is written.
int32_t ChangeSettingBits(BaseStation &station, const std::string &path, uint32_t setMask, uint32_t clearMask,
                          int32_t mode);
// The bits of mask set when on, cleared otherwise.
int32_t SetSettingBits(BaseStation &station, const std::string &path, uint32_t mask, bool on, int32_t mode);

// The object at a path inside a property, of the class expected; -5 when it
// is absent or of another class (in modes 0 and 2 a missing member reads as
// the default of the property that holds it). Borrowed.
int32_t ReadSettingMember(BaseStation &station, const char *path, KVTypeID expected, KVTypeRef *outValue,
                          int32_t mode);
int32_t ReadSettingMemberInt(BaseStation &station, const char *path, int32_t *outValue, int32_t mode);

// The station's capability list (feat, mode 0) holds the code.
bool StationHasCapability(BaseStation &station, uint32_t code);
