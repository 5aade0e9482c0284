// The WLAN functions over the backend: handles, the registered callbacks and
// the blocks handed out.
//
// Lock: gLock guards the handle list, every handle's registration and the
// notification state. It is never held while a backend method or a callback
// runs.
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/wlan/wlan.h"
#include "platform/wlan/wlan_backend.h"
#include "platform/wlan/wlan_blocks.h"

namespace {

// Puts a C-style handle interface over a WlanBackend. The entry points check the handle, then the
// interface id and arguments, ask the backend, and let the WlanBlocks functions pack the answer
// into a block for the caller. Open handles sit in one list under gLock, and each carries its own
// registration. Events take the other direction: the backend calls the dispatcher, which hands
// them to the handles whose source mask matches. The first registration starts the backend's
// notifications and closing the last handle stops them.
constexpr uint32_t Magic(const char (&text)[5]) {
  // The first character lands in the top byte, so "wlnh" gives 0x776C6E68. The casts to uint8_t
  // keep a negative char from spreading sign bits over the other bytes.
  return uint32_t{static_cast<uint8_t>(text[0])} << 24 | uint32_t{static_cast<uint8_t>(text[1])} << 16 |
         uint32_t{static_cast<uint8_t>(text[2])} << 8 | uint32_t{static_cast<uint8_t>(text[3])};
}
constexpr uint32_t kHandleMagic = Magic("wlnh");
constexpr uint32_t kClosedHandleMagic = Magic("WLNH");

// Created by WlanOpenHandle and deleted by WlanCloseHandle; the pointer itself is the HANDLE the
// caller holds.
struct ClientHandle {
  uint32_t magic = kHandleMagic;
  DWORD source = WLAN_NOTIFICATION_SOURCE_NONE;
  WLAN_NOTIFICATION_CALLBACK callback = nullptr;
  void *context = nullptr;
  // Raised under gLock before the callback is called and lowered after it returns. While it is
  // above zero, Unregister on another thread keeps waiting, which keeps the handle alive for
  // Deliver.
  int running = 0;  // callbacks of this handle running now
};

std::mutex gLock;
// Signalled each time a handle's running count drops; Unregister waits on it.
std::condition_variable gCallbackDone;
std::vector<ClientHandle *> gHandles;
bool gNotificationsStarted = false;
// Null selects the system's backend. It is read without gLock, which is why it may change only
// while no handle is open.
WlanBackend *gBackend = nullptr;
// True only on the thread that is inside Deliver, so Unregister can tell a call made from a
// callback from one made elsewhere.
thread_local bool tDelivering = false;

WlanBackend &Backend() { return gBackend ? *gBackend : SystemWlanBackend(); }

// The caller holds gLock. The value is compared with the listed pointers before anything is read
// through it, so a null, stale or foreign handle is rejected without being dereferenced.
bool IsOpen(HANDLE handle) {
  for (ClientHandle *open : gHandles) {
    if (open == handle) return open->magic == kHandleMagic;
  }
  return false;
}

bool IsOpenLocked(HANDLE handle) {
  std::lock_guard<std::mutex> hold(gLock);
  return IsOpen(handle);
}

class Dispatcher final : public WlanNotificationSink {
 public:
  // Works in two passes: matching handles are collected and counted as running under gLock, then
  // called one by one without it. A callback can therefore call back into these functions without
  // deadlocking on gLock.
  void Deliver(WLAN_NOTIFICATION_DATA *data) override {
    std::vector<ClientHandle *> targets;
    {
      std::lock_guard<std::mutex> hold(gLock);
      for (ClientHandle *handle : gHandles) {
        if (handle->callback == nullptr) continue;
        // ALL passes every event whatever its bits; other masks need a shared bit. A handle
        // registered for ACM (8) gets an event of source 8 (8 & 8 = 8) but not one of source 16 (8
        // & 16 = 0).
        if (handle->source != WLAN_NOTIFICATION_SOURCE_ALL && (handle->source & data->NotificationSource) == 0)
          continue;
        // Counted here, not just before the call, so that no collected handle can be deleted while
        // it waits its turn in targets.
        ++handle->running;
        targets.push_back(handle);
      }
    }
    tDelivering = true;
    for (ClientHandle *handle : targets) {
      WLAN_NOTIFICATION_CALLBACK callback;
      void *context;
      {
        // Read again because an earlier callback of this round, or another thread, may have ended
        // or replaced the registration since the handle was collected. A null callback is skipped,
        // but the count below must still be lowered.
        std::lock_guard<std::mutex> hold(gLock);
        callback = handle->callback;
        context = handle->context;
      }
      if (callback != nullptr) callback(data, context);
      // Once this lock is released with the count at zero, a waiting WlanCloseHandle may delete
      // the handle, so nothing may touch it after this block.
      std::lock_guard<std::mutex> hold(gLock);
      --handle->running;
      gCallbackDone.notify_all();
    }
    tDelivering = false;
  }
} gDispatcher;

// Ends the handle's registration; off the notification thread, waits until
// its callback no longer runs.
void Unregister(ClientHandle *handle, std::unique_lock<std::mutex> &hold) {
  // Cleared before the wait: a Deliver that has counted this handle but not yet called it then
  // finds null and only lowers the count.
  handle->callback = nullptr;
  handle->context = nullptr;
  handle->source = WLAN_NOTIFICATION_SOURCE_NONE;
  // The wait gives up gLock, which Deliver needs to lower the count. On the notification thread
  // the count includes the callback that is making this call, so waiting there would never end.
  if (!tDelivering) gCallbackDone.wait(hold, [handle] { return handle->running == 0; });
}

// The handle is judged first: a closed handle with a null id gives ERROR_INVALID_HANDLE. An id
// that names no interface passes here and is left to the later lookup.
DWORD CheckInterface(HANDLE handle, const GUID *id) {
  if (!IsOpenLocked(handle)) return ERROR_INVALID_HANDLE;
  return id != nullptr ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
}

// Constructing a u16string from a null pointer is undefined, so null becomes an empty string.
std::u16string Text(LPCWSTR text) { return text != nullptr ? std::u16string(text) : std::u16string(); }

}  // namespace

