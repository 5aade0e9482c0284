// WLANClient::GetVisibleNetworks: the BSSs in range as dictionaries of
// base-station properties, one per network name.
#include <cstring>
#include <set>
#include <string>

#include "assistant/wireless/wlan_client.h"
#include "assistant/wireless/wlan_client_internal.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_owned.h"
#include "core/text/text_hex.h"
#include "core/wireless/vendor_elements.h"

using four_char_codes::C;

namespace {

constexpr uint16_t kGeneralIEFlagsBit = 0x2;
constexpr int kFlagsValue = 64;
// Compared with the centre frequency after that is turned from kHz into MHz.
constexpr uint32_t k24GHzTopMHz = 2500;

// An SSID is counted bytes without a terminating null, so the length is taken from the structure
// and capped at the array's size.
std::string SSIDBytes(const DOT11_SSID &ssid) {
  return std::string(reinterpret_cast<const char *>(ssid.ucSSID),
                     std::min<size_t>(ssid.uSSIDLength, kDot11SSIDMaxLength));
}

// The result points into the caller's list and is valid while that block lives. Null means no
// entry has the name; AddSecurity accepts that.
const WLAN_AVAILABLE_NETWORK *FindNetwork(const WLAN_AVAILABLE_NETWORK_LIST *networks, const std::string &ssid) {
  for (DWORD i = 0; i < networks->dwNumberOfItems; ++i) {
    if (SSIDBytes(networks->Network[i].dot11Ssid) == ssid) return &networks->Network[i];
  }
  return nullptr;
}

// raWM (and raEA for WPA) and the stored profile's name.
int32_t AddSecurity(KVTypeRef network, const WLAN_AVAILABLE_NETWORK *available) {
  // Stays 0 when there is no matching entry, when security is off, or when the cipher is not one
  // of those below.
  int mode = 0;
  int32_t err = kNoErr;
  if (available != nullptr && available->bSecurityEnabled) {
    switch (available->dot11DefaultCipherAlgorithm) {
      case DOT11_CIPHER_ALGO_TKIP:
      case DOT11_CIPHER_ALGO_CCMP: {
        mode = 4;
        // 802.1X key management of WPA or of RSN (WPA2) is enterprise.
        bool enterprise = available->dot11DefaultAuthAlgorithm == DOT11_AUTH_ALGO_WPA ||
                          available->dot11DefaultAuthAlgorithm == DOT11_AUTH_ALGO_RSNA;
        err = KVAppendFormatted(nullptr, network, "%kC=%b", C("raEA"), enterprise ? 1 : 0);
        break;
      }
      case DOT11_CIPHER_ALGO_WEP: mode = 2; break;
      default: break;
    }
  }
  if (err == kNoErr) err = KVAppendFormatted(nullptr, network, "%kC=%i", C("raWM"), mode);
  // The profile name is empty when Windows has no stored profile for the network; the key is then
  // left out.
  if (err == kNoErr && available != nullptr && available->strProfileName[0] != 0) {
    std::u16string profile(available->strProfileName);
    // The length is in bytes, two for each UTF-16 unit: "Home" has 4 units and gives 8.
    KVOwned name(KVStringCreateWithBytes(nullptr, profile.data(), static_cast<int32_t>(profile.size() * 2),
                                         kKVStringEncodingUTF16LE, false));
    err = name.get() != nullptr ? KVAppendFormatted(nullptr, network, "%ks=%O", kWLANProfileNameKey, name.get())
                                : kNoMemoryErr;
  }
  return err;
}

// syWD, syFl and the DWDS values from the maker's vendor elements, and the
// raw elements.
int32_t AddElements(KVTypeRef network, const uint8_t *elements, size_t size) {
  int32_t err = kNoErr;
  uint8_t product = 0;
  uint16_t flags = 0;
  // The DWDS element is looked for only when the general element was found. The raw elements are
  // stored in either case, so a network of another maker still gets kWLANInfoElementsKey.
  if (ParseGeneralIE(elements, elements + size, &product, &flags) == kNoErr) {
    err = KVAppendFormatted(nullptr, network, "%kC=%i", C("syWD"), product);
    if (err == kNoErr && (flags & kGeneralIEFlagsBit)) {
      err = KVAppendFormatted(nullptr, network, "%kC=%i", C("syFl"), kFlagsValue);
    }
    uint8_t role = 0;
    uint32_t capabilities = 0;
    if (err == kNoErr && ParseDWDSIE(elements, elements + size, &role, &capabilities) == kNoErr) {
      // The cast matches the width that %lli reads from the variable arguments; a plain uint32_t
      // there would be read wrongly.
      err = KVAppendFormatted(nullptr, network, "%ks=%i%ks=%lli", kWLANDWDSRoleKey, role, kWLANDWDSCapabilitiesKey,
                              static_cast<long long>(capabilities));
    }
  }
  if (err == kNoErr) {
    err = KVAppendFormatted(nullptr, network, "%ks=%D", kWLANInfoElementsKey, elements, size);
  }
  return err;
}

// `listed` holds the names in the array.
int32_t AddNetwork(KVTypeRef array, const WLAN_BSS_ENTRY &entry, const WLAN_BSS_LIST *list,
                   const WLAN_AVAILABLE_NETWORK_LIST *networks, std::set<std::string> *listed) {
  std::string ssid = SSIDBytes(entry.dot11Ssid);
  // Hidden networks report an empty name. Access points of one network share a name, so the first
  // BSS in the list supplies the address, band and elements, and later ones are skipped without an
  // error.
  if (ssid.empty() || listed->count(ssid) != 0) return kNoErr;
  KVOwned name(KVStringCreateWithBytes(nullptr, ssid.data(), static_cast<int32_t>(ssid.size()),
                                       kKVStringEncodingUTF8, false));
  // A name that is no UTF-8 text cannot be shown or joined by name.
  if (name.get() == nullptr) return kNoErr;
  KVOwned network(KVDictionaryCreateStandard());
  if (network.get() == nullptr) return kNoMemoryErr;
  // Three characters for each byte, two digits and a separator or the final null: 18 for a
  // six-byte address.
  char bssid[3 * sizeof entry.dot11Bssid];
  MACAddressToText(entry.dot11Bssid, sizeof entry.dot11Bssid, bssid);
  // The frequency is in kHz: 2437000 becomes 2437 and gives band 2, while 5180000 becomes 5180 and
  // gives band 5.
  int band = entry.ulChCenterFrequency / 1000 <= k24GHzTopMHz ? 2 : 5;
  int32_t err = KVAppendFormatted(nullptr, network.get(), "%kC=%s%kC=%O%kC=%i", C("raMA"), bssid, C("raNm"),
                                  name.get(), C("raMd"), band);
  // Security comes from the available-network list, matched by name, because it holds the cipher
  // and authentication that the BSS entry lacks.
  if (err == kNoErr) err = AddSecurity(network.get(), FindNetwork(networks, ssid));
  // The elements lie inside the list's block.
  const auto *base = reinterpret_cast<const uint8_t *>(&entry);
  const auto *end = reinterpret_cast<const uint8_t *>(list) + list->dwTotalSize;
  size_t size = entry.ulIeSize;
  // ulIeOffset counts from the start of this entry. It is checked first, so that the subtraction
  // cannot wrap. With 1000 bytes left, an offset of 900 and a size of 200, only 100 remain, so the
  // size becomes 0 and the network is listed without elements.
  if (entry.ulIeOffset > static_cast<size_t>(end - base) || size > static_cast<size_t>(end - base) - entry.ulIeOffset)
    size = 0;
  if (err == kNoErr) err = AddElements(network.get(), base + entry.ulIeOffset, size);
  if (err == kNoErr) err = KVArrayAppendValue(array, network.get());
  // Recorded only after the append worked, so the set matches the array.
  if (err == kNoErr) listed->insert(ssid);
  return err;
}

}  // namespace

