// The wireless sub-page's handlers: the popups' changes and their side
// effects, the network list of the name combo box and the mini assistants.
#include <cstdlib>
#include <memory>
#include <string>

#include "app/alerts/alerts.h"
#include "assistant/mini/mini_assistant.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_array.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_format_extractor.h"
#include "manual/wendock/channel_texts.h"
#include "manual/wendock/wendock_page.h"
#include "manual/wendock/wireless_sub_page.h"
#include "station/handle/base_station_handle.h"
#include "station/model/base_station.h"
#include "station/model/key_paths.h"
#include "station/session/base_station_config_win.h"
#include "station/settings/scan_records.h"
#include "station/settings/wireless_keys.h"

namespace {

using four_char_codes::C;

constexpr UINT IDS_WARNING = 329;
constexpr UINT IDS_NO_WPA2 = 421;
// raWM of WPA networks, which with raEA set ask for an Enterprise login.
constexpr int32_t kFirstWPAType = 3;
constexpr int32_t kLastWPAType = 8;
constexpr int32_t kRadioModeNOnly5GHz = 8;
constexpr int32_t kBand5GHz = 5;

std::string AllRadios(uint32_t code) {
  std::string path;
  MakeRadioKeyPath(&path, kEveryRadio, code);
  return path;
}

bool IsWEP(int32_t security) { return security == kSecurityModeWEP40 || security == kSecurityModeWEP128; }
// Covers 4 to 7 and leaves out the transitional mode (8), unlike the wpa test in Validate, which
// includes it.
bool IsWPAPersonal(int32_t security) { return security >= kSecurityModeWPA && security <= kSecurityModeWPA2; }

// A change that crosses between WEP and WPA passwords empties the password.
bool CrossesPasswordKinds(int32_t from, int32_t to) {
  // WPA2 (7) to WEP 128 (3) empties the password, and so does WPA2 to the transitional mode (8).
  // WEP to transitional keeps it, as that password doubles as a WEP key, and a change from or to
  // no security never counts as crossing.
  return (IsWEP(from) && IsWPAPersonal(to)) || (IsWPAPersonal(from) && (IsWEP(to) || to == kSecurityModeTSN));
}

// The security a popup offers in place of one unfit for 802.11n only (whose
// list has no WEP, transitional network included).
int32_t SecurityForNOnly(int32_t security) {
  // The result is stable: applied again it stays the same, so OnRadioModeChanged can compare input
  // and output to see whether a change is needed. Transitional (8) gives none (1), WPA/WPA2 (5)
  // gives WPA2 (7), and -1 for a missing popup comes back as -1.
  if (IsWEP(security) || security == kSecurityModeTSN) return kSecurityModeNone;
  if (security == kSecurityModeWPAWPA2) return kSecurityModeWPA2;
  if (security == kSecurityModeWPAWPA2Enterprise) return kSecurityModeWPA2Enterprise;
  return security;
}

std::string Trimmed(const std::string &text) {
  size_t first = text.find_first_not_of(' ');
  // A name of spaces alone becomes empty, which OfferNetwork then refuses.
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool IsFrom(const WDLayoutManager &layout, uint32_t code, LPARAM lParam) {
  CWnd *control = layout.FindControlForCode(code);
  // WM_COMMAND carries the sender's window handle in lParam, so the control is recognised by its
  // handle and its setting code, without a fixed dialog id.
  return control && control->GetSafeHwnd() == reinterpret_cast<HWND>(lParam);
}

// The buttons that open an assistant or another tab: a click on one edits
// nothing on this page.
bool OpensElsewhere(UINT id) {
  return id == IDC_WIRELESS_OPTIONS || id == IDC_EDIT_CHANNELS || id == IDC_CONFIGURE_RADIUS;
}

}  // namespace

BOOL WirelessSubPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT notification = HIWORD(wParam);
  UINT id = LOWORD(wParam);
  // Noted before any handler runs, because StoreSettings writes nothing while userEdited is clear.
  if (!OpensElsewhere(id)) NoteUserEdit(wParam, lParam);
  auto from = [this, lParam](uint32_t code) { return IsFrom(layoutManager, code, lParam); };
  // Each handler may rebuild the rows, the sender among them.
  if (notification == CBN_DROPDOWN) {
    for (uint32_t code : {C("bsNM"), C("bsSM"), C("bs8M")}) {
      if (from(code)) layoutManager.RefreshPopupChoices(code);
    }
    if (from(C("bsRC"))) {
      layoutManager.RefreshPopupChoices(C("bsRC"));
      // Remembered after the refresh, as the list opens, so that OnChannelChanged can tell a new
      // channel from the same one picked again.
      channelBeforeEdit = PopupValue(C("bsRC"));
    } else if (from(C("raNm"))) {
      FillNetworkList();
    }
    return TRUE;
  }
  if (notification == CBN_SELCHANGE) {
    if (from(C("bsNM"))) OnNetworkModeChanged();
    else if (from(C("bsSM"))) OnSecurityModeChanged();
    else if (from(C("bs8M"))) OnRadioModeChanged();
    else if (from(C("bsRC"))) OnChannelChanged();
    else if (from(C("raNm"))) OnNetworkChosen();
    else return ConfigPage::OnCommand(wParam, lParam);
    return TRUE;
  }
  if (notification == BN_CLICKED) {
    if (from(C("dWDS"))) OnExtendClicked();
    else if (id == IDC_WIRELESS_OPTIONS) OpenOptions(C("woMA"));
    else if (id == IDC_EDIT_CHANNELS) EditChannels();
    else if (id == IDC_CONFIGURE_RADIUS && parentPage && ownerSheet) {
      ConfigPage *accessControl = parentPage->GetSubPage(kPageWendock + 5);
      // The access-control tab may be absent from the sheet. In that case the click is still
      // consumed but leads nowhere.
      if (accessControl && ownerSheet->GetPageIndex(accessControl) >= 0) ownerSheet->SetActivePage(accessControl);
    } else {
      return ConfigPage::OnCommand(wParam, lParam);
    }
    return TRUE;
  }
  return ConfigPage::OnCommand(wParam, lParam);
}

