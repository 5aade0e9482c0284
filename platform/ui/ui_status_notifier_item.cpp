/*
 * Puts an object on the session bus that describes the icon through properties and turns the
 * panel's method calls into the owner's callbacks. State does the work: Start connects, exports
 * the object, takes a unique bus name and only then watches for the watcher. Each time the watcher
 * appears, an asynchronous registration sends it that name, and its outcome reaches the owner
 * through the shown handler. GIO holds a raw pointer to State for its callbacks, so the destructor
 * has to withdraw all of them.
 */
#include "platform/ui/ui_status_notifier_item.h"

#include <gio/gio.h>
#include <unistd.h>

#include <string>

namespace ui {

namespace {

constexpr char kWatcherName[] = "org.kde.StatusNotifierWatcher";
constexpr char kWatcherPath[] = "/StatusNotifierWatcher";
constexpr char kItemInterfaceName[] = "org.kde.StatusNotifierItem";
constexpr char kItemPath[] = "/StatusNotifierItem";
constexpr guint32 kDoNotQueue = 4;    // RequestName: fail rather than wait for the name
constexpr guint32 kPrimaryOwner = 1;  // RequestName: the name is ours
constexpr int kCallTimeoutMs = 2000;  // a bus call that hangs ends the attempt

constexpr char kItemInterface[] =
    "<node><interface name='org.kde.StatusNotifierItem'>"
    "<property name='Category' type='s' access='read'/>"
    "<property name='Id' type='s' access='read'/>"
    "<property name='Title' type='s' access='read'/>"
    "<property name='Status' type='s' access='read'/>"
    "<property name='WindowId' type='i' access='read'/>"
    "<property name='IconName' type='s' access='read'/>"
    "<property name='IconPixmap' type='a(iiay)' access='read'/>"
    "<property name='ToolTip' type='(sa(iiay)ss)' access='read'/>"
    "<property name='ItemIsMenu' type='b' access='read'/>"
    "<property name='Menu' type='o' access='read'/>"
    "<method name='Activate'><arg type='i' direction='in'/><arg type='i' direction='in'/></method>"
    "<method name='SecondaryActivate'><arg type='i' direction='in'/><arg type='i' direction='in'/></method>"
    "<method name='ContextMenu'><arg type='i' direction='in'/><arg type='i' direction='in'/></method>"
    "<method name='Scroll'><arg type='i' direction='in'/><arg type='s' direction='in'/></method>"
    "<signal name='NewTitle'/><signal name='NewIcon'/><signal name='NewToolTip'/>"
    "</interface></node>";

// Returns a new reference to the connection that the whole process shares, or null without a bus.
// The caller must unref it.
GDBusConnection *SessionBus() {
  return g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
}

}  // namespace

struct StatusNotifierItem::State {
  std::string id;
  Handlers handlers;
  GDBusConnection *connection = nullptr;
  std::string name;
  guint object = 0;
  guint watch = 0;
  GCancellable *registering = nullptr;  // the registration under way, if any
  int width = 0;
  int height = 0;
  std::vector<uint8_t> argb;
  std::string tip;

