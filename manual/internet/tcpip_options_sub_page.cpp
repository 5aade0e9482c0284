/*
 * Shows the WAN's addresses, DNS servers and domain, and lets the user choose how they are
 * configured. PopulateControls picks a read-only or a configurable layout from bsIC, and the
 * configurable one depends on waCV, so a change of waCV is written to the session first and the
 * part below its popup is then rebuilt. A lease renewal runs in steps: the click starts it, the
 * done message starts a timer, the timer asks for the WAN values, and OnSettingUpdated reloads the
 * fields. OnPropertyFetched is a separate path that puts an event's values straight into the
 * controls.
 */
#include "manual/internet/tcpip_options_sub_page.h"

#include <cstdlib>
#include <string>

#include "app/strings/shared_resource_wrangler.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_owned.h"
#include "app/layout/layout_ipv4_text.h"
#include "manual/internet/internet_sub_page.h"
#include "manual/sheet/manual_config_sheet.h"
#include "station/model/base_station.h"
#include "station/session/base_station_config_win.h"
#include "station/session/session_messages.h"

namespace {

using four_char_codes::C;

constexpr UINT IDS_INVALID_ADDRESS = 530;
// After a renewal the station needs a moment before its WAN values change.
constexpr UINT_PTR kRereadTimer = 4098;
constexpr UINT kRereadDelayMs = 3000;
constexpr int32_t kReadOnlyGap = 3;
constexpr int32_t kDNSGap = 2;
constexpr int32_t kAddressWidthExtra = 20;
constexpr char kNoAddress[] = "0.0.0.0";

// The WAN values a renewal changes, as the station reports them.
constexpr uint32_t kRenewedCodes[] = {C("waIP"), C("waSM"), C("waRA"), C("waC1"), C("waC2"), C("waCD")};

}  // namespace

BEGIN_MESSAGE_MAP(TCPIPOptionsSubPage, InternetTabPage)
  ON_WM_TIMER()
  ON_MESSAGE(WM_WD_DHCP_RENEW_DONE, OnRenewDone)
  ON_MESSAGE(WM_WD_DHCP_RENEW_FAILED, OnRenewFailed)
END_MESSAGE_MAP()

BOOL TCPIPOptionsSubPage::OnInitDialog() {
  ConfigPage::OnInitDialog();
  AttachSubPageLayout();
  return TRUE;
}

int32_t TCPIPOptionsSubPage::GetHelpTopicId() { return ConnectionHelpTopic(session); }

// ---- Layout ----

void TCPIPOptionsSubPage::AddReadOnlyWANControls(int32_t type) {
  layoutManager.AddVerticalSpace(4);
  for (uint32_t code : {C("waIP"), C("waSM"), C("waRA")}) {
    layoutManager.AddPropertyReadOnlyByCode(code, true, 0);
    layoutManager.AddVerticalSpace(code == C("waRA") ? -1 : kReadOnlyGap);
  }
  layoutManager.AddDNSPropertyWithCurrentValue(C("waD1"), C("waC1"), true, 0);
  layoutManager.AddDNSPropertyWithCurrentValue(C("waD2"), C("waC2"), true, 0);
  layoutManager.AddPropertyWithCurrentValue(C("waDN"), C("waCD"), true, 0);
  if (type == kConnectPPPoE) layoutManager.AddPropertyControlByCode(C("waDC"), true, false, 0, false);
}

// Lines the button's right edge up with that of the waCV popup. GetWindowRect gives screen
// coordinates and MoveWindow takes the page's, hence the conversions. With a popup ending at 400
// and a button 90 wide, the button starts at 310.
void TCPIPOptionsSubPage::AddRenewButton() {
  CButton *button =
      layoutManager.AddButtonBesideProperty(C("waIP"), IDC_RENEW_DHCP_LEASE, GeneralText("RenewDHCP"), 0, -3);
  CWnd *popup = layoutManager.FindControlForCode(C("waCV"));
  if (!button || !popup) return;
  CRect buttonRect;
  CRect popupRect;
  button->GetWindowRect(&buttonRect);
  popup->GetWindowRect(&popupRect);
  ScreenToClient(&buttonRect);
  ScreenToClient(&popupRect);
  button->MoveWindow(popupRect.right - buttonRect.Width(), buttonRect.top, buttonRect.Width(), buttonRect.Height());
}

