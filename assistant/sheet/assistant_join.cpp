// Joining a station's wireless network: the network this computer is on, the
// questions to the user (switch networks, the network password), and the
// join through the WLAN client's profiles or zero configuration's preferred
// list.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/alerts/alerts.h"
#include "app/host/page_host.h"
#include "app/progress/progress_dialog.h"
#include "app/strings/shared_resource_wrangler.h"
#include "assistant/pages/network_password_dialog.h"
#include "assistant/pages/radio_settings.h"
#include "assistant/sheet/wendock_assistant.h"
#include "assistant/wireless/wlan_client.h"
#include "assistant/wireless/wzc_client.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_data.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_owned.h"
#include "core/text/text_hex.h"
#include "platform/res/res_table_ids.h"
#include "platform/sync/sync_clock.h"
#include "platform/sync/sync_wait.h"
#include "station/model/base_station.h"
#include "station/settings/wireless_keys.h"

namespace {

using four_char_codes::C;

constexpr UINT IDS_WARNING = 329;
// Win32's ERROR_RETRY, treated here as "ask again" rather than as a failure: JoinNetworkWithWZC
// repeats its look-up of the current name on it, and WaitForNetworkWithWZC goes on to the wait
// instead of giving up.
constexpr DWORD kErrorRetry = 1237;
constexpr int kJoinRetries = 10;
constexpr DWORD kJoinRetryMs = 500;
constexpr int kVisibleRetries = 5;
constexpr DWORD kVisibleRetryMs = 100;
// Counts the attempts after the first one, so the current name is asked for at most six times with
// five pauses of 100 ms, about half a second in all.
constexpr int kCurrentNameRetries = 5;
constexpr DWORD kCurrentNameRetryMs = 100;
constexpr DWORD kSettleAfterJoinMs = 1000;
constexpr DWORD kWaitWithoutProgressForNetworkMs = 5000;
// The network wait asks the client every this many ticks of the dialog.
constexpr int kNetworkAskTicks = 10;
constexpr size_t kMaxKeyBytes = 32;

constexpr DWORD kKeyControlFlags = 3;
// The lowest LayoutKind at which JoinBaseStationNetwork considers WPA2.
constexpr int kLayoutWithWPA2 = 3;

// "%kC=%O" of the value at the radio path (or the property) when the record
// has one; the look-up's error otherwise.
int32_t CopySetting(BaseStation *record, KVTypeRef settings, uint32_t code, bool atRadioPath) {
  KVTypeRef value = nullptr;
  int32_t err = atRadioPath ? record->GetPropertyAtPath(AnyRadioPath(code).c_str(), &value, kModeCurrent)
                            : record->GetProperty(code, &value, kModeCurrent);
  // A look-up can succeed and still give no value; that becomes kNotFoundErr so that a null never
  // reaches the formatter.
  if (err == kNoErr && !value) err = kNotFoundErr;
  if (err != kNoErr) return err;
  return KVAppendFormatted(nullptr, settings, "%kC=%O", code, value);
}

// Any failure of CopySetting, not only an absent value, falls back to writing false under the same
// code, so an absent flag and a cleared one look alike in the dictionary.
int32_t CopyBoolSetting(BaseStation *record, KVTypeRef settings, uint32_t code) {
  if (CopySetting(record, settings, code, true) == kNoErr) return kNoErr;
  return KVAppendFormatted(nullptr, settings, "%kC=%b", code, 0);
}

// Compares what the scan shows with the record's raWM mode. Mode 0 needs a network without
// privacy, 1 and 2 need WEP with shared authentication, and 3 to 5 take TKIP or AES with either
// preshared-key kind, so a WPA2 network with AES fits mode 3 as well. A mode outside 0 to 5 counts
// as joinable.
bool IsVisibleNetworkJoinable(const WZCNetworkSettings &visible, int32_t mode) {
  if (mode == 0) return visible.privacy == kWZCPrivacyOff;
  if (mode == 1 || mode == 2) return visible.privacy == kWZCPrivacyWEP && visible.authenticationMode == kWZCAuthShared;
  if (mode >= 3 && mode <= 5) {
    return (visible.privacy == kWZCPrivacyTKIP || visible.privacy == kWZCPrivacyAES) &&
           (visible.authenticationMode == kWZCAuthWPAPSK || visible.authenticationMode == kWZCAuthWPA2PSK);
  }
  return true;
}

// State shared by WaitForNetworkWithWZC and its dialog callback; it lives on the waiting
// function's stack, which outlasts the dialog. A non-zero last means that the client's request
// still has to be repeated, and joined is the answer read once the dialog has closed.
struct NetworkWait {
  WendockAssistant *assistant;
  WZCClient *client;
  std::string name;
  int ticks = 0;
  bool joined = false;
  DWORD last = 0;
};

// The current name starts out as the wanted one because GetCurrentNetworkName leaves its argument
// alone and returns kNoErr when neither client is in use; that case therefore counts as being on
// the network.
bool IsOnNetwork(WendockAssistant *assistant, const std::string &name) {
  std::string current = name;
  return assistant->GetCurrentNetworkName(current) == kNoErr && current == name;
}

// Returns false to end the wait. Ticks 1 to 9 do nothing and tick 10 does the work: if the last
// request failed, it is only repeated there, and the network is first looked at on tick 20,
// provided the repeat gave 0.
bool KeepWaitingForNetwork(void *context) {
  auto *wait = static_cast<NetworkWait *>(context);
  if (++wait->ticks % kNetworkAskTicks != 0) return true;
  if (wait->last != 0) {
    wait->last = wait->client->MakeConnectedNetworkFirst(CString(wait->name.c_str()));
    return true;
  }
  wait->joined = IsOnNetwork(wait->assistant, wait->name);
  return !wait->joined;
}

}  // namespace

