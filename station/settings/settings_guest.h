// Settings-only pairs of the guest network: the guest access point of a radio
// (addressed through BaseStation::MakeVapPath, so the setting path carries the
// radio prefix) and the station-wide guest options. Signatures of
// SettingsGetter and SettingsSetter.
#pragma once

#include <cstdint>

#include "core/kv/kv_object.h"

class BaseStation;

// Takes the guest network out of the mode's values on each radio where the
// station itself holds none, so that nothing guest-related is written there.
int32_t WithdrawUnheldGuestNetworks(BaseStation &station, int32_t mode);
int32_t GetGuestNetworkEnabled(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode);
int32_t SetGuestNetworkEnabled(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode);
int32_t GetGuestNetworkName(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode);
int32_t SetGuestNetworkName(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode);
int32_t GetGuestNetworkSecurity(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode);
int32_t SetGuestNetworkSecurity(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode);
int32_t GetGuestNetworkPassword(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode);
int32_t SetGuestNetworkPassword(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode);
int32_t GetGuestNetworkClosed(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode);
int32_t SetGuestNetworkClosed(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode);
int32_t GetGuestDHCPRange(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode);
int32_t SetGuestDHCPRange(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode);
int32_t GetGuestAccessLimit(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode);
int32_t SetGuestAccessLimit(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode);
int32_t GetGuestBandwidthLimit(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode);
int32_t SetGuestBandwidthLimit(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode);
int32_t GetGuestClientsCommunicate(BaseStation &station, const char *keyPath, KVTypeRef *outValue,
                                   int32_t mode);
int32_t SetGuestClientsCommunicate(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode);