void TCPIPOptionsSubPage::AddConfiguredWANControls() {
  int32_t stored = 0;
  int32_t current = 0;
  // Both the station's own method and the one now chosen in the session are needed; if either
  // can't be read, the tab gets no controls.
  if (session->GetInt(C("waCV"), &stored, kModeDevice) != 0 || session->GetInt(C("waCV"), &current) != 0) return;
  layoutManager.AddPropertyControlByCode(C("waCV"), true, true, 0, false);
  stored = ConfigureMethodOf(stored);
  current = ConfigureMethodOf(current);
  bool usingDHCP = current == kConfigureUsingDHCP;
  if (usingDHCP) {
    if (CWnd *address = layoutManager.AddPropertyReadOnlyByCode(C("waIP"), true, 0)) {
      CRect rect;
      address->GetWindowRect(&rect);
      ScreenToClient(&rect);
      // Sized for the longest dotted address plus some room, before the renew button is placed
      // beside the field.
      int32_t width = WDLayoutManager::MeasureTextWidth(address, u"255.255.255.255", 0) + kAddressWidthExtra;
      address->MoveWindow(rect.left, rect.top, width, rect.Height());
    }
    // The station's own method must be DHCP too. If it holds the manual method and the user has
    // just chosen DHCP, there is no lease to renew yet and the button stays away.
    if (!session->IsRemote() && session->HasCapability(C("DHRn")) && stored == kConfigureUsingDHCP) AddRenewButton();
    layoutManager.AddPropertyReadOnlyByCode(C("waSM"), true, 0);
    layoutManager.AddPropertyReadOnlyByCode(C("waRA"), true, 0);
  } else if (current == kConfigureManually) {
    for (uint32_t code : {C("waIP"), C("waSM"), C("waRA")}) {
      layoutManager.AddPropertyControlByCode(code, true, false, 0, false);
    }
  }
  AddDNSControls(usingDHCP);
}

void TCPIPOptionsSubPage::AddDNSControls(bool usingDHCP) {
  layoutManager.AddDNSPropertyWithCurrentValue(C("waD1"), C("waC1"), true, 0);
  layoutManager.AddDNSPropertyWithCurrentValue(C("waD2"), C("waC2"), true, 0);
  // Stations without IPv6 DNS servers have no setting to hold them.
  if (session->HasSetting(C("6NS1"))) {
    layoutManager.AddVerticalSpace(kDNSGap);
    layoutManager.AddDNSPropertyWithCurrentValue(C("6NS1"), C("6NSa"), true, 0);
    layoutManager.AddDNSPropertyWithCurrentValue(C("6NS2"), C("6NSb"), true, 0);
  }
  layoutManager.AddPropertyWithCurrentValue(C("waDN"), C("waCD"), true, 0);
  if (usingDHCP) layoutManager.AddPropertyControlByCode(C("waDC"), true, false, 0, false);
}

// Runs both for a full fill and, with changingConfigure set, for a rebuild below the waCV popup.
// The popup must survive that rebuild, because its own notification is still being handled.
void TCPIPOptionsSubPage::PopulateControls(bool firstPopulationFlag) {
  firstPopulation = firstPopulationFlag;
  if (!session || !GetSafeHwnd()) return;
  if (changingConfigure) {
    layoutManager.TruncateAfterProperty(C("waCV"), false);
  } else {
    layoutManager.Reset();
  }
  int32_t type = 0;
  if (session->GetInt(C("bsIC"), &type) == 0) {
    if (type == kConnectPPPoE || type == kConnectModem) {
      AddReadOnlyWANControls(type);
    } else {
      AddConfiguredWANControls();
    }
  }
  populated = 1;
  // A rebuild follows a choice by the user, so the edit flag has to stay set; clearing it would
  // make StoreSettings skip everything.
  if (!changingConfigure) userEdited = 0;
}