bool SwitchNetworksPrompt() {
  CString title;
  title.LoadString(IDS_WARNING);
  CString message;
  message.Format(u"%s %s", LocalizedText(kGeneralTextsTable, "SwitchNetworksPrompt").GetString(),
                 LocalizedText(kGeneralTextsTable, "SwitchNetworksMore").GetString());
  return AlertWithText(title, message, true, false) == IDOK;
}

// Only the name (raNm) is required: without it nothing is handed out and *out stays as it was.
// Failures from raMA to syWD are dropped, which leaves the key out or, for raCl and raEA, writes
// false. The result for syFl is returned, but *out is set all the same, so a caller must take
// ownership of the dictionary before it looks at the error.
int32_t BuildNetworkSettings(BaseStation *record, KVTypeRef *out) {
  if (!out || !record) return kParamErr;
  KVOwned settings(KVDictionaryCreateStandard());
  if (!settings.get()) return kNoMemoryErr;
  if (int32_t err = CopySetting(record, settings.get(), C("raNm"), true); err != kNoErr) return err;
  CopySetting(record, settings.get(), C("raMA"), false);
  CopySetting(record, settings.get(), C("raMd"), true);
  CopyBoolSetting(record, settings.get(), C("raCl"));
  CopySetting(record, settings.get(), C("raWM"), true);
  CopyBoolSetting(record, settings.get(), C("raEA"));
  CopySetting(record, settings.get(), C("raCr"), true);
  CopySetting(record, settings.get(), C("raWE"), true);
  CopySetting(record, settings.get(), C("syWD"), false);
  int32_t err = CopySetting(record, settings.get(), C("syFl"), false);
  *out = settings.release();
  return err;
}

