/*
 * Answers the WLAN calls by asking NetworkManager anew each time; what the service reports is not
 * cached between calls. A counted Open makes the bus connection and its cancellable, and each call
 * to the service takes its own references to both through a Link, so it runs without the lock
 * while Close can still cancel it. Calls about an interface load the service's objects and pick
 * the device whose name yields the given GUID, while calls about a profile look up a connection by
 * its id. The notifier listens on a reference of its own.
 */
#include "platform/wlan/nm_backend.h"

#include <algorithm>
#include <cstring>

#include "platform/wlan/nm_connections.h"
#include "platform/wlan/nm_dbus.h"
#include "platform/wlan/nm_objects.h"
#include "platform/wlan/nm_security.h"
#include "platform/wlan/nm_settings.h"
#include "platform/wlan/wlan_reasons.h"

namespace {

// NetworkManager's bound of autoconnect-priority.
constexpr int32_t kNMMaxPriority = 999;

// Returns a reference the caller must release, or null; the details of the GError are dropped. A
// connection made by address needs the message bus flag, as GDBus otherwise skips the Hello call a
// bus expects first.
GDBusConnection *ConnectBus(const std::string &address) {
  GError *error = nullptr;
  GDBusConnection *connection = nullptr;
  if (address.empty()) {
    connection = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
  } else {
    connection = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
  }
  if (error != nullptr) g_error_free(error);
  // The shared connection from g_bus_get_sync would by default end the whole process when the bus
  // closes it.
  if (connection != nullptr) g_dbus_connection_set_exit_on_close(connection, FALSE);
  return connection;
}

// The service does not know the GUIDs, so each device's GUID is computed again from its interface
// name and compared. The result points into `objects` and must not outlive it.
const NMDevice *FindDevice(const NMObjects &objects, const GUID &id) {
  for (const NMDevice &device : objects.wifiDevices) {
    GUID read;
    if (GUIDFromInterfaceName(device.interface.c_str(), &read) && read == id) return &device;
  }
  return nullptr;
}

// SSID and BSSID are filled in only when the device counts as connected and its active access
// point is among the loaded objects. Otherwise they keep their defaults, so a connected state can
// come without an SSID.
WlanCurrentConnection Current(const NMObjects &objects, const NMDevice &device) {
  WlanCurrentConnection current;
  current.state = NM_InterfaceState(device.state);
  auto point = objects.accessPoints.find(device.activeAccessPoint);
  if (current.state == wlan_interface_state_connected && point != objects.accessPoints.end()) {
    current.ssid = point->second.ssid;
    memcpy(current.bssid, point->second.bssid, sizeof current.bssid);
  }
  return current;
}

// Caps the strength at 100, the top of the Windows quality scale: 72 stays 72, 130 becomes 100.
uint32_t Quality(uint8_t strength) { return std::min<uint32_t>(strength, 100); }

}  // namespace

// Releases the references on every return path of a call; both are still null when Acquire failed.
NetworkManagerWlanBackend::Link::~Link() {
  if (connection != nullptr) g_object_unref(connection);
  if (cancel != nullptr) g_object_unref(cancel);
}

NetworkManagerWlanBackend::NetworkManagerWlanBackend(std::string busAddress, WlanElementSource elements)
    : busAddress_(std::move(busAddress)), elements_(std::move(elements)) {}

NetworkManagerWlanBackend::~NetworkManagerWlanBackend() {
  // Joins the notifier's thread first, so the sink gets no more calls while the backend is torn
  // down.
  notifier_.Stop();
  if (connection_ != nullptr) g_object_unref(connection_);
  if (cancel_ != nullptr) g_object_unref(cancel_);
}

