// WZCClient: the library, the interface, and what the client reads of it.
#include "assistant/wireless/wzc_client.h"

#include <cstring>
#include <new>
#include <string>

#include "assistant/wireless/wzc_client_internal.h"
#include "platform/net/net_adapters.h"

namespace {

constexpr char kNoAddress[] = "0.0.0.0";

// Entry is deduced from the member passed in, which gives the untyped address the right function
// type. A missing export leaves null there.
template <typename Entry>
bool Resolve(HMODULE module, const char *name, Entry *entry) {
  *entry = reinterpret_cast<Entry>(GetProcAddress(module, name));
  return *entry != nullptr;
}

// The first IPv4 address of the adapter named `name`; empty when there is
// no such adapter.
std::string AdapterAddress(const std::string &name) {
  // The first call has room for one adapter; on overflow size returns the bytes needed. Elements
  // of the structure's own type keep the buffer aligned.
  std::vector<IP_ADAPTER_INFO> buffer(1);
  ULONG size = sizeof(IP_ADAPTER_INFO);
  DWORD err = GetAdaptersInfo(buffer.data(), &size);
  if (err == ERROR_BUFFER_OVERFLOW) {
    // The division rounds down, so one is added: a need of two and a half structures makes room
    // for three. If the list grows again before the second call, that call fails and the address
    // is empty.
    buffer.resize(size / sizeof(IP_ADAPTER_INFO) + 1);
    size = static_cast<ULONG>(buffer.size() * sizeof(IP_ADAPTER_INFO));
    err = GetAdaptersInfo(buffer.data(), &size);
  }
  if (err != ERROR_SUCCESS) return std::string();
  for (const IP_ADAPTER_INFO *adapter = buffer.data(); adapter != nullptr; adapter = adapter->Next) {
    if (name == adapter->AdapterName) return adapter->IpAddressList.IpAddress.String;
  }
  return std::string();
}

}  // namespace

// Fills the client's one shared record with a new answer. A Query's results must be read before
// another Query of the same client runs, because that clears the record.
DWORD WZCClient::Query::Run(PFN_WZCQueryInterface entry, DWORD inFlags, WZC_REF interfaceId) {
  Release();
  CWZCSupport &support = client_.support_;
  support.ClearRecord(interfaceId);
  DWORD outFlags = 0;
  DWORD err =
      WZCGuarded([&] { return entry(nullptr, inFlags, support.Record(), support.RecordSize(), &outFlags); });
  // Set even when the call failed, so that Release also frees whatever a failed call left in the
  // record.
  answered_ = true;
  if (err != ERROR_SUCCESS) return err;
  support.ClampAuthenticationMode();
  // outFlags tells which of the requested items were filled in. If none was, the call succeeded
  // without an answer, which becomes ERROR_RETRY.
  return (outFlags & inFlags) == 0 ? ERROR_RETRY : ERROR_SUCCESS;
}

// Asks again at once, without a pause, while the answer is ERROR_RETRY; any other result ends the
// loop. After kWZCMaxRetries attempts the caller gets ERROR_RETRY itself.
DWORD WZCClient::Query::RunWithRetries(PFN_WZCQueryInterface entry, DWORD inFlags, WZC_REF interfaceId) {
  DWORD err = ERROR_RETRY;
  for (int ask = 0; ask < kWZCMaxRetries && err == ERROR_RETRY; ++ask) err = Run(entry, inFlags, interfaceId);
  return err;
}

void WZCClient::Query::Release() {
  if (!answered_) return;
  // Cleared before the call, so the same answer cannot be freed twice.
  answered_ = false;
  CWZCSupport &support = client_.support_;
  WZCGuarded([&] {
    client_.deleteIntfObj_(support.Record(), support.RecordSize());
    return ERROR_SUCCESS;
  });
}

// Returns the index of the first record with this SSID, or -1. stride is the record size in bytes,
// which differs between library versions. A record whose SSID cannot be read is passed over.
int WZCFindRecord(const BYTE *records, DWORD count, DWORD stride, const CString &ssid) {
  for (DWORD i = 0; i < count; ++i) {
    WCHAR text[kWZCSSIDCharacters + 1];
    // The index is widened before multiplying, so that on 64-bit builds the offset is not cut to
    // 32 bits.
    if (WZCRecordSSID(records + size_t{i} * stride, text) == ERROR_SUCCESS && ssid == text)
      return static_cast<int>(i);
  }
  return -1;
}

WZCClient::~WZCClient() {
  Close();
  support_.Reset();
}

