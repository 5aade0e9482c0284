/*
 * Builds the tab for the default host and NAT-PMP, checks the typed host number and stores both
 * settings. Filling, checking and storing each ask SharesThroughNAT first, so in the other sharing
 * modes the tab shows nothing new, passes its check and writes nothing. TypedHost turns the
 * field's text into a number for both Validate, which applies the range, and StoreSettings, which
 * tells no host from a real one. The button only moves the user to another section.
 */
#include "manual/internet/nat_options_sub_page.h"

#include <string>

#include "app/strings/shared_resource_wrangler.h"
#include "core/base/four_char_code.h"
#include "manual/internet/internet_sub_page.h"
#include "manual/sheet/manual_config_sheet.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

constexpr int32_t kLeftMargin = 200;
constexpr int32_t kTopMargin = 20;
constexpr int32_t kColumnWidth = 300;
constexpr int32_t kLabelWidening = 50;
constexpr int32_t kGap = 12;
constexpr UINT IDS_INVALID_ADDRESS = 530;
constexpr uint32_t kNoDefaultHost = 0;
constexpr uint32_t kFirstHost = 2;
constexpr uint32_t kLastHost = 255;
constexpr int32_t kPortMappingSubPage = kPageAdvanced + 1;

// The host number in the default-host field (an empty field is no host);
// false when it holds no number.
bool TypedHost(CWnd *field, uint32_t *host) {
  if (!field) return false;
  CString typed;
  field->GetWindowText(typed);
  std::string text = typed.ToUtf8();
  if (text.empty()) {
    *host = kNoDefaultHost;
    return true;
  }
  // Three digits at most keep std::stoul from throwing, and the digit test refuses signs and
  // spaces. The range is left to Validate: "256" is read here as 256 and refused there.
  if (text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  *host = static_cast<uint32_t>(std::stoul(text));
  return true;
}

}  // namespace

BOOL NATOptionsSubPage::OnInitDialog() {
  ConfigPage::OnInitDialog();
  layoutManager.Attach(this, kLeftMargin, kTopMargin);
  layoutManager.SetColumnWidth(kColumnWidth);
  layoutManager.WidenLabelColumn(kLabelWidening);
  return TRUE;
}

bool NATOptionsSubPage::SharesThroughNAT() {
  int32_t mode = 0;
  // An unreadable mode counts as not sharing. A true result also proves that session is set, which
  // StoreSettings relies on.
  return session && session->GetInt(C("bsRM"), &mode) == 0 && (mode == kSharingDHCPAndNAT || mode == kSharingNATOnly);
}

void NATOptionsSubPage::PopulateControls(bool firstPopulationFlag) {
  firstPopulation = firstPopulationFlag;
  if (!session || !GetSafeHwnd()) return;
  if (SharesThroughNAT()) {
    layoutManager.Reset();
    layoutManager.AddTextBlock("NATDescription", true, false, false);
    layoutManager.AddVerticalSpace(kGap);
    layoutManager.AddPropertyIfPresentByCode(C("nDMZ"), true, false, 0, false);
    layoutManager.AddPropertyIfPresentByCode(C("naFl"), true, false, 0, false);
    layoutManager.AddVerticalSpace(kGap);
    CString text = GeneralText("ConfigurePortMappings");
    // The button is as wide as its text plus 24, a gap of 12 on each side, so longer translations
    // still fit.
    CRect place(layoutManager.ColumnX(), layoutManager.CursorY(),
                layoutManager.ColumnX() + WDLayoutManager::MeasureTextWidth(this, text, 0) + 2 * kGap,
                layoutManager.CursorY() + layoutManager.RowHeight() + 3);
    layoutManager.AddPushButton("ConfigurePortMappings", text, &place, IDC_CONFIGURE_PORT_MAPPINGS);
  }
  populated = 1;
  userEdited = 0;
}

bool NATOptionsSubPage::Validate(bool reportErrorsFlag) {
  reportErrors = reportErrorsFlag;
  if (!GetSafeHwnd() || !SharesThroughNAT()) return true;
  CWnd *field = layoutManager.FindControlForCode(C("nDMZ"));
  if (!field) return true;
  uint32_t host = 0;
  // An empty field and "0" both give 0 and pass; "1" is a number but lies below kFirstHost, so it
  // fails.
  if (TypedHost(field, &host) && (host == kNoDefaultHost || (host >= kFirstHost && host <= kLastHost))) return true;
  if (reportErrors) {
    ShowNote(IDS_INVALID_ADDRESS);
    ShowPage();
    GotoDlgCtrl(field);
  }
  return false;
}

bool NATOptionsSubPage::StoreSettings() {
  if (!populated || !userEdited || !GetSafeHwnd() || !SharesThroughNAT()) return true;
  CWnd *field = layoutManager.FindControlForCode(C("nDMZ"));
  uint32_t host = 0;
  // Text that is no host number skips only this setting; naFl below is still stored.
  if (session->HasCapability(C("NDeH")) && field && TypedHost(field, &host)) {
    if (host == kNoDefaultHost) {
      // No host, as filled: the station keeps what it holds.
      if (!layoutManager.ShowsAsFilled(C("nDMZ"))) session->SetString(C("nDMZ"), "");
    } else {
      layoutManager.StoreProperty(C("nDMZ"));
    }
  }
  if (session->HasCapability(C("NPMP")) && layoutManager.FindControlForCode(C("naFl"))) {
    layoutManager.StoreProperty(C("naFl"));
  }
  return true;
}

BOOL NATOptionsSubPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  NoteUserEdit(wParam, lParam);
  if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_CONFIGURE_PORT_MAPPINGS) {
    if (ManualConfigSheet *sheet = FindManualConfigSheet()) sheet->SelectPage(kPageAdvanced, kPortMappingSubPage);
    return TRUE;
  }
  return ConfigPage::OnCommand(wParam, lParam);
}
