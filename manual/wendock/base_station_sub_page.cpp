/*
 * Builds one settings page from the session and writes the user's edits back to it.
 * PopulateControls adds the rows from top to bottom, and a failed read of the host name or time
 * server ends the page at that point. OnCommand then routes control notifications to the handlers,
 * and StoreSettings later collects what the controls hold. Flags such as wideAreaSetupChecked,
 * hostNameEdited and rememberPassword keep choices that the controls or the session can't show by
 * themselves. OnInitDialog has to run first, because it sets hasClock, on which the time zone row
 * depends.
 */
#include "manual/wendock/base_station_sub_page.h"

#include "app/alerts/alerts.h"
#include "app/strings/format_localized.h"
#include "app/strings/shared_resource_wrangler.h"
#include "assistant/mini/mini_assistant.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "manual/sheet/manual_config_sheet.h"
#include "manual/wendock/own_time_zone_item.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

constexpr int32_t kRowGap = 8;
constexpr int32_t kEditButtonGap = 8;
// The width AddButtonBesideProperty gives a button, and its own gap.
constexpr int32_t kBesideButtonWidth = 50;
constexpr int32_t kBesideGap = 8;
constexpr UINT IDS_WARNING = 329;
// Added for display. The session is given the bare name, so the suffix must not find its way into
// syDN.
constexpr char kLocalSuffix[] = ".local";
constexpr char kWanSetupTCPPorts[] = "5009";

// WM_COMMAND carries the sending control's window handle in lParam. The null test keeps a row that
// was not added from matching a command whose lParam is 0.
bool IsFrom(CWnd *control, LPARAM lParam) {
  return control && control->GetSafeHwnd() == reinterpret_cast<HWND>(lParam);
}

CString ResourceString(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

}  // namespace

BOOL BaseStationSubPage::OnInitDialog() {
  ConfigPage::OnInitDialog();
  AttachSubPageLayout();
  // Without a session this stays false, and the time zone row is neither added nor stored.
  hasClock = session && session->HasCapability(C("RTCl"));
  return TRUE;
}

bool BaseStationSubPage::IsChecked(UINT id) const {
  auto *box = dynamic_cast<CButton *>(GetDlgItem(id));
  return box && box->GetCheck() == BST_CHECKED;
}

bool BaseStationSubPage::IsCodeChecked(uint32_t code) const {
  auto *box = dynamic_cast<CButton *>(layoutManager.FindControlForCode(code));
  return box && box->GetCheck() == BST_CHECKED;
}

// ---- Layout ----

void BaseStationSubPage::ShowHostName(const std::string &hostName) {
  CWnd *row = layoutManager.FindControlForCode(C("syDN"));
  if (!row) return;
  // "attic" is shown as "attic.local", while an empty name gives a blank row and not a lone
  // ".local".
  row->SetWindowText(hostName.empty() ? CString() : CString((hostName + kLocalSuffix).c_str()));
}

// Returns false when syDN or syNm can't be read, which makes PopulateControls stop after the name
// row. A row that could not be created still counts as success, so the rest of the page is built.
bool BaseStationSubPage::AddHostNameRow() {
  std::string hostName;
  std::string name;
  if (session->GetString(C("syDN"), hostName) != 0 || session->GetString(C("syNm"), name) != 0) return false;
  std::string derived;
  session->MakeHostName(name.c_str(), &derived);
  if (!hostName.empty()) {
    // A stored host name that differs from the one derived from syNm must have been set
    // separately, so OnNameChanged will leave it alone. When none is stored, the derived name is
    // shown here but not written to the session.
    hostNameEdited = hostName != derived;
  } else {
    hostName = derived;
  }
  CString text = hostName.empty() ? CString() : CString((hostName + kLocalSuffix).c_str());
  CStatic *row = layoutManager.AddPropertyLabeledTextByCode(C("syDN"), text, 0);
  if (!row) return true;
  CRect rect;
  row->GetWindowRect(&rect);
  ScreenToClient(&rect);
  // Leaves room for the button and its gap: a column 300 wide gives the text 300 - 50 - 8 = 242. A
  // longer name ends in an ellipsis instead of running under the button.
  int32_t room = layoutManager.ColumnWidth() - kBesideButtonWidth - kEditButtonGap;
  row->ModifyStyle(0, SS_ENDELLIPSIS);
  row->MoveWindow(rect.left, rect.top, room, rect.Height());
  // The call adds a gap of its own, so just the difference is passed, here 8 - 8 = 0.
  layoutManager.AddButtonBesideProperty(C("syDN"), static_cast<int32_t>(IDC_EDIT_HOST_NAME),
                                        GeneralText("EditEllipsis"), kEditButtonGap - kBesideGap, 0);
  return true;
}