// ---- Checks and storing ----

bool TCPIPOptionsSubPage::CheckAddressField(uint32_t code) {
  CWnd *field = layoutManager.FindControlForCode(code);
  auto *edit = dynamic_cast<CEdit *>(field);
  // A field that is absent or is no edit box holds nothing typed, so it passes.
  if (!edit) return true;
  CString text;
  edit->GetWindowText(text);
  uint32_t address = 0;
  if (text.IsEmpty() || ParseIPv4Text(text.ToUtf8(), &address)) return true;
  if (reportErrors) {
    ShowNote(IDS_INVALID_ADDRESS);
    ShowPage();
    GotoDlgCtrl(edit);
  }
  return false;
}

// The address, mask and router are checked only for the manual method, the DNS servers for each
// method. The checks stop at the first bad field, so at most one alert appears.
bool TCPIPOptionsSubPage::Validate(bool reportErrorsFlag) {
  reportErrors = reportErrorsFlag;
  int32_t configure = 0;
  if (!session || !GetSafeHwnd() || session->GetInt(C("waCV"), &configure) != 0) return true;
  if (ConfigureMethodOf(configure) == kConfigureManually) {
    if (!CheckAddressField(C("waIP"))) return false;
    auto *address = dynamic_cast<CEdit *>(layoutManager.FindControlForCode(C("waIP")));
    if (address && address->GetWindowTextLength() == 0) {
      // The same empty address in the form it is stored in: no edit.
      const bool untouched = layoutManager.ShowsAsFilled(C("waIP"));
      address->SetWindowText(CString(kNoAddress));
      if (untouched) layoutManager.RememberShown(C("waIP"));
    }
    if (!CheckAddressField(C("waSM")) || !CheckAddressField(C("waRA"))) return false;
  }
  return CheckAddressField(C("waD1")) && CheckAddressField(C("waD2"));
}

bool TCPIPOptionsSubPage::StoreSettings() {
  if (!populated || !GetSafeHwnd() || !userEdited) return true;
  return layoutManager.StoreAllProperties() == 0;
}

// ---- Values from the station ----

void TCPIPOptionsSubPage::ReloadWANFields() {
  // The fields present depend on the layout, so each is looked up before it is loaded.
  for (uint32_t code : {C("waIP"), C("waSM"), C("waRA")}) {
    if (layoutManager.FindControlForCode(code)) layoutManager.LoadProperty(code);
  }
  static constexpr struct {
    uint32_t code;
    uint32_t current;
  } kHinted[] = {{C("waD1"), C("waC1")}, {C("waD2"), C("waC2")}, {C("6NS1"), C("6NSa")},
                 {C("6NS2"), C("6NSb")}, {C("waDN"), C("waCD")}};
  for (const auto &field : kHinted) {
    if (layoutManager.FindControlForCode(field.code))
      layoutManager.LoadTextFieldWithCurrentHint(field.code, field.current, CString());
  }
}

// One renewed code is enough to reload the whole set, because the fields and their hints draw on
// several codes.
void TCPIPOptionsSubPage::OnSettingUpdated(uint32_t code, intptr_t) {
  for (uint32_t renewed : kRenewedCodes) {
    if (code == renewed) {
      ReloadWANFields();
      return;
    }
  }
}

