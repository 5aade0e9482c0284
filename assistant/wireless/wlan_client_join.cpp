// WLANClient::Connect and what follows it: the notification callback, the
// rescans, and the message that ends a join.
#include <string>

#include "assistant/wireless/wlan_client.h"
#include "assistant/wireless/wlan_client_internal.h"
#include "assistant/wireless/wlan_messages.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_format_extractor.h"
#include "platform/msg/msg_queue.h"
#include "platform/sync/sync_thread_pool.h"
#include "platform/sync/sync_timer_queue.h"
#include "platform/ui/ui_string.h"

using four_char_codes::C;

// Keeps its own deep copy of the settings, since the notification callback reads the name from
// them after this call has returned. A result of kNoErr means the request was accepted; how the
// join ended arrives later as a message to window.
int32_t WLANClient::Connect(HWND window, KVTypeRef settings, bool scanAllowed) {
  if (settings == nullptr) return kParamErr;
  KVTypeRef copy = KVCreateDeepCopy(nullptr, settings);
  if (copy == nullptr) return kNoMemoryErr;
  std::string name = WLANSettingsText(copy, C("raNm"));
  {
    // The old copy is released and replaced under lock_, because JoinName may be reading it on
    // another thread.
    std::lock_guard<std::mutex> hold(lock_);
    KVRelease(settings_);
    settings_ = copy;
  }
  // The limit counts bytes of UTF-8, not characters: a name of 20 two-byte letters has a size of
  // 40.
  if (name.empty() || name.size() > kDot11SSIDMaxLength) return kParamErr;
  {
    // The state is set before registering, because a notification can arrive on another thread
    // before WlanRegisterNotification returns.
    std::lock_guard<std::mutex> hold(lock_);
    window_ = window;
    rescan_ = false;
    scanCount_ = 0;
    registered_ = true;
  }
  DWORD err = WlanRegisterNotification(handle_, WLAN_NOTIFICATION_SOURCE_ALL, FALSE, OnNotification, this, nullptr,
                                       nullptr);
  if (err != 0) {
    std::lock_guard<std::mutex> hold(lock_);
    registered_ = false;
    return static_cast<int32_t>(err);
  }
  if (IsAvailable(name)) return ConnectNow(name);
  if (!scanAllowed) return kNoErr;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // This scan counts as the first. With a kWLANMaxScans of 3, Rescan could add two more before
    // Notified gives up. rescan_ must be true before WlanScan starts, or Notified would ignore the
    // scan's completion.
    scanCount_ = 1;
    rescan_ = true;
  }
  return static_cast<int32_t>(WlanScan(handle_, &interface_, nullptr, nullptr, nullptr));
}

bool WLANClient::IsJoining() const {
  std::lock_guard<std::mutex> hold(lock_);
  return registered_;
}

// A failed query counts as not available, so a join that is scanning goes on. The loop also passes
// over an entry that has the right name but is not connectable, as a later one may be.
bool WLANClient::IsAvailable(const std::string &name) {
  WlanBlock<WLAN_AVAILABLE_NETWORK_LIST> networks;
  if (WlanGetAvailableNetworkList(handle_, &interface_, 0, nullptr, &networks.block) != 0) return false;
  for (DWORD i = 0; i < networks.block->dwNumberOfItems; ++i) {
    const WLAN_AVAILABLE_NETWORK &network = networks.block->Network[i];
    std::string ssid(reinterpret_cast<const char *>(network.dot11Ssid.ucSSID),
                     std::min<size_t>(network.dot11Ssid.uSSIDLength, kDot11SSIDMaxLength));
    if (ssid == name && network.bNetworkConnectable) return true;
  }
  return false;
}

// Connects through the stored profile named after the network, so that profile must be there
// already. WlanConnect only starts the attempt; its outcome comes as connection_complete.
int32_t WLANClient::ConnectNow(const std::string &name) {
  {
    // Cleared before connecting, so that later scan notifications do not start a second attempt.
    std::lock_guard<std::mutex> hold(lock_);
    scanCount_ = 0;
    rescan_ = false;
  }
  std::u16string profile = Utf8ToUtf16(name);
  WLAN_CONNECTION_PARAMETERS parameters{};
  parameters.wlanConnectionMode = wlan_connection_mode_profile;
  parameters.strProfile = profile.c_str();
  parameters.dot11BssType = dot11_BSS_type_infrastructure;
  return static_cast<int32_t>(WlanConnect(handle_, &interface_, &parameters, nullptr));
}

