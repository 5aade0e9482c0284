// Calls to NetworkManager over a GDBus connection, with D-Bus errors turned
// into Windows error numbers. Any thread; the connection is GDBus's, which
// serves calls from every thread.
#pragma once

#include "platform/wlan/nm_gio.h"

#include <string>

#include "platform/sync/win_base.h"

inline constexpr char kNMService[] = "org.freedesktop.NetworkManager";
inline constexpr char kNMRootPath[] = "/org/freedesktop";
inline constexpr char kNMPath[] = "/org/freedesktop/NetworkManager";
inline constexpr char kNMSettingsPath[] = "/org/freedesktop/NetworkManager/Settings";
inline constexpr char kNMInterface[] = "org.freedesktop.NetworkManager";
inline constexpr char kNMSettingsInterface[] = "org.freedesktop.NetworkManager.Settings";
inline constexpr char kNMConnectionInterface[] = "org.freedesktop.NetworkManager.Settings.Connection";
inline constexpr char kNMDeviceInterface[] = "org.freedesktop.NetworkManager.Device";
inline constexpr char kNMWirelessInterface[] = "org.freedesktop.NetworkManager.Device.Wireless";
inline constexpr char kNMAccessPointInterface[] = "org.freedesktop.NetworkManager.AccessPoint";

// How long one call waits for its answer (GDBus's own default), in real
// time; the backend's Close cancels calls that still wait.
constexpr int kNMCallTimeoutMs = 25000;

// The error number for a D-Bus error: unknown objects and connections
// ERROR_NOT_FOUND, bad arguments ERROR_INVALID_PARAMETER, refusals
// ERROR_ACCESS_DENIED, no answer ERROR_TIMEOUT, no service
// ERROR_SERVICE_NOT_ACTIVE, anything else ERROR_GEN_FAILURE.
DWORD NM_ErrorFromDBusName(const char *name);
DWORD NM_ErrorFromGError(const GError *error);

// Calls method on NetworkManager's object; *reply (may be null) gets the
// answer, to be unreferenced by the caller. `replyType` may be null.
DWORD NM_Call(GDBusConnection *connection, GCancellable *cancel, const char *path, const char *interface,
              const char *method, GVariant *parameters, const GVariantType *replyType, GVariant **reply);

// A GVariant reference released at the end of a scope.
class NMVariant {
 public:
  explicit NMVariant(GVariant *value = nullptr) : value_(value) {}
  ~NMVariant() {
    if (value_ != nullptr) g_variant_unref(value_);
  }
  NMVariant(const NMVariant &) = delete;
  NMVariant &operator=(const NMVariant &) = delete;
  GVariant *get() const { return value_; }
  GVariant **out() { return &value_; }

 private:
  GVariant *value_;
};

// UTF-8 <-> UTF-16; invalid input gives an empty text.
std::u16string NM_Utf16(const std::string &utf8);
std::string NM_Utf8(const std::u16string &utf16);
