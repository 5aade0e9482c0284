// Profiles as XML and as NetworkManager connection settings (a{sa{sv}}).
// A profile names its network, its security and its key; the key goes to
// NetworkManager as a secret and never back into XML. Pure functions; any
// thread.
#pragma once

#include "platform/wlan/nm_gio.h"

#include <cstdint>
#include <string>

inline constexpr char kNMWirelessSettingName[] = "802-11-wireless";
inline constexpr char kNMSecuritySettingName[] = "802-11-wireless-security";

// Bounds a profile document: a profile is a few hundred bytes.
constexpr size_t kWlanProfileMaxXMLBytes = 64 * 1024;

enum class WlanProfileSecurity { kOpen, kWEP, kWPAPSK, kWPA2PSK, kWPA2Enterprise };

struct WlanProfileDescription {
  std::string name;  // UTF-8
  std::string ssid;  // bytes, 1 to 32
  bool hidden = false;
  bool autoConnect = true;
  WlanProfileSecurity security = WlanProfileSecurity::kOpen;
  std::string key;  // WEP: 10 or 26 hex digits (or 5 or 13 characters); PSK: 64 hex digits or 8 to 63 characters
};

// False for a document that is not a whole profile of the kinds above (an
// unknown authentication or encryption, no name or SSID, a missing or
// malformed key).
bool NM_ParseProfileXML(const std::string &xml, WlanProfileDescription *profile);
// One line, in the form the setup assistant writes, without key material.
std::string NM_ProfileXML(const WlanProfileDescription &profile);

// New settings for the profile. `permissionUser` empty: for every user;
// `uuid` the connection's identity (kept across updates).
GVariant *NM_SettingsFromProfile(const WlanProfileDescription &profile, const std::string &uuid,
                                 const std::string &permissionUser, int32_t priority);
// False for settings that are no Wi-Fi connection of a kind above.
bool NM_ProfileFromSettings(GVariant *settings, WlanProfileDescription *profile);
// The connection's uuid; empty when it has none.
std::string NM_SettingsUUID(GVariant *settings);

// Settings with the secret values of `secrets` (GetSecrets' answer, may be
// null) put into their sections; other entries of `secrets` are ignored.
GVariant *NM_MergeSecrets(GVariant *settings, GVariant *secrets);
// Settings with connection.autoconnect-priority set.
GVariant *NM_WithPriority(GVariant *settings, int32_t priority);
