/*
 * Turns NetworkManager's tree of D-Bus objects into plain records of Wi-Fi devices and access
 * points. NM_LoadObjects makes the call, unwraps the answer and hands it to NM_ReadObjects, which
 * walks the objects once and reads them by the interfaces they carry. Access points go straight
 * into the result, while devices are held back until the walk is over, because the manager's list
 * that orders them may come after them. The property readers copy what they find, so the result
 * does not depend on the GVariant afterwards.
 */
#include "platform/wlan/nm_objects.h"

#include <cstdio>
#include <cstring>

#include "platform/wlan/nm_dbus.h"
#include "platform/wlan/wlan.h"

namespace {

// A missing property, or one of another type, gives 0, since g_variant_lookup writes value only on
// a match.
uint32_t Uint32(GVariant *properties, const char *name) {
  guint32 value = 0;
  g_variant_lookup(properties, name, "u", &value);
  return value;
}

// type must be a borrowing format such as "&s" or "&o": value then points into properties, is
// copied by the return and needs no g_free.
std::string String(GVariant *properties, const char *name, const char *type) {
  const char *value = nullptr;
  if (!g_variant_lookup(properties, name, type, &value)) return std::string();
  return value;
}

std::string Bytes(GVariant *properties, const char *name) {
  GVariant *value = g_variant_lookup_value(properties, name, G_VARIANT_TYPE_BYTESTRING);
  if (value == nullptr) return std::string();
  gsize length = 0;
  // The length comes from the array and not from a terminator, so an SSID with a zero byte inside
  // is kept whole.
  const void *bytes = g_variant_get_fixed_array(value, &length, 1);
  std::string result(static_cast<const char *>(bytes), length);
  g_variant_unref(value);
  return result;
}

std::vector<std::string> Paths(GVariant *properties, const char *name) {
  std::vector<std::string> paths;
  GVariant *value = g_variant_lookup_value(properties, name, G_VARIANT_TYPE_OBJECT_PATH_ARRAY);
  if (value == nullptr) return paths;
  gsize count = 0;
  const gchar **items = g_variant_get_objv(value, &count);
  for (gsize i = 0; i < count; ++i) paths.push_back(items[i]);
  // g_variant_get_objv allocates only the array; the strings belong to value, so they are copied
  // first and value is released last.
  g_free(items);
  g_variant_unref(value);
  return paths;
}

void ReadAccessPoint(const char *path, GVariant *properties, NMObjects *objects) {
  NMAccessPoint point;
  point.path = path;
  point.ssid = Bytes(properties, "Ssid");
  point.bssidValid = NM_ParseBSSID(String(properties, "HwAddress", "&s").c_str(), point.bssid);
  point.frequencyMHz = Uint32(properties, "Frequency");
  point.flags = Uint32(properties, "Flags");
  point.wpaFlags = Uint32(properties, "WpaFlags");
  point.rsnFlags = Uint32(properties, "RsnFlags");
  point.mode = Uint32(properties, "Mode");
  g_variant_lookup(properties, "Strength", "y", &point.strength);
  objects->accessPoints[point.path] = point;
}

// Device properties of both interfaces go to one record.
NMDevice &DeviceAt(const char *path, std::vector<NMDevice> *devices) {
  for (NMDevice &device : *devices) {
    if (device.path == path) return device;
  }
  // Appending may move the records, so a reference from an earlier call must no longer be in use
  // here.
  devices->push_back(NMDevice{});
  devices->back().path = path;
  return devices->back();
}

}  // namespace

bool NM_ParseBSSID(const char *text, uint8_t bssid[6]) {
  unsigned values[6];
  char end = 0;
  if (text == nullptr || strlen(text) != 17) return false;
  // The final %c catches surplus text: "0:11:22:33:44:55x" has 17 characters too, but gives seven
  // conversions and is refused.
  if (sscanf(text, "%2x:%2x:%2x:%2x:%2x:%2x%c", &values[0], &values[1], &values[2], &values[3], &values[4],
             &values[5], &end) != 6)
    return false;
  for (int i = 0; i < 6; ++i) bssid[i] = static_cast<uint8_t>(values[i]);
  return true;
}

// Adds to objects without clearing it, so a second read into the same one would list the devices
// twice.
void NM_ReadObjects(GVariant *managedObjects, NMObjects *objects) {
  std::vector<NMDevice> devices;
  std::vector<std::string> order;
  GVariantIter paths;
  g_variant_iter_init(&paths, managedObjects);
  const char *path = nullptr;
  GVariant *interfaces = nullptr;
  while (g_variant_iter_next(&paths, "{&o@a{sa{sv}}}", &path, &interfaces)) {
    GVariant *device = g_variant_lookup_value(interfaces, kNMDeviceInterface, G_VARIANT_TYPE_VARDICT);
    GVariant *wireless = g_variant_lookup_value(interfaces, kNMWirelessInterface, G_VARIANT_TYPE_VARDICT);
    GVariant *point = g_variant_lookup_value(interfaces, kNMAccessPointInterface, G_VARIANT_TYPE_VARDICT);
    GVariant *manager = g_variant_lookup_value(interfaces, kNMInterface, G_VARIANT_TYPE_VARDICT);
    if (device != nullptr && Uint32(device, "DeviceType") == kNMDeviceTypeWifi) {
      NMDevice &record = DeviceAt(path, &devices);
      record.interface = String(device, "Interface", "&s");
      g_variant_lookup(device, "Managed", "b", &record.managed);
      record.state = Uint32(device, "State");
    }
    if (wireless != nullptr) {
      NMDevice &record = DeviceAt(path, &devices);
      record.capabilities = Uint32(wireless, "WirelessCapabilities");
      record.activeAccessPoint = String(wireless, "ActiveAccessPoint", "&o");
      record.accessPoints = Paths(wireless, "AccessPoints");
    }
    if (point != nullptr) ReadAccessPoint(path, point, objects);
    if (manager != nullptr) order = Paths(manager, "Devices");
    for (GVariant *value : {device, wireless, point, manager}) {
      if (value != nullptr) g_variant_unref(value);
    }
    g_variant_unref(interfaces);
  }
  // In the manager's order of its devices; a Wireless interface on an
  // object that is no Wi-Fi device is dropped.
  for (const std::string &listed : order) {
    for (NMDevice &record : devices) {
      // The interface name is filled only for DeviceType 2, so an empty one marks a record made
      // from the Wireless interface alone. If no object carried the manager interface, order is
      // empty and no device is reported.
      if (record.path == listed && !record.interface.empty()) objects->wifiDevices.push_back(record);
    }
  }
}

DWORD NM_LoadObjects(GDBusConnection *connection, GCancellable *cancel, NMObjects *objects) {
  NMVariant reply;
  DWORD err = NM_Call(connection, cancel, kNMRootPath, "org.freedesktop.DBus.ObjectManager", "GetManagedObjects",
                      nullptr, G_VARIANT_TYPE("(a{oa{sa{sv}}})"), reply.out());
  // Other errors pass through unchanged; on any failure objects is left untouched.
  if (err == ERROR_NOT_FOUND) return ERROR_SERVICE_NOT_ACTIVE;
  if (err != ERROR_SUCCESS) return err;
  NMVariant objectsValue(g_variant_get_child_value(reply.get(), 0));
  NM_ReadObjects(objectsValue.get(), objects);
  return ERROR_SUCCESS;
}