void Wlan_SetBackend(WlanBackend *backend) { gBackend = backend; }

DWORD WlanOpenHandle(DWORD clientVersion, void *reserved, DWORD *negotiatedVersion, HANDLE *clientHandle) {
  if (reserved != nullptr || negotiatedVersion == nullptr || clientHandle == nullptr || clientVersion == 0)
    return ERROR_INVALID_PARAMETER;
  // Opened before the handle exists, so a failure leaves nothing to undo. WlanCloseHandle makes
  // the matching Close.
  DWORD err = Backend().Open();
  if (err != ERROR_SUCCESS) return err;
  auto *handle = new ClientHandle;
  // The negotiated version is the lower of the caller's and 2: a request for 1 gets 1, a request
  // for 3 gets 2.
  std::lock_guard<std::mutex> hold(gLock);
  gHandles.push_back(handle);
  *negotiatedVersion = clientVersion < kWlanClientVersion2 ? clientVersion : kWlanClientVersion2;
  *clientHandle = handle;
  return ERROR_SUCCESS;
}

DWORD WlanCloseHandle(HANDLE clientHandle, void *reserved) {
  if (reserved != nullptr) return ERROR_INVALID_PARAMETER;
  auto *handle = static_cast<ClientHandle *>(clientHandle);
  bool stopNotifications = false;
  {
    std::unique_lock<std::mutex> hold(gLock);
    if (!IsOpen(handle)) return ERROR_INVALID_HANDLE;
    // Has to come before the erase and the delete, since a running Deliver may still hold this
    // pointer.
    Unregister(handle, hold);
    std::erase(gHandles, handle);
    // Decided and cleared under the same lock, so only the thread that removes the last handle
    // goes on to stop the notifications.
    stopNotifications = gHandles.empty() && gNotificationsStarted;
    if (stopNotifications) gNotificationsStarted = false;
  }
  // Called without gLock: StopNotifications waits for a running Deliver, and Deliver takes gLock.
  if (stopNotifications) Backend().StopNotifications();
  Backend().Close();
  handle->magic = kClosedHandleMagic;
  delete handle;
  return ERROR_SUCCESS;
}

DWORD WlanEnumInterfaces(HANDLE clientHandle, void *reserved, WLAN_INTERFACE_INFO_LIST **list) {
  if (!IsOpenLocked(clientHandle)) return ERROR_INVALID_HANDLE;
  if (reserved != nullptr || list == nullptr) return ERROR_INVALID_PARAMETER;
  std::vector<WlanInterface> interfaces;
  DWORD err = Backend().ListInterfaces(&interfaces);
  return err != ERROR_SUCCESS ? err : WlanBlocks_InterfaceList(interfaces, list);
}

