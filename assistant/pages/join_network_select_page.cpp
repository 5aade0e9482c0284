/*
 * Lets the user pick or type a wireless network, matches its security and password fields to it,
 * and stores the resulting modes on Continue. RefreshNetworkList fills the name list and the
 * parallel array of records; OnNetworkNameChanged looks the name up there, selects the security
 * and calls OnSecurityChanged, which rebuilds everything below the security popup, including the
 * offer to extend. SetUpPage runs the same chain once the controls exist. ValidateAndChooseNext
 * stores the fields, has the session check them and leaves the modes and the next page to
 * StoreModes, taking its edits back on a refusal.
 */
#include "assistant/pages/join_network_select_page.h"

#include <vector>

#include "app/alerts/alerts.h"
#include "app/strings/shared_resource_wrangler.h"
#include "assistant/pages/join_or_extend_page.h"
#include "assistant/pages/kept_edits.h"
#include "assistant/pages/page_texts.h"
#include "assistant/pages/radio_settings.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_owned.h"
#include "platform/res/res_dialog_ids.h"
#include "platform/res/res_table_ids.h"
#include "station/handle/base_station_handle.h"
#include "station/model/base_station.h"
#include "station/session/base_station_config_win.h"
#include "station/settings/scan_records.h"
#include "station/settings/wan_configuration.h"
#include "station/settings/wireless_keys.h"

namespace {

using four_char_codes::C;

constexpr UINT IDS_EXTEND_NETWORK_DESCRIPTION = 458;

// bsSM, the radios' security mode.
constexpr int32_t kNone = 1;
constexpr int32_t kWEP40 = 2;
constexpr int32_t kWEP128 = 3;
constexpr int32_t kWPA = 4;
constexpr int32_t kWPAWPA2 = 5;
constexpr int32_t kWPA2 = 7;
constexpr int32_t kTSN = 8;
constexpr int32_t kFirstEnterprise = 9;
constexpr int32_t kLastEnterprise = 12;
// raWM of this computer's scan: the WPA forms.
constexpr int32_t kFirstWPAType = 3;
constexpr int32_t kLastWPAType = 8;
// bs8M of a station's scan record: 802.11n only, 5 GHz.
constexpr int32_t kRadioMode5GHzNOnly = 8;

// bsNM and bsWM of joining and extending.
constexpr int32_t kModeJoin = 1;
constexpr int32_t kModeJoinAndExtend = 20;
constexpr int32_t kWDSNone = 0;
constexpr int32_t kWDSRelay = 2;
// bsRM: the connection shared as a bridge.
constexpr int32_t kBridgeSharing = 3;

constexpr int32_t kHeaderSpace = 12;
constexpr int32_t kOfferSpace = 20;

std::string TrimmedOfBlanks(const std::string &text) {
  // Only the ends are trimmed: for " My Net " first is 1 and the last non-blank is 6, so substr(1,
  // 6) gives "My Net". Text made of blanks alone becomes empty, which Offer then rejects.
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

CString Text(const char *key) {
  return LocalizedText(kPageTitlesTable, key);
}

// What a password the catalogue refuses is told, by security.
CString PasswordRefusal(int32_t security) {
  if (security == kWEP40) return LocalizedText(kProblemsTable, "vErr.iw4K");
  if (security == kWEP128) return LocalizedText(kProblemsTable, "vErr.iw1K");
  // The range takes in 4, 5 and 7, so the three WPA modes share one message.
  if (security >= kWPA && security <= kWPA2) return Text("badWPAPasswordLength");
  if (security == kTSN) return LocalizedText(kProblemsTable, "vErr.iTSN");
  return CString();
}

// The index of the item whose text is exactly text; -1 when none.
int ExactItem(CComboBox *list, const CString &text) {
  // Compares the text itself because the combo box's own exact search ignores case, while "Home"
  // and "home" are different networks.
  for (int i = 0; i < list->GetCount(); ++i) {
    CString item;
    list->GetLBText(i, item);
    if (item == text) return i;
  }
  return -1;
}

int ItemWithData(CComboBox *popup, int32_t value) {
  // Security modes are kept as item data, so a mode is never used as an index. A null popup gives
  // -1, the same as no match.
  for (int i = 0; popup && i < popup->GetCount(); ++i) {
    if (static_cast<int32_t>(popup->GetItemData(i)) == value) return i;
  }
  return -1;
}

}  // namespace

AssistantJoinNetworkSelectPage::AssistantJoinNetworkSelectPage(uint32_t pageId)
    : AssistantConfigPage(pageId, IDD_ASSISTANT_PAGE), networks(KVArrayCreateStandard()) {}

AssistantJoinNetworkSelectPage::~AssistantJoinNetworkSelectPage() {
  // Both are plain references without an owning wrapper, so the page has to release them itself.
  if (networks) KVRelease(networks);
  if (selectedNetwork) KVRelease(selectedNetwork);
}

BOOL AssistantJoinNetworkSelectPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Fields made by the layout are recognised by the window handle in lParam, and the extend box by
  // its id. The controls are looked up on each command because the layout can rebuild them.
  auto from = [lParam](CWnd *control) {
    return control && control->GetSafeHwnd() == reinterpret_cast<HWND>(lParam);
  };
  const UINT code = HIWORD(wParam);
  if (code == CBN_DROPDOWN && from(NameList())) {
    RefreshNetworkList();
    return TRUE;
  }
  if ((code == CBN_SELCHANGE || code == CBN_EDITUPDATE) && from(NameList())) {
    OnNetworkNameChanged();
    return TRUE;
  }
  if (code == CBN_SELCHANGE && from(layout.FindControlForCode(C("bsSM")))) {
    OnSecurityChanged();
    return TRUE;
  }
  if (code == BN_CLICKED && LOWORD(wParam) == IDC_EXTEND_NETWORK) {
    OnExtendClicked();
    return TRUE;
  }
  return AssistantConfigPage::OnCommand(wParam, lParam);
}

