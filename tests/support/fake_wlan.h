// A WLAN backend for tests: interfaces, BSSs, networks and profiles held in
// memory, every call counted, failures on demand, and notifications
// delivered from a thread of its own as the service's are.
//
// Any thread may call it; the fields are read and changed under lock() by
// tests while the code under test runs.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/wlan/wlan_backend.h"

namespace wdtest {

class FakeWlan final : public WlanBackend {
 public:
  struct Profile {
    std::u16string name;
    std::u16string xml;
    DWORD flags = 0;
  };

  FakeWlan() = default;
  ~FakeWlan() override { StopNotifications(); }

  // An interface named `name` (wlan0), managed, with CCMP and TKIP pairs.
  static WlanInterface Interface(const char *name, bool managed = true);
  // A network of one BSS in range, WPA2 Personal with CCMP.
  static WlanNetwork Secured(const std::string &ssid);
  static GUID Id(const char *name);

  std::mutex &lock() { return lock_; }

  // State; change under lock() once the code under test runs.
  std::vector<WlanInterface> interfaces;
  std::vector<WlanBss> bss;
  std::vector<WlanNetwork> networks;
  std::vector<Profile> profiles;  // position 0 first
  DWORD openError = 0;
  DWORD connectError = 0;
  DWORD setProfileError = 0;
  // Runs (under lock()) on every Scan, after it is counted; may change the
  // networks or call Notify.
  std::function<void(FakeWlan &)> onScan;

  // Counts and arguments.
  int opens = 0;
  int closes = 0;
  int scans = 0;
  std::vector<std::u16string> connects;
  std::vector<DWORD> setProfileFlags;

  // Queues a notification of the auto-configuration source; the fake's thread
  // delivers it. Call with lock() held (onScan runs with it).
  void Notify(const GUID &id, DWORD code, DWORD reason = 0);
  // Scans counted so far, read under the lock.
  int Scans();

  DWORD Open() override;
  void Close() override;
  DWORD ListInterfaces(std::vector<WlanInterface> *list) override;
  DWORD ListBss(const GUID &id, std::vector<WlanBss> *entries) override;
  DWORD ListNetworks(const GUID &id, std::vector<WlanNetwork> *list) override;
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
  struct Pending {
    GUID id;
    DWORD code;
    DWORD reason;
  };
  bool Known(const GUID &id) const;
  std::vector<Profile>::iterator FindProfile(const std::u16string &name);
  void Deliver(const Pending &pending);

  std::mutex lock_;
  std::condition_variable queued_;
  std::deque<Pending> pending_;
  bool stopping_ = false;
  WlanNotificationSink *sink_ = nullptr;
  std::thread thread_;
};

// Installs the fake for a test's lifetime.
class ScopedWlan {
 public:
  explicit ScopedWlan(FakeWlan *fake) { Wlan_SetBackend(fake); }
  ~ScopedWlan() { Wlan_SetBackend(nullptr); }
  ScopedWlan(const ScopedWlan &) = delete;
  ScopedWlan &operator=(const ScopedWlan &) = delete;
};

// The WLAN service of a suite or benchmark that opens the main window or the
// assistant: a fake of its own installed for the object's lifetime, no
// interface unless one is given, so that nothing reaches the machine's.
class OwnWlanService {
 public:
  FakeWlan fake;

 private:
  ScopedWlan scoped_{&fake};
};

}  // namespace wdtest
