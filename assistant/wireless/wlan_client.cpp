// WLANClient: the service handle, the chosen interface and the current
// connection.
#include "assistant/wireless/wlan_client.h"
#include "assistant/wireless/wlan_client_internal.h"

#include <cstdlib>

#include "core/kv/kv_errors.h"
#include "core/text/text_hex.h"
#include "platform/sync/sync_timer_queue.h"

WLANClient *gWLANClient = nullptr;

WLANClient::WLANClient() { gWLANClient = this; }

// Close runs first, while the members it releases still exist. The global is cleared only when it
// still points here, so destroying an older client leaves a newer one in place.
WLANClient::~WLANClient() {
  Close();
  if (gWLANClient == this) gWLANClient = nullptr;
}

// ready_ is set only after Load succeeds, so a failed call can be repeated.
int32_t WLANClient::Initialize() {
  if (ready_) return kNoErr;
  if (!Load()) return kUnsupportedErr;
  ready_ = true;
  return kNoErr;
}

bool WLANClient::Load() {
  // An open handle is kept, so a second call only chooses the interface again.
  if (handle_ == nullptr && WlanOpenHandle(kWlanClientVersion2, nullptr, &negotiatedVersion_, &handle_) != 0) {
    handle_ = nullptr;
    return false;
  }
  ChooseInterface();
  return true;
}

void WLANClient::ChooseInterface() {
  WlanBlock<WLAN_INTERFACE_INFO_LIST> list;
  // Only this flag is reset; with no interface chosen, the GUID, its text and the cipher keep
  // their earlier values.
  interfaceFound_ = false;
  if (WlanEnumInterfaces(handle_, nullptr, &list.block) != 0) return;
  for (DWORD i = 0; i < list.block->dwNumberOfItems; ++i) {
    const WLAN_INTERFACE_INFO &info = list.block->InterfaceInfo[i];
    WlanBlock<void> answer;
    DWORD size = 0;
    if (WlanQueryInterface(handle_, &info.InterfaceGuid, wlan_intf_opcode_autoconf_enabled, nullptr, &size,
                           &answer.block, nullptr) != 0 ||
        size != sizeof(BOOL))
      return;
    if (*static_cast<BOOL *>(answer.block) == FALSE) continue;
    interface_ = info.InterfaceGuid;
    // A GUID in text form takes 38 characters and a terminator, 39 in all.
    WCHAR text[40];
    interfaceText_ = StringFromGUID2(interface_, text, 40) > 0 ? std::u16string(text) : std::u16string();
    interfaceFound_ = true;
    // Must follow the assignment of interface_, which ReadBestCipher queries.
    bestCipher_ = ReadBestCipher();
    return;
  }
}

DOT11_CIPHER_ALGORITHM WLANClient::ReadBestCipher() {
  WlanBlock<void> answer;
  DWORD size = 0;
  if (WlanQueryInterface(handle_, &interface_, wlan_intf_opcode_supported_infrastructure_auth_cipher_pairs,
                         nullptr, &size, &answer.block, nullptr) != 0 ||
      size < sizeof(DWORD))
    return DOT11_CIPHER_ALGO_NONE;
  const auto *list = static_cast<const WLAN_AUTH_CIPHER_PAIR_LIST *>(answer.block);
  // The stated item count is capped by what the answer can hold: 20 bytes less the 4-byte header
  // leave room for two 8-byte pairs, so a count of 5 becomes 2.
  size_t fits = (size - offsetof(WLAN_AUTH_CIPHER_PAIR_LIST, pAuthCipherPairList)) / sizeof(DOT11_AUTH_CIPHER_PAIR);
  size_t count = std::min<size_t>(list->dwNumberOfItems, fits);
  DOT11_CIPHER_ALGORITHM best = DOT11_CIPHER_ALGO_NONE;
  // CCMP, else TKIP, else WEP-104, else WEP-40.
  for (DOT11_CIPHER_ALGORITHM wanted : {DOT11_CIPHER_ALGO_WEP40, DOT11_CIPHER_ALGO_WEP104, DOT11_CIPHER_ALGO_TKIP,
                                        DOT11_CIPHER_ALGO_CCMP}) {
    for (size_t i = 0; i < count; ++i) {
      // Candidates run from weakest to strongest, so a later match overwrites an earlier one: TKIP
      // and CCMP together give CCMP.
      if (list->pAuthCipherPairList[i].CipherAlgoId == wanted) best = wanted;
    }
  }
  return best;
}

void WLANClient::Close() {
  if (handle_ == nullptr) return;
  // No callback runs once unregistered, so none arms a timer after this;
  // the timer is then deleted waiting for a rescan that runs.
  WlanRegisterNotification(handle_, WLAN_NOTIFICATION_SOURCE_NONE, FALSE, nullptr, nullptr, nullptr, nullptr);
  HANDLE timer = nullptr;
  {
    std::lock_guard<std::mutex> hold(lock_);
    registered_ = false;
    rescan_ = false;
    rescanPending_ = false;
    // The timer is taken out under the lock but deleted after it is released, because the deletion
    // waits for a running callback, which may itself need the lock.
    std::swap(timer, rescanTimer_);
  }
  if (timer != nullptr) DeleteTimerQueueTimer(nullptr, timer, INVALID_HANDLE_VALUE);
  // The handle closes only after the timer is gone, so a rescan still running never uses a closed
  // handle.
  WlanCloseHandle(handle_, nullptr);
  handle_ = nullptr;
  ready_ = false;
  interfaceFound_ = false;
  std::lock_guard<std::mutex> hold(lock_);
  KVRelease(settings_);
  settings_ = nullptr;
}

int32_t WLANClient::GetCurrentConnection(bool *connected, std::string *ssid, std::string *bssidText) {
  if (connected == nullptr || ssid == nullptr || bssidText == nullptr) return kParamErr;
  WlanBlock<void> answer;
  DWORD size = 0;
  DWORD err = WlanQueryInterface(handle_, &interface_, wlan_intf_opcode_current_connection, nullptr, &size,
                                 &answer.block, nullptr);
  // On this and the size error the caller's outputs stay untouched.
  if (err != 0) return static_cast<int32_t>(err);
  if (size != sizeof(WLAN_CONNECTION_ATTRIBUTES)) return kSizeErr;
  const auto *attributes = static_cast<const WLAN_CONNECTION_ATTRIBUTES *>(answer.block);
  *connected = attributes->isState == wlan_interface_state_connected;
  ssid->clear();
  bssidText->clear();
  if (!*connected) return kNoErr;
  const WLAN_ASSOCIATION_ATTRIBUTES &association = attributes->wlanAssociationAttributes;
  // An SSID is counted bytes without a terminator, so it is copied by length.
  ssid->assign(reinterpret_cast<const char *>(association.dot11Ssid.ucSSID),
               std::min<size_t>(association.dot11Ssid.uSSIDLength, kDot11SSIDMaxLength));
  // Three characters per byte, two digits and a separator or the final terminator: 18 for a 6-byte
  // address.
  char text[3 * sizeof association.dot11Bssid];
  bssidText->assign(MACAddressToText(association.dot11Bssid, sizeof association.dot11Bssid, text));
  return kNoErr;
}
