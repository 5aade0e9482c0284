// The WLAN backend of this platform: NetworkManager over D-Bus (GDBus).
// Interfaces are NetworkManager's Wi-Fi devices, profiles its Wi-Fi
// connections; the vendor elements of the BSSs come from the kernel's scan
// dump (nl80211_scan.h), which NetworkManager does not pass on.
//
// Every method may be called from any thread; the connection is opened by the
// first Open and closed by the last Close. Close cancels calls still waiting.
#pragma once

#include "platform/wlan/nm_gio.h"

#include <functional>
#include <mutex>
#include <string>

#include "platform/wlan/nl80211_scan.h"
#include "platform/wlan/nm_notifier.h"
#include "platform/wlan/nm_objects.h"
#include "platform/wlan/wlan_backend.h"

// Reads the elements of an interface's last scan; an error leaves the BSSs
// without elements.
using WlanElementSource = std::function<DWORD(const std::string &interface, WlanScanElements *elements)>;

class NetworkManagerWlanBackend final : public WlanBackend {
 public:
  // busAddress empty: the system bus. elements null: the kernel's dump.
  explicit NetworkManagerWlanBackend(std::string busAddress = std::string(), WlanElementSource elements = nullptr);
  ~NetworkManagerWlanBackend() override;

  DWORD Open() override;
  void Close() override;
  DWORD ListInterfaces(std::vector<WlanInterface> *interfaces) override;
  DWORD ListBss(const GUID &id, std::vector<WlanBss> *entries) override;
  DWORD ListNetworks(const GUID &id, std::vector<WlanNetwork> *networks) override;
  DWORD GetProfile(const GUID &id, const std::u16string &name, std::u16string *xml, DWORD *flags) override;
  DWORD SetProfile(const GUID &id, DWORD flags, const std::u16string &xml, bool overwrite,
                   DWORD *reasonCode) override;
  DWORD SetProfilePosition(const GUID &id, const std::u16string &name, DWORD position) override;
  DWORD DeleteProfile(const GUID &id, const std::u16string &name) override;
  DWORD Connect(const GUID &id, const std::u16string &profileName) override;
  DWORD Scan(const GUID &id) override;
  DWORD StartNotifications(WlanNotificationSink *sink) override;
  void StopNotifications() override;

 private:
  // A reference to the open connection and its cancellable, or
  // ERROR_INVALID_HANDLE when none is open.
  struct Link {
    GDBusConnection *connection = nullptr;
    GCancellable *cancel = nullptr;
    ~Link();
  };
  DWORD Acquire(Link *link);
  // The link and what the service holds now.
  DWORD Load(Link *link, NMObjects *objects);
  // As Load, and the interface's device (ERROR_NOT_FOUND when none).
  DWORD LoadDevice(Link *link, const GUID &id, NMObjects *objects, const NMDevice **device);

  const std::string busAddress_;
  const WlanElementSource elements_;
  std::mutex lock_;  // guards the three below
  int opens_ = 0;
  GDBusConnection *connection_ = nullptr;
  GCancellable *cancel_ = nullptr;
  NMNotifier notifier_;  // started and stopped by the WLAN functions' one thread at a time
};