DWORD WlanQueryInterface(HANDLE clientHandle, const GUID *interfaceGuid, WLAN_INTF_OPCODE opcode, void *reserved,
                         DWORD *dataSize, void **data, WLAN_OPCODE_VALUE_TYPE *valueType) {
  DWORD err = CheckInterface(clientHandle, interfaceGuid);
  if (err != ERROR_SUCCESS) return err;
  if (reserved != nullptr || dataSize == nullptr || data == nullptr) return ERROR_INVALID_PARAMETER;
  std::vector<WlanInterface> interfaces;
  err = Backend().ListInterfaces(&interfaces);
  if (err != ERROR_SUCCESS) return err;
  // The backend has no query for a single interface, so all are listed and the one with this id
  // answers.
  for (const WlanInterface &found : interfaces) {
    if (found.id != *interfaceGuid) continue;
    if (valueType != nullptr) *valueType = wlan_opcode_value_type_query_only;
    return WlanBlocks_QueryAnswer(found, opcode, dataSize, data);
  }
  return ERROR_NOT_FOUND;
}

DWORD WlanGetNetworkBssList(HANDLE clientHandle, const GUID *interfaceGuid, const DOT11_SSID *ssid,
                            DOT11_BSS_TYPE bssType, BOOL, void *reserved, WLAN_BSS_LIST **list) {
  DWORD err = CheckInterface(clientHandle, interfaceGuid);
  if (err != ERROR_SUCCESS) return err;
  if (ssid != nullptr || reserved != nullptr || list == nullptr) return ERROR_INVALID_PARAMETER;
  std::vector<WlanBss> entries;
  // A request for independent networks alone succeeds with an empty list, without asking the
  // backend.
  if (bssType != dot11_BSS_type_independent) {
    err = Backend().ListBss(*interfaceGuid, &entries);
    if (err != ERROR_SUCCESS) return err;
  }
  return WlanBlocks_BssList(entries, list);
}

DWORD WlanGetAvailableNetworkList(HANDLE clientHandle, const GUID *interfaceGuid, DWORD, void *reserved,
                                  WLAN_AVAILABLE_NETWORK_LIST **list) {
  DWORD err = CheckInterface(clientHandle, interfaceGuid);
  if (err != ERROR_SUCCESS) return err;
  if (reserved != nullptr || list == nullptr) return ERROR_INVALID_PARAMETER;
  std::vector<WlanNetwork> networks;
  err = Backend().ListNetworks(*interfaceGuid, &networks);
  return err != ERROR_SUCCESS ? err : WlanBlocks_NetworkList(networks, list);
}

DWORD WlanGetProfile(HANDLE clientHandle, const GUID *interfaceGuid, LPCWSTR profileName, void *reserved,
                     LPWSTR *profileXml, DWORD *flags, DWORD *grantedAccess) {
  DWORD err = CheckInterface(clientHandle, interfaceGuid);
  if (err != ERROR_SUCCESS) return err;
  if (profileName == nullptr || reserved != nullptr || profileXml == nullptr) return ERROR_INVALID_PARAMETER;
  std::u16string xml;
  DWORD profileFlags = 0;
  err = Backend().GetProfile(*interfaceGuid, profileName, &xml, &profileFlags);
  if (err != ERROR_SUCCESS) return err;
  // The optional outputs are written only once the backend has found the profile.
  if (flags != nullptr) *flags = profileFlags;
  if (grantedAccess != nullptr) *grantedAccess = 0;
  return WlanBlocks_Text(xml, profileXml);
}

DWORD WlanSetProfile(HANDLE clientHandle, const GUID *interfaceGuid, DWORD flags, LPCWSTR profileXml,
                     LPCWSTR securityDescriptor, BOOL overwrite, void *reserved, DWORD *reasonCode) {
  DWORD err = CheckInterface(clientHandle, interfaceGuid);
  if (err != ERROR_SUCCESS) return err;
  if (profileXml == nullptr || securityDescriptor != nullptr || reserved != nullptr || reasonCode == nullptr)
    return ERROR_INVALID_PARAMETER;
  *reasonCode = WLAN_REASON_CODE_SUCCESS;
  // Any non-zero overwrite counts as true. The reason code was preset to success, so the backend
  // needs to write it only when it has a reason to report.
  return Backend().SetProfile(*interfaceGuid, flags, profileXml, overwrite != FALSE, reasonCode);
}

