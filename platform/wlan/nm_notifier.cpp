/*
 * Turns NetworkManager's signals into WLAN notifications on a thread of its own. The thread
 * subscribes, reads the device table and runs a GLib main loop; each signal passes through a
 * filter that picks the notification code, then through a lookup from device path to interface
 * GUID, and reaches the sink on that same thread. Start returns once the subscriptions are made,
 * and Stop ends the loop, joins the thread and releases what Start took. The device table has no
 * lock, as it is used by that thread and cleared only after the join.
 */
#include "platform/wlan/nm_notifier.h"

#include <condition_variable>
#include <cstring>
#include <mutex>

#include "platform/wlan/nm_dbus.h"
#include "platform/wlan/nm_objects.h"
#include "platform/wlan/wlan_reasons.h"

namespace {

// The property itself is not read: its presence among the changed ones is the sign that a scan has
// ended.
bool HasLastScan(GVariant *changed) {
  GVariant *value = g_variant_lookup_value(changed, "LastScan", nullptr);
  if (value == nullptr) return false;
  g_variant_unref(value);
  return true;
}

// Runs as a source on the loop's own context; returning G_SOURCE_REMOVE makes it fire once.
gboolean QuitLoop(void *loop) {
  g_main_loop_quit(static_cast<GMainLoop *>(loop));
  return G_SOURCE_REMOVE;
}

}  // namespace

// Must not be called while a thread is running: the members would be overwritten, and assigning to
// a joinable std::thread ends the process. `sink` is not owned and has to stay valid until Stop
// returns.
DWORD NMNotifier::Start(GDBusConnection *connection, WlanNotificationSink *sink) {
  connection_ = static_cast<GDBusConnection *>(g_object_ref(connection));
  sink_ = sink;
  context_ = g_main_context_new();
  loop_ = g_main_loop_new(context_, FALSE);
  std::mutex lock;
  std::condition_variable subscribed;
  bool ready = false;
  thread_ = std::thread([this, &lock, &subscribed, &ready] {
    // GDBus delivers signals to the context that is the thread's default at the time of
    // subscribing, so this must come before the subscriptions. It also acquires the context for
    // this thread.
    g_main_context_push_thread_default(context_);
    // The first subscription filters on the first argument, the interface whose properties
    // changed. The second takes every signal of the wireless interface, and Handle drops those it
    // has no use for. The third covers devices of any type.
    guint ids[] = {
        g_dbus_connection_signal_subscribe(connection_, kNMService, "org.freedesktop.DBus.Properties",
                                           "PropertiesChanged", nullptr, kNMWirelessInterface,
                                           G_DBUS_SIGNAL_FLAGS_NONE, OnSignal, this, nullptr),
        g_dbus_connection_signal_subscribe(connection_, kNMService, kNMWirelessInterface, nullptr, nullptr, nullptr,
                                           G_DBUS_SIGNAL_FLAGS_NONE, OnSignal, this, nullptr),
        g_dbus_connection_signal_subscribe(connection_, kNMService, kNMDeviceInterface, "StateChanged", nullptr,
                                           nullptr, G_DBUS_SIGNAL_FLAGS_NONE, OnSignal, this, nullptr),
    };
    // The bus installs the match rules of the subscriptions as messages of
    // this connection: once a later call is answered, they are in place.
    GVariant *answer = g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                   "org.freedesktop.DBus", "GetId", nullptr, nullptr,
                                                   G_DBUS_CALL_FLAGS_NONE, kNMCallTimeoutMs, nullptr, nullptr);
    // Only the arrival of the answer matters; the id in it is not used.
    if (answer != nullptr) g_variant_unref(answer);
    {
      std::lock_guard<std::mutex> hold(lock);
      ready = true;
    }
    subscribed.notify_all();
    Run();
    for (guint id : ids) g_dbus_connection_signal_unsubscribe(connection_, id);
    // Unsubscribed callbacks may still be queued on the context: let them go.
    while (g_main_context_iteration(context_, FALSE)) {
    }
    g_main_context_pop_thread_default(context_);
  });
  std::unique_lock<std::mutex> hold(lock);
  subscribed.wait(hold, [&ready] { return ready; });
  return ERROR_SUCCESS;
}

// Signals that arrive during the load wait on the context until the loop runs. If the load fails
// the table stays empty, and InterfaceOf fills it when a signal needs it.
void NMNotifier::Run() {
  // The device table is read on this thread, once subscribed, so a device
  // that appears in between is looked up again on its first signal.
  NMObjects objects;
  if (NM_LoadObjects(connection_, nullptr, &objects) == ERROR_SUCCESS) {
    for (const NMDevice &device : objects.wifiDevices) {
      GUID id;
      if (GUIDFromInterfaceName(device.interface.c_str(), &id)) devices_[device.path] = id;
    }
  }
  g_main_loop_run(loop_);
}

