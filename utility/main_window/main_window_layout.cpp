// The main window's pane buttons, its two layouts and its title.
#include "app/controls/control_access.h"
#include "app/controls/sheet_helpers.h"
#include "app/controls/window_sizing.h"
#include "app/host/main_window_ids.h"
#include "utility/main_window/wendock_utility_window.h"
#include "app/strings/format_localized.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/base/four_char_code.h"
#include "app/strings/string_converters.h"
#include "platform/res/res_table_ids.h"

namespace {

using four_char_codes::C;

// Arranges the main window in two layouts: the device list beside the assistant's sheet, and a
// taller one with the manual sheet and a section toolbar. The placeholder control is the common
// reference: SetManualLayout moves and grows it, and the buttons, the profile box and the sheets
// are then placed from its rectangle. Opening a station by hand runs SetManualLayout,
// CreateManualSheet and EnterManualMode in that order, because the sheet is fitted to the moved
// pane and then filled from the session. FollowFrame passes on a change of the window's size as
// differences, without laying out anew.
constexpr UINT IDS_APP_TITLE = 57344;
constexpr UINT IDS_UNNAMED_DEVICE = 142;
constexpr int kAssistantRaise = 10;    // the assistant's sheet sits higher
constexpr int kManualSheetInset = 8;   // the manual sheet starts further left
// The pane's top moves down by the shift and its height takes the rest, so its bottom drops by the
// whole extra height. With an extra height of 100 and a shift of 40, the pane would grow by 60.
constexpr int kPlaceholderGrowth = kManualLayoutExtraHeight - kManualPaneShift;
constexpr int kButtonsBelowPane = 4;
constexpr int kLabelBelowPane = 8;
constexpr DWORD kToolbarStyle = WS_CHILD | CCS_NODIVIDER | CCS_NORESIZE;
constexpr int kToolbarInset = 8;
constexpr int kToolbarTop = 5;
constexpr int kToolbarBottom = 59;

}  // namespace

// A null title keeps the button's present text, while an empty one clears it. A missing button is
// passed over, and the result is 0 either way.
int32_t WendockUtilityWindow::SetPaneButton(UINT id, LPCWSTR title, bool show, bool enable) {
  CWnd *button = GetDlgItem(id);
  if (!button) return 0;
  button->ShowWindow(show ? SW_SHOW : SW_HIDE);
  button->EnableWindow(enable ? TRUE : FALSE);
  if (title) button->SetWindowText(title);
  return 0;
}

int32_t WendockUtilityWindow::SetGoBackButton(LPCWSTR title, bool show, bool enable) {
  return SetPaneButton(IDC_GO_BACK, title, show, enable);
}

int32_t WendockUtilityWindow::SetContinueButton(LPCWSTR title, bool show, bool enable) {
  return SetPaneButton(IDC_CONTINUE, title, show, enable);
}

int32_t WendockUtilityWindow::SetMoreInfoButton(LPCWSTR title, bool show, bool enable) {
  // A title that is not empty shows the button even when show is false, so hiding it takes a null
  // or empty title as well.
  return SetPaneButton(IDC_MORE_INFO, title, show || (title && title[0]), enable);
}

void WendockUtilityWindow::ShowManualSetupButton() {
  CString title;
  GetLocalizedString(kGeneralTextsTable, "AdvancedMode", &title);
  SetMoreInfoButton(title, true, true);
  FitButtonToText(this, IDC_MORE_INFO, true);
  ShowControl(this, IDC_RESCAN, false);
}

// Gives an empty rectangle while the placeholder has no window. The cast only lets a const method
// pass the control on; nothing is changed through it.
CRect WendockUtilityWindow::PlaceholderRect() const {
  return panePlaceholder.GetSafeHwnd() ? CRect(ControlRectInParent(const_cast<InvisibleContentStatic *>(&panePlaceholder)))
                                       : CRect();
}

void WendockUtilityWindow::ShowAssistantPane() {
  // An assistant already on screen keeps its page: without this return, StartOver would run on
  // every call.
  if (assistantPaneShown) return;
  manualMode = false;
  manualShown = false;
  if (manualSheet) {
    // The window goes while its C++ object still exists, and the pointer is cleared because other
    // methods take a non-null manualSheet for a live one.
    manualSheet->DestroyWindow();
    delete manualSheet;
    manualSheet = nullptr;
  }
  // The assistant is a member that outlives its window, so the window is made only when there is
  // none. If that fails, assistantPaneShown stays false and the next call tries again.
  if (!assistant.GetSafeHwnd() && CreateEmbeddedSheet(this, &assistant, true, WS_CHILD | WS_VISIBLE, 0) != 0) return;
  assistant.ShowWizardButtons(false);
  assistant.StartOver();
  CRect pane = PlaceholderRect();
  // Only the top edge is raised: with the pane's top at 70 the sheet starts at 60 and still ends
  // at the pane's bottom.
  FitSheetToRect(this, &assistant, pane.left, pane.top - kAssistantRaise, pane.right, pane.bottom);
  assistant.ShowWindow(SW_SHOW);
  assistantPaneShown = true;
}