// ---- Network mode ----

void WirelessSubPage::OnNetworkModeChanged() {
  uint32_t chosen = 0;
  if (!layoutManager.GetChangedControlValue(C("bsNM"), &chosen)) return;
  int32_t mode = static_cast<int32_t>(chosen);
  // builtMode still holds the old mode here; PopulateControls replaces it only when the refill
  // below succeeds.
  int32_t previous = builtMode;
  // Set before the first store: StoreSettings then goes by the old mode's rows and does not write
  // the mode popup. Every way out has to clear it through stop, or a later refill would take
  // itself for a mode change.
  modeChanging = 1;
  auto stop = [this] { modeChanging = 0; };
  if (!Validate(false)) {
    // The rows do not pass the check, so the popup goes back to the stored mode and the old rows
    // stay.
    layoutManager.LoadProperty(C("bsNM"));
    return stop();
  }
  // The section as it stands under the old mode: the refill below drops
  // what the other tabs hold only in their controls.
  StoreSection();
  int32_t wdsMode = 0;
  // StoreSection left out the new mode because of modeChanging; this store takes in the popup, and
  // the refill reads the mode back from the session. bsWM is read before the WDS branch can
  // overwrite it.
  if (layoutManager.StoreAllProperties() != 0 ||
      session->GetIntAtPath(AllRadios(C("bsWM")).c_str(), &wdsMode) != 0) {
    return stop();
  }
  bool wasWdsClient = previous == kNetworkModeWDS && (wdsMode == 2 || wdsMode == 3);
  if (mode == kNetworkModeCreate) {
    bool fromOtherNetwork =
        previous == kNetworkModeJoin || previous == kNetworkModeExtend || previous == kNetworkModeOff;
    // Settings taken from someone else's network are not carried into a new one. Coming from WDS,
    // only bsWM 2 or 3 leads to the reset; with bsWM 1 the change to create keeps the settings.
    if ((wasWdsClient || fromOtherNetwork) && session->ApplyFactoryDefaults() != 0) return stop();
  } else if (mode == kNetworkModeJoin || mode == kNetworkModeExtend) {
    if (session->SetInt(C("bsIC"), 5) != 0 || session->SetInt(C("bsRM"), 3) != 0) return stop();
    int32_t security = 0;
    // A transitional network is not taken along into join or extend: on a station with this
    // capability a stored 8 becomes 1, no security, before the pages are refilled.
    if (session->HasCapability(C("TSN-")) &&
        session->GetIntAtPath(AllRadios(C("bsSM")).c_str(), &security) == 0 && security == kSecurityModeTSN &&
        session->SetIntAtPath(AllRadios(C("bsSM")).c_str(), kSecurityModeNone) != 0) {
      return stop();
    }
  } else if (mode == kNetworkModeWDS) {
    // Both belong to the radios, which a top-level write would miss.
    if (session->SetIntAtPath(AllRadios(C("bsWM")).c_str(), 1) != 0 ||
        session->SetBoolAtPath(AllRadios(C("bsAC")).c_str(), true) != 0) {
      return stop();
    }
  }
  // Runs with modeChanging still set, so this page keeps the mode popup, whose notification is
  // being handled, and rebuilds only what lies under it.
  PopulateAllPages();
  if (ownerSheet && ownerSheet->GetPageIndex(this) >= 0) ownerSheet->SetActivePage(this);
  stop();
}