// Only the Open that finds the count at 0 connects; later ones just count up. The lock is held
// throughout, so a second caller waits for the outcome of the first instead of connecting too.
DWORD NetworkManagerWlanBackend::Open() {
  std::lock_guard<std::mutex> hold(lock_);
  if (opens_ == 0) {
    GDBusConnection *connection = ConnectBus(busAddress_);
    if (connection == nullptr) return ERROR_SERVICE_NOT_ACTIVE;
    // A bus connection alone does not show that NetworkManager is running, so its objects are
    // loaded once as a test and then discarded.
    NMObjects objects;
    DWORD err = NM_LoadObjects(connection, nullptr, &objects);
    if (err != ERROR_SUCCESS) {
      g_object_unref(connection);
      return err;
    }
    // The members are set only after that test, so a failed Open leaves the count at 0, needs no
    // Close, and the next Open starts afresh.
    connection_ = connection;
    cancel_ = g_cancellable_new();
  }
  ++opens_;
  return ERROR_SUCCESS;
}

void NetworkManagerWlanBackend::Close() {
  GDBusConnection *connection = nullptr;
  GCancellable *cancel = nullptr;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // With two opens the first Close takes the count from 2 to 1 and returns; the second reaches 0
    // and goes on. A Close without an Open changes nothing.
    if (opens_ == 0 || --opens_ > 0) return;
    // Emptying the members under the lock makes every later Acquire fail, while the cancelling
    // below happens outside it.
    std::swap(connection, connection_);
    std::swap(cancel, cancel_);
  }
  // Wakes the calls that still wait with this cancellable; they end with ERROR_OPERATION_ABORTED.
  // They hold references of their own, so the two releases below do not take the objects from
  // under them.
  g_cancellable_cancel(cancel);
  g_object_unref(cancel);
  g_object_unref(connection);
}

// The references are taken under the lock, so a Close at the same moment either comes first and
// gives ERROR_INVALID_HANDLE, or leaves the caller with valid objects. The lock is not kept for
// the call that follows.
DWORD NetworkManagerWlanBackend::Acquire(Link *link) {
  std::lock_guard<std::mutex> hold(lock_);
  if (connection_ == nullptr) return ERROR_INVALID_HANDLE;
  link->connection = static_cast<GDBusConnection *>(g_object_ref(connection_));
  link->cancel = static_cast<GCancellable *>(g_object_ref(cancel_));
  return ERROR_SUCCESS;
}

DWORD NetworkManagerWlanBackend::Load(Link *link, NMObjects *objects) {
  DWORD err = Acquire(link);
  return err != ERROR_SUCCESS ? err : NM_LoadObjects(link->connection, link->cancel, objects);
}

// On success *device points into *objects, so the caller has to keep `objects` alive and unchanged
// for as long as it uses the device.
DWORD NetworkManagerWlanBackend::LoadDevice(Link *link, const GUID &id, NMObjects *objects, const NMDevice **device) {
  DWORD err = Load(link, objects);
  if (err != ERROR_SUCCESS) return err;
  *device = FindDevice(*objects, id);
  return *device != nullptr ? ERROR_SUCCESS : ERROR_NOT_FOUND;
}

DWORD NetworkManagerWlanBackend::ListInterfaces(std::vector<WlanInterface> *interfaces) {
  Link link;
  NMObjects objects;
  DWORD err = Load(&link, &objects);
  if (err != ERROR_SUCCESS) return err;
  for (const NMDevice &device : objects.wifiDevices) {
    WlanInterface found;
    // A device whose name gives no GUID could not be addressed by the other calls, so it is not
    // listed.
    if (!GUIDFromInterfaceName(device.interface.c_str(), &found.id)) continue;
    found.description = NM_Utf16(device.interface);
    found.autoConfiguration = device.managed;
    found.pairs = NM_DevicePairs(device.capabilities);
    found.current = Current(objects, device);
    interfaces->push_back(found);
  }
  return ERROR_SUCCESS;
}

