/*
 * Lists the settings that failed validation and edits the selected one below the list.
 * PopulateControls fills the rows and codes in step, so codes[row] is the setting of that row.
 * Selecting a row runs OnItemChanged and ShowErrorDetail, which sets currentCode and builds the
 * detail; leaving it runs OnItemChanging and StoreCorrection, whose refusal keeps the row
 * selected. A currentCode of 0 means there is no correction to store. What lies below the list is
 * cut off and rebuilt with each newly shown detail.
 */
#include "manual/problems/errors_sub_page.h"

#include <string>
#include <utility>

#include "app/display/property_texts.h"
#include "app/layout/layout_names.h"
#include "app/strings/format_localized.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_dictionary.h"
#include "manual/problems/problem_page_parts.h"
#include "manual/sheet/manual_config_sheet.h"
#include "platform/res/res_table_ids.h"
#include "station/catalog/catalog_lookup.h"
#include "station/handle/base_station_handle.h"
#include "station/model/key_paths.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

constexpr int32_t kDetailGap = 12;
constexpr char kInvalidValueName[] = "InvalidSettingValue";

// The entries of the validation errors in the dictionary's order.
std::vector<std::pair<KVTypeRef, KVTypeRef>> Entries(KVTypeRef errors) {
  std::vector<std::pair<KVTypeRef, KVTypeRef>> entries;
  // The callback captures nothing, so that it can be passed as a plain function; the vector
  // reaches it through the context pointer.
  KVDictionaryApplyFunction(
      errors,
      [](KVTypeRef key, KVTypeRef value, void *context) {
        static_cast<std::vector<std::pair<KVTypeRef, KVTypeRef>> *>(context)->emplace_back(key, value);
      },
      &entries);
  return entries;
}

std::string Utf8(KVTypeRef text) {
  // A null text or a null pointer from the string becomes an empty string, since a std::string
  // must not be built from null.
  const char *chars = text ? KVStringGetCStringPtr(text, kKVStringEncodingUTF8) : nullptr;
  return chars ? chars : "";
}

}  // namespace

BEGIN_MESSAGE_MAP(ErrorsSubPage, ConfigPage)
  ON_NOTIFY(LVN_ITEMCHANGING, IDC_VALIDATION_ERROR_LIST, OnItemChanging)
  ON_NOTIFY(LVN_ITEMCHANGED, IDC_VALIDATION_ERROR_LIST, OnItemChanged)
  ON_BN_CLICKED(IDC_IGNORE_VALIDATION_ERROR, OnIgnoreClicked)
END_MESSAGE_MAP()

BOOL ErrorsSubPage::OnInitDialog() {
  ConfigPage::OnInitDialog();
  AttachSubPageLayout();
  supportsSystemStatus = session && session->SupportsSystemStatus();
  return TRUE;
}

CListCtrl *ErrorsSubPage::List() {
  return dynamic_cast<CListCtrl *>(GetDlgItem(IDC_VALIDATION_ERROR_LIST));
}

void ErrorsSubPage::PopulateControls(bool firstPopulationFlag) {
  firstPopulation = firstPopulationFlag;
  populated = 0;
  // A correction refused in the previous list must not block the first selection in the new one.
  lastFixValid = 1;
  // suppressRebuild is set while StoreCorrection has all pages filled again; rebuilding here would
  // destroy the list and the editor that are still in use.
  if (suppressRebuild || !session || !GetSafeHwnd() || !session->ValidationErrors()) return;
  layoutManager.Reset();
  codes.clear();
  currentCode = 0;
  remedyButtonId = 0;
  std::vector<std::pair<KVTypeRef, KVTypeRef>> entries = Entries(session->ValidationErrors());
  if (entries.empty()) return;
  if (entries.size() == 1) {
    layoutManager.AddTextBlock("SingleValidationError", true, false, false);
  } else {
    CString text = FormatLocalized(GeneralText("MultipleValidationErrors"), static_cast<int>(entries.size()));
    layoutManager.AddTextBlockWithText("MultipleValidationErrors", text, false, false, false);
  }
  auto *list =
      dynamic_cast<CListCtrl *>(layoutManager.AddPropertyControlByCode(C("syIg"), false, false, 0, false));
  if (!list) return;
  // The message map and List() find the control by this id, so it has to be set before a row is
  // selected.
  layoutManager.SetFixedId(list, IDC_VALIDATION_ERROR_LIST);
  layoutManager.AddVerticalSpace(kDetailGap);
  for (const auto &[key, value] : entries) {
    uint32_t code = KeyPathGetCode(key);
    // A key that is no setting ends the list; the page stays unpopulated.
    if (code == 0) return;
    std::string text;
    uint32_t namedCode = 0;
    layoutManager.GetValidationErrorText(code, Utf8(value), &text, &namedCode);
    CString row;
    // An error that names a problem gets that problem's title from the problems table; otherwise
    // the row shows the setting's own name.
    if (namedCode != 0) {
      row = LocalizedText(kProblemsTable, PropertyCodeToString(namedCode).c_str());
    } else {
      PropertyDisplayName(code, &row, session->ProductId());
    }
    // codes.size() is the next free row, which keeps the row number and the index into codes
    // equal.
    list->InsertItem(static_cast<int>(codes.size()), row);
    codes.push_back(code);
  }
  // Selecting the row sends the change notification that makes OnItemChanged show the first
  // detail, so codes must be complete by now.
  list->SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  populated = 1;
}