// ---- Security ----

void WirelessSubPage::OnSecurityModeChanged() {
  uint32_t chosen = 0;
  WendockAssistant *assistant = GetWendockAssistant();
  if (!assistant || !layoutManager.GetChangedControlValue(C("bsSM"), &chosen)) return;
  // The session still holds the mode from before the change, needed both to undo the choice and to
  // see whether the password can stay.
  int32_t old = 0;
  if (session->GetIntAtPath(AllRadios(C("bsSM")).c_str(), &old) != 0) return;
  int32_t security = static_cast<int32_t>(chosen);
  // Asked only when this computer lacks WPA2 or AES and the session runs over its wireless
  // interface, where a network limited to WPA2 would shut it out.
  if ((security == kSecurityModeWPA2 || security == kSecurityModeWPA2Enterprise) && !wpa2Warned &&
      (!assistant->ComputerSupportsWPA2() || !assistant->ComputerSupportsAES()) &&
      assistant->IsWirelessInterfaceName(session->InterfaceName())) {
    if (AlertFormatted(IDS_WARNING, IDS_NO_WPA2, true, false) != IDOK) {
      // wpa2Warned stays clear on this path, so choosing WPA2 again asks again.
      SelectPopupValue(C("bsSM"), old);
      return;
    }
    // Accepting picks the mixed mode instead: 7 becomes 5 and 12 becomes 10. Since the question is
    // then marked as asked, a second choice of WPA2 goes through as chosen.
    security = security == kSecurityModeWPA2 ? kSecurityModeWPAWPA2 : kSecurityModeWPAWPA2Enterprise;
    SelectPopupValue(C("bsSM"), security);
    wpa2Warned = 1;
  }
  // Computed after the possible replacement above, so it compares the old mode with the one that
  // will really be written.
  bool crosses = CrossesPasswordKinds(old, security);
  // A password typed for the old mode stays when the new one keeps it.
  if (!crosses && old >= kSecurityModeWEP40 && old <= kSecurityModeTSN &&
      layoutManager.StoreProperty(C("bsSK")) != 0) {
    return;
  }
  // With the flag set, StoreModeAndSecurity writes the network mode only, and the security and
  // password follow here. The flag has to last through the refresh, which otherwise would rebuild
  // the whole page, and is cleared on failure too.
  securityChanging = 1;
  bool stored = StoreModeAndSecurity() &&
                session->SetIntAtPath(AllRadios(C("bsSM")).c_str(), security) == 0 &&
                (!crosses || session->SetStringAtPath(AllRadios(C("bsSK")).c_str(), "") == 0) &&
                (security != kSecurityModeTSN || session->SetBool(C("bsEC"), false) == 0);
  if (stored) StoreAndRefreshAll();
  securityChanging = 0;
}

void WirelessSubPage::ApplySecurityMode(int32_t securityMode) {
  // Does nothing when the popup has no such choice; the handler is called directly because
  // selecting from code sends no notification.
  if (SelectPopupValue(C("bsSM"), securityMode)) OnSecurityModeChanged();
}

// ---- Radio mode, channel and extending ----

void WirelessSubPage::OnRadioModeChanged() {
  uint32_t chosen = 0;
  if (!layoutManager.GetChangedControlValue(C("bs8M"), &chosen)) return;
  if (!Validate(false)) {
    layoutManager.LoadProperty(C("bs8M"));
    return;
  }
  int32_t radioMode = static_cast<int32_t>(chosen);
  // A refused mode leaves the station's mode, which the popup shows again.
  if (session->SetIntAtPath(AllRadios(C("bs8M")).c_str(), radioMode) != 0) {
    layoutManager.LoadProperty(C("bs8M"));
    return;
  }
  // The channels on offer can depend on the radio mode, so the stored channel is fitted to the new
  // choices first and the popup is loaded from it afterwards.
  if (session->CoerceSettingToChoices(C("bsRC")) != 0 ||
      (layoutManager.FindControlForCode(C("bsRC")) && layoutManager.LoadProperty(C("bsRC")) != 0)) {
    return;
  }
  if (radioMode == 7 || radioMode == 8) {
    int32_t security = PopupValue(C("bsSM"));
    // Has to come before radioModeChanging is set: PopulateControls tests that flag ahead of
    // securityChanging and would take the nested security change for a radio-mode one.
    if (SecurityForNOnly(security) != security) ApplySecurityMode(SecurityForNOnly(security));
  }
  radioModeChanging = 1;
  StoreAndRefreshAll();
  radioModeChanging = 0;
}