void BaseStationSubPage::AddRememberPasswordBox() {
  CButton *box = layoutManager.AddCheckbox("RememberPassword", GeneralText("RememberPassword"), nullptr,
                                           static_cast<int32_t>(IDC_REMEMBER_PASSWORD), false);
  // The stored password decides the box at the first population alone. Later rebuilds take
  // rememberPassword as the user left it; looking again would tick a box that the user had
  // cleared.
  if (firstPopulation) {
    CString stored;
    WendockAssistant *assistant = GetWendockAssistant();
    if (assistant && assistant->CopyStoredPassword(session, &stored) == 0 && !stored.IsEmpty()) {
      rememberPassword = 1;
    }
  }
  if (box) box->SetCheck(rememberPassword ? BST_CHECKED : BST_UNCHECKED);
}

// While bsWC is off, the wbAC box is disabled and shown unticked, but wideAreaSetupChecked keeps
// the user's choice. With wbAC ticked, turning bsWC off clears the box and turning it on again
// restores the tick. SetCheck sends no BN_CLICKED, so OnCommand does not overwrite the kept
// choice.
void BaseStationSubPage::EnableWideAreaSetup(bool wanSetup) {
  if (!session->HasSetting(C("wbAC"))) return;
  layoutManager.EnableProperty(C("wbAC"), wanSetup);
  if (auto *box = dynamic_cast<CButton *>(layoutManager.FindControlForCode(C("wbAC")))) {
    box->SetCheck(wanSetup && wideAreaSetupChecked ? BST_CHECKED : BST_UNCHECKED);
  }
}

void BaseStationSubPage::AddWanSetupBoxes() {
  if (layoutManager.AddPropertyIfPresentByCode(C("bsWC"), true, false, 0, false)) {
    layoutManager.Indent();
    if (layoutManager.AddPropertyIfPresentByCode(C("wbAC"), true, false, 0, false)) {
      // Read before EnableWideAreaSetup below, which may untick the box and so hide the value it
      // was filled with.
      wideAreaSetupChecked = IsCodeChecked(C("wbAC"));
    }
    layoutManager.Outdent();
    // The layout only shows the state: what turning bsWC on or off asks was
    // asked when the user turned it.
    EnableWideAreaSetup(IsCodeChecked(C("bsWC")));
  } else if (layoutManager.AddPropertyIfPresentByCode(C("wbAC"), true, false, 0, false)) {
    wideAreaSetupChecked = IsCodeChecked(C("wbAC"));
  }
}