DWORD WZCClient::Initialize() {
  if (module_ != nullptr) return ERROR_SUCCESS;
  HMODULE module = nullptr;
  DWORD versionMS = 0;
  DWORD versionLS = 0;
  DWORD err = WZCGuarded([&]() -> DWORD {
    module = LoadLibraryW(kWZCLibraryName);
    if (module == nullptr) return ERROR_BAD_ENVIRONMENT;
    // The chain stops at the first missing export; the members filled by then are reset below.
    bool resolved = Resolve(module, "WZCEnumInterfaces", &enumInterfaces_) &&
                    Resolve(module, "WZCQueryInterface", &queryInterface_) &&
                    Resolve(module, "WZCSetInterface", &setInterface_) &&
                    Resolve(module, "WZCDeleteIntfObj", &deleteIntfObj_) &&
                    Resolve(module, "WZCRefreshInterface", &refreshInterface_);
    if (!resolved || !GetModuleFileVersion(module, &versionMS, &versionLS)) return ERROR_BAD_ENVIRONMENT;
    return ERROR_SUCCESS;
  });
  if (err != ERROR_SUCCESS) {
    if (module != nullptr) WZCGuarded([&] { return static_cast<DWORD>(FreeLibrary(module)); });
    // These would point into the unloaded library, so they are all cleared.
    enumInterfaces_ = nullptr;
    queryInterface_ = nullptr;
    setInterface_ = nullptr;
    deleteIntfObj_ = nullptr;
    refreshInterface_ = nullptr;
    return err;
  }
  // Stored last, so within this function a module_ that is set means every entry point was
  // resolved. The file version then decides the record size and the layout that support_ uses.
  module_ = module;
  longRecords_ = WZCUsesLongRecords(versionMS, versionLS);
  support_.SetLayoutKind(WZCLayoutKindFromVersion(versionMS, versionLS));
  return ERROR_SUCCESS;
}

// The search runs once and its result is kept until Close. The capabilities query is optional: if
// it fails, the interface is still usable and supportsWPA2AES_ keeps its value.
DWORD WZCClient::FindWirelessInterface() {
  if (interfaceFound_) return ERROR_SUCCESS;
  if (module_ == nullptr) return ERROR_BAD_ENVIRONMENT;
  DWORD err = FindInterfaceOnce();
  if (err != ERROR_SUCCESS) return err;
  Query capabilities(*this);
  if (capabilities.RunWithRetries(queryInterface_, INTF_CAPABILITIES, interfaceRef_) == ERROR_SUCCESS)
    supportsWPA2AES_ = support_.SupportsWPA2WithAES();
  return ERROR_SUCCESS;
}

DWORD WZCClient::FindInterfaceOnce() {
  INTFS_KEY_TABLE table{};
  DWORD err = WZCGuarded([&] { return enumInterfaces_(nullptr, &table); });
  if (err != ERROR_SUCCESS) {
    WZCFreeKeyTable(&table);
    return err;
  }
  // Stands for "none found yet" and keeps the loop going. It is also the result when the table is
  // empty or no interface has INTF_ENABLED set.
  err = ERROR_SERVICE_DISABLED;
  for (DWORD i = 0; i < table.dwNumIntfs && err == ERROR_SERVICE_DISABLED; ++i) {
    CString id(table.pIntfs[i].wszGuid);
    // The size is in bytes and includes the null: a braced GUID of 38 characters takes 39 times 2,
    // or 78.
    WZC_REF reference =
        WzcMemory_Alloc(id.GetString(), static_cast<DWORD>((id.GetLength() + 1) * sizeof(WCHAR)));
    if (reference == 0) {
      err = ERROR_NOT_ENOUGH_MEMORY;
      break;
    }
    Query flags(*this);
    if (flags.RunWithRetries(queryInterface_, INTF_CTLFLAGS, reference) == ERROR_SUCCESS &&
        (support_.ControlFlags() & INTF_ENABLED) != 0) {
      interfaceId_ = id;
      // The client now owns the reference, and Close frees it.
      interfaceRef_ = reference;
      interfaceFound_ = true;
      err = ERROR_SUCCESS;
    } else {
      WzcMemory_Free(reference);
    }
  }
  WZCFreeKeyTable(&table);
  return err;
}

// Looks for the interface on first use, so callers need Initialize beforehand but no separate
// search.
DWORD WZCClient::CheckInterface() {
  DWORD err = FindWirelessInterface();
  if (err != ERROR_SUCCESS) return err;
  return module_ != nullptr && interfaceFound_ ? ERROR_SUCCESS : ERROR_BAD_ENVIRONMENT;
}

// The caller supplies the query so that it outlives this function and the answer is still held
// while the list is read. Run is used without retries, so ERROR_RETRY reaches the caller.
DWORD WZCClient::ReadList(Query &query, DWORD flags, WZCRecordList *list) {
  *list = WZCRecordList{};
  DWORD err = query.Run(queryInterface_, flags, interfaceRef_);
  if (err != ERROR_SUCCESS) return err;
  RAW_DATA item = flags == INTF_PREFLIST ? support_.PreferredList() : support_.VisibleList();
  return WZCReadRecordList(item, RecordSize(), list);
}

DWORD WZCClient::RecordSize() const {
  return longRecords_ ? wzc_config::kLongSize : wzc_config::kShortSize;
}

DWORD WZCClient::GetInterfaceId(CString &id) {
  DWORD err = CheckInterface();
  id = err == ERROR_SUCCESS ? interfaceId_ : CString();
  return err;
}

