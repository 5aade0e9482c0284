/*
 * Reads NetworkManager's stored connections and keeps those of the Wi-Fi type. Listing fetches the
 * object paths, then the settings of each path in a call of its own, and turns them into records;
 * finding by id runs the whole listing and picks from it. A separate path returns the full
 * settings with the secrets merged in, for callers that write them back.
 */
#include "platform/wlan/nm_connections.h"

#include <cstring>

#include "platform/wlan/nm_dbus.h"
#include "platform/wlan/nm_settings.h"
#include "platform/wlan/wlan.h"

namespace {

// On success the caller owns *settings; the child holds its own reference and stays valid after
// the reply is released.
DWORD GetSettings(GDBusConnection *connection, GCancellable *cancel, const std::string &path, GVariant **settings) {
  NMVariant reply;
  DWORD err = NM_Call(connection, cancel, path.c_str(), kNMConnectionInterface, "GetSettings", nullptr,
                      G_VARIANT_TYPE("(a{sa{sv}})"), reply.out());
  if (err != ERROR_SUCCESS) return err;
  *settings = g_variant_get_child_value(reply.get(), 0);
  return ERROR_SUCCESS;
}

// The "&s" format borrows the string from `section`, so the comparison has to happen while that is
// alive. A missing or wrongly typed entry counts as not Wi-Fi.
bool IsWifi(GVariant *settings) {
  const char *type = nullptr;
  NMVariant section(g_variant_lookup_value(settings, "connection", G_VARIANT_TYPE_VARDICT));
  return section.get() != nullptr && g_variant_lookup(section.get(), "type", "&s", &type) &&
         strcmp(type, kNMWirelessSettingName) == 0;
}

}  // namespace

// Each entry is optional: one that is absent or of another type leaves the record's field as it
// was, so a fresh record keeps its defaults.
void NM_ReadConnection(GVariant *settings, NMConnection *record) {
  NMVariant section(g_variant_lookup_value(settings, "connection", G_VARIANT_TYPE_VARDICT));
  if (section.get() != nullptr) {
    const char *id = nullptr;
    if (g_variant_lookup(section.get(), "id", "&s", &id)) record->id = id;
    g_variant_lookup(section.get(), "autoconnect-priority", "i", &record->priority);
    NMVariant permissions(g_variant_lookup_value(section.get(), "permissions", G_VARIANT_TYPE_STRING_ARRAY));
    record->userOnly = permissions.get() != nullptr && g_variant_n_children(permissions.get()) > 0;
  }
  NMVariant wireless(g_variant_lookup_value(settings, kNMWirelessSettingName, G_VARIANT_TYPE_VARDICT));
  if (wireless.get() != nullptr) {
    NMVariant ssid(g_variant_lookup_value(wireless.get(), "ssid", G_VARIANT_TYPE_BYTESTRING));
    if (ssid.get() != nullptr) {
      gsize length = 0;
      // An SSID is raw bytes without a terminator and may contain zeros, so it is copied by
      // length.
      const void *bytes = g_variant_get_fixed_array(ssid.get(), &length, 1);
      record->ssid.assign(static_cast<const char *>(bytes), length);
    }
  }
}

// Appends to `list`; a failure partway returns the error but leaves the records added so far.
DWORD NM_ListConnections(GDBusConnection *connection, GCancellable *cancel, std::vector<NMConnection> *list) {
  NMVariant reply;
  DWORD err = NM_Call(connection, cancel, kNMSettingsPath, kNMSettingsInterface, "ListConnections", nullptr,
                      G_VARIANT_TYPE("(ao)"), reply.out());
  if (err != ERROR_SUCCESS) return err;
  NMVariant paths(g_variant_get_child_value(reply.get(), 0));
  gsize count = 0;
  // Only the array is allocated here, while the strings belong to `paths`: hence g_free below, and
  // no use of them after `paths` is gone.
  const gchar **items = g_variant_get_objv(paths.get(), &count);
  for (gsize i = 0; i < count && err == ERROR_SUCCESS; ++i) {
    NMVariant settings;
    err = GetSettings(connection, cancel, items[i], settings.out());
    // A connection deleted meanwhile is no longer listed.
    if (err == ERROR_NOT_FOUND) {
      err = ERROR_SUCCESS;
      continue;
    }
    // An error is not handled here: `continue` goes to the loop condition, which sees it and ends
    // the loop.
    if (err != ERROR_SUCCESS || !IsWifi(settings.get())) continue;
    NMConnection record;
    record.path = items[i];
    NM_ReadConnection(settings.get(), &record);
    list->push_back(record);
  }
  g_free(items);
  return err;
}

// Costs one call per stored connection, plus one for the list. Ids need not be unique, and the
// first match wins. *found is untouched on failure.
DWORD NM_FindConnection(GDBusConnection *connection, GCancellable *cancel, const std::string &id,
                        NMConnection *found) {
  std::vector<NMConnection> list;
  DWORD err = NM_ListConnections(connection, cancel, &list);
  if (err != ERROR_SUCCESS) return err;
  for (const NMConnection &record : list) {
    if (record.id == id) {
      *found = record;
      return ERROR_SUCCESS;
    }
  }
  return ERROR_NOT_FOUND;
}

DWORD NM_GetWholeSettings(GDBusConnection *connection, GCancellable *cancel, const std::string &path,
                          GVariant **settings) {
  NMVariant plain;
  DWORD err = GetSettings(connection, cancel, path, plain.out());
  if (err != ERROR_SUCCESS) return err;
  // Stays null when GetSecrets fails, and is passed on to the merge like that.
  NMVariant secrets;
  NMVariant reply;
  // Without the secrets (none stored, or refused) the settings go as they are.
  if (NM_Call(connection, cancel, path.c_str(), kNMConnectionInterface, "GetSecrets",
              g_variant_new("(s)", kNMSecuritySettingName), G_VARIANT_TYPE("(a{sa{sv}})"),
              reply.out()) == ERROR_SUCCESS) {
    *secrets.out() = g_variant_get_child_value(reply.get(), 0);
  }
  *settings = NM_MergeSecrets(plain.get(), secrets.get());
  return ERROR_SUCCESS;
}