// Joins two sources: the access points come from NetworkManager, their information elements from a
// scan dump, matched by BSSID.
DWORD NetworkManagerWlanBackend::ListBss(const GUID &id, std::vector<WlanBss> *entries) {
  Link link;
  NMObjects objects;
  const NMDevice *device = nullptr;
  DWORD err = LoadDevice(&link, id, &objects, &device);
  if (err != ERROR_SUCCESS) return err;
  WlanScanElements elements;
  if (elements_) {
    elements_(device->interface, &elements);
  } else {
    // The result of either source is ignored on purpose: without a dump the BSSs are still listed,
    // only with no elements.
    Nl80211_DumpScan(device->interface.c_str(), &elements);
  }
  for (const std::string &path : device->accessPoints) {
    auto point = objects.accessPoints.find(path);
    // Mode 1 is an ad-hoc network; 0 (unknown) is kept.
    if (point == objects.accessPoints.end() || point->second.mode == 1) continue;
    WlanBss entry;
    entry.ssid = point->second.ssid;
    memcpy(entry.bssid, point->second.bssid, sizeof entry.bssid);
    entry.frequencyKHz = point->second.frequencyMHz * 1000;
    entry.linkQuality = Quality(point->second.strength);
    // Maps quality 0 to 100 linearly onto -100 to -50 dBm: 70 gives 35 - 100 = -65. The division
    // drops the remainder, so 71 gives -65 too.
    entry.rssi = static_cast<int32_t>(entry.linkQuality / 2) - 100;
    WlanBSSID key;
    std::copy(std::begin(entry.bssid), std::end(entry.bssid), key.begin());
    // The two sources are read at different moments, so a BSS may be missing from the dump; its
    // elements then stay empty.
    auto found = elements.find(key);
    if (found != elements.end()) entry.elements = found->second;
    entries->push_back(entry);
  }
  return ERROR_SUCCESS;
}

// Folds the access points of a device into one entry per SSID. Security is taken from the first
// access point seen with that SSID, and access points without an SSID are left out.
DWORD NetworkManagerWlanBackend::ListNetworks(const GUID &id, std::vector<WlanNetwork> *networks) {
  Link link;
  NMObjects objects;
  const NMDevice *device = nullptr;
  DWORD err = LoadDevice(&link, id, &objects, &device);
  if (err != ERROR_SUCCESS) return err;
  std::vector<NMConnection> connections;
  err = NM_ListConnections(link.connection, link.cancel, &connections);
  if (err != ERROR_SUCCESS) return err;
  for (const std::string &path : device->accessPoints) {
    auto point = objects.accessPoints.find(path);
    if (point == objects.accessPoints.end() || point->second.ssid.empty() || point->second.mode == 1) continue;
    // The search covers the whole output vector, so it should be empty on entry: an entry already
    // there with the same SSID would be counted further.
    auto listed = std::find_if(networks->begin(), networks->end(),
                               [&](const WlanNetwork &network) { return network.ssid == point->second.ssid; });
    if (listed != networks->end()) {
      ++listed->bssCount;
      // Two access points of strength 40 and 75 give one network with bssCount 2 and quality 75.
      listed->signalQuality = std::max(listed->signalQuality, Quality(point->second.strength));
      continue;
    }
    WlanNetwork network;
    network.ssid = point->second.ssid;
    network.bssCount = 1;
    network.signalQuality = Quality(point->second.strength);
    NM_NetworkSecurity(point->second, &network.securityEnabled, &network.auth, &network.cipher);
    // The first connection with this SSID, in the service's order, names the profile; with none
    // the name keeps its default.
    for (const NMConnection &connection : connections) {
      if (connection.ssid == network.ssid) {
        network.profileName = NM_Utf16(connection.id);
        break;
      }
    }
    networks->push_back(network);
  }
  return ERROR_SUCCESS;
}