  // Start can fail halfway, so each step is undone only if it was done. The shared connection
  // outlives this object, which is why the watch, the exported object and the name must be given
  // up one by one; the reference goes last because the earlier steps use it.
  ~State() {
    CancelRegistration();
    if (watch) g_bus_unwatch_name(watch);
    if (object) g_dbus_connection_unregister_object(connection, object);
    if (!name.empty()) {
      // No callback and no wait: the answer would change nothing, and destruction must not block
      // on the bus.
      g_dbus_connection_call(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                             "ReleaseName", g_variant_new("(s)", name.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                             nullptr, nullptr, nullptr);
    }
    if (connection) g_object_unref(connection);
  }

  void CancelRegistration() {
    if (!registering) return;
    // Cancelling does not stop OnRegistered from running; it runs later with a cancelled error and
    // leaves its state pointer alone.
    g_cancellable_cancel(registering);
    g_object_unref(registering);
    registering = nullptr;
  }

  // Broadcasts to every listener without any data. The panel reads the properties again on
  // receipt, so the new value must be stored before this call.
  void Emit(const char *signal) {
    g_dbus_connection_emit_signal(connection, nullptr, kItemPath, kItemInterfaceName, signal, nullptr, nullptr);
  }

  GVariant *Pixmaps() const {
    GVariantBuilder pixmaps;
    g_variant_builder_init(&pixmaps, G_VARIANT_TYPE("a(iiay)"));
    if (!argb.empty()) {
      // Copies the bytes, so a later SetIcon cannot disturb a reply still being sent. For a 22 by
      // 22 picture argb holds 22 * 22 * 4 = 1936 bytes.
      GVariant *bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
      g_variant_builder_add(&pixmaps, "(ii@ay)", width, height, bytes);
    }
    return g_variant_builder_end(&pixmaps);
  }

  GVariant *Property(const char *property) const {
    std::string_view which = property;
    if (which == "Category") return g_variant_new_string("ApplicationStatus");
    if (which == "Id") return g_variant_new_string(id.c_str());
    if (which == "Title") return g_variant_new_string(tip.c_str());
    if (which == "Status") return g_variant_new_string("Active");
    if (which == "WindowId") return g_variant_new_int32(0);
    if (which == "IconName") return g_variant_new_string("");
    if (which == "IconPixmap") return Pixmaps();
    if (which == "ItemIsMenu") return g_variant_new_boolean(FALSE);
    // The type demands a well-formed object path even though no menu is exported; the panel's
    // ContextMenu call takes its place.
    if (which == "Menu") return g_variant_new_object_path("/NO_DBUSMENU");
    if (which == "ToolTip") {
      GVariant *empty = g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
      return g_variant_new("(s@a(iiay)ss)", "", empty, tip.c_str(), "");
    }
    return nullptr;
  }

  static void OnCall(GDBusConnection *, const char *, const char *, const char *, const char *method,
                     GVariant *parameters, GDBusMethodInvocation *invocation, void *self) {
    auto *state = static_cast<State *>(self);
    std::string_view which = method;
    gint32 x = 0, y = 0;
    // Only these two methods carry two integers that are used. Scroll passes an integer and a
    // string, so unpacking it with this format would be wrong; it and SecondaryActivate are just
    // acknowledged.
    if (which == "Activate" || which == "ContextMenu") g_variant_get(parameters, "(ii)", &x, &y);
    // Answered before the handler runs, so the panel does not wait while the owner shows, say, a
    // menu. The handler comes last, and the state is not touched after it.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if ((which == "Activate" || which == "ContextMenu") && state->handlers.clicked) {
      state->handlers.clicked(which == "ContextMenu", x, y);
    }
  }

  static GVariant *OnGet(GDBusConnection *, const char *, const char *, const char *, const char *property,
                         GError **error, void *self) {
    GVariant *value = static_cast<State *>(self)->Property(property);
    // GIO expects the error to be set whenever a getter returns null.
    if (!value) g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
    return value;
  }

  static void OnRegistered(GObject *source, GAsyncResult *result, void *self) {
    GError *error = nullptr;
    GVariant *reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (reply) g_variant_unref(reply);
    bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    if (error) g_error_free(error);
    // Must stay ahead of any use of self, since the destructor cancels the call and then frees the
    // state.
    if (cancelled) return;  // the state may be gone
    auto *state = static_cast<State *>(self);
    g_object_unref(state->registering);
    state->registering = nullptr;
    // The reply is already released and serves only as a sign of success. After a failure or
    // timeout the owner hears nothing, and the next try comes when a watcher appears again.
    if (reply && state->handlers.shown) state->handlers.shown(true);
  }

