/*
 * Shows the logging and SNMP controls the station supports and writes back what was changed. A
 * click on bsSN does not wait for the page's store: OnSNMPClicked puts it into the session at
 * once, updates the dependent rows and, if the sheet's port check returns true, calls
 * StoreAndRefreshAll. While that runs, `rebuilding` makes PopulateControls keep the controls down
 * to bsSN and add only those after it. Storing and validating look controls up first, so rows a
 * station lacks are skipped.
 */
#include "manual/advanced/snmp_logging_sub_page.h"

#include "app/layout/layout_ipv4_text.h"
#include "core/base/four_char_code.h"
#include "manual/sheet/manual_config_sheet.h"
#include "station/common/station_constants.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

constexpr UINT IDS_INVALID_ADDRESS = 530;
constexpr UINT IDS_LOGS_AND_STATISTICS = 541;
constexpr UINT IDS_LOG_MESSAGES = 584;
constexpr UINT IDS_LOGS_TEXT = 582;
constexpr UINT IDS_LOGS_AND_STATISTICS_TEXT = 583;
constexpr int32_t kGap = 12;
constexpr int32_t kLogsGap = 20;
constexpr int32_t kButtonPadding = 24;
// SelectPage: the section's sub-page shown last.
constexpr int32_t kCurrentSubPage = -1;

CString String(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

}  // namespace

BOOL SNMPLoggingSubPage::OnInitDialog() {
  ConfigPage::OnInitDialog();
  AttachSubPageLayout();
  ReadCapabilities();
  return TRUE;
}

// Without a session the flags become false instead of keeping the last station's. hasStatistics
// only picks the wording of the logs row; the button is added either way.
void SNMPLoggingSubPage::ReadCapabilities() {
  hasSNMP = session && session->HasCapability(C("SAcC"));
  hasCommunity = session && session->HasCapability(C("snCS"));
  hasStatistics = session && session->HasCapability(C("bpli"));
}

bool SNMPLoggingSubPage::IsChecked(uint32_t code) const {
  auto *box = dynamic_cast<CButton *>(layoutManager.FindControlForCode(code));
  return box && box->GetCheck() == BST_CHECKED;
}

void SNMPLoggingSubPage::PopulateControls(bool firstPopulationFlag) {
  firstPopulation = firstPopulationFlag;
  if (!session || !GetSafeHwnd()) return;
  // The pages outlive a session: another station has other capabilities.
  if (!rebuilding) ReadCapabilities();
  // A rebuild runs inside the click on bsSN, so the box that sent it and the rows above it are
  // kept. If bsSN is not there, the page is built in full.
  if (rebuilding && layoutManager.FindControlForCode(C("bsSN"))) {
    layoutManager.TruncateAfterProperty(C("bsSN"), false);
  } else {
    layoutManager.Reset();
    layoutManager.AddTextBlock("LoggingDescription", true, false, false);
    // Syslog only on stations that take it: elsewhere a typed address would not reach the station.
    layoutManager.AddPropertyIfPresentByCode(C("slCl"), true, false, 0, false);
    layoutManager.AddPropertyIfPresentByCode(C("slvl"), true, true, 0, false);
    layoutManager.AddVerticalSpace(kGap);
    layoutManager.AddSeparator("LoggingSeparator");
    if (hasSNMP) {
      layoutManager.AddTextBlock("SNMPDescription", true, false, false);
      layoutManager.AddPropertyControlByCode(C("bsSN"), true, false, 0, false);
    }
  }
  if (hasSNMP) AddSNMPRows();
  if (!session->IsRemote()) AddLogsButton();
  // Cleared after all rows are filled, since putting the default community into its field can
  // itself look like an edit.
  userEdited = 0;
  populated = 1;
}

void SNMPLoggingSubPage::AddSNMPRows() {
  layoutManager.Indent();
  // The state is taken before ApplySNMPState runs, which unchecks bsSW while SNMP is off; read
  // later, the station's setting would be lost.
  if (layoutManager.AddPropertyIfPresentByCode(C("bsSW"), true, false, 0, false))
    rememberedSNMPOverWAN = IsChecked(C("bsSW"));
  if (hasCommunity) {
    if (CWnd *field = layoutManager.AddPropertyControlByCode(C("snCS"), true, false, 0, false)) {
      std::string stored;
      // A failed read counts as an empty community. filledCommunity_ takes the text actually
      // shown, so StoreSettings can tell a typed community from a default nobody touched.
      if (session->GetString(C("snCS"), stored) != 0 || stored.empty()) {
        stored = StationConstants_Get()->snmpCommunity;
        field->SetWindowText(CString(stored.c_str()));
      }
      filledCommunity_ = stored;
    }
  }
  // Comes after both rows are added, because it finds them by code to enable or disable them.
  ApplySNMPState();
  layoutManager.Outdent();
}

