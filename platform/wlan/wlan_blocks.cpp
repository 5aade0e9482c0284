/*
 * Packs the backend's answers into single zeroed heap blocks in the layout of the WLAN API, so
 * that one free releases a whole answer. Each builder works out the full size, allocates, fills in
 * the items and sets its out parameters last, so a failed allocation leaves them untouched. The
 * list builders share ListSize and Allocate, and the two setters cut SSIDs and names to their
 * fixed fields. Nothing is kept between calls.
 */
#include "platform/wlan/wlan_blocks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// A zeroed block of `size` bytes, at least that of T.
template <typename T>
T *Allocate(size_t size) {
  // ListSize gives less than sizeof(List) for an empty list; the larger size keeps the header
  // writes inside the block. Fields a builder does not set stay zero through calloc.
  return static_cast<T *>(calloc(1, std::max(size, sizeof(T))));
}

// The list structure already contains one Item, so one is taken off before `count` are added: 3
// items give the header plus 3, not 4.
template <typename List, typename Item>
size_t ListSize(size_t count) {
  return sizeof(List) - sizeof(Item) + count * sizeof(Item);
}

template <typename T>
DWORD Answer(const T &value, DWORD *dataSize, void **data) {
  T *block = Allocate<T>(sizeof(T));
  if (block == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  *block = value;
  *dataSize = sizeof(T);
  *data = block;
  return ERROR_SUCCESS;
}

DWORD PairList(const std::vector<WlanAuthCipherPair> &pairs, DWORD *dataSize, void **data) {
  // The same size is reported in dataSize. For no pairs it is smaller than the block, which
  // Allocate rounds up to the structure.
  size_t size = ListSize<WLAN_AUTH_CIPHER_PAIR_LIST, DOT11_AUTH_CIPHER_PAIR>(pairs.size());
  auto *list = Allocate<WLAN_AUTH_CIPHER_PAIR_LIST>(size);
  if (list == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  list->dwNumberOfItems = static_cast<DWORD>(pairs.size());
  for (size_t i = 0; i < pairs.size(); ++i) list->pAuthCipherPairList[i] = {pairs[i].auth, pairs[i].cipher};
  *dataSize = static_cast<DWORD>(size);
  *data = list;
  return ERROR_SUCCESS;
}

// Connection mode and BSS type are fixed values, not taken from the backend; what is not set here
// stays zero from the braces.
WLAN_CONNECTION_ATTRIBUTES Attributes(const WlanCurrentConnection &current) {
  WLAN_CONNECTION_ATTRIBUTES attributes{};
  attributes.isState = current.state;
  attributes.wlanConnectionMode = wlan_connection_mode_profile;
  WlanBlocks_SetName(current.profileName, attributes.strProfileName);
  WlanBlocks_SetSSID(current.ssid, &attributes.wlanAssociationAttributes.dot11Ssid);
  attributes.wlanAssociationAttributes.dot11BssType = dot11_BSS_type_infrastructure;
  memcpy(attributes.wlanAssociationAttributes.dot11Bssid, current.bssid, sizeof current.bssid);
  return attributes;
}

}  // namespace

void WlanBlocks_SetSSID(const std::string &ssid, DOT11_SSID *out) {
  *out = DOT11_SSID{};
  // An SSID is counted bytes without a terminator, so the length is cut before the copy and
  // readers must go by uSSIDLength.
  out->uSSIDLength = static_cast<ULONG>(std::min(ssid.size(), kDot11SSIDMaxLength));
  memcpy(out->ucSSID, ssid.data(), out->uSSIDLength);
}

void WlanBlocks_SetName(const std::u16string &text, WCHAR (&out)[kWlanMaxNameLength]) {
  size_t length = std::min(text.size(), kWlanMaxNameLength - 1);
  std::copy_n(text.data(), length, out);
  out[length] = 0;
}

DWORD WlanBlocks_InterfaceList(const std::vector<WlanInterface> &interfaces, WLAN_INTERFACE_INFO_LIST **list) {
  auto *block = Allocate<WLAN_INTERFACE_INFO_LIST>(
      ListSize<WLAN_INTERFACE_INFO_LIST, WLAN_INTERFACE_INFO>(interfaces.size()));
  if (block == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  block->dwNumberOfItems = static_cast<DWORD>(interfaces.size());
  for (size_t i = 0; i < interfaces.size(); ++i) {
    WLAN_INTERFACE_INFO &info = block->InterfaceInfo[i];
    info.InterfaceGuid = interfaces[i].id;
    WlanBlocks_SetName(interfaces[i].description, info.strInterfaceDescription);
    info.isState = interfaces[i].current.state;
  }
  *list = block;
  return ERROR_SUCCESS;
}

// For an opcode outside the switch, dataSize and data are left as they were.
DWORD WlanBlocks_QueryAnswer(const WlanInterface &found, WLAN_INTF_OPCODE opcode, DWORD *dataSize, void **data) {
  switch (opcode) {
    case wlan_intf_opcode_autoconf_enabled: return Answer<BOOL>(found.autoConfiguration ? TRUE : FALSE, dataSize, data);
    case wlan_intf_opcode_current_connection: return Answer(Attributes(found.current), dataSize, data);
    case wlan_intf_opcode_supported_infrastructure_auth_cipher_pairs: return PairList(found.pairs, dataSize, data);
  }
  return ERROR_NOT_SUPPORTED;
}

// One block holds the header, all entries, then the information elements of all entries back to
// back. Each offset counts from its own entry, not from the block. With entries of S bytes and
// elements of 10 and 20 bytes, the first offset is 2S and the second S + 10.
DWORD WlanBlocks_BssList(const std::vector<WlanBss> &entries, WLAN_BSS_LIST **list) {
  size_t size = ListSize<WLAN_BSS_LIST, WLAN_BSS_ENTRY>(entries.size());
  // The elements must be counted before allocating, since they are copied in behind the last
  // entry.
  for (const WlanBss &entry : entries) size += entry.elements.size();
  auto *block = Allocate<WLAN_BSS_LIST>(size);
  if (block == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  block->dwTotalSize = static_cast<DWORD>(size);
  block->dwNumberOfItems = static_cast<DWORD>(entries.size());
  auto *elements = reinterpret_cast<uint8_t *>(&block->wlanBssEntries[entries.size()]);
  for (size_t i = 0; i < entries.size(); ++i) {
    const WlanBss &from = entries[i];
    WLAN_BSS_ENTRY &entry = block->wlanBssEntries[i];
    WlanBlocks_SetSSID(from.ssid, &entry.dot11Ssid);
    memcpy(entry.dot11Bssid, from.bssid, sizeof from.bssid);
    entry.dot11BssType = dot11_BSS_type_infrastructure;
    entry.lRssi = from.rssi;
    entry.uLinkQuality = from.linkQuality;
    entry.ulChCenterFrequency = from.frequencyKHz;
    entry.ulIeOffset = static_cast<ULONG>(elements - reinterpret_cast<uint8_t *>(&entry));
    entry.ulIeSize = static_cast<ULONG>(from.elements.size());
    // data() of an empty vector may be null, which memcpy must not be given even for 0 bytes.
    if (!from.elements.empty()) memcpy(elements, from.elements.data(), from.elements.size());
    elements += from.elements.size();
  }
  *list = block;
  return ERROR_SUCCESS;
}

DWORD WlanBlocks_NetworkList(const std::vector<WlanNetwork> &networks, WLAN_AVAILABLE_NETWORK_LIST **list) {
  auto *block = Allocate<WLAN_AVAILABLE_NETWORK_LIST>(
      ListSize<WLAN_AVAILABLE_NETWORK_LIST, WLAN_AVAILABLE_NETWORK>(networks.size()));
  if (block == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  block->dwNumberOfItems = static_cast<DWORD>(networks.size());
  for (size_t i = 0; i < networks.size(); ++i) {
    const WlanNetwork &from = networks[i];
    WLAN_AVAILABLE_NETWORK &network = block->Network[i];
    WlanBlocks_SetName(from.profileName, network.strProfileName);
    WlanBlocks_SetSSID(from.ssid, &network.dot11Ssid);
    network.dot11BssType = dot11_BSS_type_infrastructure;
    network.uNumberOfBssids = from.bssCount;
    // Every network is reported as connectable; the backend's record is not consulted for it.
    network.bNetworkConnectable = TRUE;
    network.wlanSignalQuality = from.signalQuality;
    network.bSecurityEnabled = from.securityEnabled ? TRUE : FALSE;
    network.dot11DefaultAuthAlgorithm = from.auth;
    network.dot11DefaultCipherAlgorithm = from.cipher;
  }
  *list = block;
  return ERROR_SUCCESS;
}

DWORD WlanBlocks_Text(const std::u16string &text, LPWSTR *out) {
  // The extra WCHAR stays zero and ends the text, which is copied whole, unlike in
  // WlanBlocks_SetName.
  auto *block = static_cast<WCHAR *>(calloc(text.size() + 1, sizeof(WCHAR)));
  if (block == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  std::copy(text.begin(), text.end(), block);
  *out = block;
  return ERROR_SUCCESS;
}
