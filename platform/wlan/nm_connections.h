// NetworkManager's stored Wi-Fi connections, the profiles of the WLAN
// functions: a profile's name is the connection's id. Any thread.
#pragma once

#include "platform/wlan/nm_gio.h"

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sync/win_base.h"

struct NMConnection {
  std::string path;
  std::string id;
  std::string ssid;  // bytes
  bool userOnly = false;  // has permissions: only for the users listed
  int32_t priority = 0;   // autoconnect-priority
};

// Every connection of type 802-11-wireless, in the service's order.
DWORD NM_ListConnections(GDBusConnection *connection, GCancellable *cancel, std::vector<NMConnection> *list);
// ERROR_NOT_FOUND when no Wi-Fi connection has that id.
DWORD NM_FindConnection(GDBusConnection *connection, GCancellable *cancel, const std::string &id,
                        NMConnection *found);
// The connection's whole settings (a{sa{sv}}), the secrets of its security
// section merged in when the service gives them.
DWORD NM_GetWholeSettings(GDBusConnection *connection, GCancellable *cancel, const std::string &path,
                          GVariant **settings);
// Reads id, SSID, permissions and priority of settings.
void NM_ReadConnection(GVariant *settings, NMConnection *record);