CComboBox *AssistantJoinNetworkSelectPage::NameList() const {
  return dynamic_cast<CComboBox *>(layout.FindControlForCode(C("raNm")));
}

int32_t AssistantJoinNetworkSelectPage::SelectedSecurity() const {
  auto *popup = dynamic_cast<CComboBox *>(layout.FindControlForCode(C("bsSM")));
  // No popup or no selection counts as no security, so callers then neither add nor check a
  // password.
  if (!popup || popup->GetCurSel() < 0) return kNone;
  return static_cast<int32_t>(popup->GetItemData(popup->GetCurSel()));
}

bool AssistantJoinNetworkSelectPage::SetUpPage() {
  WendockAssistant *assistant = GetWendockAssistant();
  if (!assistant || !session) return false;
  AssistantConfigPage::SetUpPage();
  // Stored values are loaded except on the first showing for an unconfigured station, where the
  // security starts at none.
  bool load = !(session->IsUnconfigured() && firstShow);
  has802a = session->HasCapability(C("802a"));
  hasDWDS = session->HasCapability(C("DWDS"));
  hasPSTA = session->HasCapability(C("pSTA"));
  const std::string modePath = AnyRadioPath(C("bsNM"));
  if (load && !enteredByBack) {
    // The network stored for another mode is not offered.
    int32_t readMode = 0;
    int32_t changedMode = 0;
    if (session->GetIntAtPath(modePath.c_str(), &readMode, kModeDevice) != 0) return true;
    // A pending mode that differs from the device's also stops the loading. With 1 on the device
    // and 20 pending, load becomes false; returning with Back skips this comparison.
    if (session->GetIntAtPath(modePath.c_str(), &changedMode, kModeChanged) == 0 && changedMode != readMode) {
      load = false;
    }
  }
  const std::string securityPath = AnyRadioPath(C("bsSM"));
  if (session->GetIntAtPath(securityPath.c_str(), &chosenSecurity_) != 0) return true;
  layout.Reset();
  if (problemMode) {
    ShowProblemHeader(assistant->CurrentProblemCode());
    // The negative amount takes back 12 of the space that follows the problem header.
    layout.AddVerticalSpace(-kHeaderSpace);
  } else {
    CString description;
    if (pageId() == C("Join")) {
      description = PageTextWithProduct(session, u"JoinNetworkPanelDescription");
    } else {
      description.LoadString(IDS_EXTEND_NETWORK_DESCRIPTION);
    }
    layout.AddTextBlockWithText("JoinNetworkPanelDescription", description, false, false, false);
    layout.AddVerticalSpace(kHeaderSpace);
  }
  if (!layout.AddPropertyControl(AnyRadioPath(C("raNm")), kControlComboBox, !firstShow, true, 0, false,
                                 CString())) {
    return true;
  }
  auto *popup =
      dynamic_cast<CComboBox *>(layout.AddPropertyControlByName(securityPath, load, true, 0, false));
  // The index is searched again for each mode because every deletion moves the later items up:
  // once 9 is removed, 10 may stand in its place.
  for (int32_t value = kFirstEnterprise; popup && value <= kLastEnterprise; ++value) {
    const int index = ItemWithData(popup, value);
    if (index >= 0) popup->DeleteString(static_cast<UINT>(index));
  }
  if (popup && !load) popup->SetCurSel(ItemWithData(popup, kNone));
  // The list must be filled before the name is evaluated, since OnNetworkNameChanged searches the
  // records that this call gathers.
  RefreshNetworkList();
  OnNetworkNameChanged();
  return true;
}