// Does nothing when no thread was started, so it may be called repeatedly. It must not be called
// from the sink, since the notifier's thread would then join itself.
void NMNotifier::Stop() {
  if (!thread_.joinable()) return;
  // The quit is queued on the context instead of being called directly: g_main_loop_run would
  // forget a quit made before it began, while a queued one is carried out once the loop runs.
  g_main_context_invoke(context_, QuitLoop, loop_);
  // The thread uses all the members released below, so it has to be finished first.
  thread_.join();
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
  g_object_unref(connection_);
  loop_ = nullptr;
  context_ = nullptr;
  connection_ = nullptr;
  sink_ = nullptr;
  devices_.clear();
}

void NMNotifier::OnSignal(GDBusConnection *, const char *, const char *path, const char *interface,
                          const char *member, GVariant *parameters, void *self) {
  static_cast<NMNotifier *>(self)->Handle(path, interface, member, parameters);
}

// On a miss the whole table is read again, to learn devices added since. A path that is no Wi-Fi
// device, such as a wired one, is never stored and so causes a reload on each signal that gets
// this far.
bool NMNotifier::InterfaceOf(const std::string &path, GUID *id) {
  auto found = devices_.find(path);
  if (found == devices_.end()) {
    NMObjects objects;
    if (NM_LoadObjects(connection_, nullptr, &objects) != ERROR_SUCCESS) return false;
    for (const NMDevice &device : objects.wifiDevices) {
      GUID read;
      if (GUIDFromInterfaceName(device.interface.c_str(), &read)) devices_[device.path] = read;
    }
    found = devices_.find(path);
    if (found == devices_.end()) return false;
  }
  *id = found->second;
  return true;
}

// Signals that map to no notification return early, before the device lookup, which may need a
// call to the service.
void NMNotifier::Handle(const char *path, const char *interface, const char *member, GVariant *parameters) {
  DWORD code = 0;
  DWORD reason = WLAN_REASON_CODE_SUCCESS;
  if (strcmp(member, "PropertiesChanged") == 0) {
    // Only the standard signal: the interface's own older PropertiesChanged
    // (a{sv}), where still sent, repeats it.
    if (strcmp(interface, "org.freedesktop.DBus.Properties") != 0 ||
        !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)")))
      return;
    // The type check above guarantees that child 1 exists and is the dictionary of changed
    // properties.
    GVariant *changed = g_variant_get_child_value(parameters, 1);
    bool scanned = HasLastScan(changed);
    g_variant_unref(changed);
    if (!scanned) return;
    code = wlan_notification_acm_scan_complete;
  } else if (strcmp(member, "AccessPointAdded") == 0) {
    code = wlan_notification_acm_network_available;
  } else if (strcmp(member, "StateChanged") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uuu)"))) {
    guint32 state = 0, old = 0, why = 0;
    g_variant_get(parameters, "(uuu)", &state, &old, &why);
    if (state == kNMDeviceStateActivated) {
      reason = WLAN_REASON_CODE_SUCCESS;
    } else if (state == kNMDeviceStateFailed) {
      // A failure without a reason must not read as success.
      reason = why != 0 ? why : kWlanReasonUnknown;
    } else {
      // The steps in between, such as preparing or configuring, are not reported; only the two
      // outcomes complete a connection attempt.
      return;
    }
    code = wlan_notification_acm_connection_complete;
  } else {
    return;
  }
  GUID id;
  // A signal from a device without a known GUID is dropped. Only the completion of a connection
  // carries the connection data.
  if (InterfaceOf(path, &id)) Deliver(id, code, reason, code == wlan_notification_acm_connection_complete);
}

// Both structures live on this stack frame, so the sink has to copy whatever it needs after the
// call, including what pData points to.
void NMNotifier::Deliver(const GUID &id, DWORD code, DWORD reason, bool withData) {
  WLAN_CONNECTION_NOTIFICATION_DATA connection{};
  connection.wlanConnectionMode = wlan_connection_mode_profile;
  connection.dot11BssType = dot11_BSS_type_infrastructure;
  connection.wlanReasonCode = reason;
  // Size 0 and a null pointer tell the sink that there is no extra data; they are replaced only
  // for a connection result.
  WLAN_NOTIFICATION_DATA data{WLAN_NOTIFICATION_SOURCE_ACM, code, id, 0, nullptr};
  if (withData) {
    data.dwDataSize = sizeof connection;
    data.pData = &connection;
  }
  sink_->Deliver(&data);
}
