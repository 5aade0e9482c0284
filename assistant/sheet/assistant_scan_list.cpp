// The scan list: the wireless networks of the last scan as station records
// the assistant owns, made from the WLAN client's network dictionaries or the
// zero-configuration client's visible networks.
#include <cstring>
#include <set>
#include <string>

#include "app/progress/progress_dialog.h"
#include "assistant/pages/radio_settings.h"
#include "assistant/sheet/wendock_assistant.h"
#include "assistant/sheet/wireless_answers.h"
#include "assistant/wireless/wlan_client.h"
#include "assistant/wireless/wzc_client.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_owned.h"
#include "core/text/text_hex.h"
#include "platform/sync/sync_wait.h"
#include "station/model/base_station.h"

namespace {

using four_char_codes::C;

constexpr DWORD kErrorRetry = 1237;
// One call and up to ten more, 500 ms apart: RefreshWirelessScan can hold its caller for about
// five seconds of sleep.
constexpr int kRefreshRetries = 10;
constexpr DWORD kRefreshRetryMs = 500;
// The scan callback asks the client every this many ticks of the dialog.
constexpr int kScanAskTicks = 10;
constexpr char16_t kUnconfiguredPrefix[] = u"Corva Network ";
constexpr size_t kUnconfiguredSuffixLength = 6;
constexpr int16_t k5GHzBand = 5;

// The value of code in the dictionary stored at the radio path (or as a
// property) of the record, as read from a device.
int32_t CopyValue(KVTypeRef dictionary, uint32_t code, BaseStation *record, bool atRadioPath) {
  KVTypeRef value = nullptr;
  int32_t err = KVExtractFormatted(dictionary, &value, "%kC:obj", code);
  if (err != kNoErr) return err;
  // Takes charge of the extracted reference, so it is released whichever of the two setters runs
  // and whether or not it fails.
  KVOwned owned(value);
  return atRadioPath ? record->SetPropertyAtPath(AnyRadioPath(code).c_str(), value, kModeDevice)
                     : record->SetProperty(code, value, kModeDevice);
}

// What the scan list stores for an entry's security: mode goes to raWM and enterprise to raEA.
struct SecurityOfEntry {
  int32_t mode;
  bool enterprise;
};

// Only WPA2 looks at the cipher: WPA2 with a shared key gives {5, false} with AES and {4, false}
// with another cipher. Shared authentication is mode 2 whatever the cipher; an authentication mode
// not listed is 2 with WEP and 0 without.
SecurityOfEntry SecurityOf(const VisibleNetwork &entry) {
  const int32_t wpa2 = entry.privacy == kWZCPrivacyAES ? 5 : 4;
  switch (entry.authenticationMode) {
    case kWZCAuthWPA: return {3, true};
    case kWZCAuthWPAPSK: return {3, false};
    case kWZCAuthWPA2: return {wpa2, true};
    case kWZCAuthWPA2PSK: return {wpa2, false};
    case kWZCAuthShared: return {2, false};
    default: return {entry.privacy == kWZCPrivacyWEP ? 2 : 0, false};
  }
}

// The name an unconfigured station advertises: the prefix and six characters.
bool IsUnconfiguredName(const std::u16string &ssid) {
  const std::u16string prefix(kUnconfiguredPrefix);
  // The prefix has 14 characters, so the name must have exactly 20. The last six are not looked
  // at: "Corva Network 1a2b3c" matches, and one character more or less does not.
  return ssid.size() == prefix.size() + kUnconfiguredSuffixLength && ssid.compare(0, prefix.size(), prefix) == 0;
}

// A record whose flags cannot be read counts as configured.
bool HasUnconfiguredFlag(BaseStation *record) {
  int32_t flags = 0;
  return record->GetIntProperty(C("syFl"), &flags, kModeCurrent) == kNoErr && (flags & kUnconfiguredFlag) != 0;
}

// Carried from tick to tick of the scanning dialog. last starts as an error because KeepScanning
// asks nothing more once it is 0.
struct ScanWait {
  WendockAssistant *assistant;
  WZCClient *client;
  int ticks = 0;
  DWORD last = kErrorRetry;
};

// True keeps the dialog waiting. The client is asked on ticks 10, 20, 30 and so on, and a failed
// ask simply waits for the next turn. On success the list is loaded before false is returned, so
// it is ready when the dialog ends.
bool KeepScanning(void *context) {
  auto *wait = static_cast<ScanWait *>(context);
  if (++wait->ticks % kScanAskTicks != 0 || wait->last == 0) return true;
  VisibleNetwork *entries = nullptr;
  DWORD count = 0;
  wait->last = wait->client->GetVisibleNetworks(&entries, &count);
  if (wait->last != 0) return true;
  wait->assistant->LoadScanListFromWZC(entries, count);
  return false;
}

}  // namespace