// Writes to the controls only, not to the session. A value missing from the event leaves its
// control as it is, and events are ignored unless the session's method is DHCP.
void TCPIPOptionsSubPage::OnPropertyFetched(KVTypeRef event) {
  int32_t configure = 0;
  if (!event || !session || session->GetInt(C("waCV"), &configure) != 0 ||
      ConfigureMethodOf(configure) != kConfigureUsingDHCP) {
    return;
  }
  auto eventText = [event](uint32_t code, CString *text) {
    char *utf8 = nullptr;
    // The extracted text belongs to the caller, so it is copied into the CString and then freed.
    if (KVExtractFormatted(event, &utf8, "%kC:utf8", code) != 0) return false;
    *text = CString(utf8);
    free(utf8);
    return true;
  };
  CString text;
  for (uint32_t code : {C("waIP"), C("waSM"), C("waRA")}) {
    CWnd *field = layoutManager.FindControlForCode(code);
    if (field && eventText(code, &text)) field->SetWindowText(text);
  }
  static constexpr struct {
    uint32_t current;
    uint32_t field;
  } kHints[] = {{C("waC1"), C("waD1")}, {C("waC2"), C("waD2")}, {C("6NSa"), C("6NS1")},
                {C("6NSb"), C("6NS2")}, {C("waCD"), C("waDN")}};
  for (const auto &hint : kHints) {
    auto *field = dynamic_cast<CEdit *>(layoutManager.FindControlForCode(hint.field));
    // The value in use goes into the cue banner, which shows only while the field is empty, so a
    // server typed by the user is not replaced.
    if (field && eventText(hint.current, &text)) field->SetCueBanner(text.GetString());
  }
}

// ---- Handlers ----

BOOL TCPIPOptionsSubPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  NoteUserEdit(wParam, lParam);
  UINT notification = HIWORD(wParam);
  if (notification == CBN_SELCHANGE && IsFrom(layoutManager.FindControlForCode(C("waCV")), lParam)) {
    OnConfigureChanged();
    return TRUE;
  }
  if (notification == BN_CLICKED && LOWORD(wParam) == IDC_RENEW_DHCP_LEASE) {
    OnRenewClicked();
    return TRUE;
  }
  return ConfigPage::OnCommand(wParam, lParam);
}

void TCPIPOptionsSubPage::OnConfigureChanged() {
  uint32_t chosen = 0;
  if (!layoutManager.GetChangedControlValue(C("waCV"), &chosen)) return;
  // The session must hold the new method before the rebuild, which reads waCV from it. After a
  // failed write the old layout stays.
  if (session->SetInt(C("waCV"), static_cast<int32_t>(chosen)) != 0) return;
  changingConfigure = 1;
  PopulateControls(false);
  changingConfigure = 0;
}

// The button is disabled only once the request has started, which keeps a second renewal from
// starting meanwhile. OnRenewFailed or OnTimer enables it again.
void TCPIPOptionsSubPage::OnRenewClicked() {
  CWnd *button = GetDlgItem(IDC_RENEW_DHCP_LEASE);
  if (session && session->RenewDHCPAsync(m_hWnd) == 0 && button) button->EnableWindow(FALSE);
}

LRESULT TCPIPOptionsSubPage::OnRenewDone(WPARAM, LPARAM) {
  SetTimer(kRereadTimer, kRereadDelayMs);
  return 0;
}

LRESULT TCPIPOptionsSubPage::OnRenewFailed(WPARAM, LPARAM) {
  if (CWnd *button = GetDlgItem(IDC_RENEW_DHCP_LEASE)) button->EnableWindow(TRUE);
  return 0;
}

void TCPIPOptionsSubPage::OnTimer(UINT_PTR id) {
  if (id != kRereadTimer) return;
  // A window timer repeats until it is killed; this one is meant to fire once for each renewal.
  KillTimer(kRereadTimer);
  if (CWnd *button = GetDlgItem(IDC_RENEW_DHCP_LEASE)) button->EnableWindow(TRUE);
  KVOwned codes;
  // The format needs one %C for each entry of kRenewedCodes, so a code added to the table must be
  // added to the format and to the arguments as well.
  if (KVCreateFormatted(nullptr, codes.out(), "[%C%C%C%C%C%C]", kRenewedCodes[0], kRenewedCodes[1],
                        kRenewedCodes[2], kRenewedCodes[3], kRenewedCodes[4], kRenewedCodes[5]) != 0) {
    return;
  }
  // The results reach every page through the sheet, which frees them.
  ManualConfigSheet *sheet = FindManualConfigSheet();
  if (session && sheet) session->RefreshSettingsAsync(codes.get(), sheet->GetSafeHwnd());
}
