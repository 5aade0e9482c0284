// Settings-only pairs of the time server and zone, SNMP, setup over the WAN,
// access control, the filtered status and the product class. Signatures of
// SettingsGetter and SettingsSetter.
#pragma once

#include <cstdint>

#include "core/kv/kv_object.h"

class BaseStation;

int32_t GetTimeServer(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode);
int32_t SetTimeServer(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode);
int32_t GetTimeZone(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode);
int32_t SetTimeZone(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode);
int32_t GetAllowSNMP(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode);
int32_t SetAllowSNMP(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode);
int32_t GetAllowSNMPOverWAN(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode);
int32_t SetAllowSNMPOverWAN(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode);
int32_t GetAllowSetupOverWAN(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode);
int32_t SetAllowSetupOverWAN(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode);
int32_t GetAccessControlMode(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode);
int32_t SetAccessControlMode(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode);
// The station's problems (sySt) without those the user ignores (syIg) and,
// while the station has not been configured (ctim 0), without opNW, pubP,
// waSN and waCF.
int32_t GetStatus(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode);
int32_t GetProductClass(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode);