void AssistantJoinNetworkSelectPage::Offer(const std::string &name, KVTypeRef record) {
  if (name.empty() || offeredNames_.count(name) != 0) return;
  // The name is recorded and listed only after the record was appended, so each listed name has a
  // record that FindNetwork can return. NameList is not checked here because RefreshNetworkList,
  // where every call starts, returns early without a list.
  if (KVArrayAppendValue(networks, record) != 0) return;
  offeredNames_.insert(name);
  NameList()->AddString(CString(name.c_str()));
}

bool AssistantJoinNetworkSelectPage::OfferStationScan() {
  BaseStation *station = BaseStationHandle_GetBaseStation(session->GetHandle());
  KVTypeRef records = nullptr;
  if (!station || Settings_CopyScanResults(station, &records) != 0) return false;
  KVOwned owned(records);
  for (int32_t i = 0; i < KVArrayGetCount(records); ++i) {
    KVTypeRef record = KVArrayGetValueAtIndex(records, i);
    // A record without bsSM counts as unsecured and passes this filter.
    if (IsEnterpriseSecurityMode(Settings_ScanRecordInt(record, C("bsSM"), kNone))) continue;
    // A station without 802a is not offered networks that are 802.11n only at 5 GHz.
    if (!has802a && Settings_ScanRecordInt(record, C("bs8M"), 0) == kRadioMode5GHzNOnly) continue;
    if (Settings_HasVendorIEFlag(record)) continue;
    Offer(Settings_ScanRecordName(record), record);
  }
  return true;
}

void AssistantJoinNetworkSelectPage::OfferComputerScan() {
  WendockAssistant *assistant = GetWendockAssistant();
  assistant->ScanWirelessNetworks(false, nullptr);
  std::vector<BaseStation *> scanned;
  assistant->ListScannedNetworks(scanned, false, !has802a);
  const std::string typePath = AnyRadioPath(C("raWM"));
  const std::string enterprisePath = AnyRadioPath(C("raEA"));
  const std::string namePath = AnyRadioPath(C("raNm"));
  for (BaseStation *record : scanned) {
    int32_t type = 0;
    bool enterprise = false;
    std::string name;
    // A type that cannot be read ends the whole listing, not just this record; the networks
    // offered so far stay.
    if (record->GetIntAtPath(typePath.c_str(), &type, kModeCurrent) != 0) return;
    record->GetBoolAtPath(enterprisePath.c_str(), &enterprise, kModeCurrent);
    // Type and flag must both match: a WPA type from 3 to 8 without the enterprise flag is still
    // offered.
    if (type >= kFirstWPAType && type <= kLastWPAType && enterprise) continue;
    if (record->GetStringAtPath(namePath.c_str(), &name, kModeCurrent) != 0) return;
    KVOwned network;
    // Builds a record with the same raNm and bsSM keys as the station's scan, so FindNetwork and
    // OnNetworkNameChanged need not know which scan a network came from.
    if (KVCreateFormatted(nullptr, network.out(), "{%kC=%s%kC=%i}", C("raNm"), TrimmedOfBlanks(name).c_str(),
                          C("bsSM"), SecurityModeFromWirelessSecurityType(type)) != 0) {
      return;
    }
    Offer(TrimmedOfBlanks(name), network.get());
  }
}