// The interface is ignored, as the connections are looked up across the whole service. The outputs
// are written only on success.
DWORD NetworkManagerWlanBackend::GetProfile(const GUID &, const std::u16string &name, std::u16string *xml,
                                            DWORD *flags) {
  Link link;
  DWORD err = Acquire(&link);
  if (err != ERROR_SUCCESS) return err;
  NMConnection found;
  err = NM_FindConnection(link.connection, link.cancel, NM_Utf8(name), &found);
  if (err != ERROR_SUCCESS) return err;
  NMVariant reply;
  // The lookup and this call are separate, so a connection deleted in between still ends in an
  // error here.
  err = NM_Call(link.connection, link.cancel, found.path.c_str(), kNMConnectionInterface, "GetSettings",
                nullptr, G_VARIANT_TYPE("(a{sa{sv}})"), reply.out());
  if (err != ERROR_SUCCESS) return err;
  NMVariant settings(g_variant_get_child_value(reply.get(), 0));
  WlanProfileDescription profile;
  if (!NM_ProfileFromSettings(settings.get(), &profile)) return ERROR_NOT_SUPPORTED;
  *xml = NM_Utf16(NM_ProfileXML(profile));
  *flags = found.userOnly ? WLAN_PROFILE_USER : 0;
  return ERROR_SUCCESS;
}

// The XML is parsed before the service is asked anything, so a bad profile changes nothing. An
// existing connection of the same name is then updated or refused, depending on `overwrite`;
// otherwise a new one is added.
DWORD NetworkManagerWlanBackend::SetProfile(const GUID &, DWORD flags, const std::u16string &xml, bool overwrite,
                                            DWORD *reasonCode) {
  Link link;
  DWORD err = Acquire(&link);
  if (err != ERROR_SUCCESS) return err;
  WlanProfileDescription profile;
  if (!NM_ParseProfileXML(NM_Utf8(xml), &profile)) {
    *reasonCode = kWlanReasonBadProfile;
    return ERROR_BAD_PROFILE;
  }
  std::string user = (flags & WLAN_PROFILE_USER) ? g_get_user_name() : "";
  NMConnection existing;
  err = NM_FindConnection(link.connection, link.cancel, profile.name, &existing);
  if (err == ERROR_SUCCESS) {
    if (!overwrite) return ERROR_ALREADY_EXISTS;
    NMVariant old;
    // Update replaces all settings of the connection, so what must survive is carried over: the
    // UUID from the old settings and the priority from the record found.
    err = NM_Call(link.connection, link.cancel, existing.path.c_str(), kNMConnectionInterface,
                  "GetSettings", nullptr, G_VARIANT_TYPE("(a{sa{sv}})"), old.out());
    if (err != ERROR_SUCCESS) return err;
    NMVariant oldSettings(g_variant_get_child_value(old.get(), 0));
    NMVariant settings(NM_SettingsFromProfile(profile, NM_SettingsUUID(oldSettings.get()), user, existing.priority));
    return NM_Call(link.connection, link.cancel, existing.path.c_str(), kNMConnectionInterface, "Update",
                   g_variant_new("(@a{sa{sv}})", settings.get()), nullptr, nullptr);
  }
  // ERROR_NOT_FOUND alone means the name is free; after another error it is unknown whether the
  // profile exists, so nothing is added.
  if (err != ERROR_NOT_FOUND) return err;
  gchar *uuid = g_uuid_string_random();
  NMVariant settings(NM_SettingsFromProfile(profile, uuid, user, 0));
  g_free(uuid);
  return NM_Call(link.connection, link.cancel, kNMSettingsPath, kNMSettingsInterface, "AddConnection",
                 g_variant_new("(@a{sa{sv}})", settings.get()), G_VARIANT_TYPE("(o)"), nullptr);
}

