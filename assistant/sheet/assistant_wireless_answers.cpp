// This computer's wireless interface as the assistant knows it: the client
// chosen once, the interface's name and hardware address, and the questions
// pages ask about it. A WirelessAnswers set by a test answers in place of the
// clients.
#include <cstring>
#include <vector>

#include "assistant/sheet/wendock_assistant.h"
#include "assistant/sheet/wireless_answers.h"
#include "assistant/wireless/wlan_client.h"
#include "assistant/wireless/wzc_client.h"
#include "core/kv/kv_errors.h"
#include "platform/net/net_adapters.h"
#include "platform/sync/sync_wait.h"
#include "station/model/base_station.h"

namespace {

constexpr DWORD kErrorRetry = 1237;
constexpr DWORD kErrorBadEnvironment = 10;
// Only adapter names and hardware addresses are used here, so the address lists are left out of
// the answer.
constexpr ULONG kAdapterFlags = GAA_FLAG_SKIP_UNICAST | GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST |
                                GAA_FLAG_SKIP_DNS_SERVER | GAA_FLAG_SKIP_FRIENDLY_NAME;

}  // namespace

// These defaults describe a computer without wireless: no interface matches, scans find nothing
// and no cipher is supported.
bool WirelessAnswers::IsWirelessInterfaceName(const std::string &) const { return false; }
void WirelessAnswers::ScanWirelessNetworks() {}
bool WirelessAnswers::ComputerSupportsWPA2() const { return false; }
bool WirelessAnswers::ComputerSupportsAES() const { return false; }
std::vector<std::unique_ptr<BaseStation>> WirelessAnswers::ListScannedNetworks() const { return {}; }
std::unique_ptr<BaseStation> WirelessAnswers::FindScannedNetworkByName(const std::string &) const {
  return nullptr;
}
// The caller's buffer is left untouched.
int32_t WirelessAnswers::GetComputerWirelessMAC(uint8_t[6]) const { return kNotFoundErr; }

// Copies the adapter whose system name equals name exactly. Returns kNotFoundErr when none does,
// or the system's own error when the adapters cannot be listed.
int32_t FindAdapterByName(const std::string &name, IP_ADAPTER_ADDRESSES *out) {
  if (name.empty() || !out) return kParamErr;
  std::vector<IP_ADAPTER_ADDRESSES> buffer(1);
  ULONG size = sizeof(IP_ADAPTER_ADDRESSES);
  ULONG err = GetAdaptersAddresses(AF_UNSPEC, kAdapterFlags, nullptr, buffer.data(), &size);
  if (err == ERROR_BUFFER_OVERFLOW) {
    // The failed call has set size to the bytes needed. Division rounds down, so one element is
    // added: with a structure of 400 bytes and 1000 needed, 2 + 1 elements give 1200.
    buffer.resize(size / sizeof(IP_ADAPTER_ADDRESSES) + 1);
    err = GetAdaptersAddresses(AF_UNSPEC, kAdapterFlags, nullptr, buffer.data(), &size);
  }
  if (err != 0) return static_cast<int32_t>(err);
  for (const IP_ADAPTER_ADDRESSES *adapter = buffer.data(); adapter; adapter = adapter->Next) {
    if (name == adapter->AdapterName) {
      *out = *adapter;
      // The next adapter lies in buffer, which is freed on return. The same holds for the other
      // pointers in the copy, so callers should use only fields held by value, such as
      // PhysicalAddress.
      out->Next = nullptr;
      return kNoErr;
    }
  }
  return kNotFoundErr;
}

// Chooses the client for good: WLAN if it initializes, else zero configuration if that gives an
// interface id. If neither does, both flags stay unset and the questions below answer for a
// computer without wireless.
void WendockAssistant::InitWirelessSupport() {
  // Must be cleared before the rest: ReadComputerWirelessMAC, called at the end, goes through
  // EnsureWirelessSupport and would otherwise start this method again.
  wirelessSupportDeferred_ = false;
  if (wlanClient_->Initialize() == kNoErr) {
    usingWlanApi_ = true;
    wirelessInterfaceName_ = Utf16ToUtf8(wlanClient_->InterfaceText());
  } else if (wzcClient_->Initialize() == 0 && wirelessInterfaceName_.empty()) {
    CString id;
    DWORD err = wzcClient_->GetInterfaceId(id);
    // With the service off there is no usable interface, so the name stays empty and usingWzc_
    // unset.
    if (err == kWirelessServiceDisabledErr || err == kErrorBadEnvironment) {
      wirelessInterfaceName_.clear();
    } else if (!id.IsEmpty()) {
      wirelessInterfaceName_ = id.ToUtf8();
      usingWzc_ = true;
    }
  }
  ReadComputerWirelessMAC();
}

// Lets the clients be set up at the first question instead of at the start. Methods that read the
// client flags or the interface name call this first.
void WendockAssistant::EnsureWirelessSupport() const {
  // The object itself is never const: only these answers are.
  if (wirelessSupportDeferred_) const_cast<WendockAssistant *>(this)->InitWirelessSupport();
}

// Finds the adapter by the client's interface name and keeps its hardware address. On any error
// the stored address is unchanged, and while it is all zero GetComputerWirelessMAC reports it as
// not found.
int32_t WendockAssistant::ReadComputerWirelessMAC() {
  EnsureWirelessSupport();
  if (wirelessInterfaceName_.empty()) return kNoWirelessInterfaceErr;
  IP_ADAPTER_ADDRESSES adapter;
  if (int32_t err = FindAdapterByName(wirelessInterfaceName_, &adapter); err != kNoErr) return err;
  // Guards the copy below, which takes exactly six bytes.
  if (adapter.PhysicalAddressLength != sizeof computerWirelessMAC_) return kSizeErr;
  std::memcpy(computerWirelessMAC_, adapter.PhysicalAddress, sizeof computerWirelessMAC_);
  return kNoErr;
}

