// The computer's wireless networks, in the shape of the Windows WLAN API:
// interfaces, the networks in range, stored profiles, joining and
// notifications. The work is done by a backend (wlan_backend.h); the one of
// this platform talks to NetworkManager over D-Bus, tests install their own.
//
// Lists and texts handed out are blocks the caller frees with
// WlanFreeMemory. Functions return 0 or a Windows error number:
// ERROR_INVALID_HANDLE for a handle that is not open, ERROR_INVALID_PARAMETER
// for a missing argument, ERROR_SERVICE_NOT_ACTIVE when no wireless service
// answers, ERROR_NOT_FOUND for an unknown interface or profile.
//
// Any thread may call the functions. A notification callback runs on the
// backend's notification thread, one call at a time; it may call every
// function here except WlanCloseHandle.
#pragma once

#include <cstdint>

#include "platform/msg/msg_types.h"
#include "platform/wlan/wlan_interface_id.h"

using UCHAR = uint8_t;
using USHORT = uint16_t;
using ULONGLONG = uint64_t;
using LPWSTR = WCHAR *;

constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_SERVICE_NOT_ACTIVE = 1062;
constexpr DWORD ERROR_NOT_FOUND = 1168;
constexpr DWORD ERROR_BAD_PROFILE = 1206;
constexpr DWORD ERROR_TIMEOUT = 1460;
constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_OPERATION_ABORTED = 995;

constexpr DWORD kWlanClientVersion2 = 2;
constexpr size_t kWlanMaxNameLength = 256;  // WCHARs of a profile name, NUL included
constexpr size_t kDot11SSIDMaxLength = 32;

struct DOT11_SSID {
  ULONG uSSIDLength;
  UCHAR ucSSID[kDot11SSIDMaxLength];
};

using DOT11_MAC_ADDRESS = UCHAR[6];

enum DOT11_BSS_TYPE : DWORD {
  dot11_BSS_type_infrastructure = 1,
  dot11_BSS_type_independent = 2,
  dot11_BSS_type_any = 3,
};

enum DOT11_AUTH_ALGORITHM : DWORD {
  DOT11_AUTH_ALGO_80211_OPEN = 1,
  DOT11_AUTH_ALGO_80211_SHARED_KEY = 2,
  DOT11_AUTH_ALGO_WPA = 3,
  DOT11_AUTH_ALGO_WPA_PSK = 4,
  DOT11_AUTH_ALGO_RSNA = 6,
  DOT11_AUTH_ALGO_RSNA_PSK = 7,
};

enum DOT11_CIPHER_ALGORITHM : DWORD {
  DOT11_CIPHER_ALGO_NONE = 0,
  DOT11_CIPHER_ALGO_WEP40 = 1,
  DOT11_CIPHER_ALGO_TKIP = 2,
  DOT11_CIPHER_ALGO_CCMP = 4,
  DOT11_CIPHER_ALGO_WEP104 = 5,
  DOT11_CIPHER_ALGO_WEP = 0x101,
};

enum WLAN_INTERFACE_STATE : DWORD {
  wlan_interface_state_not_ready = 0,
  wlan_interface_state_connected = 1,
  wlan_interface_state_disconnected = 4,
  wlan_interface_state_associating = 5,
  wlan_interface_state_authenticating = 7,
};

struct WLAN_INTERFACE_INFO {
  GUID InterfaceGuid;
  WCHAR strInterfaceDescription[kWlanMaxNameLength];
  WLAN_INTERFACE_STATE isState;
};

struct WLAN_INTERFACE_INFO_LIST {
  DWORD dwNumberOfItems;
  DWORD dwIndex;
  WLAN_INTERFACE_INFO InterfaceInfo[1];  // dwNumberOfItems of them
};

enum WLAN_INTF_OPCODE : DWORD {
  wlan_intf_opcode_autoconf_enabled = 1,  // BOOL
  wlan_intf_opcode_current_connection = 7,  // WLAN_CONNECTION_ATTRIBUTES
  wlan_intf_opcode_supported_infrastructure_auth_cipher_pairs = 9,  // WLAN_AUTH_CIPHER_PAIR_LIST
};

enum WLAN_OPCODE_VALUE_TYPE : DWORD {
  wlan_opcode_value_type_query_only = 0,
};

enum WLAN_CONNECTION_MODE : DWORD {
  wlan_connection_mode_profile = 0,
};