// Name, MAC, band and security mode are required: the first one missing gives its error and leaves
// out untouched. The three values copied after the check are optional, and their errors are
// ignored.
int32_t ScanRecordFromDictionary(KVTypeRef dictionary, std::unique_ptr<BaseStation> *out) {
  if (!dictionary || !out) return kParamErr;
  auto record = std::make_unique<BaseStation>();
  int32_t err = CopyValue(dictionary, C("raNm"), record.get(), true);
  if (err == kNoErr) err = CopyValue(dictionary, C("raMA"), record.get(), false);
  // The identifier is read back from the MAC property stored one step earlier, so these two steps
  // must keep their order.
  if (err == kNoErr) err = record->GetStringProperty(C("raMA"), &record->identifier, kModeDevice);
  if (err == kNoErr) err = CopyValue(dictionary, C("raMd"), record.get(), true);
  if (err == kNoErr) err = CopyValue(dictionary, C("raWM"), record.get(), true);
  if (err != kNoErr) return err;
  CopyValue(dictionary, C("raEA"), record.get(), true);
  CopyValue(dictionary, C("syWD"), record.get(), false);
  CopyValue(dictionary, C("syFl"), record.get(), false);
  *out = std::move(record);
  return kNoErr;
}

// Destroys the records, and with them every raw pointer that the find and list methods below have
// handed out.
void WendockAssistant::ClearScanList() { scanList_.clear(); }

// Replaces the whole list. Null networks leave it empty.
void WendockAssistant::LoadScanListFromWLAN(KVTypeRef networks) {
  ClearScanList();
  const int32_t count = networks ? KVArrayGetCount(networks) : 0;
  for (int32_t i = 0; i < count; ++i) {
    std::unique_ptr<BaseStation> record;
    if (ScanRecordFromDictionary(KVArrayGetValueAtIndex(networks, i), &record) != kNoErr) return;
    scanList_.push_back(std::move(record));
  }
}

// Merges instead of replacing: an entry whose MAC is already listed updates that record in place,
// others are appended. A caller who wants a fresh list clears it first, as ScanWirelessNetworks
// does.
void WendockAssistant::LoadScanListFromWZC(const VisibleNetwork *entries, DWORD count) {
  for (DWORD i = 0; entries && i < count; ++i) {
    const VisibleNetwork &entry = entries[i];
    const std::u16string ssid(entry.ssid);
    // Only infrastructure networks that show a name are listed.
    if (entry.infrastructureMode != kWZCInfrastructure || ssid.empty()) continue;
    // Owns a record only while it is new. For one found by MAC it stays null, which keeps the push
    // at the end of the loop from listing the record twice.
    std::unique_ptr<BaseStation> made;
    BaseStation *record = FindScanRecordByMAC(entry.bssid);
    if (!record) {
      // Room for six pairs of hex digits, five separators and the terminating zero.
      char text[18];
      made = std::make_unique<BaseStation>();
      made->identifier = MACAddressToText(entry.bssid, sizeof entry.bssid, text);
      made->SetStringProperty(C("raMA"), text, kModeDevice);
      record = made.get();
    }
    record->SetStringAtPath(AnyRadioPath(C("raNm")).c_str(), Utf16ToUtf8(ssid).c_str(), kModeDevice);
    record->SetInt16AtPath(AnyRadioPath(C("raMd")).c_str(), static_cast<int16_t>(entry.band), kModeDevice);
    const SecurityOfEntry security = SecurityOf(entry);
    record->SetIntAtPath(AnyRadioPath(C("raWM")).c_str(), security.mode, kModeDevice);
    record->SetBoolAtPath(AnyRadioPath(C("raEA")).c_str(), security.enterprise, kModeDevice);
    // The name alone is not enough: a protected network called like an unconfigured station is not
    // flagged. The flag is added to the flags already there, so the other bits survive.
    if (security.mode == 0 && IsUnconfiguredName(ssid)) {
      int32_t flags = 0;
      record->GetIntProperty(C("syFl"), &flags, kModeCurrent);
      record->SetIntProperty(C("syFl"), flags | kUnconfiguredFlag, kModeDevice);
    }
    if (made) scanList_.push_back(std::move(made));
  }
}

// Compares six parsed bytes, not text, so the way the stored address is written does not matter.
// The record stays owned by the list.
BaseStation *WendockAssistant::FindScanRecordByMAC(const uint8_t mac[6]) {
  for (const std::unique_ptr<BaseStation> &record : scanList_) {
    std::string text;
    uint8_t bytes[6];
    if (!record || record->GetStringProperty(C("raMA"), &text, kModeCurrent) != kNoErr) return nullptr;
    if (TextToMACAddress(text.c_str(), text.size(), 6, bytes) == kNoErr && std::memcmp(bytes, mac, 6) == 0) {
      return record.get();
    }
  }
  return nullptr;
}