// Empties the array first, then joins two lists of the WLAN service: BSS entries for address, band
// and elements, available networks for security and profile. It starts no scan itself. After a
// failure partway the array keeps the networks added so far.
int32_t WLANClient::GetVisibleNetworks(KVTypeRef array) {
  if (array == nullptr) return kParamErr;
  KVArrayRemoveAllValues(array);
  WlanBlock<WLAN_BSS_LIST> bss;
  DWORD err = WlanGetNetworkBssList(handle_, &interface_, nullptr, dot11_BSS_type_infrastructure, FALSE, nullptr,
                                    &bss.block);
  if (err != 0) return static_cast<int32_t>(err);
  WlanBlock<WLAN_AVAILABLE_NETWORK_LIST> networks;
  err = WlanGetAvailableNetworkList(handle_, &interface_, 0, nullptr, &networks.block);
  if (err != 0) return static_cast<int32_t>(err);
  std::set<std::string> listed;
  for (DWORD i = 0; i < bss.block->dwNumberOfItems; ++i) {
    int32_t built = AddNetwork(array, bss.block->wlanBssEntries[i], bss.block, networks.block, &listed);
    // Skipped entries come back as kNoErr, so this stops for real failures such as lack of memory.
    if (built != kNoErr) return built;
  }
  return kNoErr;
}