void AssistantJoinNetworkSelectPage::RefreshNetworkList() {
  CComboBox *list = NameList();
  if (!list || !networks || !GetWendockAssistant()) return;
  CString typed;
  // The typed text is read before ResetContent, which also clears the edit field. It is put back
  // below, and selected when a listed name equals it exactly.
  list->GetWindowText(typed);
  list->ResetContent();
  KVArrayRemoveAllValues(networks);
  offeredNames_.clear();
  OfferStationScan();
  // The computer's scan is only a fallback. The item count is tested because a station scan can
  // succeed and still have every network filtered out.
  if (list->GetCount() == 0) OfferComputerScan();
  if (typed.IsEmpty()) return;
  list->SetWindowText(typed);
  const int index = ExactItem(list, typed);
  if (index >= 0) list->SetCurSel(index);
}

bool AssistantJoinNetworkSelectPage::FindNetwork(const std::string &name, KVTypeRef *record) const {
  for (int32_t i = 0; networks && i < KVArrayGetCount(networks); ++i) {
    KVTypeRef network = KVArrayGetValueAtIndex(networks, i);
    if (Settings_ScanRecordName(network) != name) continue;
    // The record belongs to the array and is good only until the next refresh empties it, so a
    // caller that keeps it must copy it.
    if (record) *record = network;
    return true;
  }
  return false;
}

void AssistantJoinNetworkSelectPage::OnNetworkNameChanged() {
  CComboBox *list = NameList();
  auto *popup = dynamic_cast<CComboBox *>(layout.FindControlForCode(C("bsSM")));
  if (!list || !popup || !session) return;
  CString typed;
  list->GetWindowText(typed);
  CString name = typed;
  const int selected = list->GetCurSel();
  CString item;
  if (selected >= 0) list->GetLBText(selected, item);
  if (selected < 0 || item != typed) {
    const int index = ExactItem(list, typed);
    if (index >= 0) {
      // Selecting an item rewrites the edit field and highlights all of it, so the next key would
      // replace the name. Restoring the range keeps the caret: after typing "Cafe" GetEditSel
      // gives start 4 and end 4, and both are set again.
      const DWORD editSelection = list->GetEditSel();
      list->SetCurSel(index);
      list->SetEditSel(LOWORD(editSelection), HIWORD(editSelection));
      list->GetLBText(index, name);
    }
  }
  if (selectedNetwork) KVRelease(selectedNetwork);
  // Cleared at once so that a name with no record, or a return further down, leaves no released
  // pointer behind for the destructor.
  selectedNetwork = nullptr;
  int32_t security = kNone;
  KVTypeRef record = nullptr;
  if (FindNetwork(name.ToUtf8(), &record)) {
    // The deep copy outlives the array's record, which a later refresh removes.
    selectedNetwork = KVCreateDeepCopy(nullptr, record);
    if (KVExtractFormatted(record, &security, "%kC:int", C("bsSM")) != 0) return;
  } else {
    // A name that is not in the list may still be known to the computer's scan. If it is not there
    // either, type stays 0 and is converted as such.
    std::unique_ptr<BaseStation> scanned = GetWendockAssistant()->FindScannedNetworkByName(name.ToUtf8());
    int32_t type = 0;
    if (scanned && scanned->GetIntAtPath(AnyRadioPath(C("raWM")).c_str(), &type, kModeCurrent) != 0) return;
    security = SecurityModeFromWirelessSecurityType(type);
  }
  int index = ItemWithData(popup, security);
  // A WPA network (4) falls back to the combined WPA/WPA2 item (5) when the popup has no item of
  // its own for it. If neither exists, index -1 clears the selection, which SelectedSecurity reads
  // as none.
  if (index < 0 && security == kWPA) index = ItemWithData(popup, kWPAWPA2);
  popup->SetCurSel(index);
  // SetCurSel sends no change notification, so the handler is called directly. The flag tells it
  // that the network changed, which empties the verify field even when the security mode is the
  // same as before.
  fromNetworkSelection = true;
  OnSecurityChanged();
  fromNetworkSelection = false;
}

