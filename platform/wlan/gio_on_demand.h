// The functions of GIO and GObject that the NetworkManager backend calls,
// opening GIO on the first (gio_on_demand.cpp); nm_gio.h gives them GIO's
// names.
#pragma once

#include <gio/gio.h>

extern "C" {
// On success the caller owns a reference and gives it back with wd_g_object_unref. Null comes with
// error set, also when the library is absent, so one failure path serves both cases.
GDBusConnection *wd_g_bus_get_sync(GBusType bus_type, GCancellable *cancellable, GError **error);
void wd_g_cancellable_cancel(GCancellable *cancellable);
GCancellable *wd_g_cancellable_new(void);
// Blocks the calling thread until the reply, the timeout or a cancel. The reply is the caller's to
// release; null means error is set.
GVariant *wd_g_dbus_connection_call_sync(GDBusConnection *connection, const gchar *bus_name,
                                         const gchar *object_path, const gchar *interface_name,
                                         const gchar *method_name, GVariant *parameters,
                                         const GVariantType *reply_type, GDBusCallFlags flags,
                                         gint timeout_msec, GCancellable *cancellable, GError **error);
GDBusConnection *wd_g_dbus_connection_new_for_address_sync(const gchar *address, GDBusConnectionFlags flags,
                                                           GDBusAuthObserver *observer,
                                                           GCancellable *cancellable, GError **error);
void wd_g_dbus_connection_set_exit_on_close(GDBusConnection *connection, gboolean exit_on_close);
// The id returned is what wd_g_dbus_connection_signal_unsubscribe takes; 0 means that nothing was
// subscribed.
guint wd_g_dbus_connection_signal_subscribe(GDBusConnection *connection, const gchar *sender,
                                            const gchar *interface_name, const gchar *member,
                                            const gchar *object_path, const gchar *arg0,
                                            GDBusSignalFlags flags, GDBusSignalCallback callback,
                                            gpointer user_data, GDestroyNotify user_data_free_func);
void wd_g_dbus_connection_signal_unsubscribe(GDBusConnection *connection, guint subscription_id);
// The string belongs to the caller, who frees it with g_free. Null stands for an error without a
// remote name as well as for an absent library.
gchar *wd_g_dbus_error_get_remote_error(const GError *error);
GQuark wd_g_io_error_quark(void);
gpointer wd_g_object_ref(gpointer object);
// Does nothing without the library, matching wd_g_object_ref, which then takes no reference.
void wd_g_object_unref(gpointer object);
}
