// Settings-only pairs of disk, printer and USB sharing (bits of usbF and
// RUfl), the built-in disk's name and the storing of software updates.
// Signatures of SettingsGetter and SettingsSetter.
#pragma once

#include <cstdint>

#include "core/kv/kv_object.h"

class BaseStation;

int32_t GetFileSharing(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode);
int32_t SetFileSharing(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode);
int32_t GetShareDisksOverWAN(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode);
int32_t SetShareDisksOverWAN(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode);
int32_t GetShareDisksWideArea(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode);
int32_t SetShareDisksWideArea(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode);
int32_t GetDiskGuestAccess(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode);
int32_t SetDiskGuestAccess(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode);
int32_t GetDiskSecurityMode(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode);
int32_t SetDiskSecurityMode(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode);
int32_t GetSharePrintersOverWAN(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode);
int32_t SetSharePrintersOverWAN(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode);
int32_t GetSharePrintersWideArea(BaseStation &station, const char *keyPath, KVTypeRef *outValue,
                                 int32_t mode);
int32_t SetSharePrintersWideArea(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode);
int32_t GetUSBSharing(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode);
int32_t SetUSBSharing(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode);
int32_t GetShareUSBOverWAN(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode);
int32_t SetShareUSBOverWAN(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode);
int32_t GetShareUSBWideArea(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode);
int32_t SetShareUSBWideArea(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode);
int32_t GetInternalDiskName(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode);
int32_t SetInternalDiskName(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode);
int32_t GetStoreSoftwareUpdates(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode);
int32_t SetStoreSoftwareUpdates(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode);

// The first partition of the first built-in disk of a storage status array
// (MaSt): its "uuid", "deviceName" and "name" into the outputs given
// (borrowed). kBadArgumentErr when storage is not an array; kAbsentErr when it
// is empty or an entry has no boolean "builtin"; the lookup's error for a
// missing value. 0 with nothing set when no disk is built in.
int32_t FindBuiltinDiskPartition(KVTypeRef storage, KVTypeRef *outUUID, KVTypeRef *outDeviceName,
                                 KVTypeRef *outName);