void AssistantJoinNetworkSelectPage::OnSecurityChanged() {
  if (!session) return;
  const int32_t security = SelectedSecurity();
  int32_t mode = 0;
  if (session->GetIntAtPath(AnyRadioPath(C("bsNM")).c_str(), &mode) != 0) return;
  // The verify text survives only when the user picks the mode that was already chosen; a new
  // network or another mode requires it to be typed again.
  const bool keepPassword = !fromNetworkSelection && security == chosenSecurity_;
  chosenSecurity_ = security;
  // Removes the old password pair and the extend offer together, so both are added again below in
  // that order.
  layout.TruncateAfterProperty(C("bsSM"), false);
  if (security != kNone) {
    layout.AddPasswordPropertyPair(AnyRadioPath(C("bsSK")), true);
    CWnd *verify = layout.FindVerifyField(C("bsSK"));
    if (!keepPassword && verify) verify->SetWindowText(u"");
  }
  if (hasDWDS && OffersExtending()) AddExtendOffer();
}

bool AssistantJoinNetworkSelectPage::OffersExtending() {
  CComboBox *list = NameList();
  CString name;
  if (list) list->GetWindowText(name);
  if (name.IsEmpty()) return false;
  // A configured station offers extending for any name, even one that no scan found. An
  // unconfigured one goes on to the tests of the chosen record.
  if (!session->IsUnconfigured()) return true;
  if (!selectedNetwork) return false;
  // With no output variable this only asks whether the key is present. If it is, the product
  // number is not consulted.
  if (KVExtractFormatted(selectedNetwork, nullptr, "%kC", C("dWDS")) == 0) return true;
  int32_t product = 0;
  if (KVExtractFormatted(selectedNetwork, &product, "%kC:int", C("syWD")) != 0) return false;
  // Decides by exclusion: 3 gives false, while a number not listed here, such as 104, gives true.
  // A record without syWD was already turned down above.
  return product != 0 && product != 1 && product != 3 && product != 102;
}

bool AssistantJoinNetworkSelectPage::AddExtendOffer() {
  layout.AddVerticalSpace(kOfferSpace);
  CString description = Text("JoinNetworkExtendDescription");
  if (hasPSTA) description += u" " + PageTextWithProduct(session, u"JoinNetworkProxySTADescription");
  layout.AddTextBlockWithText("JoinNetworkExtendDescription", description, false, false, false);
  CButton *box = layout.AddCheckbox("JoinNetworkExtendCheckboxTitle", Text("JoinNetworkExtendCheckboxTitle"),
                                    nullptr, IDC_EXTEND_NETWORK, false);
  int32_t mode = 0;
  if (!box || session->GetIntAtPath(AnyRadioPath(C("bsNM")).c_str(), &mode) != 0) return false;
  // The box starts ticked when joining and extending is the stored mode (20), or by default on the
  // first showing for an unconfigured station without pSTA.
  const bool ticked = mode == kModeJoinAndExtend || (!hasPSTA && session->IsUnconfigured() && firstShow);
  box->SetCheck(ticked ? BST_CHECKED : BST_UNCHECKED);
  layout.AddText("JoinNetworkExtendWarning", Text("JoinNetworkExtendWarning"), false);
  // SetCheck causes no click command, so the warning's visibility is matched to the box here.
  OnExtendClicked();
  return true;
}

void AssistantJoinNetworkSelectPage::OnExtendClicked() {
  auto *box = dynamic_cast<CButton *>(GetDlgItem(IDC_EXTEND_NETWORK));
  CWnd *warning = layout.FindControl("JoinNetworkExtendWarning");
  if (box && warning) warning->ShowWindow(box->GetCheck() == BST_CHECKED ? SW_SHOW : SW_HIDE);
}

