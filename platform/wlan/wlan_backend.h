// The wireless service behind the WLAN functions (wlan.h). The functions
// check handles and arguments and pack what a backend answers into the blocks
// they hand out; a backend only answers. Errors are Windows error numbers.
//
// The functions call a backend from any thread, several at a time: every
// method must be safe for that. Notifications go to the sink from the
// backend's own thread only, one at a time, between StartNotifications and
// StopNotifications.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/wlan/wlan.h"

struct WlanAuthCipherPair {
  DOT11_AUTH_ALGORITHM auth;
  DOT11_CIPHER_ALGORITHM cipher;
};

struct WlanCurrentConnection {
  WLAN_INTERFACE_STATE state = wlan_interface_state_not_ready;
  std::u16string profileName;
  std::string ssid;  // bytes
  uint8_t bssid[6] = {};
};

struct WlanInterface {
  GUID id{};
  std::u16string description;
  bool autoConfiguration = false;  // the service manages it
  std::vector<WlanAuthCipherPair> pairs;
  WlanCurrentConnection current;
};

struct WlanBss {
  std::string ssid;  // bytes
  uint8_t bssid[6] = {};
  uint32_t frequencyKHz = 0;
  int32_t rssi = 0;
  uint32_t linkQuality = 0;         // 0 to 100
  std::vector<uint8_t> elements;  // the raw information elements
};

struct WlanNetwork {
  std::string ssid;  // bytes
  std::u16string profileName;  // empty when none is stored
  uint32_t bssCount = 0;
  uint32_t signalQuality = 0;
  bool securityEnabled = false;
  DOT11_AUTH_ALGORITHM auth = DOT11_AUTH_ALGO_80211_OPEN;
  DOT11_CIPHER_ALGORITHM cipher = DOT11_CIPHER_ALGO_NONE;
};

class WlanNotificationSink {
 public:
  virtual ~WlanNotificationSink() = default;
  virtual void Deliver(WLAN_NOTIFICATION_DATA *data) = 0;
};

class WlanBackend {
 public:
  virtual ~WlanBackend() = default;
  // Reaches the service: 0, or ERROR_SERVICE_NOT_ACTIVE when it does not
  // answer. Each successful Open is matched by one Close.
  virtual DWORD Open() = 0;
  virtual void Close() = 0;

  virtual DWORD ListInterfaces(std::vector<WlanInterface> *interfaces) = 0;
  virtual DWORD ListBss(const GUID &id, std::vector<WlanBss> *entries) = 0;
  virtual DWORD ListNetworks(const GUID &id, std::vector<WlanNetwork> *networks) = 0;
  // The profile as XML, without key material.
  virtual DWORD GetProfile(const GUID &id, const std::u16string &name, std::u16string *xml, DWORD *flags) = 0;
  virtual DWORD SetProfile(const GUID &id, DWORD flags, const std::u16string &xml, bool overwrite,
                           DWORD *reasonCode) = 0;
  virtual DWORD SetProfilePosition(const GUID &id, const std::u16string &name, DWORD position) = 0;
  virtual DWORD DeleteProfile(const GUID &id, const std::u16string &name) = 0;
  virtual DWORD Connect(const GUID &id, const std::u16string &profileName) = 0;
  virtual DWORD Scan(const GUID &id) = 0;

  // The sink stays valid until StopNotifications has returned; Stop returns
  // once no Deliver runs. Never called from the notification thread.
  virtual DWORD StartNotifications(WlanNotificationSink *sink) = 0;
  virtual void StopNotifications() = 0;
};

// The backend of this platform: NetworkManager on the system bus.
WlanBackend &SystemWlanBackend();
// null: back to the system's backend. Only while no handle is open.
void Wlan_SetBackend(WlanBackend *backend);