void BaseStationSubPage::PopulateControls(bool firstPopulationFlag) {
  firstPopulation = firstPopulationFlag;
  // Leaves before populated is set, so a page without a session or window does not count as
  // filled.
  if (!session || !GetSafeHwnd()) return;
  if (refreshingAfterConflict) {
    layoutManager.TruncateAfterProperty(C("bsWC"), false);
  } else {
    layoutManager.Reset();
  }
  layoutManager.AddPropertyControlByCode(C("syNm"), true, false, 0, false);
  std::string server;
  if (AddHostNameRow()) {
    layoutManager.AddPasswordPropertyPair("syPW", true);
    AddRememberPasswordBox();
    layoutManager.AddVerticalSpace(kRowGap);
    layoutManager.AddSeparator("BaseStationTimeLine");
    layoutManager.AddVerticalSpace(kRowGap);
    layoutManager.AddPropertyControlByCode(C("bsNP"), true, true, 0, true);
    // The time zone, the WAN boxes and the options button all depend on this read; if it fails,
    // none of them is added.
    if (session->GetString(C("bsNP"), server) == 0) {
      if (auto *box = dynamic_cast<CButton *>(GetDlgItem(IDC_AUTOMATIC_TIME))) {
        box->SetCheck(server.empty() ? BST_UNCHECKED : BST_CHECKED);
      }
      // Setting the check raises no click, so the handler is called directly to enable or disable
      // the server popup to match the box.
      OnAutomaticTimeClicked();
      if (hasClock) {
        // Done before the bsTZ row is added, so that the row is filled from the adjusted zone. The
        // computer's zone is taken just for an unconfigured station at the first population, so
        // that a later rebuild does not replace a zone the user has picked.
        if (session->IsUnconfigured() && firstPopulation) {
          session->SetTimeZoneFromComputer();
        } else {
          session->MigrateTimeZone();
        }
        layoutManager.AddPropertyControlByCode(C("bsTZ"), true, true, 0, false);
        if (AddOwnTimeZoneItem(session, TimeZonePopup(), true)) layoutManager.RememberShown(C("bsTZ"));
      }
      AddWanSetupBoxes();
      layoutManager.AddVerticalSpace(kRowGap);
      layoutManager.AddSeparator("BaseStationOptionsLine");
      layoutManager.AddPushButton("BaseStationsOptionsButton", GeneralText("BaseStationsOptionsButton"), nullptr,
                                  static_cast<int32_t>(IDC_BASE_STATION_OPTIONS));
    }
  }
  populated = 1;
  firstPopulation = 0;
}

// ---- Handlers ----

BOOL BaseStationSubPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Rows added by property code are recognized by window handle, the page's own buttons and boxes
  // by their fixed id. The former go on to ConfigPage::OnCommand after their handling here, while
  // the latter end with TRUE.
  UINT notification = HIWORD(wParam);
  UINT id = LOWORD(wParam);
  if (notification == BN_CLICKED && IsFrom(layoutManager.FindControlForCode(C("wbAC")), lParam)) {
    wideAreaSetupChecked = IsCodeChecked(C("wbAC"));
  } else if (notification == BN_CLICKED && IsFrom(layoutManager.FindControlForCode(C("bsWC")), lParam)) {
    OnWanSetupClicked(IsCodeChecked(C("bsWC")));
  } else if (notification == CBN_DROPDOWN && IsFrom(layoutManager.FindControlForCode(C("bsTZ")), lParam)) {
    // Asked before the refresh, because the answer comes from the popup whose choices the refresh
    // replaces. It is then handed on when the own item is added again.
    const bool own = ShowsOwnTimeZone(TimeZonePopup());
    layoutManager.RefreshPopupChoices(C("bsTZ"));
    AddOwnTimeZoneItem(session, TimeZonePopup(), own);
  } else if (notification == CBN_SELCHANGE && IsFrom(layoutManager.FindControlForCode(C("bsTZ")), lParam)) {
    uint32_t zone = 0;
    if (ShowsOwnTimeZone(TimeZonePopup())) {
      KeepOwnTimeZone(session);
    } else if (layoutManager.GetChangedControlValue(C("bsTZ"), &zone) && static_cast<int32_t>(zone) != -1) {
      layoutManager.StoreProperty(C("bsTZ"));
    }
  } else if (notification == EN_CHANGE && IsFrom(layoutManager.FindControlForCode(C("syNm")), lParam)) {
    OnNameChanged();
  } else if (notification == BN_CLICKED && id == IDC_REMEMBER_PASSWORD) {
    rememberPassword = IsChecked(IDC_REMEMBER_PASSWORD);
    return TRUE;
  } else if (notification == BN_CLICKED && id == IDC_AUTOMATIC_TIME) {
    OnAutomaticTimeClicked();
    return TRUE;
  } else if (notification == BN_CLICKED && id == IDC_EDIT_HOST_NAME) {
    EditHostName();
    return TRUE;
  } else if (notification == BN_CLICKED && id == IDC_BASE_STATION_OPTIONS) {
    OpenOptions();
    return TRUE;
  }
  return ConfigPage::OnCommand(wParam, lParam);
}

