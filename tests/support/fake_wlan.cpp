/*
 * Answers WLAN calls from vectors held under one mutex and plays notifications from a worker
 * thread. Backend calls that take an interface id only check that it is listed: BSSs, networks and
 * profiles are shared by all interfaces. Notify queues an event, the worker begun by
 * StartNotifications passes it to the sink with the mutex released, and StopNotifications ends and
 * joins the worker.
 */
#include "tests/support/fake_wlan.h"

#include <algorithm>
#include <cstring>

namespace wdtest {

WlanInterface FakeWlan::Interface(const char *name, bool managed) {
  WlanInterface found;
  found.id = Id(name);
  found.description = std::u16string(name, name + strlen(name));
  found.autoConfiguration = managed;
  found.pairs = {{DOT11_AUTH_ALGO_80211_OPEN, DOT11_CIPHER_ALGO_NONE},
                 {DOT11_AUTH_ALGO_WPA_PSK, DOT11_CIPHER_ALGO_TKIP},
                 {DOT11_AUTH_ALGO_RSNA_PSK, DOT11_CIPHER_ALGO_CCMP}};
  found.current.state = wlan_interface_state_disconnected;
  return found;
}

WlanNetwork FakeWlan::Secured(const std::string &ssid) {
  WlanNetwork network;
  network.ssid = ssid;
  network.bssCount = 1;
  network.securityEnabled = true;
  network.auth = DOT11_AUTH_ALGO_RSNA_PSK;
  network.cipher = DOT11_CIPHER_ALGO_CCMP;
  return network;
}

GUID FakeWlan::Id(const char *name) {
  GUID id{};
  GUIDFromInterfaceName(name, &id);
  return id;
}

bool FakeWlan::Known(const GUID &id) const {
  return std::any_of(interfaces.begin(), interfaces.end(), [&](const WlanInterface &found) { return found.id == id; });
}

std::vector<FakeWlan::Profile>::iterator FakeWlan::FindProfile(const std::u16string &name) {
  return std::find_if(profiles.begin(), profiles.end(), [&](const Profile &profile) { return profile.name == name; });
}

// Takes no lock itself: the mutex is not recursive, so locking here would deadlock a call from
// onScan.
void FakeWlan::Notify(const GUID &id, DWORD code, DWORD reason) {
  pending_.push_back(Pending{id, code, reason});
  queued_.notify_all();
}

int FakeWlan::Scans() {
  std::lock_guard<std::mutex> hold(lock_);
  return scans;
}

DWORD FakeWlan::Open() {
  std::lock_guard<std::mutex> hold(lock_);
  if (openError != 0) return openError;
  ++opens;
  return ERROR_SUCCESS;
}

void FakeWlan::Close() {
  std::lock_guard<std::mutex> hold(lock_);
  ++closes;
}

DWORD FakeWlan::ListInterfaces(std::vector<WlanInterface> *list) {
  std::lock_guard<std::mutex> hold(lock_);
  *list = interfaces;
  return ERROR_SUCCESS;
}

DWORD FakeWlan::ListBss(const GUID &id, std::vector<WlanBss> *entries) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!Known(id)) return ERROR_NOT_FOUND;
  *entries = bss;
  return ERROR_SUCCESS;
}

DWORD FakeWlan::ListNetworks(const GUID &id, std::vector<WlanNetwork> *list) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!Known(id)) return ERROR_NOT_FOUND;
  *list = networks;
  return ERROR_SUCCESS;
}

DWORD FakeWlan::GetProfile(const GUID &id, const std::u16string &name, std::u16string *xml, DWORD *flags) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!Known(id)) return ERROR_NOT_FOUND;
  auto found = FindProfile(name);
  if (found == profiles.end()) return ERROR_NOT_FOUND;
  *xml = found->xml;
  *flags = found->flags;
  return ERROR_SUCCESS;
}

