// GLib's GIO for the NetworkManager backend. GLib defines TRUE and FALSE as
// macros: the platform's constants must be declared before it is included.
//
// The backend's calls into GIO go to functions that open it on first use
// (platform/wlan/gio_on_demand.cpp), so that the programs do not load it and
// the libraries it brings at start.
#pragma once

#include "platform/sync/win_base.h"

#include <gio/gio.h>

#include "platform/wlan/gio_on_demand.h"

#undef g_bus_get_sync
#define g_bus_get_sync wd_g_bus_get_sync
#undef g_cancellable_cancel
#define g_cancellable_cancel wd_g_cancellable_cancel
#undef g_cancellable_new
#define g_cancellable_new wd_g_cancellable_new
#undef g_dbus_connection_call_sync
#define g_dbus_connection_call_sync wd_g_dbus_connection_call_sync
#undef g_dbus_connection_new_for_address_sync
#define g_dbus_connection_new_for_address_sync wd_g_dbus_connection_new_for_address_sync
#undef g_dbus_connection_set_exit_on_close
#define g_dbus_connection_set_exit_on_close wd_g_dbus_connection_set_exit_on_close
#undef g_dbus_connection_signal_subscribe
#define g_dbus_connection_signal_subscribe wd_g_dbus_connection_signal_subscribe
#undef g_dbus_connection_signal_unsubscribe
#define g_dbus_connection_signal_unsubscribe wd_g_dbus_connection_signal_unsubscribe
#undef g_dbus_error_get_remote_error
#define g_dbus_error_get_remote_error wd_g_dbus_error_get_remote_error
#undef g_io_error_quark
#define g_io_error_quark wd_g_io_error_quark
#undef g_object_ref
#define g_object_ref wd_g_object_ref
#undef g_object_unref
#define g_object_unref wd_g_object_unref