std::string WLANClient::JoinName() {
  std::lock_guard<std::mutex> hold(lock_);
  return WLANSettingsText(settings_, C("raNm"));
}

void WLANClient::EndJoin() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    registered_ = false;
    rescan_ = false;
  }
  WlanRegisterNotification(handle_, WLAN_NOTIFICATION_SOURCE_NONE, FALSE, nullptr, nullptr, nullptr, nullptr);
}

void WLANClient::OnNotification(WLAN_NOTIFICATION_DATA *data, void *context) {
  static_cast<WLANClient *>(context)->Notified(*data);
}

void WLANClient::Notified(const WLAN_NOTIFICATION_DATA &data) {
  // Other sources number their codes independently, and another adapter's events say nothing about
  // this join.
  if (data.NotificationSource != WLAN_NOTIFICATION_SOURCE_ACM || data.InterfaceGuid != interface_) return;
  switch (data.NotificationCode) {
    case wlan_notification_acm_scan_complete:
    case wlan_notification_acm_network_available: {
      HANDLE fired = nullptr;
      {
        std::lock_guard<std::mutex> hold(lock_);
        // A rescan already waits: it looks again when it is done.
        if (!rescan_ || rescanPending_) return;
      }
      // JoinName takes lock_ itself and std::mutex is not recursive, so the block above must have
      // ended by here.
      std::string name = JoinName();
      if (IsAvailable(name)) {
        ConnectNow(name);
        return;
      }
      {
        std::lock_guard<std::mutex> hold(lock_);
        if (scanCount_ >= kWLANMaxScans) {
          rescan_ = false;
        } else {
          // Set together with taking the old handle, so that a second notification returns early
          // instead of making another timer.
          rescanPending_ = true;
          std::swap(fired, rescanTimer_);
        }
      }
      // INVALID_HANDLE_VALUE waits for a running timer callback to finish. Rescan needs lock_, so
      // waiting with the lock held would deadlock.
      if (fired != nullptr) DeleteTimerQueueTimer(nullptr, fired, INVALID_HANDLE_VALUE);
      std::unique_lock<std::mutex> hold(lock_);
      if (!rescan_) {
        hold.unlock();
        EndJoin();
        return;
      }
      // A period of 0 makes the timer fire once. As lock_ is held, Rescan cannot get past its own
      // lock before rescanTimer_ is stored. If creation fails, rescanPending_ is cleared so that
      // the next notification can try again.
      if (!CreateTimerQueueTimer(&rescanTimer_, nullptr, OnRescanTimer, this, kWLANRescanDelayMs, 0,
                                 WT_EXECUTEDEFAULT)) {
        rescanTimer_ = nullptr;
        rescanPending_ = false;
      }
      return;
    }
    case wlan_notification_acm_connection_complete: {
      // pData is untyped, so its size is checked before it is read as a connection record.
      if (data.dwDataSize < sizeof(WLAN_CONNECTION_NOTIFICATION_DATA) || data.pData == nullptr) return;
      DWORD reason = static_cast<const WLAN_CONNECTION_NOTIFICATION_DATA *>(data.pData)->wlanReasonCode;
      HWND window;
      {
        std::lock_guard<std::mutex> hold(lock_);
        window = window_;
      }
      if (window != nullptr) {
        if (reason == WLAN_REASON_CODE_SUCCESS) {
          PostMessageW(window, WM_WD_WLAN_CONNECTED, 0, 0);
        } else {
          PostMessageW(window, WM_WD_WLAN_CONNECT_FAILED, reason, 0);
        }
      }
      EndJoin();
      return;
    }
    default: return;
  }
}

void WLANClient::OnRescanTimer(void *context, BOOLEAN) { static_cast<WLANClient *>(context)->Rescan(); }

// Runs on a timer thread. rescanPending_ is cleared before the scan starts, otherwise Notified
// would drop that scan's completion. If the join moved on while the timer waited, rescan_ is false
// and no scan is made.
void WLANClient::Rescan() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    rescanPending_ = false;
    if (!rescan_) return;
    ++scanCount_;
  }
  WlanScan(handle_, &interface_, nullptr, nullptr, nullptr);
}