void BaseStationSubPage::OnAutomaticTimeClicked() {
  auto *popup = dynamic_cast<CComboBox *>(layoutManager.FindControlForCode(C("bsNP")));
  if (!popup) return;
  bool on = IsChecked(IDC_AUTOMATIC_TIME);
  popup->EnableWindow(on);
  // A ticked box needs a server, so an empty popup gets its first choice. SetCurSel raises no
  // CBN_SELCHANGE; StoreSettings has a case of its own for a server chosen this way.
  if (on && popup->GetWindowTextLength() == 0 && popup->GetCount() > 0) popup->SetCurSel(0);
}

void BaseStationSubPage::OnWanSetupClicked(bool checked) {
  bool throughWan = false;
  // If bsIW can't be read, the question is skipped and the change goes ahead.
  if (!checked && session->GetBool(C("bsIW"), throughWan) == 0 && throughWan) {
    CString text = FormatLocalized(u"%s %s", GeneralText("DisablingWANConfig").GetString(),
                                   GeneralText("AreYouSure2").GetString());
    if (AlertWithText(ResourceString(IDS_WARNING), text, true, false) != IDOK) {
      if (auto *box = dynamic_cast<CButton *>(layoutManager.FindControlForCode(C("bsWC")))) {
        // The click has already cleared the box, so cancelling ticks it again. Returning here
        // leaves the wbAC box as it was.
        box->SetCheck(BST_CHECKED);
      }
      return;
    }
  }
  EnableWideAreaSetup(checked);
  if (!checked) return;
  ManualConfigSheet *sheet = FindManualConfigSheet();
  if (sheet && sheet->WarnPortConflicts(C("bsWC"), kWanSetupTCPPorts, nullptr)) {
    // The flag is up just for this call, so that a PopulateControls run within it cuts the layout
    // back after bsWC. Left set, it would keep later populations from resetting the layout.
    refreshingAfterConflict = 1;
    StoreAndRefreshAll();
    refreshingAfterConflict = 0;
  }
}

// Lets the host name follow the station name as it is typed, writing it to the session at once and
// not waiting for StoreSettings. A separately edited host name stays, unless it is empty. An empty
// station name derives nothing, so the last host name is kept.
void BaseStationSubPage::OnNameChanged() {
  CWnd *hostRow = layoutManager.FindControlForCode(C("syDN"));
  CWnd *nameField = layoutManager.FindControlForCode(C("syNm"));
  if (!hostRow || !nameField) return;
  CString name;
  nameField->GetWindowText(name);
  std::string derived;
  if (!name.IsEmpty()) session->MakeHostName(name.ToUtf8().c_str(), &derived);
  std::string hostName;
  if (session->GetString(C("syDN"), hostName) != 0 || derived.empty() || (!hostName.empty() && hostNameEdited)) {
    return;
  }
  ShowHostName(derived);
  session->SetString(C("syDN"), derived.c_str());
}

bool BaseStationSubPage::RunMiniAssistant(uint32_t code) {
  MiniAssistant assistant(session, IDS_MINI_ASSISTANT_CAPTION, GetTopLevelParent(), 0);
  return assistant.Run(code, nullptr, nullptr);
}

void BaseStationSubPage::EditHostName() {
  // Stays empty when syDN is unset. Finishing the assistant with a name then counts as an edit,
  // even if it equals the derived name the row was showing.
  std::string before;
  session->GetString(C("syDN"), before);
  if (!RunMiniAssistant(C("hoMA"))) return;
  std::string after;
  // An unreadable or empty result leaves the row and hostNameEdited as they were.
  if (session->GetString(C("syDN"), after) != 0 || after.empty()) return;
  if (after != before) hostNameEdited = 1;
  ShowHostName(after);
}