// The name changes only on success. With neither client in use the result is kNoErr and the name
// is untouched, so callers that need to notice this must choose the starting value with care. On
// the WLAN path the connected flag is not passed on; GetJoinedBaseStationMAC and the join ask the
// client directly where it matters.
int32_t WendockAssistant::GetCurrentNetworkName(std::string &name) {
  EnsureWirelessSupport();
  if (usingWlanApi_) {
    bool connected = false;
    std::string ssid, bssid;
    int32_t err = wlanClient_->GetCurrentConnection(&connected, &ssid, &bssid);
    if (err == kNoErr) name = ssid;
    return err;
  }
  if (usingWzc_) {
    CString ssid(name.c_str());
    DWORD err = wzcClient_->GetCurrentSSID(ssid);
    if (err == 0) name = ssid.ToUtf8();
    return static_cast<int32_t>(err);
  }
  return kNoErr;
}

// The WLAN client reports the address itself. Zero configuration gives just a name here, so the
// address comes from the scan record found under that name and depends on the scan having seen the
// station. Every failure is reported as kNotJoinedErr.
int32_t WendockAssistant::GetJoinedBaseStationMAC(uint8_t mac[6]) {
  EnsureWirelessSupport();
  std::string macText;
  if (usingWlanApi_) {
    bool connected = false;
    std::string ssid;
    if (wlanClient_->GetCurrentConnection(&connected, &ssid, &macText) != kNoErr || !connected) return kNotJoinedErr;
  } else if (usingWzc_) {
    std::string name;
    if (GetCurrentNetworkName(name) != kNoErr) return kNotJoinedErr;
    BaseStation *record = name.empty() ? nullptr : FindScanRecordByName(name);
    if (!record || record->GetStringProperty(C("raMA"), &macText, kModeCurrent) != kNoErr) return kNotJoinedErr;
  } else {
    return kNotJoinedErr;
  }
  // Parsed into a local array first, so the caller's bytes are not touched when the text is no
  // valid address.
  uint8_t parsed[6];
  if (TextToMACAddress(macText.c_str(), macText.size(), 6, parsed) != kNoErr) return kNotJoinedErr;
  std::memcpy(mac, parsed, sizeof parsed);
  return kNoErr;
}

// The password changes only on OK. An empty entry also returns true, which is why
// JoinNetworkWithWZC tests for it separately.
bool WendockAssistant::AskNetworkPassword(const std::string &networkName, std::string &password,
                                          int32_t securityType) {
  CNetworkPasswordDlg dialog(CString(networkName.c_str()), SecurityModeFromWirelessSecurityType(securityType),
                             host ? host->HostWindow() : nullptr);
  if (dialog.DoModal() != IDOK) return false;
  password = dialog.password.ToUtf8();
  return true;
}