void WendockUtilityWindow::CreateManualSheet() {
  if (assistantPaneShown) {
    // Only the window is destroyed here; ShowAssistantPane creates it again on the same object.
    assistant.DestroyWindow();
    assistantPaneShown = false;
  }
  if (manualSheet) {
    manualSheet->DestroyWindow();
    delete manualSheet;
  }
  manualSheet = new ManualConfigSheet();
  manualSheet->AddPages();
  if (CreateEmbeddedSheet(this, manualSheet, false, WS_CHILD | WS_VISIBLE, 0) != 0) return;
  CRect pane = PlaceholderRect();
  FitSheetToRect(this, manualSheet, pane.left - kManualSheetInset, pane.top, pane.right, pane.bottom);
}

void WendockUtilityWindow::SetManualLayout(bool manual) {
  // The moves below are relative, so a second call for the same layout would grow the window and
  // shift the controls again.
  if (manual == manualLayout) return;
  manualLayout = manual;
  int dy = manual ? kManualLayoutExtraHeight : -kManualLayoutExtraHeight;
  GrowWindowAnimated(this, 0, dy, true);
  OffsetControl(this, IDC_DEVICE_LIST, 0, dy);
  CRect pane = PlaceholderRect();
  int shift = manual ? kManualPaneShift : -kManualPaneShift;
  int growth = manual ? kPlaceholderGrowth : -kPlaceholderGrowth;
  panePlaceholder.SetWindowPos(nullptr, pane.left, pane.top + shift, pane.Width(), pane.Height() + growth,
                               SWP_NOZORDER);
  // Comes after the placeholder's move, since the controls are placed from its new bottom edge.
  PlaceLayoutControls(manual);
  // The sheet made for this layout fills the moved pane.
  if (manual && manualSheet && manualSheet->GetSafeHwnd()) {
    pane = PlaceholderRect();
    FitSheetToRect(this, manualSheet, pane.left - kManualSheetInset, pane.top, pane.right, pane.bottom);
  }
}

void WendockUtilityWindow::PlaceLayoutControls(bool manual) {
  CRect pane = PlaceholderRect();
  // The capability comes from the session, so a station must have been read into it before the
  // manual layout is set.
  bool profiles = manual && session.HasCapability(C("Prof"));
  for (UINT id : {IDC_PROFILE_LABEL, IDC_PROFILE_COMBO}) {
    // Hiding alone is not enough: a hidden control that is still enabled can answer its access key
    // in a dialog.
    EnableControl(this, id, profiles);
    ShowControl(this, id, profiles);
  }
  if (profiles) {
    // The label sits four units lower than the box beside it: with the pane's bottom at 400, the
    // label goes to 408 and the box to 404.
    MoveControlTo(this, IDC_PROFILE_LABEL, -1, pane.bottom + kLabelBelowPane);
    MoveControlTo(this, IDC_PROFILE_COMBO, -1, pane.bottom + kButtonsBelowPane);
  }
  // Go Back belongs to the summary, which shows it itself.
  ShowControl(this, IDC_GO_BACK, false);
  for (UINT id : {IDC_CONTINUE, IDC_MORE_INFO}) ShowControl(this, id, !manual);
  for (UINT id : {IDC_HELP_BUTTON, IDC_REVERT, IDC_UPDATE}) {
    MoveControlTo(this, id, -1, pane.bottom + kButtonsBelowPane);
    ShowControl(this, id, manual);
  }
  if (!manual) MoveControlTo(this, IDC_MORE_INFO, -1, pane.bottom);
  ShowSectionToolbar(manual);
}

void WendockUtilityWindow::FollowFrame(int dWidth, int dHeight) {
  if ((dWidth == 0 && dHeight == 0) || !deviceList.GetSafeHwnd()) return;
  CRect list = ControlRectInParent(&deviceList);
  // The list takes up only the change in height; the extra width goes to the pane.
  deviceList.SetWindowPos(nullptr, 0, 0, list.Width(), list.Height() + dHeight, SWP_NOMOVE | SWP_NOZORDER);
  CRect pane = PlaceholderRect();
  panePlaceholder.SetWindowPos(nullptr, 0, 0, pane.Width() + dWidth, pane.Height() + dHeight,
                               SWP_NOMOVE | SWP_NOZORDER);
  // These buttons keep their distance from the right and bottom edges, while the next group moves
  // only down and keeps its place from the left.
  for (UINT id : {IDC_GO_BACK, IDC_CONTINUE, IDC_REVERT, IDC_UPDATE}) OffsetControl(this, id, dWidth, dHeight);
  for (UINT id : {IDC_MORE_INFO, IDC_RESCAN, IDC_HELP_BUTTON, IDC_PROFILE_LABEL, IDC_PROFILE_COMBO}) {
    OffsetControl(this, id, 0, dHeight);
  }
  if (sectionToolbar.GetSafeHwnd()) {
    const CRect toolbar(ControlRectInParent(&sectionToolbar));
    sectionToolbar.SetWindowPos(nullptr, 0, 0, toolbar.Width() + dWidth, toolbar.Height(), SWP_NOMOVE | SWP_NOZORDER);
  }
  // The sheet keeps its offsets from the pane's edges.
  CPropertySheet *sheet = manualLayout ? static_cast<CPropertySheet *>(manualSheet) : &assistant;
  if (!sheet || !sheet->GetSafeHwnd()) return;
  CRect shown;
  sheet->GetWindowRect(&shown);
  // GetWindowRect answers in screen coordinates, but a child window is placed in its parent's
  // client coordinates.
  ScreenToClient(&shown);
  MoveSheetToRect(sheet, shown.left, shown.top, shown.right + dWidth, shown.bottom + dHeight);
}

