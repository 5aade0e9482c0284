// WZCClient: this computer's wireless networks through the Wireless Zero
// Configuration library (platform/wlan/wzc.h), for the setup assistant and
// the main window: the interface, the networks it sees, the one it uses, and
// its list of preferred networks, whose first entry it joins.
//
// Threads: GUI thread only; the library's calls are synchronous.
//
// Errors are Windows error numbers: 0; ERROR_INVALID_PARAMETER (87);
// ERROR_BAD_ENVIRONMENT (10) library missing, not initialised, or an
// exception inside it; ERROR_NOT_ENOUGH_MEMORY (8); ERROR_SERVICE_DISABLED
// (1058) no interface with zero configuration enabled; ERROR_RETRY (1237)
// the service has not answered yet (callers ask again);
// kWZCNotPreferredErr (1205) the network is not in the preferred list;
// ERROR_INVALID_DATA (13) a record or list of the service that does not
// hold what it claims; others as the service returns them.
#pragma once

#include <cstdint>
#include <vector>

#include "assistant/wireless/wzc_networks.h"
#include "assistant/wireless/wzc_support.h"
#include "platform/ui/ui_string.h"
#include "platform/wlan/wzc.h"

constexpr DWORD kWZCNotPreferredErr = 1205;
// Asks of one operation while the service answers ERROR_RETRY.
constexpr int kWZCMaxRetries = 5;
// The wait after the preferred list was written by a removal.
constexpr DWORD kWZCRemoveSettleMs = 500;

class WZCClient {
 public:
  WZCClient() = default;
  // Closes, so that no load of the library outlives the client, and resets
  // the record support.
  ~WZCClient();
  WZCClient(const WZCClient &) = delete;
  WZCClient &operator=(const WZCClient &) = delete;

  // First call: loads the library, its entry points and its file version
  // (ERROR_BAD_ENVIRONMENT when any is missing, and nothing stays loaded)
  // and sets the record forms from the version. Later calls change nothing
  // and return 0.
  DWORD Initialize();
  // The first interface with zero configuration enabled, kept once found.
  DWORD FindWirelessInterface();
  // The interface identifier's text (its name on Linux); emptied on error.
  DWORD GetInterfaceId(CString &id);
  // Asks the service to rescan.
  DWORD Refresh();
  // The visible networks; the array is the client's until the next call or
  // Close. ERROR_BAD_ENVIRONMENT for an entry whose SSID is over 32 bytes
  // (the array is then empty).
  DWORD GetVisibleNetworks(VisibleNetwork **entries, DWORD *count);
  // A new settings record (the caller deletes it) for the first visible
  // network named ssid; 0 and null when none is. ERROR_BAD_ENVIRONMENT for
  // a key over 32 bytes.
  DWORD FindVisibleNetwork(const CString &ssid, WZCNetworkSettings **settings);
  // The SSID in use into ssid, which holds the one expected. When one was
  // read or is expected, the adapter of the interface's name decides: while
  // it has no IPv4 address ("0.0.0.0", or no such adapter) ERROR_RETRY,
  // else 0. Otherwise the query's answer.
  DWORD GetCurrentSSID(CString &ssid);
  // Removes the network from the preferred list (kWZCNotPreferredErr when
  // absent), writes the list, then waits kWZCRemoveSettleMs on the platform
  // clock.
  DWORD RemovePreferredNetwork(const CString &ssid);
  // Puts the network first in the preferred list, replacing an entry of that
  // name; with the long records it is also provisioned (whose outcome does
  // not decide). The error of the query, the removal or the write.
  DWORD AddPreferredNetwork(const CString &ssid, const WZCNetworkSettings &settings);
  // When ssid is the network in use, moves its preferred entry to the front
  // (kWZCNotPreferredErr when absent) and writes the list; otherwise changes
  // nothing and gives the last answer of the current-SSID query. Each query
  // is asked up to kWZCMaxRetries times while it answers ERROR_RETRY.
  DWORD MakeConnectedNetworkFirst(const CString &ssid);
  // Unloads the library, frees the visible-network array and forgets the
  // interface.
  void Close();

  bool IsLoaded() const { return module_ != nullptr; }
  bool UsesLongRecords() const { return longRecords_; }
  int LayoutKind() const { return support_.LayoutKind(); }
  bool SupportsWPA2WithAES() const { return supportsWPA2AES_; }

 private:
  class Query;

  DWORD FindInterfaceOnce();
  DWORD CheckInterface();
  // The visible (INTF_BSSIDLIST) or preferred (INTF_PREFLIST) list, asked
  // once; its records live as long as the query.
  DWORD ReadList(Query &query, DWORD flags, WZCRecordList *list);
  // The interface's preferred list as records, asked once.
  DWORD ReadPreferred(std::vector<BYTE> *records, DWORD *count);
  DWORD WritePreferred(const std::vector<BYTE> &records, DWORD count);
  // Hands the network to the provisioning service; its outcome is not kept.
  void Provision(const CString &ssid, const WZCNetworkSettings &settings);
  DWORD ReadCurrentSSID(CString *ssid);
  DWORD AdapterAddressRetry();
  DWORD RecordSize() const;

  PFN_WZCEnumInterfaces enumInterfaces_ = nullptr;
  PFN_WZCQueryInterface queryInterface_ = nullptr;
  PFN_WZCSetInterface setInterface_ = nullptr;
  PFN_WZCDeleteIntfObj deleteIntfObj_ = nullptr;
  PFN_WZCRefreshInterface refreshInterface_ = nullptr;
  bool longRecords_ = false;
  CWZCSupport support_;
  HMODULE module_ = nullptr;
  bool interfaceFound_ = false;
  CString interfaceId_;
  WZC_REF interfaceRef_ = 0;  // the identifier's text in service memory
  std::vector<VisibleNetwork> visible_;
  bool supportsWPA2AES_ = false;
};