DWORD WlanSetProfilePosition(HANDLE clientHandle, const GUID *interfaceGuid, LPCWSTR profileName, DWORD position,
                             void *reserved) {
  DWORD err = CheckInterface(clientHandle, interfaceGuid);
  if (err != ERROR_SUCCESS) return err;
  if (profileName == nullptr || reserved != nullptr) return ERROR_INVALID_PARAMETER;
  return Backend().SetProfilePosition(*interfaceGuid, profileName, position);
}

DWORD WlanDeleteProfile(HANDLE clientHandle, const GUID *interfaceGuid, LPCWSTR profileName, void *reserved) {
  DWORD err = CheckInterface(clientHandle, interfaceGuid);
  if (err != ERROR_SUCCESS) return err;
  if (profileName == nullptr || reserved != nullptr) return ERROR_INVALID_PARAMETER;
  return Backend().DeleteProfile(*interfaceGuid, profileName);
}

DWORD WlanConnect(HANDLE clientHandle, const GUID *interfaceGuid, const WLAN_CONNECTION_PARAMETERS *parameters,
                  void *reserved) {
  DWORD err = CheckInterface(clientHandle, interfaceGuid);
  if (err != ERROR_SUCCESS) return err;
  if (parameters == nullptr || reserved != nullptr) return ERROR_INVALID_PARAMETER;
  // Another mode or a missing profile name gives ERROR_NOT_SUPPORTED, not ERROR_INVALID_PARAMETER.
  // The SSID, BSSID list, BSS type and flags in the parameters are not used.
  if (parameters->wlanConnectionMode != wlan_connection_mode_profile || parameters->strProfile == nullptr)
    return ERROR_NOT_SUPPORTED;
  return Backend().Connect(*interfaceGuid, Text(parameters->strProfile));
}

DWORD WlanScan(HANDLE clientHandle, const GUID *interfaceGuid, const DOT11_SSID *ssid, const void *ie,
               void *reserved) {
  DWORD err = CheckInterface(clientHandle, interfaceGuid);
  if (err != ERROR_SUCCESS) return err;
  if (ssid != nullptr || ie != nullptr || reserved != nullptr) return ERROR_INVALID_PARAMETER;
  return Backend().Scan(*interfaceGuid);
}

DWORD WlanRegisterNotification(HANDLE clientHandle, DWORD notificationSource, BOOL, WLAN_NOTIFICATION_CALLBACK callback,
                               void *context, void *reserved, DWORD *previousSource) {
  if (reserved != nullptr) return ERROR_INVALID_PARAMETER;
  auto *handle = static_cast<ClientHandle *>(clientHandle);
  std::unique_lock<std::mutex> hold(gLock);
  if (!IsOpen(handle)) return ERROR_INVALID_HANDLE;
  // Written before the remaining checks, so the caller learns the old source even when the call
  // then fails for a null callback.
  if (previousSource != nullptr) *previousSource = handle->source;
  if (notificationSource == WLAN_NOTIFICATION_SOURCE_NONE) {
    Unregister(handle, hold);
    return ERROR_SUCCESS;
  }
  if (callback == nullptr) return ERROR_INVALID_PARAMETER;
  if (!gNotificationsStarted) {
    // Started once per process while a handle is open: a start from two
    // threads at once is settled by the flag, set before the lock is left.
    gNotificationsStarted = true;
    // The backend must not be called under gLock, since a Deliver it starts would need the same
    // lock.
    hold.unlock();
    DWORD err = Backend().StartNotifications(&gDispatcher);
    hold.lock();
    if (err != ERROR_SUCCESS) {
      // Cleared so that a later registration tries the start again.
      gNotificationsStarted = false;
      return err;
    }
    // The handle may have been closed while the lock was released, so it is looked up again before
    // its fields are written.
    if (!IsOpen(handle)) return ERROR_INVALID_HANDLE;
  }
  // Set together under gLock so that Deliver never pairs one registration's callback with
  // another's context. Replacing a registration does not wait, so the previous callback may still
  // be running on return.
  handle->source = notificationSource;
  handle->callback = callback;
  handle->context = context;
  return ERROR_SUCCESS;
}

// Blocks handed out must therefore come from malloc or its relatives, not from new.
void WlanFreeMemory(void *memory) { free(memory); }