bool AssistantJoinNetworkSelectPage::ValidateAndChooseNext(uint32_t *nextPageId) {
  AssistantConfigPage::ValidateAndChooseNext(nextPageId);
  // Switching to manual setup ends here, before any field is checked or stored.
  if (problemMode && switchingToManual) return true;
  if (!session || !GetWendockAssistant()) return false;
  const int32_t security = SelectedSecurity();
  CWnd *passwordField = layout.FindControlForCode(C("bsSK"));
  auto refuse = [passwordField] {
    if (passwordField) passwordField->SetFocus();
    return false;
  };
  CString password;
  // The pair is checked before anything is stored, so this refusal only sets the focus and has
  // nothing to take back.
  if (security != kNone && !layout.CheckPasswordPair(C("bsSK"), &password, true)) return refuse();
  // Must be made before the first store, so that every refusal below can return the session to its
  // earlier edits.
  KeptEdits kept(session);
  auto refusePassword = [&] {
    AlertWithText(Text("passwordError"), PasswordRefusal(security), false, false);
    refuse();
    return kept.Restore();
  };
  layout.StoreAllProperties();
  // A password that makes no key is refused as the catalogue refuses it.
  if (security != kNone && layout.StoreProperty(C("bsSK")) != 0) return refusePassword();
  std::string nameProblem;
  // A result of 0 means that a problem was found, not that the name is valid.
  if (layout.GetValidationError(C("raNm"), &nameProblem, nullptr, nullptr) == 0) {
    AlertWithText(CString(), CString(nameProblem.c_str()), false, false);
    if (CWnd *list = NameList()) list->SetFocus();
    return kept.Restore();
  }
  // The session judges the value it holds, so this has to follow the stores above.
  if (security != kNone && !session->ValidateSetting(C("bsSK"))) return refusePassword();
  auto *box = dynamic_cast<CButton *>(GetDlgItem(IDC_EXTEND_NETWORK));
  // Without an extend offer on the page box is null, which counts as not ticked.
  if (!StoreModes(box && box->GetCheck() == BST_CHECKED, nextPageId)) return kept.Restore();
  return true;
}

bool AssistantJoinNetworkSelectPage::StoreModes(bool extendTicked, uint32_t *nextPageId) {
  WendockAssistant *assistant = GetWendockAssistant();
  const std::string modePath = AnyRadioPath(C("bsNM"));
  int32_t mode = 0;
  if (session->GetIntAtPath(modePath.c_str(), &mode) != 0) return false;
  if (problemMode) {
    // In problem mode the stored network mode is kept as it is; only the role is set, and the WDS
    // mode below follows from the mode just read.
    assistant->networkRole = kRoleExtend;
  } else if (pageId() == C("Join")) {
    const bool extending = hasDWDS && extendTicked;
    mode = extending ? kModeJoinAndExtend : kModeJoin;
    assistant->networkRole = extending ? kRoleExtend : kRoleJoin;
    if (session->SetIntAtPath(modePath.c_str(), mode) != 0) return false;
    // With pSTA, bsPE is the opposite of extending: true for a plain join, false when the box is
    // ticked.
    if (hasPSTA && session->SetBoolAtPath(AnyRadioPath(C("bsPE")).c_str(), !extending) != 0) return false;
  } else {
    mode = kRadioModeWDS;
    assistant->networkRole = kRoleWDS;
    if (session->SetIntAtPath(modePath.c_str(), mode) != 0) return false;
  }
  const std::string wdsPath = AnyRadioPath(C("bsWM"));
  int32_t wdsMode = 0;
  if (session->GetIntAtPath(wdsPath.c_str(), &wdsMode) != 0) return false;
  // Joining and extending (20) matches neither test and writes back the WDS mode just read. A
  // plain join (1) stores 0, and WDS stores 2.
  if (mode == kRadioModeWDS) wdsMode = kWDSRelay;
  if (mode == kModeJoin) wdsMode = kWDSNone;
  if (session->SetIntAtPath(wdsPath.c_str(), wdsMode) != 0) return false;
  if (session->SetInt(C("bsRM"), kBridgeSharing) != 0 || session->SetInt(C("waCV"), kConfigureUsingDHCP) != 0)
    return false;
  // Outside problem mode the final mode picks the page: 'Join' with the box ticked on a DWDS
  // station gives mode 20 and 'ExtB', and unticked gives mode 1 and 'CnfC'.
  if (problemMode) {
    *nextPageId = assistant->NextProblemPage();
  } else {
    *nextPageId = mode == kRadioModeWDS || mode == kModeJoinAndExtend ? C("ExtB") : C("CnfC");
  }
  return true;
}