void SNMPLoggingSubPage::AddLogsButton() {
  layoutManager.AddVerticalSpace(kLogsGap);
  layoutManager.AddTextBlockWithText(
      "LogsText", String(hasStatistics ? IDS_LOGS_AND_STATISTICS_TEXT : IDS_LOGS_TEXT), false, false, false);
  const CString title = String(hasStatistics ? IDS_LOGS_AND_STATISTICS : IDS_LOG_MESSAGES);
  const int32_t x = layoutManager.ColumnX();
  const int32_t y = layoutManager.CursorY();
  // The width follows the title, so either wording fits: a title measuring 90 gives a button 90 +
  // 24 = 114 wide.
  CRect place(x, y, x + WDLayoutManager::MeasureTextWidth(this, title, 0) + kButtonPadding,
              y + layoutManager.RowHeight() + 3);
  layoutManager.AddPushButton("LogsButton", title, &place, IDC_LOGS_AND_STATISTICS);
}

// With bsSW remembered as checked, turning SNMP off shows it disabled and unchecked, and turning
// SNMP on checks it again. SetCheck sends no click, so the remembered state survives.
void SNMPLoggingSubPage::ApplySNMPState() {
  const bool on = IsChecked(C("bsSN"));
  if (auto *overWAN = dynamic_cast<CButton *>(layoutManager.FindControlForCode(C("bsSW")))) {
    overWAN->EnableWindow(on);
    overWAN->SetCheck(on && rememberedSNMPOverWAN ? BST_CHECKED : BST_UNCHECKED);
  }
  if (hasCommunity) layoutManager.EnableProperty(C("snCS"), on);
}

void SNMPLoggingSubPage::OnSNMPClicked() {
  bool stored = false;
  const bool on = IsChecked(C("bsSN"));
  // If the session already holds this state there is nothing to do. A failed read does not stop
  // here and goes on to the write.
  if (session->GetBool(C("bsSN"), stored) == 0 && stored == on) return;
  session->SetBool(C("bsSN"), on);
  ApplySNMPState();
  if (!on) return;
  ManualConfigSheet *sheet = FindManualConfigSheet();
  // 161 is the standard port of an SNMP agent. Without a sheet, or when the check returns false,
  // the page stays as it is, with the rows already updated.
  if (!sheet || !sheet->WarnPortConflicts(C("bsSN"), nullptr, "161")) return;
  // Set only around this call. If it stayed set, a later PopulateControls would skip reading the
  // capabilities and could keep rows of another station.
  rebuilding = 1;
  StoreAndRefreshAll();
  rebuilding = 0;
}

bool SNMPLoggingSubPage::Validate(bool reportErrorsFlag) {
  reportErrors = reportErrorsFlag;
  CWnd *field = GetSafeHwnd() ? layoutManager.FindControlForCode(C("slCl")) : nullptr;
  if (!field) return true;
  CString text;
  field->GetWindowText(text);
  uint32_t address = 0;
  // Parsing serves only as a test of the text; the address it yields is not used.
  if (text.IsEmpty() || ParseIPv4Text(text.ToUtf8(), &address)) return true;
  if (reportErrors) {
    ShowNote(IDS_INVALID_ADDRESS);
    ShowPage();
    GotoDlgCtrl(field);
  }
  return false;
}

bool SNMPLoggingSubPage::StoreSettings() {
  if (!session) return true;
  if (userEdited) {
    for (uint32_t code : {C("slCl"), C("slvl")}) {
      if (layoutManager.FindControlForCode(code)) layoutManager.StoreProperty(code);
    }
  }
  if (!hasSNMP || !layoutManager.FindControlForCode(C("bsSN"))) return true;
  if (userEdited) layoutManager.StoreProperty(C("bsSN"));
  // With SNMP off, bsSW and snCS are not written: bsSW is then shown unchecked whatever was
  // remembered, and storing it would overwrite the station's setting.
  if (!IsChecked(C("bsSN"))) return true;
  if (userEdited && layoutManager.FindControlForCode(C("bsSW"))) layoutManager.StoreProperty(C("bsSW"));
  if (CWnd *field = hasCommunity ? layoutManager.FindControlForCode(C("snCS")) : nullptr) {
    CString text;
    field->GetWindowText(text);
    const std::string community = text.ToUtf8();
    // Decided by the text alone, without userEdited. Emptying the field writes nothing, so the
    // station keeps its community.
    if (!community.empty() && community != filledCommunity_) session->SetString(C("snCS"), community.c_str());
  }
  return true;
}

BOOL SNMPLoggingSubPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT notification = HIWORD(wParam);
  // Comes before the click is handled, because OnSNMPClicked may store the page at once and
  // StoreSettings looks at userEdited.
  NoteUserEdit(wParam, lParam);
  if (notification == BN_CLICKED) {
    if (IsFrom(layoutManager.FindControlForCode(C("bsSN")), lParam)) {
      OnSNMPClicked();
      return TRUE;
    }
    if (IsFrom(layoutManager.FindControlForCode(C("bsSW")), lParam)) {
      rememberedSNMPOverWAN = IsChecked(C("bsSW"));
      return TRUE;
    }
    if (LOWORD(wParam) == IDC_LOGS_AND_STATISTICS) {
      if (ManualConfigSheet *sheet = FindManualConfigSheet()) sheet->SelectPage(kPageLogs, kCurrentSubPage);
      return TRUE;
    }
  }
  return InternetTabPage::OnCommand(wParam, lParam);
}
