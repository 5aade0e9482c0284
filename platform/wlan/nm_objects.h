// What NetworkManager holds, read in one GetManagedObjects call: its Wi-Fi
// devices and their access points. Connections (profiles) are read apart
// (nm_connections.h). Plain values; any thread.
#pragma once

#include "platform/wlan/nm_gio.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/sync/win_base.h"

constexpr uint32_t kNMDeviceTypeWifi = 2;
constexpr uint32_t kNMDeviceStateActivated = 100;
constexpr uint32_t kNMDeviceStateFailed = 120;

// Access point flags.
constexpr uint32_t kNMApPrivacy = 0x1;
constexpr uint32_t kNMApPairTKIP = 0x4;
constexpr uint32_t kNMApPairCCMP = 0x8;
constexpr uint32_t kNMApKeyPSK = 0x100;
constexpr uint32_t kNMApKey8021X = 0x200;

// Device capabilities.
constexpr uint32_t kNMCapWEP40 = 0x1;
constexpr uint32_t kNMCapWEP104 = 0x2;
constexpr uint32_t kNMCapTKIP = 0x4;
constexpr uint32_t kNMCapCCMP = 0x8;
constexpr uint32_t kNMCapWPA = 0x10;
constexpr uint32_t kNMCapRSN = 0x20;

struct NMAccessPoint {
  std::string path;
  std::string ssid;  // bytes
  uint8_t bssid[6] = {};
  bool bssidValid = false;
  uint32_t frequencyMHz = 0;
  uint32_t flags = 0;
  uint32_t wpaFlags = 0;
  uint32_t rsnFlags = 0;
  uint8_t strength = 0;
  uint32_t mode = 0;  // 2: infrastructure
};

struct NMDevice {
  std::string path;
  std::string interface;
  bool managed = false;
  uint32_t state = 0;
  uint32_t capabilities = 0;
  std::string activeAccessPoint;  // "/" or empty: none
  std::vector<std::string> accessPoints;
};

struct NMObjects {
  std::vector<NMDevice> wifiDevices;  // in the manager's order
  std::map<std::string, NMAccessPoint> accessPoints;  // by path
};

// Reads the answer of GetManagedObjects (a{oa{sa{sv}}}); values of the wrong
// type are left at their defaults.
void NM_ReadObjects(GVariant *managedObjects, NMObjects *objects);

// ERROR_SERVICE_NOT_ACTIVE when NetworkManager does not answer.
DWORD NM_LoadObjects(GDBusConnection *connection, GCancellable *cancel, NMObjects *objects);

// A BSSID text "00:11:22:AA:BB:CC" (either case); false for another form.
bool NM_ParseBSSID(const char *text, uint8_t bssid[6]);