// Prepares the join without waiting for a connection. The WLAN path installs a profile; the zero
// configuration path fills in a network record, starting from the visible network when there is
// one, and adds it to the preferred list. JoinNetworkOfBaseStation does the waiting.
int32_t WendockAssistant::JoinBaseStationNetwork(BaseStation *station) {
  EnsureWirelessSupport();
  if (!station) return kParamErr;
  if (usingWlanApi_) {
    KVTypeRef settings = nullptr;
    int32_t err = BuildNetworkSettings(station, &settings);
    KVOwned owned(settings);
    return err == kNoErr ? wlanClient_->InstallProfile(settings, true) : err;
  }
  if (!usingWzc_) return kNoErr;
  std::string name;
  if (station->GetStringAtPath(AnyRadioPath(C("raNm")).c_str(), &name, kModeCurrent) != kNoErr) return kNoErr;
  const CString ssid(name.c_str());
  WZCNetworkSettings *found = nullptr;
  if (DWORD err = FindVisibleNetworkWithRetry(ssid, kJoinRetries, kJoinRetryMs, &found); err != 0) {
    delete found;
    return static_cast<int32_t>(err);
  }
  std::unique_ptr<WZCNetworkSettings> settings(found);
  // No error and no record means that the network was not found among the visible ones. A zeroed
  // record is then started from the station's raMA address, so that the network can be preferred
  // all the same.
  if (!settings) {
    std::string macText;
    if (station->GetStringProperty(C("raMA"), &macText, kModeCurrent) != kNoErr) return kNoErr;
    settings.reset(new (std::nothrow) WZCNetworkSettings{});
    if (!settings) return kNoMemoryErr;
    TextToMACAddress(macText.c_str(), macText.size(), 6, settings->macAddress);
    settings->infrastructureMode = kWZCInfrastructure;
  }
  settings->length = kWZCNetworkSettingsSize;
  const std::u16string wide = Utf8ToUtf16(name);
  // Cleared first because the record may come from the scan: a shorter name would otherwise keep
  // the tail of the old one. The copy is cut at kWZCSSIDCharacters, and the multiplication turns
  // characters into bytes.
  std::memset(settings->ssid, 0, sizeof settings->ssid);
  std::memcpy(settings->ssid, wide.data(), std::min(wide.size(), kWZCSSIDCharacters) * sizeof(WCHAR));
  int32_t mode = 0;
  if (station->GetIntAtPath(AnyRadioPath(C("raWM")).c_str(), &mode, kModeCurrent) != kNoErr) return kNoErr;
  std::string password;
  station->GetStringAtPath(AnyRadioPath(C("raCr")).c_str(), &password, kModeCurrent);
  std::vector<uint8_t> key;
  if (mode == 0) {
    settings->privacy = kWZCPrivacyOff;
    settings->authenticationMode = kWZCAuthOpen;
    settings->controlFlags = 0;
  } else if (mode == 1 || mode == 2) {
    settings->privacy = kWZCPrivacyWEP;
    settings->authenticationMode = kWZCAuthShared;
    KVTypeRef wepKey = nullptr;
    // Stored key bytes win over the password text; a key is derived from the text only when raWE
    // is absent or empty.
    if (station->GetPropertyAtPath(AnyRadioPath(C("raWE")).c_str(), &wepKey, kModeCurrent) == kNoErr && wepKey &&
        KVDataGetLength(wepKey) > 0) {
      const uint8_t *bytes = KVDataGetBytePtr(wepKey);
      key.assign(bytes, bytes + KVDataGetLength(wepKey));
    } else if (!password.empty()) {
      WEPKeyFromText(password.c_str(), mode, &key, false);
    }
  } else if (mode <= 5) {
    // Mode 3 stays with WPA and TKIP. Modes 4 and 5 get WPA2 with AES only if both the layout and
    // the client allow it: mode 5 on layout 2 ends up with TKIP and WPAPSK.
    const bool wpa2 = mode != 3 && wzcClient_->LayoutKind() >= kLayoutWithWPA2 && wzcClient_->SupportsWPA2WithAES();
    settings->privacy = wpa2 ? kWZCPrivacyAES : kWZCPrivacyTKIP;
    settings->authenticationMode = wpa2 ? kWZCAuthWPA2PSK : kWZCAuthWPAPSK;
    if (!password.empty()) station->MakeWPAKey(AnyRadioPath(C("raCr")).c_str(), password.c_str(), &key, nullptr);
  }
  if (mode != 0) {
    // Every mode but 0 needs a key. A mode above 5 matched no branch, so its key is still empty
    // and it ends here. The upper bound must be tested before the copy into keyMaterial: 32 bytes
    // pass, 33 are refused rather than cut.
    if (key.empty() || key.size() > kMaxKeyBytes) return kParamErr;
    settings->controlFlags = kKeyControlFlags;
    settings->keyIndex = 0;
    settings->keyLength = static_cast<DWORD>(key.size());
    std::memcpy(settings->keyMaterial, key.data(), key.size());
  }
  return static_cast<int32_t>(AddPreferredNetworkWithRetry(ssid, kJoinRetries, kJoinRetryMs, *settings));
}

