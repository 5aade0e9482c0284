// NetworkManager's signals as WLAN notifications, on a thread of their own
// that runs its own GMainContext (the subscriptions deliver there):
//   Device.Wireless LastScan changed      -> scan_complete (7)
//     (org.freedesktop.DBus.Properties.PropertiesChanged)
//   Device.Wireless AccessPointAdded      -> network_available (19)
//   Device StateChanged to activated      -> connection_complete (10), reason 0
//   Device StateChanged to failed         -> connection_complete, its reason
// all from the auto-configuration source (8), for Wi-Fi devices only.
#pragma once

#include "platform/wlan/nm_gio.h"

#include <map>
#include <string>
#include <thread>

#include "platform/wlan/wlan_backend.h"

class NMNotifier {
 public:
  NMNotifier() = default;
  ~NMNotifier() { Stop(); }
  NMNotifier(const NMNotifier &) = delete;
  NMNotifier &operator=(const NMNotifier &) = delete;

  // Subscribes before it returns, so no signal sent after it is missed.
  // The connection is referenced until Stop.
  DWORD Start(GDBusConnection *connection, WlanNotificationSink *sink);
  // Returns once the thread has ended; nothing is delivered afterwards.
  void Stop();

 private:
  void Run();
  static void OnSignal(GDBusConnection *, const char *sender, const char *path, const char *interface,
                       const char *member, GVariant *parameters, void *self);
  void Handle(const char *path, const char *interface, const char *member, GVariant *parameters);
  bool InterfaceOf(const std::string &path, GUID *id);
  void Deliver(const GUID &id, DWORD code, DWORD reason, bool withData);

  GDBusConnection *connection_ = nullptr;
  WlanNotificationSink *sink_ = nullptr;
  GMainContext *context_ = nullptr;
  GMainLoop *loop_ = nullptr;
  std::thread thread_;
  std::map<std::string, GUID> devices_;  // Wi-Fi device path -> interface; notifier thread only
};