bool WendockAssistant::HasWirelessInterface() const {
  EnsureWirelessSupport();
  if (usingWlanApi_) return wlanClient_->HasInterface();
  if (usingWzc_) return wzcClient_->FindWirelessInterface() != kWirelessServiceDisabledErr;
  return false;
}

bool WendockAssistant::IsWZCClientLoaded() const {
  EnsureWirelessSupport();
  return wzcClient_->IsLoaded();
}

// Only the WLAN client looks the name up. With zero configuration the answer is true for any name,
// and without a client it is false.
bool WendockAssistant::HasWirelessProfile(const std::string &networkName) {
  EnsureWirelessSupport();
  if (usingWlanApi_) return wlanClient_->FindProfile(networkName, nullptr) == kNoErr;
  return usingWzc_;
}

void WendockAssistant::DeleteWirelessProfile(const std::string &networkName) {
  EnsureWirelessSupport();
  if (usingWlanApi_) wlanClient_->DeleteProfile(networkName);
}

// The test for an empty stored name keeps an empty argument from matching on a computer without
// wireless. ReadSessionWithProgress rejoins a network only when this is true.
bool WendockAssistant::IsWirelessInterfaceName(const std::string &name) const {
  if (wirelessAnswers_) return wirelessAnswers_->IsWirelessInterfaceName(name);
  EnsureWirelessSupport();
  return !wirelessInterfaceName_.empty() && name == wirelessInterfaceName_;
}

// Only kErrorRetry is tried again; any other result, good or bad, is returned at once. With 3
// retries and 500 ms there are at most four calls and 1.5 seconds of sleep, during which the
// calling thread is blocked.
DWORD WendockAssistant::FindVisibleNetworkWithRetry(const CString &ssid, int retries, DWORD ms,
                                                    WZCNetworkSettings **settings) {
  EnsureWirelessSupport();
  DWORD err = wzcClient_->FindVisibleNetwork(ssid, settings);
  for (; err == kErrorRetry && retries > 0; --retries) {
    Sleep(ms);
    err = wzcClient_->FindVisibleNetwork(ssid, settings);
  }
  return err;
}

// Retries by the same rule as FindVisibleNetworkWithRetry, and blocks the caller in the same way.
DWORD WendockAssistant::AddPreferredNetworkWithRetry(const CString &ssid, int retries, DWORD ms,
                                                     const WZCNetworkSettings &settings) {
  EnsureWirelessSupport();
  DWORD err = wzcClient_->AddPreferredNetwork(ssid, settings);
  for (; err == kErrorRetry && retries > 0; --retries) {
    Sleep(ms);
    err = wzcClient_->AddPreferredNetwork(ssid, settings);
  }
  return err;
}

// Only the pointer is kept, so the object must outlive its use here. Null hands the questions back
// to the clients.
void WendockAssistant::SetWirelessAnswers(WirelessAnswers *answers) { wirelessAnswers_ = answers; }

bool WendockAssistant::ComputerSupportsWPA2() const {
  if (wirelessAnswers_) return wirelessAnswers_->ComputerSupportsWPA2();
  EnsureWirelessSupport();
  // The WLAN client always speaks WPA2; zero configuration from its third layout on.
  if (usingWlanApi_) return true;
  return wzcClient_->LayoutKind() > 2;
}

bool WendockAssistant::ComputerSupportsAES() const {
  if (wirelessAnswers_) return wirelessAnswers_->ComputerSupportsAES();
  EnsureWirelessSupport();
  // CCMP is the AES-based cipher of WPA2, so a best cipher of any other kind means no AES.
  if (usingWlanApi_) return wlanClient_->BestCipher() == DOT11_CIPHER_ALGO_CCMP;
  return wzcClient_->SupportsWPA2WithAES();
}

// Returns copies, one per network name and with no filter, so the result stays valid when the scan
// list is cleared. The overload it calls gives out pointers into the list.
std::vector<std::unique_ptr<BaseStation>> WendockAssistant::ListScannedNetworks() {
  if (wirelessAnswers_) return wirelessAnswers_->ListScannedNetworks();
  std::vector<BaseStation *> listed;
  ListScannedNetworks(listed, false, false);
  std::vector<std::unique_ptr<BaseStation>> copies;
  for (BaseStation *record : listed) copies.push_back(std::make_unique<BaseStation>(*record));
  return copies;
}

// Also a copy, owned by the caller, or null when no listed network has that name.
std::unique_ptr<BaseStation> WendockAssistant::FindScannedNetworkByName(const std::string &name) {
  if (wirelessAnswers_) return wirelessAnswers_->FindScannedNetworkByName(name);
  BaseStation *record = FindScanRecordByName(name);
  return record ? std::make_unique<BaseStation>(*record) : nullptr;
}

// An address of all zeros means that none has been read: the result is kNotFoundErr and mac is not
// written.
int32_t WendockAssistant::GetComputerWirelessMAC(uint8_t mac[6]) const {
  if (wirelessAnswers_) return wirelessAnswers_->GetComputerWirelessMAC(mac);
  EnsureWirelessSupport();
  static const uint8_t kUnknown[6] = {};
  if (std::memcmp(computerWirelessMAC_, kUnknown, sizeof kUnknown) == 0) return kNotFoundErr;
  std::memcpy(mac, computerWirelessMAC_, sizeof computerWirelessMAC_);
  return kNoErr;
}