// The fake keeps the document as given; its name is read from the first
// <name> element.
DWORD FakeWlan::SetProfile(const GUID &id, DWORD flags, const std::u16string &xml, bool overwrite, DWORD *) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!Known(id)) return ERROR_NOT_FOUND;
  // Recorded before the scripted error and the parsing, so a test also sees the flags of rejected
  // calls.
  setProfileFlags.push_back(flags);
  if (setProfileError != 0) return setProfileError;
  // The opening tag is 6 characters long: in <name>Cafe</name> start is 0 and end is 10, so 10 - 0
  // - 6 = 4 characters are taken from index 6.
  size_t start = xml.find(u"<name>");
  size_t end = xml.find(u"</name>");
  if (start == std::u16string::npos || end == std::u16string::npos || end < start) return ERROR_BAD_PROFILE;
  std::u16string name = xml.substr(start + 6, end - start - 6);
  auto found = FindProfile(name);
  if (found != profiles.end()) {
    if (!overwrite) return ERROR_ALREADY_EXISTS;
    // An overwritten profile keeps its place in the order; a new one goes to the end.
    found->xml = xml;
    found->flags = flags;
    return ERROR_SUCCESS;
  }
  profiles.push_back(Profile{name, xml, flags});
  return ERROR_SUCCESS;
}

DWORD FakeWlan::SetProfilePosition(const GUID &id, const std::u16string &name, DWORD position) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!Known(id)) return ERROR_NOT_FOUND;
  auto found = FindProfile(name);
  if (found == profiles.end()) return ERROR_NOT_FOUND;
  // Checked against the size before removal. With 3 profiles, position 2 is the highest allowed,
  // and once one is erased begin() + 2 is the end, a valid place to insert.
  if (position >= profiles.size()) return ERROR_INVALID_PARAMETER;
  // Copied first, because erase invalidates the iterator.
  Profile moved = *found;
  profiles.erase(found);
  profiles.insert(profiles.begin() + position, moved);
  return ERROR_SUCCESS;
}

DWORD FakeWlan::DeleteProfile(const GUID &id, const std::u16string &name) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!Known(id)) return ERROR_NOT_FOUND;
  auto found = FindProfile(name);
  if (found == profiles.end()) return ERROR_NOT_FOUND;
  profiles.erase(found);
  return ERROR_SUCCESS;
}

DWORD FakeWlan::Connect(const GUID &id, const std::u16string &profileName) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!Known(id)) return ERROR_NOT_FOUND;
  // Recorded even when connectError is set. No notification follows by itself; a test queues the
  // outcome with Notify.
  connects.push_back(profileName);
  return connectError;
}

DWORD FakeWlan::Scan(const GUID &id) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!Known(id)) return ERROR_NOT_FOUND;
  ++scans;
  // The lock is held here, so the callback must use the fields directly; Scans or a backend call
  // would deadlock.
  if (onScan) onScan(*this);
  return ERROR_SUCCESS;
}

DWORD FakeWlan::StartNotifications(WlanNotificationSink *sink) {
  std::lock_guard<std::mutex> hold(lock_);
  // The sink is set before the thread exists, and the thread cannot pass its first lock until this
  // returns. Call StopNotifications before starting again, since assigning to a joinable
  // std::thread terminates the program.
  sink_ = sink;
  stopping_ = false;
  thread_ = std::thread([this] {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      queued_.wait(hold, [this] { return stopping_ || !pending_.empty(); });
      // Tested before the queue, so events still waiting at a stop are dropped.
      if (stopping_) return;
      Pending next = pending_.front();
      pending_.pop_front();
      // Released during delivery so that the sink can call back into the fake.
      hold.unlock();
      Deliver(next);
      hold.lock();
    }
  });
  return ERROR_SUCCESS;
}

void FakeWlan::Deliver(const Pending &pending) {
  WLAN_CONNECTION_NOTIFICATION_DATA connection{};
  connection.wlanReasonCode = pending.reason;
  WLAN_NOTIFICATION_DATA data{WLAN_NOTIFICATION_SOURCE_ACM, pending.code, pending.id, 0, nullptr};
  // Only this code carries a payload; for others the queued reason is not passed on. The payload
  // is a local, valid only until the sink returns.
  if (pending.code == wlan_notification_acm_connection_complete) {
    data.dwDataSize = sizeof connection;
    data.pData = &connection;
  }
  sink_->Deliver(&data);
}

void FakeWlan::StopNotifications() {
  {
    // The lock must be released before the join, because the worker needs it to wake and see
    // stopping_.
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
    pending_.clear();
  }
  queued_.notify_all();
  // After the join the sink gets no more calls. A repeated stop, such as the destructor's, finds
  // nothing to join.
  if (thread_.joinable()) thread_.join();
}

}  // namespace wdtest