void BaseStationSubPage::OpenOptions() {
  if (session) RunMiniAssistant(C("boMA"));
}

// ---- Checks and storing ----

bool BaseStationSubPage::Validate(bool reportErrorsFlag) {
  reportErrors = reportErrorsFlag;
  // The password row is missing when AddHostNameRow failed, and then there is nothing to check.
  if (fromConfigurationFile || !layoutManager.FindControlForCode(C("syPW"))) return true;
  // Leaving the page checks without alerts.
  if (!reportErrors) {
    CString password;
    CString error;
    return layoutManager.ValidatePasswordPair(C("syPW"), &password, &error, false);
  }
  if (layoutManager.CheckPasswordPair(C("syPW"), nullptr, false)) return true;
  if (ManualConfigSheet *sheet = FindManualConfigSheet()) sheet->FocusSetting(C("syPW"));
  return false;
}

// Writes the controls to the session in a fixed order and stops at the first error. What was
// stored before the error stays stored. A page without its name row was not populated and counts
// as stored.
bool BaseStationSubPage::StoreSettings() {
  if (!session || !layoutManager.FindControlForCode(C("syNm"))) return true;
  if (layoutManager.StoreProperty(C("syNm")) != 0) return false;
  if (CWnd *field = layoutManager.FindControlForCode(C("syPW"))) {
    CString password;
    field->GetWindowText(password);
    std::string text = password.ToUtf8();
    // An empty field over a password the session never had is no edit.
    std::string current;
    bool known = session->GetString(C("syPW"), current) == 0;
    if ((known ? text != current : !text.empty()) && session->SetString(C("syPW"), text.c_str()) != 0) return false;
    // Remembered once the station has taken it.
    if (ManualConfigSheet *sheet = FindManualConfigSheet()) {
      // An empty string is passed when the box is unticked, so a password handed over by an
      // earlier store does not linger.
      sheet->SetPasswordToRemember(IsChecked(IDC_REMEMBER_PASSWORD) ? text : std::string());
    }
  }
  // The wide-area box before the WAN box, whose store takes it as filled.
  if (layoutManager.FindControlForCode(C("wbAC")) &&
      layoutManager.StoreFollowingBox(C("wbAC"), C("bsWC"), wideAreaSetupChecked != 0) != 0) {
    return false;
  }
  if (layoutManager.FindControlForCode(C("bsWC")) && layoutManager.StoreProperty(C("bsWC")) != 0) return false;
  if (layoutManager.FindControlForCode(C("bsNP"))) {
    std::string held;
    // The box ticked over no server chose the server the popup shows, though
    // the popup itself was left as it was filled.
    const bool ticked = IsChecked(IDC_AUTOMATIC_TIME);
    const bool noServer = session->GetString(C("bsNP"), held) == 0 && held.empty();
    // An unticked box stores an empty server, which the next population shows as unticked again.
    // With the box ticked over an empty held value, the popup's choice is stored through
    // StorePopupProperty; otherwise, also when the read failed, the usual StoreProperty is used.
    int32_t error = !ticked    ? session->SetString(C("bsNP"), "")
                    : noServer ? layoutManager.StorePopupProperty(C("bsNP"))
                               : layoutManager.StoreProperty(C("bsNP"));
    if (error != 0) return false;
  }
  if (!hasClock || !layoutManager.FindControlForCode(C("bsTZ"))) return true;
  if (ShowsOwnTimeZone(TimeZonePopup())) {
    KeepOwnTimeZone(session);
    return true;
  }
  return layoutManager.StoreProperty(C("bsTZ")) == 0;
}

// Null when the time zone row is absent or is not a combo box.
CComboBox *BaseStationSubPage::TimeZonePopup() {
  return dynamic_cast<CComboBox *>(layoutManager.FindControlForCode(C("bsTZ")));
}