void ErrorsSubPage::OnItemChanging(NMHDR *header, LRESULT *result) {
  auto *change = reinterpret_cast<NMLISTVIEW *>(header);
  *result = FALSE;
  // The guard lets the reselection made further down through unchecked.
  if (reentryGuard || !(change->uChanged & LVIF_STATE)) return;
  bool was = change->uOldState & LVIS_SELECTED;
  bool will = change->uNewState & LVIS_SELECTED;
  if (was && !will) {
    // The result is kept for the notification of the newly selected row. If row 0 is invalid and
    // row 2 is clicked, leaving row 0 is refused here, then selecting row 2 is refused below and
    // row 0 is selected again.
    lastFixValid = currentCode == 0 || StoreCorrection(currentCode);
    if (!lastFixValid) *result = TRUE;
  } else if (!was && will && !lastFixValid) {
    *result = TRUE;
    // SetItemState sends this same notification again; without the guard, selecting the old row
    // would be refused as well, because lastFixValid is still 0.
    reentryGuard = 1;
    List()->SetItemState(selectedIndex, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    reentryGuard = 0;
  }
}

void ErrorsSubPage::OnItemChanged(NMHDR *header, LRESULT *result) {
  auto *change = reinterpret_cast<NMLISTVIEW *>(header);
  *result = 0;
  if (!(change->uChanged & LVIF_STATE) || !((change->uOldState ^ change->uNewState) & LVIS_SELECTED)) return;
  if (change->uNewState & LVIS_SELECTED) {
    if (change->iItem < 0 || static_cast<size_t>(change->iItem) >= codes.size()) return;
    selectedIndex = change->iItem;
    ShowErrorDetail(codes[static_cast<size_t>(change->iItem)]);
  } else {
    // The editor is about to go, so StoreSettings and OnKillActive must no longer try to store
    // from it.
    currentCode = 0;
    remedyButtonId = 0;
    layoutManager.TruncateAfterControlId(IDC_VALIDATION_ERROR_LIST, false);
  }
}

bool ErrorsSubPage::StoreCorrection(uint32_t code) {
  EditorKind kind = EditorKind::None;
  if (code == 0 || Catalog_GetEditorKind(code, &kind) != 0) return false;
  // The marks of an earlier attempt go first, so that a second invalid try does not show them
  // twice.
  layoutManager.RemoveErrorArrowForCode(code);
  layoutManager.RemoveControl(std::string(kInvalidValueName) + kTextBlockSuffix);
  CString errorText;
  // Secret fields are the one kind checked here, by comparing their pair of entries; for other
  // kinds valid is simply true.
  bool valid = kind != EditorKind::SecretField ||
               layoutManager.ValidatePasswordPair(code, nullptr, &errorText, true);
  if (!valid) {
    layoutManager.AddErrorArrowForCode(code, true, 0, 0, -1);
    layoutManager.AddBottomTextBlock(kInvalidValueName, errorText, false, false);
    return false;
  }
  // The security mode and the WDS links are corrected on their own pages.
  if (code == C("bsSM") || code == C("wdLs")) return true;
  if (layoutManager.StoreProperty(code) == 0) {
    // The other pages are to show the stored value, while this flag makes PopulateControls return
    // early here and keep the list and the editor.
    suppressRebuild = 1;
    PopulateAllPages();
    suppressRebuild = 0;
  }
  return true;
}

void ErrorsSubPage::ShowErrorDetail(uint32_t code) {
  layoutManager.TruncateAfterControlId(IDC_VALIDATION_ERROR_LIST, false);
  layoutManager.AddVerticalSpace(kDetailGap);
  // Set before anything is built, because NamedProblem falls back on it when no row is selected.
  currentCode = code;
  remedyButtonId = 0;
  if (code == 0) {
    AddIgnoreCheckbox();
    return;
  }
  std::string keyPath = PropertyCodeToString(code);
  // A radio setting is addressed for every radio, not for a single one.
  if (BaseStationHandle_IsRadioProperty(code)) MakeRadioKeyPath(&keyPath, kEveryRadio, code);
  // These two settings get no editor here, just the error text and a button whose window id is the
  // setting's code; OnCommand uses that id to open the page.
  if (code == C("bsSM") || code == C("wdLs")) {
    std::string text;
    if (layoutManager.GetValidationError(code, &text, nullptr, nullptr) == 0 && !text.empty()) {
      layoutManager.AddTextBlockWithText(text, CString(text.c_str()), false, false, false);
      layoutManager.AddVerticalSpace(kDetailGap);
      CString label = LocalizedText(kProblemsTable, code == C("bsSM") ? "opNW.remedy" : "wdsP.remedy");
      if (AddRemedyButton(&layoutManager, label, code)) remedyButtonId = code;
    }
    AddIgnoreCheckbox();
    return;
  }
  // The ignore box is offered when no editor could be made for the setting.
  if (!layoutManager.AddValidationErrorEditor(keyPath)) AddIgnoreCheckbox();
}

uint32_t ErrorsSubPage::NamedProblem() {
  CListCtrl *list = List();
  int row = list ? list->GetNextItem(-1, LVNI_SELECTED) : -1;
  // The selected row decides; currentCode stands in when there is no list, no selection or no code
  // for the row.
  uint32_t code =
      row >= 0 && static_cast<size_t>(row) < codes.size() ? codes[static_cast<size_t>(row)] : currentCode;
  uint32_t named = 0;
  return layoutManager.GetValidationErrorProperty(code, &named) ? named : 0;
}

void ErrorsSubPage::AddIgnoreCheckbox() {
  uint32_t named = supportsSystemStatus ? NamedProblem() : 0;
  // Stored before the early return, so that 0 replaces the code of an earlier box when none is
  // made now.
  ignoreBoxProblem_ = named;
  if (named == 0) return;
  layoutManager.AddVerticalSpace(kDetailGap);
  layoutManager.AddTextBlock("IgnoreValidationDescription", true, true, false);
  CButton *box = layoutManager.AddCheckbox("IgnoreValidation", GeneralText("IgnoreValidation"), nullptr,
                                           IDC_IGNORE_VALIDATION_ERROR, false);
  if (box) box->SetCheck(session->IsProblemIgnored(named) ? BST_CHECKED : BST_UNCHECKED);
}

void ErrorsSubPage::OnIgnoreClicked() {
  auto *box = dynamic_cast<CButton *>(GetDlgItem(IDC_IGNORE_VALIDATION_ERROR));
  if (box && ignoreBoxProblem_ != 0)
    session->SetProblemIgnored(ignoreBoxProblem_, box->GetCheck() == BST_CHECKED);
}

bool ErrorsSubPage::StoreSettings() {
  return currentCode == 0 || StoreCorrection(currentCode);
}

BOOL ErrorsSubPage::OnKillActive() {
  // The result is not used, so an invalid correction does not hold the page; StoreSettings does
  // report it.
  if (currentCode != 0) StoreCorrection(currentCode);
  return TRUE;
}

BOOL ErrorsSubPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  CWnd *remedy = remedyButtonId ? GetDlgItem(remedyButtonId) : nullptr;
  // The button is recognised by its window handle, since its id is a four-character code and the
  // 16 bits of id in wParam cannot hold it.
  if (remedy && reinterpret_cast<HWND>(lParam) == remedy->GetSafeHwnd() && HIWORD(wParam) == BN_CLICKED) {
    ManualConfigSheet *sheet = FindManualConfigSheet();
    if (sheet && sheet->SelectPageForSetting(remedyButtonId)) return TRUE;
  }
  return ConfigPage::OnCommand(wParam, lParam);
}