// The toolbar is created the first time it is shown and afterwards only hidden, so other methods
// must check that its window exists.
void WendockUtilityWindow::ShowSectionToolbar(bool show) {
  if (!show) {
    if (sectionToolbar.GetSafeHwnd()) sectionToolbar.ShowWindow(SW_HIDE);
    return;
  }
  if (!sectionToolbar.GetSafeHwnd()) {
    CRect pane = PlaceholderRect();
    CRect area(pane.left + kToolbarInset, kToolbarTop, pane.right - kToolbarInset, kToolbarBottom);
    if (!sectionToolbar.Create(kToolbarStyle, area, this, IDC_SECTION_TOOLBAR)) return;
  }
  sectionToolbar.AutoSize();
  sectionToolbar.ShowWindow(SW_SHOW);
}

void WendockUtilityWindow::EnterManualMode() {
  manualMode = true;
  manualShown = true;
  // The three mode flags are set even when there is no sheet to fill.
  summaryMode = false;
  if (!manualSheet) return;
  if (sectionToolbar.GetSafeHwnd()) sectionToolbar.CheckButton(ID_SECTION_WENDOCK);
  // The sheet stays hidden while its pages are rebuilt and filled; the message posted at the end
  // has it shown after the current one is handled.
  manualSheet->ShowWindow(SW_HIDE);
  manualSheet->RebuildForSession(&session);
  if (sectionToolbar.GetSafeHwnd()) {
    bool audio = false;
    // Music is shown only when the value can be read and is true; a failed read hides the section.
    sectionToolbar.HideButton(ID_SECTION_MUSIC, !(session.GetBool(C("auPr"), audio) == 0 && audio));
    sectionToolbar.HideButton(ID_SECTION_DRIVES, !session.HasCapability(C("MSto")));
    sectionToolbar.NamePrintersSection(session.HasCapability(C("FUSB")));
  }
  manualSheet->PopulateAllPages(true);
  if (!session.IsFromConfigurationFile() && session.HasCapability(C("AMon"))) manualSheet->StartStatusMonitoring();
  RefreshProfileCombo();
  PostMessage(WM_WD_SHOW_MANUAL_SHEET);
}

// Gives the session to the sheet's existing pages, after a reread or a change of profile, where
// EnterManualMode rebuilds them.
void WendockUtilityWindow::AttachSessionToManualSheet() {
  if (!manualSheet) return;
  manualSheet->SetSession(&session);
  manualSheet->PopulateAllPages(true);
  if (!session.IsFromConfigurationFile() && session.HasCapability(C("AMon"))) manualSheet->StartStatusMonitoring();
  RefreshProfileCombo();
}

void WendockUtilityWindow::UpdateWindowTitle() {
  CString title;
  title.LoadString(IDS_APP_TITLE);
  // manualMode is already set while a station is still being read; manualShown follows in
  // EnterManualMode, so the title names no station before then.
  if ((manualMode && manualShown) || summaryMode) {
    std::string name;
    CString deviceName;
    // The name the station holds: one typed and not written yet is not its name.
    if (session.GetString(C("syNm"), name, kModeDevice) != 0 || name.empty() ||
        UTF8ToCString(name.c_str(), &deviceName) != 0) {
      deviceName.LoadString(IDS_UNNAMED_DEVICE);
    }
    title = FormatLocalized(u"%s - %s", title.GetString(), deviceName.GetString());
  }
  SetWindowText(title);
}

void WendockUtilityWindow::RefreshAssistantPage() {
  AssistantConfigPage *page = assistant.ActiveAssistantPage();
  if (page && page->GetSafeHwnd()) page->Refresh();
}

// The page is told of the change, but its result is dropped.
void WendockUtilityWindow::NotifyAssistantPageOfItemChange(NMLISTVIEW *change) {
  AssistantConfigPage *page = assistant.ActiveAssistantPage();
  LRESULT result = 0;
  if (page && page->GetSafeHwnd()) page->OnListItemChanged(change, &result);
}