void WirelessSubPage::OnChannelChanged() {
  int32_t channel = PopupValue(C("bsRC"));
  // Picking the same channel again writes nothing. That matters with two radios, as the write
  // below gives both the same channel.
  if (channel < 0 || channel == channelBeforeEdit) return;
  if (session->SetIntAtPath(AllRadios(C("bsRC")).c_str(), channel) != 0) return;
  channelBeforeEdit = channel;
  CheckDualChannels();
}

void WirelessSubPage::CheckDualChannels() {
  int32_t first = 0;
  int32_t second = 0;
  if (!ReadDualChannels(&first, &second)) return;
  bool wanted = !(first == kChannelAutomatic && second == kChannelAutomatic);
  // The Edit button itself records which layout is shown. With channels 1000 and 6 it is wanted:
  // if it exists nothing happens, if not the rows from the channel down are rebuilt.
  if (wanted == (GetDlgItem(IDC_EDIT_CHANNELS) != nullptr)) return;
  channelLayoutChanging = 1;
  PopulateControls(false);
  channelLayoutChanging = 0;
}

void WirelessSubPage::OnExtendClicked() {
  uint32_t checked = 0;
  if (!layoutManager.GetChangedControlValue(C("dWDS"), &checked)) return;
  if (!Validate(false)) {
    layoutManager.LoadProperty(C("dWDS"));
    return;
  }
  if (session->SetBoolAtPath(AllRadios(C("dWDS")).c_str(), checked != 0) != 0) return;
  // The new value is in the session by now, and the flag limits this page's rebuild to the rows
  // under the box, so the box that was clicked survives.
  extendChanging = 1;
  StoreAndRefreshAll();
  extendChanging = 0;
}

// ---- Network list ----

void WirelessSubPage::OfferNetwork(CComboBox *combo, const std::string &name, int32_t securityMode) {
  // The first network of a name wins, and its security is the one used when the name is chosen.
  if (name.empty() || combo->FindStringExact(-1, CString(name.c_str())) >= 0) return;
  // The record goes in before the string, so a failed append leaves no name in the combo without
  // its security in the list.
  if (KVAppendFormatted(nullptr, networkList, "{%kC=%s%kC=%i}", C("raNm"), name.c_str(), C("bsSM"),
                        securityMode) != 0) {
    return;
  }
  combo->AddString(CString(name.c_str()));
}

void WirelessSubPage::FillNetworkList() {
  auto *combo = dynamic_cast<CComboBox *>(layoutManager.FindControlForCode(C("raNm")));
  if (!combo || !networkList) return;
  CString kept;
  // ResetContent also clears the edit field, so what the user typed is saved here and put back at
  // the end.
  combo->GetWindowText(kept);
  combo->ResetContent();
  KVArrayRemoveAllValues(networkList);
  KVTypeRef records = nullptr;
  BaseStation *station = BaseStationHandle_GetBaseStation(session->GetHandle());
  if (station && Settings_CopyScanResults(station, &records) == 0) {
    for (int32_t i = 0; i < KVArrayGetCount(records); ++i) {
      KVTypeRef record = KVArrayGetValueAtIndex(records, i);
      int32_t security = Settings_ScanRecordInt(record, C("bsSM"), kSecurityModeNone);
      // Enterprise networks are not offered, since they ask for a login and this page has only a
      // password field for joining.
      if (IsEnterpriseSecurityMode(security)) continue;
      if (Settings_ScanRecordInt(record, C("bs8M"), 0) == kRadioModeNOnly5GHz && !supports5GHzN) continue;
      if (Settings_HasVendorIEFlag(record)) continue;
      OfferNetwork(combo, Settings_ScanRecordName(record), security);
    }
    KVRelease(records);
  }
  WendockAssistant *assistant = GetWendockAssistant();
  // The fallback also runs when the station did find networks but the filters above dropped them
  // all.
  if (combo->GetCount() == 0 && assistant) {
    assistant->ScanWirelessNetworks(false, nullptr);
    for (const std::unique_ptr<BaseStation> &network : assistant->ListScannedNetworks()) {
      int32_t band = 0;
      // A network is dropped only when its band was read and is 5 GHz; if the read fails it stays
      // on offer.
      if (!supports5GHzN && network->GetIntAtPath(AllRadios(C("raMd")).c_str(), &band, kModeCurrent) == 0 &&
          band == kBand5GHz) {
        continue;
      }
      int32_t type = 0;
      bool enterprise = false;
      network->GetIntAtPath(AllRadios(C("raWM")).c_str(), &type, kModeCurrent);
      network->GetBoolAtPath(AllRadios(C("raEA")).c_str(), &enterprise, kModeCurrent);
      // Both conditions are needed: type 5 with raEA set is skipped, type 5 without it is offered
      // as a password network.
      if (type >= kFirstWPAType && type <= kLastWPAType && enterprise) continue;
      std::string name;
      network->GetStringAtPath(AllRadios(C("raNm")).c_str(), &name, kModeCurrent);
      OfferNetwork(combo, Trimmed(name), SecurityModeFromWirelessSecurityType(type));
    }
  }
  combo->SetWindowText(kept);
  int index = combo->FindStringExact(-1, kept);
  // Reselects the kept name if it is still on offer; being set from code, this does not run
  // OnNetworkChosen.
  if (index >= 0) combo->SetCurSel(index);
}

