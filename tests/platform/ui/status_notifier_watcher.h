// A notification area of the D-Bus StatusNotifier protocol for tests, as a
// panel without an X11 tray offers it: on its own connection to the session
// bus and its own thread, it owns the watcher's well-known name, says that a
// host is registered, counts the items that register with it and clicks the
// last one as the panel does. Stop()
// closes the connection, and with it the name goes, as when the panel quits.
#pragma once

#include <gio/gio.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <thread>

class StatusNotifierWatcher {
 public:
  StatusNotifierWatcher() = default;
  ~StatusNotifierWatcher() { Stop(); }
  StatusNotifierWatcher(const StatusNotifierWatcher &) = delete;
  StatusNotifierWatcher &operator=(const StatusNotifierWatcher &) = delete;

  // Owns the name on the bus of DBUS_SESSION_BUS_ADDRESS; false when it
  // could not.
  bool Start() {
    std::promise<bool> started;
    std::future<bool> result = started.get_future();
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    thread_ = std::thread([this, &started] { Run(&started); });
    return result.get();
  }

  void Stop() {
    if (!thread_.joinable()) return;
    g_main_context_invoke(context_, [](void *loop) -> gboolean {
      g_main_loop_quit(static_cast<GMainLoop *>(loop));
      return G_SOURCE_REMOVE;
    }, loop_);
    thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }

  // Items registered so far.
  int Registrations() const { return registrations_.load(); }

  // A left click on the last item registered, as the panel sends it with
  // the place of the screen the item is at (the item's answer is not
  // awaited). False before any item registered.
  bool ActivateItem(int x = 0, int y = 0) {
    std::string item;
    {
      std::lock_guard<std::mutex> hold(lock_);
      item = item_;
    }
    if (item.empty()) return false;
    g_dbus_connection_call(connection_, item.c_str(), "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate",
                           g_variant_new("(ii)", x, y), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr,
                           nullptr);
    return true;
  }

 private:
  static constexpr char kName[] = "org.kde.StatusNotifierWatcher";
  static constexpr char kPath[] = "/StatusNotifierWatcher";
  static constexpr guint32 kDoNotQueue = 4;
  static constexpr guint32 kPrimaryOwner = 1;

  void Run(std::promise<bool> *started) {
    g_main_context_push_thread_default(context_);
    bool owned = Connect();
    started->set_value(owned);
    if (owned) g_main_loop_run(loop_);
    if (connection_) {
      g_dbus_connection_close_sync(connection_, nullptr, nullptr);
      g_object_unref(connection_);
      connection_ = nullptr;
    }
    g_main_context_pop_thread_default(context_);
  }

  bool Connect() {
    const char *address = getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address) return false;
    auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                   G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    connection_ = g_dbus_connection_new_for_address_sync(address, flags, nullptr, nullptr, nullptr);
    if (!connection_) return false;
    GDBusNodeInfo *node = g_dbus_node_info_new_for_xml(kInterface, nullptr);
    if (!node) return false;
    static const GDBusInterfaceVTable table = {&OnCall, &OnGet, nullptr, {}};
    guint object = g_dbus_connection_register_object(connection_, kPath, node->interfaces[0], &table, this,
                                                     nullptr, nullptr);
    g_dbus_node_info_unref(node);
    if (!object) return false;
    GVariant *reply = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", kName, kDoNotQueue), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (!reply) return false;
    guint32 answer = 0;
    g_variant_get(reply, "(u)", &answer);
    g_variant_unref(reply);
    return answer == kPrimaryOwner;
  }

  static void OnCall(GDBusConnection *, const char *sender, const char *, const char *, const char *method,
                     GVariant *parameters, GDBusMethodInvocation *invocation, void *self) {
    auto *watcher = static_cast<StatusNotifierWatcher *>(self);
    if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
      const char *service = nullptr;
      g_variant_get(parameters, "(&s)", &service);
      std::lock_guard<std::mutex> hold(watcher->lock_);
      watcher->item_ = service && service[0] == '/' ? sender : service;
      ++watcher->registrations_;
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  static GVariant *OnGet(GDBusConnection *, const char *, const char *, const char *, const char *property,
                         GError **, void *) {
    if (g_strcmp0(property, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(TRUE);
    if (g_strcmp0(property, "ProtocolVersion") == 0) return g_variant_new_int32(0);
    return g_variant_new_strv(nullptr, 0);
  }

  static constexpr char kInterface[] =
      "<node><interface name='org.kde.StatusNotifierWatcher'>"
      "<method name='RegisterStatusNotifierItem'><arg name='service' type='s' direction='in'/></method>"
      "<method name='RegisterStatusNotifierHost'><arg name='service' type='s' direction='in'/></method>"
      "<property name='RegisteredStatusNotifierItems' type='as' access='read'/>"
      "<property name='IsStatusNotifierHostRegistered' type='b' access='read'/>"
      "<property name='ProtocolVersion' type='i' access='read'/>"
      "</interface></node>";

  GMainContext *context_ = nullptr;
  GMainLoop *loop_ = nullptr;
  GDBusConnection *connection_ = nullptr;
  std::thread thread_;
  std::atomic<int> registrations_{0};
  std::mutex lock_;
  std::string item_;  // bus name of the last item registered
};