struct WLAN_ASSOCIATION_ATTRIBUTES {
  DOT11_SSID dot11Ssid;
  DOT11_BSS_TYPE dot11BssType;
  DOT11_MAC_ADDRESS dot11Bssid;
  DWORD dot11PhyType;
  ULONG uDot11PhyIndex;
  ULONG wlanSignalQuality;
  ULONG ulRxRate;
  ULONG ulTxRate;
};

struct WLAN_SECURITY_ATTRIBUTES {
  BOOL bSecurityEnabled;
  BOOL bOneXEnabled;
  DOT11_AUTH_ALGORITHM dot11AuthAlgorithm;
  DOT11_CIPHER_ALGORITHM dot11CipherAlgorithm;
};

struct WLAN_CONNECTION_ATTRIBUTES {
  WLAN_INTERFACE_STATE isState;
  WLAN_CONNECTION_MODE wlanConnectionMode;
  WCHAR strProfileName[kWlanMaxNameLength];
  WLAN_ASSOCIATION_ATTRIBUTES wlanAssociationAttributes;
  WLAN_SECURITY_ATTRIBUTES wlanSecurityAttributes;
};
static_assert(sizeof(WLAN_CONNECTION_ATTRIBUTES) == 604);

struct DOT11_AUTH_CIPHER_PAIR {
  DOT11_AUTH_ALGORITHM AuthAlgoId;
  DOT11_CIPHER_ALGORITHM CipherAlgoId;
};

struct WLAN_AUTH_CIPHER_PAIR_LIST {
  DWORD dwNumberOfItems;
  DOT11_AUTH_CIPHER_PAIR pAuthCipherPairList[1];  // dwNumberOfItems of them
};

struct WLAN_BSS_ENTRY {
  DOT11_SSID dot11Ssid;
  ULONG uPhyId;
  DOT11_MAC_ADDRESS dot11Bssid;
  DOT11_BSS_TYPE dot11BssType;
  LONG lRssi;
  ULONG uLinkQuality;
  ULONG ulChCenterFrequency;  // kHz
  ULONG ulIeOffset;           // from the start of this entry
  ULONG ulIeSize;
};

struct WLAN_BSS_LIST {
  DWORD dwTotalSize;
  DWORD dwNumberOfItems;
  WLAN_BSS_ENTRY wlanBssEntries[1];  // dwNumberOfItems of them; the elements follow
};

struct WLAN_AVAILABLE_NETWORK {
  WCHAR strProfileName[kWlanMaxNameLength];
  DOT11_SSID dot11Ssid;
  DOT11_BSS_TYPE dot11BssType;
  ULONG uNumberOfBssids;
  BOOL bNetworkConnectable;
  ULONG wlanSignalQuality;
  BOOL bSecurityEnabled;
  DOT11_AUTH_ALGORITHM dot11DefaultAuthAlgorithm;
  DOT11_CIPHER_ALGORITHM dot11DefaultCipherAlgorithm;
  DWORD dwFlags;
};

struct WLAN_AVAILABLE_NETWORK_LIST {
  DWORD dwNumberOfItems;
  DWORD dwIndex;
  WLAN_AVAILABLE_NETWORK Network[1];  // dwNumberOfItems of them
};

// The namespace of profile documents (schema version 1).
inline constexpr char kWlanProfileNamespace[] = "http://www.microsoft.com/networking/WLAN/profile/v1";

// Profile flags of WlanGetProfile and WlanSetProfile.
constexpr DWORD WLAN_PROFILE_GROUP_POLICY = 1;
constexpr DWORD WLAN_PROFILE_USER = 2;  // only for the user who stored it

struct WLAN_CONNECTION_PARAMETERS {
  WLAN_CONNECTION_MODE wlanConnectionMode;
  LPCWSTR strProfile;
  const DOT11_SSID *pDot11Ssid;
  const void *pDesiredBssidList;
  DOT11_BSS_TYPE dot11BssType;
  DWORD dwFlags;
};

// Notification sources and the codes of the auto-configuration module.
constexpr DWORD WLAN_NOTIFICATION_SOURCE_NONE = 0;
constexpr DWORD WLAN_NOTIFICATION_SOURCE_ACM = 8;
constexpr DWORD WLAN_NOTIFICATION_SOURCE_ALL = 0xFFFF;
constexpr DWORD wlan_notification_acm_scan_complete = 7;
constexpr DWORD wlan_notification_acm_connection_complete = 10;
constexpr DWORD wlan_notification_acm_network_available = 19;

constexpr DWORD WLAN_REASON_CODE_SUCCESS = 0;