void WirelessSubPage::OnNetworkChosen() {
  auto *combo = dynamic_cast<CComboBox *>(layoutManager.FindControlForCode(C("raNm")));
  int selected = combo ? combo->GetCurSel() : -1;
  if (selected < 0) return;
  CString chosen;
  // Read from the list because the edit field still holds the old text while CBN_SELCHANGE is
  // being handled.
  combo->GetLBText(selected, chosen);
  const std::string name = chosen.ToUtf8();
  int32_t security = -1;
  for (int32_t i = 0; networkList && i < KVArrayGetCount(networkList); ++i) {
    KVTypeRef record = KVArrayGetValueAtIndex(networkList, i);
    if (Settings_ScanRecordName(record) == name) {
      security = Settings_ScanRecordInt(record, C("bsSM"), kSecurityModeNone);
      break;
    }
  }
  // -1 means the list has no record of that name. The computer's scan is asked next; if it has
  // none either, type 0 is what gets converted.
  if (security < 0) {
    WendockAssistant *assistant = GetWendockAssistant();
    std::unique_ptr<BaseStation> network = assistant ? assistant->FindScannedNetworkByName(name) : nullptr;
    int32_t type = 0;
    if (network && network->GetIntAtPath(AllRadios(C("raWM")).c_str(), &type, kModeCurrent) != 0) return;
    security = SecurityModeFromWirelessSecurityType(type);
  }
  // The name is stored with the security change.
  combo->SetWindowText(chosen);
  // Where the popup has no plain WPA, the mixed WPA/WPA2 choice stands in for it, which also
  // admits WPA networks.
  if (!SelectPopupValue(C("bsSM"), security) && security == kSecurityModeWPA) {
    SelectPopupValue(C("bsSM"), kSecurityModeWPAWPA2);
  }
  OnSecurityModeChanged();
}

// ---- Mini assistants ----

bool WirelessSubPage::RunMiniAssistant(uint32_t code) {
  MiniAssistant assistant(session, IDS_MINI_ASSISTANT_CAPTION, GetSafeHwnd() ? GetTopLevelParent() : nullptr, 0);
  // With the other tabs: a Finish refills every page, which drops what they
  // hold only in their controls.
  StoreSection();
  return assistant.Run(code, nullptr, nullptr);
}

void WirelessSubPage::OpenOptions(uint32_t code) {
  if (!session || !Validate(false)) return;
  // Without a Finish the page keeps its rows. With one, no flag is set, so this page is rebuilt
  // from the top and userEdited is cleared.
  if (RunMiniAssistant(code)) PopulateAllPages();
}

void WirelessSubPage::EditChannels() {
  if (!session) return;
  RunMiniAssistant(C("bsRC"));
  // Done whatever the assistant returned. The rebuild may remove or replace the text control, so
  // it is looked up only afterwards.
  CheckDualChannels();
  if (CWnd *text = GetDlgItem(IDC_CHANNELS_TEXT)) {
    CString channels;
    FormatChannelsText(session, &channels, false, true);
    // When the button was rightly there already, for instance after a change from 6 and 36 to 11
    // and 36, nothing was rebuilt, and only this line brings the text up to date.
    text->SetWindowText(channels);
  }
}