// Asks for a scan and does not wait for new networks; they are read with GetVisibleNetworks
// afterwards.
DWORD WZCClient::Refresh() {
  DWORD err = CheckInterface();
  if (err != ERROR_SUCCESS) return err;
  Query refresh(*this);
  return refresh.Run(refreshInterface_, INTF_LIST_SCAN, interfaceRef_);
}

// The entries belong to the client: they point into visible_ and are valid until the next call or
// Close. The result is all or nothing, as one unreadable record empties the list and returns its
// error.
DWORD WZCClient::GetVisibleNetworks(VisibleNetwork **entries, DWORD *count) {
  if (entries == nullptr || count == nullptr) return ERROR_INVALID_PARAMETER;
  *entries = nullptr;
  *count = 0;
  visible_.clear();
  DWORD err = CheckInterface();
  if (err != ERROR_SUCCESS) return err;
  Query query(*this);
  WZCRecordList list;
  err = ReadList(query, INTF_BSSIDLIST, &list);
  for (DWORD i = 0; i < list.count && err == ERROR_SUCCESS; ++i) {
    VisibleNetwork network;
    err = WZCVisibleNetworkFromRecord(list.Record(i), &network);
    if (err == ERROR_SUCCESS) visible_.push_back(network);
  }
  if (err != ERROR_SUCCESS) {
    visible_.clear();
    return err;
  }
  *entries = visible_.data();
  *count = static_cast<DWORD>(visible_.size());
  return ERROR_SUCCESS;
}

// Success with null settings means the network is not in range. Otherwise the caller owns the
// object and must delete it.
DWORD WZCClient::FindVisibleNetwork(const CString &ssid, WZCNetworkSettings **settings) {
  if (settings == nullptr) return ERROR_INVALID_PARAMETER;
  *settings = nullptr;
  DWORD err = CheckInterface();
  if (err != ERROR_SUCCESS) return err;
  Query query(*this);
  WZCRecordList list;
  err = ReadList(query, INTF_BSSIDLIST, &list);
  if (err != ERROR_SUCCESS) return err;
  int found = WZCFindRecord(list.records, list.count, list.stride, ssid);
  if (found < 0) return ERROR_SUCCESS;
  auto *answer = new (std::nothrow) WZCNetworkSettings;
  if (answer == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  err = WZCSettingsFromRecord(list.Record(static_cast<DWORD>(found)), answer);
  if (err != ERROR_SUCCESS) {
    delete answer;
    return err;
  }
  *settings = answer;
  return ERROR_SUCCESS;
}

DWORD WZCClient::ReadCurrentSSID(CString *ssid) {
  Query query(*this);
  DWORD err = query.Run(queryInterface_, INTF_SSID, interfaceRef_);
  if (err != ERROR_SUCCESS) return err;
  RAW_DATA item = support_.CurrentSSID();
  // An empty SSID means the adapter is not associated at the moment, so the caller is told to try
  // again.
  if (item.dwDataLen == 0) return ERROR_RETRY;
  // The length comes from the record, so it is checked before that many bytes are read.
  if (item.dwDataLen > wzc_config::kSSIDCapacity) return ERROR_BAD_ENVIRONMENT;
  const BYTE *bytes = WzcMemory_Get(item.pData, item.dwDataLen);
  if (bytes == nullptr) return ERROR_INVALID_DATA;
  *ssid = CString(Utf8ToUtf16(std::string_view(reinterpret_cast<const char *>(bytes), item.dwDataLen)));
  return ERROR_SUCCESS;
}

DWORD WZCClient::AdapterAddressRetry() {
  std::string address = AdapterAddress(Utf16ToUtf8(interfaceId_.GetString()));
  return address.empty() || address == kNoAddress ? ERROR_RETRY : ERROR_SUCCESS;
}

// ssid is both input and output. If the caller passes a name, a failed read is tolerated and the
// address check alone decides; with an empty one the read error is returned. A name that was read
// is stored even when the result is ERROR_RETRY.
DWORD WZCClient::GetCurrentSSID(CString &ssid) {
  DWORD err = CheckInterface();
  if (err != ERROR_SUCCESS) return err;
  CString current;
  err = ReadCurrentSSID(&current);
  if (err != ERROR_SUCCESS && ssid.IsEmpty()) return err;
  if (err == ERROR_SUCCESS) ssid = current;
  return AdapterAddressRetry();
}

void WZCClient::Close() {
  if (module_ != nullptr) WZCGuarded([&] { return static_cast<DWORD>(FreeLibrary(module_)); });
  // With module_ null and interfaceFound_ false, FindWirelessInterface refuses before any entry
  // point of the unloaded library is called. Initialize can then load it again.
  module_ = nullptr;
  // Ends the life of the entries handed out by GetVisibleNetworks; shrink_to_fit asks for their
  // memory to be given back too.
  visible_.clear();
  visible_.shrink_to_fit();
  WzcMemory_Free(interfaceRef_);
  interfaceRef_ = 0;
  interfaceFound_ = false;
  interfaceId_ = CString();
  supportsWPA2AES_ = false;
}