// NetworkManager orders connections by priority, not by position, so only "first" can be
// expressed: the target's priority is raised above the highest of the others.
DWORD NetworkManagerWlanBackend::SetProfilePosition(const GUID &, const std::u16string &name, DWORD position) {
  if (position != 0) return ERROR_NOT_SUPPORTED;
  Link link;
  DWORD err = Acquire(&link);
  if (err != ERROR_SUCCESS) return err;
  std::vector<NMConnection> connections;
  err = NM_ListConnections(link.connection, link.cancel, &connections);
  if (err != ERROR_SUCCESS) return err;
  std::string wanted = NM_Utf8(name);
  auto target = std::find_if(connections.begin(), connections.end(),
                             [&](const NMConnection &connection) { return connection.id == wanted; });
  if (target == connections.end()) return ERROR_NOT_FOUND;
  int32_t highest = INT32_MIN;
  for (const NMConnection &connection : connections) {
    // Compares addresses rather than ids, so another connection with the same id still counts as a
    // rival.
    if (&connection != &*target) highest = std::max(highest, connection.priority);
  }
  // Tried first already: nothing to change.
  if (highest == INT32_MIN || target->priority > highest) return ERROR_SUCCESS;
  NMVariant settings;
  // Update replaces everything and GetSettings leaves the secrets out, so they are fetched as
  // well; otherwise raising the priority could drop a stored key.
  err = NM_GetWholeSettings(link.connection, link.cancel, target->path, settings.out());
  if (err != ERROR_SUCCESS) return err;
  // With other connections at 0 and 5, the target gets 6. A tie is raised as well: a target at 5
  // beside another at 5 also becomes 6.
  NMVariant raised(NM_WithPriority(settings.get(), std::min(highest + 1, kNMMaxPriority)));
  return NM_Call(link.connection, link.cancel, target->path.c_str(), kNMConnectionInterface, "Update",
                 g_variant_new("(@a{sa{sv}})", raised.get()), nullptr, nullptr);
}

// Deletes the connection itself, so the profile goes for every interface. If several share the
// name, the first listed is taken.
DWORD NetworkManagerWlanBackend::DeleteProfile(const GUID &, const std::u16string &name) {
  Link link;
  DWORD err = Acquire(&link);
  if (err != ERROR_SUCCESS) return err;
  NMConnection found;
  err = NM_FindConnection(link.connection, link.cancel, NM_Utf8(name), &found);
  if (err != ERROR_SUCCESS) return err;
  return NM_Call(link.connection, link.cancel, found.path.c_str(), kNMConnectionInterface, "Delete", nullptr,
                 nullptr, nullptr);
}

DWORD NetworkManagerWlanBackend::Connect(const GUID &id, const std::u16string &profileName) {
  Link link;
  NMObjects objects;
  const NMDevice *device = nullptr;
  DWORD err = LoadDevice(&link, id, &objects, &device);
  if (err != ERROR_SUCCESS) return err;
  NMConnection found;
  err = NM_FindConnection(link.connection, link.cancel, NM_Utf8(profileName), &found);
  if (err != ERROR_SUCCESS) return err;
  // The "/" names no particular access point and leaves the choice to NetworkManager. Success
  // means the activation was started; how it ends is reported through the notifications.
  return NM_Call(link.connection, link.cancel, kNMPath, kNMInterface, "ActivateConnection",
                 g_variant_new("(ooo)", found.path.c_str(), device->path.c_str(), "/"), G_VARIANT_TYPE("(o)"), nullptr);
}

DWORD NetworkManagerWlanBackend::Scan(const GUID &id) {
  Link link;
  NMObjects objects;
  const NMDevice *device = nullptr;
  DWORD err = LoadDevice(&link, id, &objects, &device);
  if (err != ERROR_SUCCESS) return err;
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  // The empty options ask for an ordinary scan, and g_variant_new consumes the builder. The call
  // does not wait for results; the notifier reports the end of the scan.
  return NM_Call(link.connection, link.cancel, device->path.c_str(), kNMWirelessInterface, "RequestScan",
                 g_variant_new("(a{sv})", &options), nullptr, nullptr);
}

DWORD NetworkManagerWlanBackend::StartNotifications(WlanNotificationSink *sink) {
  Link link;
  DWORD err = Acquire(&link);
  if (err != ERROR_SUCCESS) return err;
  // The notifier takes its own reference to the connection, so it outlives this Link and also a
  // Close; StopNotifications or the destructor ends it.
  return notifier_.Start(link.connection, sink);
}

void NetworkManagerWlanBackend::StopNotifications() { notifier_.Stop(); }

WlanBackend &SystemWlanBackend() {
  // Built on the first call, which C++ makes thread-safe, and shared by all callers; it connects
  // only when opened.
  static NetworkManagerWlanBackend backend;
  return backend;
}