// Settles whether a join is needed and whether the user must give a password, then leaves the work
// to JoinBaseStationNetwork. Being on the network already gives kNoErr at once; otherwise kNoErr
// doesn't prove a connection, and the caller still has to wait for one.
int32_t WendockAssistant::JoinNetworkWithWZC(BaseStation *record, bool useRecordPassword, bool noSwitchQuestion) {
  EnsureWirelessSupport();
  if (!record) return kNotJoinedErr;
  std::string name;
  record->GetStringAtPath(AnyRadioPath(C("raNm")).c_str(), &name, kModeCurrent);
  std::string current;
  int32_t err = GetCurrentNetworkName(current);
  for (int retries = kCurrentNameRetries; err == static_cast<int32_t>(kErrorRetry) && retries > 0; --retries) {
    Sleep(kCurrentNameRetryMs);
    err = GetCurrentNetworkName(current);
  }
  // The question is asked only when the current name could be read; if it could not, the join goes
  // on without asking.
  if (!name.empty() && err == kNoErr) {
    if (current == name) return kNoErr;
    if (!noSwitchQuestion && !SwitchNetworksPrompt()) return kCanceledErr;
  }
  WZCNetworkSettings *found = nullptr;
  DWORD visibleErr = FindVisibleNetworkWithRetry(CString(name.c_str()), kVisibleRetries, kVisibleRetryMs, &found);
  // Takes ownership before the error is tested, so the record is freed on the early return too.
  std::unique_ptr<WZCNetworkSettings> visible(found);
  if (visibleErr != 0) return static_cast<int32_t>(visibleErr);
  int32_t mode = 0;
  record->GetIntAtPath(AnyRadioPath(C("raWM")).c_str(), &mode, kModeCurrent);
  bool ask;
  if (visible) {
    ask = !IsVisibleNetworkJoinable(*visible, mode);
  } else {
    std::string password;
    record->GetStringAtPath(AnyRadioPath(C("raCr")).c_str(), &password, kModeCurrent);
    // An open network needs no password. A secured one is asked about unless the caller accepts
    // the record's password and there is one: mode 5 with useRecordPassword and a stored password
    // asks nothing.
    ask = mode != 0 && !(useRecordPassword && !password.empty());
  }
  if (ask) {
    std::string password;
    if (!AskNetworkPassword(name, password, mode) || password.empty()) return kNetworkPasswordCancelledErr;
    // JoinBaseStationNetwork takes the password from the record, not from an argument, so it has
    // to be stored before that call.
    if (int32_t stored = record->SetStringAtPath(AnyRadioPath(C("raCr")).c_str(), password.c_str(), kModeCurrent);
        stored != kNoErr)
      return stored;
  }
  return JoinBaseStationNetwork(record);
}

// What true means depends on the start: if the computer is on the network already, that a station
// was seen in the renewed scan; otherwise, that the dialog's callback found the computer on the
// network.
bool WendockAssistant::WaitForNetworkWithWZC(const std::string &name, CWnd *parent, bool showProgress) {
  EnsureWirelessSupport();
  // Taken before the scan is refreshed, so that sightings from before this call do not count.
  const uint64_t since = SyncClock_Now();
  if (IsOnNetwork(this, name)) {
    RefreshWirelessScan();
    Sleep(kSettleAfterJoinMs);
    return AnyStationSeenSince(since);
  }
  DWORD last = wzcClient_->MakeConnectedNetworkFirst(CString(name.c_str()));
  if (last != 0 && last != kErrorRetry) return false;
  if (!showProgress) {
    Sleep(kWaitWithoutProgressForNetworkMs);
    return false;
  }
  NetworkWait wait{this, wzcClient_.get(), name};
  wait.last = last;
  ProgressDialog dialog(CString(name.c_str()), kProgressJoiningNetwork, parent, KeepWaitingForNetwork, &wait);
  dialog.DoModal();
  return wait.joined;
}

