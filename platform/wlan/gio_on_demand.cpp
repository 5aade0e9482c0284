// GIO, and GObject with it, opened by the NetworkManager backend's first call
// instead of linked: the backend's functions of theirs (nm_gio.h) forward
// to the library, opened locally. When it cannot be opened the calls fail
// with an error, and there is no object to reference.
#include "platform/wlan/gio_on_demand.h"

#include "platform/library/on_demand_library.h"

namespace {

// Drives both the members of GioFunctions and the lookups in Open, so a name added here gets its
// typed pointer and its search together. The name is also turned into the symbol string, so it
// must be spelled exactly as the library exports it. The wrapper that forwards to it is still
// written by hand below.
#define WD_GIO_FUNCTIONS(X)                 \
  X(g_bus_get_sync)                         \
  X(g_cancellable_cancel)                   \
  X(g_cancellable_new)                      \
  X(g_dbus_connection_call_sync)            \
  X(g_dbus_connection_new_for_address_sync) \
  X(g_dbus_connection_set_exit_on_close)    \
  X(g_dbus_connection_signal_subscribe)     \
  X(g_dbus_connection_signal_unsubscribe)   \
  X(g_dbus_error_get_remote_error)          \
  X(g_io_error_quark)                       \
  X(g_object_ref)                           \
  X(g_object_unref)

struct GioFunctions {
// decltype takes the signature from GIO's header without evaluating the function, so the member
// has the right type and the object file needs no GIO symbol at link time.
#define WD_GIO_MEMBER(name) decltype(&::name) name = nullptr;
  WD_GIO_FUNCTIONS(WD_GIO_MEMBER)
#undef WD_GIO_MEMBER
};

// Gives a table that is either complete or all null: a library that cannot be opened and a single
// missing symbol end the same way, so no caller meets a half-working GIO.
GioFunctions Open() {
  GioFunctions f = {};
  void *library = on_demand::Open("libgio-2.0.so.0");
  if (library == nullptr) return f;
  bool found = true;
// Find stands left of && so that it runs for each name even after a miss; with the operands
// swapped, the first miss would skip the later lookups. Once found is false it stays false, since
// true && false is false.
#define WD_GIO_FIND(name) found = on_demand::Find(library, #name, &f.name) && found;
  WD_GIO_FUNCTIONS(WD_GIO_FIND)
#undef WD_GIO_FIND
  // The library stays open: it is the one the process would have linked.
  return found ? f : GioFunctions{};
}

// The wrappers reach the table through here. Each tests its own pointer first, which is enough
// because Open sets the pointers together or not at all.
const GioFunctions &Gio() {
  return on_demand::Once<GioFunctions, Open>();
}

// Uses GLib directly, not the table, so it works when GIO is absent. The error has a domain of its
// own, which keeps callers from taking it for one of GIO's I/O errors; a null error is ignored by
// g_set_error_literal.
void Unavailable(GError **error) {
  g_set_error_literal(error, g_quark_from_static_string("wd-gio"), 0, "GIO could not be loaded");
}

}  // namespace

extern "C" {

GDBusConnection *wd_g_bus_get_sync(GBusType bus_type, GCancellable *cancellable, GError **error) {
  if (Gio().g_bus_get_sync) return Gio().g_bus_get_sync(bus_type, cancellable, error);
  Unavailable(error);
  return nullptr;
}

void wd_g_cancellable_cancel(GCancellable *cancellable) {
  if (Gio().g_cancellable_cancel) Gio().g_cancellable_cancel(cancellable);
}

// Null without the library, which GIO's calls take as "not cancellable"; no error is reported
// here, the next call that has an error parameter does that.
GCancellable *wd_g_cancellable_new() {
  return Gio().g_cancellable_new ? Gio().g_cancellable_new() : nullptr;
}

GVariant *wd_g_dbus_connection_call_sync(GDBusConnection *connection, const gchar *bus_name,
                                         const gchar *object_path, const gchar *interface_name,
                                         const gchar *method_name, GVariant *parameters,
                                         const GVariantType *reply_type, GDBusCallFlags flags,
                                         gint timeout_msec, GCancellable *cancellable, GError **error) {
  if (Gio().g_dbus_connection_call_sync)
    return Gio().g_dbus_connection_call_sync(connection, bus_name, object_path, interface_name, method_name,
                                             parameters, reply_type, flags, timeout_msec, cancellable, error);
  Unavailable(error);
  return nullptr;
}

GDBusConnection *wd_g_dbus_connection_new_for_address_sync(const gchar *address, GDBusConnectionFlags flags,
                                                           GDBusAuthObserver *observer,
                                                           GCancellable *cancellable, GError **error) {
  if (Gio().g_dbus_connection_new_for_address_sync)
    return Gio().g_dbus_connection_new_for_address_sync(address, flags, observer, cancellable, error);
  Unavailable(error);
  return nullptr;
}

void wd_g_dbus_connection_set_exit_on_close(GDBusConnection *connection, gboolean exit_on_close) {
  if (Gio().g_dbus_connection_set_exit_on_close)
    Gio().g_dbus_connection_set_exit_on_close(connection, exit_on_close);
}

guint wd_g_dbus_connection_signal_subscribe(GDBusConnection *connection, const gchar *sender,
                                            const gchar *interface_name, const gchar *member,
                                            const gchar *object_path, const gchar *arg0,
                                            GDBusSignalFlags flags, GDBusSignalCallback callback,
                                            gpointer user_data, GDestroyNotify user_data_free_func) {
  // 0 means no subscription. In that case the callback and user_data are not kept and
  // user_data_free_func does not run, so user_data stays with the caller.
  return Gio().g_dbus_connection_signal_subscribe
             ? Gio().g_dbus_connection_signal_subscribe(connection, sender, interface_name, member,
                                                        object_path, arg0, flags, callback, user_data,
                                                        user_data_free_func)
             : 0;
}

void wd_g_dbus_connection_signal_unsubscribe(GDBusConnection *connection, guint subscription_id) {
  if (Gio().g_dbus_connection_signal_unsubscribe)
    Gio().g_dbus_connection_signal_unsubscribe(connection, subscription_id);
}

gchar *wd_g_dbus_error_get_remote_error(const GError *error) {
  return Gio().g_dbus_error_get_remote_error ? Gio().g_dbus_error_get_remote_error(error) : nullptr;
}

GQuark wd_g_io_error_quark() {
  // 0 is no valid quark, so comparing it with the domain set by Unavailable gives no match.
  return Gio().g_io_error_quark ? Gio().g_io_error_quark() : 0;
}

gpointer wd_g_object_ref(gpointer object) {
  // The parentheses around the member matter: newer GLib headers define g_object_ref as a
  // function-like macro, which would expand if the name were directly followed by an opening
  // parenthesis. Without the library the pointer comes back unchanged and no reference is counted.
  return Gio().g_object_ref ? (Gio().g_object_ref)(object) : object;
}

void wd_g_object_unref(gpointer object) {
  if (Gio().g_object_unref) Gio().g_object_unref(object);
}

}  // extern "C"