  // Each watcher that comes (the panel at start, later, or restarted).
  static void OnWatcherAppeared(GDBusConnection *connection, const char *, const char *, void *self) {
    auto *state = static_cast<State *>(self);
    // At most one registration is under way, so a late answer from an earlier watcher cannot be
    // taken for one from the new watcher.
    state->CancelRegistration();
    state->registering = g_cancellable_new();
    g_dbus_connection_call(connection, kWatcherName, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
                           g_variant_new("(s)", state->name.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE,
                           kCallTimeoutMs, state->registering, &OnRegistered, state);
  }

  static void OnWatcherVanished(GDBusConnection *, const char *, void *self) {
    auto *state = static_cast<State *>(self);
    state->CancelRegistration();
    // GIO also calls this when the watch starts and no watcher is there, so the owner can get
    // false without an earlier true.
    if (state->handlers.shown) state->handlers.shown(false);
  }

  bool OwnName() {
    static int count = 0;
    // The counter gives each attempt in the process its own name: process 4242 asks for a name
    // ending in -4242-1, then -4242-2.
    std::string wanted = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++count);
    GVariant *reply = g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", wanted.c_str(), kDoNotQueue), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
        kCallTimeoutMs, nullptr, nullptr);
    if (!reply) return false;
    guint32 answer = 0;
    g_variant_get(reply, "(u)", &answer);
    g_variant_unref(reply);
    if (answer != kPrimaryOwner) return false;
    // Set only once the name is owned, because the destructor releases whatever is stored here.
    name = wanted;
    return true;
  }

  bool Start() {
    connection = SessionBus();
    if (!connection) return false;
    GDBusNodeInfo *node = g_dbus_node_info_new_for_xml(kItemInterface, nullptr);
    if (!node) return false;
    static const GDBusInterfaceVTable table = {&OnCall, &OnGet, nullptr, {}};
    object = g_dbus_connection_register_object(connection, kItemPath, node->interfaces[0], &table, this, nullptr,
                                               nullptr);
    g_dbus_node_info_unref(node);
    // The object is exported before the name is taken, so whoever finds the name can already query
    // the object.
    if (!object || !OwnName()) return false;
    // Comes last because OnWatcherAppeared sends the name, which must be owned by then.
    watch = g_bus_watch_name_on_connection(connection, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                           &OnWatcherAppeared, &OnWatcherVanished, this, nullptr);
    return true;
  }
};

StatusNotifierItem::StatusNotifierItem(std::unique_ptr<State> state) : state_(std::move(state)) {}

// Defaulted here rather than in the header because unique_ptr needs the complete State to delete
// it.
StatusNotifierItem::~StatusNotifierItem() = default;

std::unique_ptr<StatusNotifierItem> StatusNotifierItem::Create(const std::string &id, Handlers handlers) {
  auto state = std::make_unique<State>();
  state->id = id;
  state->handlers = std::move(handlers);
  if (!state->Start()) return nullptr;
  // The constructor is private, so make_unique cannot be used. Only the pointer moves; the State
  // address that GIO holds stays the same.
  return std::unique_ptr<StatusNotifierItem>(new StatusNotifierItem(std::move(state)));
}

bool StatusNotifierItem::WatcherHasHost() {
  GDBusConnection *connection = SessionBus();
  if (!connection) return false;
  // Blocks for up to two seconds, and the flag keeps the question itself from starting a watcher.
  // No answer counts as no host.
  GVariant *reply = g_dbus_connection_call_sync(
      connection, kWatcherName, kWatcherPath, "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", kWatcherName, "IsStatusNotifierHostRegistered"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, nullptr);
  g_object_unref(connection);
  if (!reply) return false;
  GVariant *value = nullptr;
  g_variant_get(reply, "(v)", &value);
  // The property arrives as a variant of any type, so the type is checked before it is read as a
  // boolean.
  bool registered = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
  g_variant_unref(value);
  g_variant_unref(reply);
  return registered;
}

void StatusNotifierItem::SetIcon(int width, int height, std::vector<uint8_t> argb) {
  state_->width = width;
  state_->height = height;
  state_->argb = std::move(argb);
  state_->Emit("NewIcon");
}

void StatusNotifierItem::SetTip(const std::string &tip) {
  // An unchanged tip sends no signals, which spares the panel needless reads.
  if (tip == state_->tip) return;
  state_->tip = tip;
  // Title and ToolTip are both served from tip, so both must be announced.
  state_->Emit("NewTitle");
  state_->Emit("NewToolTip");
}

}  // namespace ui