// With zero configuration, the request is made first and a dialog with a polling callback follows.
// With the WLAN client, a usable profile is found or installed, the connection is started, and the
// result is checked after the dialog. Password answers are written into the record, so the
// caller's object may change.
int32_t WendockAssistant::JoinNetworkOfBaseStation(BaseStation *record, CWnd *parent, bool noSwitchQuestion) {
  EnsureWirelessSupport();
  if (!record) return kConnectionClosedErr;
  std::string name;
  if (usingWzc_) {
    if (int32_t err = JoinNetworkWithWZC(record, true, noSwitchQuestion); err != kNoErr) return err;
    if (int32_t err = record->GetStringAtPath(AnyRadioPath(C("raNm")).c_str(), &name, kModeCurrent); err != kNoErr)
      return err;
    return WaitForNetworkWithWZC(name, parent, true) ? kNoErr : kConnectionClosedErr;
  }
  if (!usingWlanApi_) return kConnectionClosedErr;
  if (record->GetStringAtPath(AnyRadioPath(C("raNm")).c_str(), &name, kModeCurrent) != kNoErr) {
    return kConnectionClosedErr;
  }
  // A usable profile spares both the password question and the installation; the check against the
  // networks below can still withdraw it.
  bool profileOK = wlanClient_->FindProfile(name, nullptr) == kNoErr;
  bool connected = false;
  std::string ssid, bssid;
  if (!noSwitchQuestion) {
    if (wlanClient_->GetCurrentConnection(&connected, &ssid, &bssid) == kNoErr && connected && ssid != name &&
        !SwitchNetworksPrompt()) {
      return kCanceledErr;
    }
    if (profileOK && wlanClient_->CheckProfileAgainstNetworks(name) != kNoErr) profileOK = false;
  }
  int32_t mode = 0;
  if (record->GetIntAtPath(AnyRadioPath(C("raWM")).c_str(), &mode, kModeCurrent) != kNoErr) return kConnectionClosedErr;
  if (!profileOK && mode != 0) {
    std::string password;
    if (!AskNetworkPassword(name, password, mode)) return kCanceledErr;
    if (record->SetStringAtPath(AnyRadioPath(C("bsSK")).c_str(), password.c_str(), kModeCurrent) != kNoErr) {
      return kConnectionClosedErr;
    }
  }
  KVTypeRef made = nullptr;
  int32_t err = BuildNetworkSettings(record, &made);
  KVOwned settings(made);
  if (err != kNoErr || !settings.get()) return err != kNoErr ? err : kConnectionClosedErr;
  if (!profileOK) {
    if (err = wlanClient_->InstallProfile(settings.get(), true); err != kNoErr) return err;
  }
  CWnd *owner = parent ? parent : this;
  ProgressDialog dialog(CString(name.c_str()), kProgressJoiningNetwork, owner, nullptr, nullptr);
  // Points at a dialog on this stack frame, so it must be reset before the function returns; that
  // happens whether or not Connect succeeded.
  progress = &dialog;
  err = wlanClient_->Connect(owner->GetSafeHwnd(), settings.get(), true);
  if (err == kNoErr) dialog.DoModal();
  progress = nullptr;
  if (err != kNoErr) return err;
  if (dialog.WasCancelled()) return kCanceledErr;
  // The dialog closing does not prove a connection, so the client is asked again. Being connected
  // to another network counts as a failure.
  if (err = wlanClient_->GetCurrentConnection(&connected, &ssid, &bssid); err != kNoErr) return err;
  return connected && ssid == name ? kNoErr : kConnectionClosedErr;
}

int32_t WendockAssistant::RejoinAndWaitForBaseStation(BaseStation *station, CWnd *parent, bool showProgress,
                                                      int joinOptions) {
  // Without a wireless interface (or a client) there is nothing to rejoin:
  // the station is only waited for.
  if (station && HasWirelessInterface()) {
    // The join may write a password into the record it is given, so it gets a copy. Any non-zero
    // joinOptions suppresses the question about switching networks.
    BaseStation copy(*station);
    int32_t err = JoinNetworkOfBaseStation(&copy, parent, joinOptions != 0);
    // A disabled wireless service is handled like an absent interface: the station is still waited
    // for.
    if (err != kNoErr && err != kWirelessServiceDisabledErr) return err;
  }
  return WaitForBaseStation(station, parent, showProgress);
}