struct WLAN_NOTIFICATION_DATA {
  DWORD NotificationSource;
  DWORD NotificationCode;
  GUID InterfaceGuid;
  DWORD dwDataSize;
  void *pData;
};

// The data of connection_complete.
struct WLAN_CONNECTION_NOTIFICATION_DATA {
  WLAN_CONNECTION_MODE wlanConnectionMode;
  WCHAR strProfileName[kWlanMaxNameLength];
  DOT11_SSID dot11Ssid;
  DOT11_BSS_TYPE dot11BssType;
  BOOL bSecurityEnabled;
  DWORD wlanReasonCode;
  DWORD dwFlags;
  WCHAR strProfileXml[1];
};
static_assert(sizeof(WLAN_CONNECTION_NOTIFICATION_DATA) == 572);

using WLAN_NOTIFICATION_CALLBACK = void (*)(WLAN_NOTIFICATION_DATA *data, void *context);

// `reserved` arguments must be null.
DWORD WlanOpenHandle(DWORD clientVersion, void *reserved, DWORD *negotiatedVersion, HANDLE *clientHandle);
// Ends the handle's notifications (waiting for a running callback) first.
DWORD WlanCloseHandle(HANDLE clientHandle, void *reserved);
DWORD WlanEnumInterfaces(HANDLE clientHandle, void *reserved, WLAN_INTERFACE_INFO_LIST **list);
DWORD WlanQueryInterface(HANDLE clientHandle, const GUID *interfaceGuid, WLAN_INTF_OPCODE opcode, void *reserved,
                         DWORD *dataSize, void **data, WLAN_OPCODE_VALUE_TYPE *valueType);
// ssid must be null (every network); only infrastructure networks are listed.
DWORD WlanGetNetworkBssList(HANDLE clientHandle, const GUID *interfaceGuid, const DOT11_SSID *ssid,
                            DOT11_BSS_TYPE bssType, BOOL securityEnabled, void *reserved, WLAN_BSS_LIST **list);
DWORD WlanGetAvailableNetworkList(HANDLE clientHandle, const GUID *interfaceGuid, DWORD flags, void *reserved,
                                  WLAN_AVAILABLE_NETWORK_LIST **list);
// The profile's XML; it carries no key material.
DWORD WlanGetProfile(HANDLE clientHandle, const GUID *interfaceGuid, LPCWSTR profileName, void *reserved,
                     LPWSTR *profileXml, DWORD *flags, DWORD *grantedAccess);
// securityDescriptor must be null. ERROR_BAD_PROFILE with *reasonCode for XML
// that does not describe a profile; ERROR_ALREADY_EXISTS without overwrite.
DWORD WlanSetProfile(HANDLE clientHandle, const GUID *interfaceGuid, DWORD flags, LPCWSTR profileXml,
                     LPCWSTR securityDescriptor, BOOL overwrite, void *reserved, DWORD *reasonCode);
// Position 0 is the first profile tried; no other position is supported.
DWORD WlanSetProfilePosition(HANDLE clientHandle, const GUID *interfaceGuid, LPCWSTR profileName, DWORD position,
                             void *reserved);
DWORD WlanDeleteProfile(HANDLE clientHandle, const GUID *interfaceGuid, LPCWSTR profileName, void *reserved);
// Profile mode only. The outcome comes as connection_complete.
DWORD WlanConnect(HANDLE clientHandle, const GUID *interfaceGuid, const WLAN_CONNECTION_PARAMETERS *parameters,
                  void *reserved);
// ssid and ie must be null. The end of the scan comes as scan_complete.
DWORD WlanScan(HANDLE clientHandle, const GUID *interfaceGuid, const DOT11_SSID *ssid, const void *ie,
               void *reserved);
// One callback per handle: a new registration replaces the last one;
// WLAN_NOTIFICATION_SOURCE_NONE ends it and, except on the notification
// thread itself, returns once the callback no longer runs.
DWORD WlanRegisterNotification(HANDLE clientHandle, DWORD notificationSource, BOOL ignoreDuplicate,
                               WLAN_NOTIFICATION_CALLBACK callback, void *context, void *reserved,
                               DWORD *previousSource);
// A text for a reason code of connection_complete or WlanSetProfile, cut to
// bufferSize WCHARs with its NUL.
DWORD WlanReasonCodeToString(DWORD reasonCode, DWORD bufferSize, WCHAR *buffer, void *reserved);
// Null is accepted.
void WlanFreeMemory(void *memory);
