// The networks of the Wireless Zero Configuration client as the assistant
// sees them: VisibleNetwork (an entry of the visible list), WZCNetworkSettings
// (the settings of a join), and the network records and list blocks of the
// library (platform/wlan/wzc_records.h) they come from and go to. SSIDs are
// bytes in the records and UTF-8 to the assistant. Pure; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/wlan/wzc.h"
#include "platform/wlan/wzc_records.h"

constexpr size_t kWZCSSIDCharacters = 32;

struct VisibleNetwork {
  DWORD privacy;  // 0: WEP on
  DWORD rssi;
  DWORD infrastructureMode;
  DWORD authenticationMode;
  BYTE bssid[6];
  WCHAR ssid[kWZCSSIDCharacters + 1];
  DWORD band;  // 2 or 5 (GHz)
};

constexpr DWORD kWZCNetworkSettingsSize = 136;
constexpr DWORD kWZCInfrastructure = 1;

// Authentication modes and privacy values of visible networks and settings.
constexpr DWORD kWZCAuthOpen = 0;
constexpr DWORD kWZCAuthShared = 1;
constexpr DWORD kWZCAuthWPA = 3;
constexpr DWORD kWZCAuthWPAPSK = 4;
constexpr DWORD kWZCAuthWPA2 = 6;
constexpr DWORD kWZCAuthWPA2PSK = 7;
constexpr DWORD kWZCPrivacyWEP = 0;
constexpr DWORD kWZCPrivacyOff = 1;
constexpr DWORD kWZCPrivacyTKIP = 4;
constexpr DWORD kWZCPrivacyAES = 6;

struct WZCNetworkSettings {
  DWORD length;  // kWZCNetworkSettingsSize
  DWORD controlFlags;
  DWORD privacy;
  DWORD rssi;
  DWORD infrastructureMode;
  DWORD authenticationMode;
  DWORD keyIndex;
  DWORD keyLength;
  BYTE keyMaterial[wzc_config::kKeyCapacity];
  BYTE macAddress[6];
  WCHAR ssid[kWZCSSIDCharacters + 1];
};
static_assert(sizeof(WZCNetworkSettings) == kWZCNetworkSettingsSize);

// The band of a DS frequency: taken as MHz when value / 1000 is at most 10,
// else as kHz; 2 up to 2500 MHz, else 5.
DWORD WZCBandFromFrequency(DWORD value);

// A list block read from the service: its records, `stride` bytes apart.
struct WZCRecordList {
  const BYTE *records = nullptr;
  DWORD count = 0;
  DWORD stride = 0;
  const BYTE *Record(DWORD i) const { return records + size_t{i} * stride; }
};

// ERROR_INVALID_DATA when the item's block is unknown or shorter than the
// records it counts; an empty item is an empty list.
DWORD WZCReadRecordList(RAW_DATA item, DWORD stride, WZCRecordList *list);

// The SSID of a record as text. ERROR_BAD_ENVIRONMENT when its length is
// over 32 bytes.
DWORD WZCRecordSSID(const BYTE *record, WCHAR (&ssid)[kWZCSSIDCharacters + 1]);
DWORD WZCVisibleNetworkFromRecord(const BYTE *record, VisibleNetwork *network);
// ERROR_BAD_ENVIRONMENT for an SSID or a key over 32 bytes.
DWORD WZCSettingsFromRecord(const BYTE *record, WZCNetworkSettings *settings);
// A record of `size` bytes (zero-filled, length set) from settings and an
// SSID: ERROR_BAD_ENVIRONMENT for an SSID over 32 bytes of UTF-8,
// ERROR_INVALID_PARAMETER for a key over 32 bytes.
DWORD WZCRecordFromSettings(const WCHAR *ssid, const WZCNetworkSettings &settings, BYTE *record, DWORD size);
