// The settings-only pairs of the wireless network and security, network
// mode and WDS, and internet connection settings, in the shapes of
// SettingsGetter and SettingsSetter (settings_dispatch.h). Each takes a
// setting path (the bare code, or the code behind "WiFi.radios.[n].") and
// reads and writes the wire properties beside it in the caller's mode. A
// getter answers kAbsentErr when a capability it needs is missing.
#pragma once

#include <cstdint>

#include "core/base/four_char_code.h"
#include "core/kv/kv_object.h"
#include "station/settings/settings_dispatch.h"
#include "station/settings/settings_pair_support.h"

#define WD_SETTINGS_PAIR(name)                                                                        \
  int32_t Get##name(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode); \
  int32_t Set##name(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode)

// Wireless network and security.
WD_SETTINGS_PAIR(WirelessPassword);   // bsSK (and raCr)
WD_SETTINGS_PAIR(NetworkName);        // bsRN (and raNm)
WD_SETTINGS_PAIR(WirelessSecurity);   // bsSM
WD_SETTINGS_PAIR(Channel);            // bsRC
// bsrT: raCi as 1 or 0.
inline constexpr SettingsGetter GetRADIUSType = GetBoolAsNumberSetting<four_char_codes::C("raCi"), 1, 0, false>;
inline constexpr SettingsSetter SetRADIUSType = SetBoolAsNumberSetting<four_char_codes::C("raCi"), 1, 0, false>;
WD_SETTINGS_PAIR(RADIUSPrimaryPort);  // bsP1
WD_SETTINGS_PAIR(RADIUSSecondaryPort);  // bsP2
WD_SETTINGS_PAIR(GroupKeyTimeout);    // bsGK
WD_SETTINGS_PAIR(MulticastRate);      // bsMu
WD_SETTINGS_PAIR(RadioMode);          // bs8M
// bsEC: bit 0 of SJCF clear.
inline constexpr SettingsGetter GetAuthorizeClients = GetBitSetting<four_char_codes::C("SJCF"), 0x1, true>;
inline constexpr SettingsSetter SetAuthorizeClients = SetBitSetting<four_char_codes::C("SJCF"), 0x1, true>;
// bsEP: bit 1 of SJCF.
inline constexpr SettingsGetter GetRequirePasswordToAuthorize = GetBitSetting<four_char_codes::C("SJCF"), 0x2, false>;
inline constexpr SettingsSetter SetRequirePasswordToAuthorize = SetBitSetting<four_char_codes::C("SJCF"), 0x2, false>;
// bs5N; its setter is the shared no-op.
int32_t GetHasSeparate5GHzName(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode);

// Network mode, WDS and extension.
WD_SETTINGS_PAIR(WirelessMode);         // bsNM
WD_SETTINGS_PAIR(WDSMode);              // bsWM
// bsAC: bit 2 of wdFl.
inline constexpr SettingsGetter GetWDSAllowClients = GetBitSetting<four_char_codes::C("wdFl"), 0x4, false>;
inline constexpr SettingsSetter SetWDSAllowClients = SetBitSetting<four_char_codes::C("wdFl"), 0x4, false>;
// bsDA: bit 1 of dwFl clear.
inline constexpr SettingsGetter GetExtendAllowClients = GetBitSetting<four_char_codes::C("dwFl"), 0x2, true>;
inline constexpr SettingsSetter SetExtendAllowClients = SetBitSetting<four_char_codes::C("dwFl"), 0x2, true>;
WD_SETTINGS_PAIR(AllowEthernetClients);  // bsPE

// Internet connection.
WD_SETTINGS_PAIR(WANConnectionType);       // bsIC
// bsUA: moMF not 0.
inline constexpr SettingsGetter GetUseAOL = GetNonZeroSetting<four_char_codes::C("moMF")>;
inline constexpr SettingsSetter SetUseAOL = SetNonZeroSetting<four_char_codes::C("moMF")>;
// bsDI: pdFl not 0.
inline constexpr SettingsGetter GetPPPDialIn = GetNonZeroSetting<four_char_codes::C("pdFl")>;
inline constexpr SettingsSetter SetPPPDialIn = SetNonZeroSetting<four_char_codes::C("pdFl")>;
// bsTP: 2 (pulse) when moPD is true, else 1 (tone).
inline constexpr SettingsGetter GetDialingMode = GetBoolAsNumberSetting<four_char_codes::C("moPD"), 2, 1, true>;
inline constexpr SettingsSetter SetDialingMode = SetBoolAsNumberSetting<four_char_codes::C("moPD"), 2, 1, true>;
WD_SETTINGS_PAIR(ModemCountry);            // bsCC
WD_SETTINGS_PAIR(PPPoEConnectionMode);     // bsPC
WD_SETTINGS_PAIR(ConnectionSharing);       // bsRM
WD_SETTINGS_PAIR(UpstreamBandwidth);       // bsUB
WD_SETTINGS_PAIR(DownstreamBandwidth);     // bsDB
// bsIW and bsPS; their setters are the shared no-op.
int32_t GetConnectedThroughWAN(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode);
int32_t GetPortStatus(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode);

#undef WD_SETTINGS_PAIR