// An exact, case-sensitive match. Where several stations share a name, the first in list order is
// returned.
BaseStation *WendockAssistant::FindScanRecordByName(const std::string &name) {
  const std::string path = AnyRadioPath(C("raNm"));
  for (const std::unique_ptr<BaseStation> &record : scanList_) {
    std::string recordName;
    if (!record || record->GetStringAtPath(path.c_str(), &recordName, kModeCurrent) != kNoErr) return nullptr;
    if (recordName == name) return record.get();
  }
  return nullptr;
}

// Gives one entry per station, so a name shared by two stations appears twice, unlike in
// ListScannedNetworks. The pointers are borrowed from the scan list and last until it is cleared.
void WendockAssistant::ListScannedBaseStations(bool onlyUnconfigured, std::vector<BaseStation *> &out,
                                               const uint8_t *skipMAC) {
  out.clear();
  const std::string path = AnyRadioPath(C("raNm"));
  for (const std::unique_ptr<BaseStation> &record : scanList_) {
    std::string name, macText;
    if (!record || record->GetStringAtPath(path.c_str(), &name, kModeCurrent) != kNoErr) return;
    if (name.empty()) continue;
    // Leaves out one station, known by its MAC. A record whose address text does not parse cannot
    // match and stays in.
    if (skipMAC) {
      uint8_t mac[6];
      if (record->GetStringProperty(C("raMA"), &macText, kModeCurrent) != kNoErr) return;
      if (TextToMACAddress(macText.c_str(), macText.size(), 6, mac) == kNoErr && std::memcmp(mac, skipMAC, 6) == 0)
        continue;
    }
    if (onlyUnconfigured && !HasUnconfiguredFlag(record.get())) continue;
    out.push_back(record.get());
  }
}

// Gives one entry per network name, the first record that passes the filters. The pointers are
// borrowed from the scan list.
void WendockAssistant::ListScannedNetworks(std::vector<BaseStation *> &out, bool onlyUnconfigured,
                                           bool skip5GHz) {
  out.clear();
  std::set<std::string> listed;
  const std::string namePath = AnyRadioPath(C("raNm"));
  const std::string bandPath = AnyRadioPath(C("raMd"));
  for (const std::unique_ptr<BaseStation> &record : scanList_) {
    std::string name;
    if (!record || record->GetStringAtPath(namePath.c_str(), &name, kModeCurrent) != kNoErr) return;
    if (name.empty() || listed.count(name) != 0) continue;
    int16_t band = 0;
    // A record is dropped only when its band was read and is 5; an unreadable band does not hide a
    // network.
    if (skip5GHz && record->GetInt16AtPath(bandPath.c_str(), &band, kModeCurrent) == kNoErr && band == k5GHzBand)
      continue;
    if (onlyUnconfigured && !HasUnconfiguredFlag(record.get())) continue;
    // Noted only after the filters. With skip5GHz, a name seen first on band 5 and then on another
    // band is still listed, through the second record; noting it earlier would lose the network.
    listed.insert(name);
    out.push_back(record.get());
  }
}

// With the WLAN client this also reloads the scan list. With zero configuration it only asks for a
// new scan, and false means that the request failed; the list is left for ScanWirelessNetworks to
// fill. Without either client it returns true.
bool WendockAssistant::RefreshWirelessScan() {
  EnsureWirelessSupport();
  if (usingWlanApi_) {
    // The array is created once and reused by later scans.
    if (!wlanScanResults_) wlanScanResults_ = KVArrayCreateStandard();
    if (wlanScanResults_) wlanClient_->GetVisibleNetworks(wlanScanResults_);
    LoadScanListFromWLAN(wlanScanResults_);
    return true;
  }
  if (!usingWzc_) return true;
  DWORD err = wzcClient_->Refresh();
  for (int retries = kRefreshRetries; err == kErrorRetry && retries > 0; --retries) {
    Sleep(kRefreshRetryMs);
    err = wzcClient_->Refresh();
  }
  return err == 0;
}

// Set answers come first, then the WLAN client, then zero configuration. showProgress and parent
// matter only for the last, where the results are waited for in a dialog.
void WendockAssistant::ScanWirelessNetworks(bool showProgress, CWnd *parent) {
  EnsureWirelessSupport();
  if (wirelessAnswers_) {
    wirelessAnswers_->ScanWirelessNetworks();
    return;
  }
  if (usingWlanApi_) {
    RefreshWirelessScan();
    return;
  }
  if (!usingWzc_) return;
  // LoadScanListFromWZC merges, so networks of the previous scan would stay listed without this.
  ClearScanList();
  if (showProgress) {
    // On the stack, which is enough: the callback uses it only while DoModal below is running.
    ScanWait wait{this, wzcClient_.get()};
    ProgressDialog dialog(CString(), kProgressScanning, parent, KeepScanning, &wait);
    dialog.DoModal();
    return;
  }
  // Without a dialog the client is asked just once, and a failure leaves the list empty.
  VisibleNetwork *entries = nullptr;
  DWORD count = 0;
  if (wzcClient_->GetVisibleNetworks(&entries, &count) == 0) LoadScanListFromWZC(entries, count);
}
