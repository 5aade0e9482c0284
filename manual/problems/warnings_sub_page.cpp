/*
 * Lists the problems in the station's status, shows the selected one's description and remedy, and
 * records which are ignored. PopulateControls works on a copy of the status list and gives each
 * row its problem code as item data, which the other methods read back. Selecting a row leads
 * through OnItemChanged to ShowProblemDetail, while a changed check box goes straight to the
 * session. StoreIgnoredChoices compares the boxes with the session once more when the page is
 * stored or left, and before a new status is listed.
 */
#include "manual/problems/warnings_sub_page.h"

#include "app/strings/format_localized.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_owned.h"
#include "manual/problems/problem_page_parts.h"
#include "manual/sheet/manual_config_sheet.h"
#include "platform/res/res_table_ids.h"
#include "station/model/key_paths.h"
#include "station/session/base_station_config_win.h"
#include "station/validation/problem_lists.h"

namespace {

using four_char_codes::C;

constexpr int32_t kDetailGap = 12;
// List view state images count from 1: image 1 is the empty check box, image 2 the checked one.
constexpr UINT kCheckedImage = 2;

// The "problems" array of a status value, or null.
KVTypeRef ProblemsOf(KVTypeRef status) {
  // A status of another type, or one whose "problems" is no array, counts as having no list.
  if (!KVIsDictionary(status)) return nullptr;
  KVTypeRef list = KVDictionaryGetValue(status, KVSTR("problems"));
  return KVIsArray(list) ? list : nullptr;
}

// A mutable copy of the list (an empty one for none); null without memory.
KVTypeRef CopyProblems(KVTypeRef list) {
  // PopulateControls removes entries from its list, so it needs one of its own even when the
  // station reports none.
  if (!list) return KVArrayCreateStandard();
  KVTypeRef copy = nullptr;
  return KVLCreateDeepCopy(list, &copy) == 0 ? copy : nullptr;
}

uint32_t CodeAt(KVTypeRef list, int32_t index) {
  uint32_t code = 0;
  // An entry from which no code can be read gives 0, which the loops over the lists skip.
  return KVExtractFormatted(KVArrayGetValueAtIndex(list, index), &code, "code:code") == 0 ? code : 0;
}

// Problems an unconfigured station always reports until it is set up.
constexpr uint32_t kUnconfiguredDrops[] = {C("opNW"), C("pubP"), C("waSN"), C("waCF")};

}  // namespace

bool IsIgnorableProblem(uint32_t code) {
  switch (code) {
    case 1:
    case 2:
    case 3:
    case 6:
    case 7: return true;
    default: return IsPrintableFourCharCode(code);
  }
}

BEGIN_MESSAGE_MAP(WarningsSubPage, ConfigPage)
  ON_NOTIFY(LVN_ITEMCHANGING, IDC_DEVICE_PROBLEM_LIST, OnItemChanging)
  ON_NOTIFY(LVN_ITEMCHANGED, IDC_DEVICE_PROBLEM_LIST, OnItemChanged)
END_MESSAGE_MAP()

BOOL WarningsSubPage::OnInitDialog() {
  ConfigPage::OnInitDialog();
  AttachSubPageLayout();
  supportsSystemStatus = session && session->SupportsSystemStatus();
  return TRUE;
}

CListCtrl *WarningsSubPage::List() {
  return dynamic_cast<CListCtrl *>(GetDlgItem(IDC_DEVICE_PROBLEM_LIST));
}

void WarningsSubPage::PopulateControls(bool firstPopulationFlag) {
  firstPopulation = firstPopulationFlag;
  populated = 0;
  if (!session || !GetSafeHwnd()) return;
  layoutManager.Reset();
  // The owner releases the copy on each return below; the drops that follow leave the session's
  // own status as it was.
  KVOwned problems(CopyProblems(ProblemsOf(session->GetValue(C("sySt"), kModeCurrent))));
  if (!problems.get()) return;
  if (session->IsUnconfigured()) {
    for (uint32_t code : kUnconfiguredDrops) Settings_RemoveProblem(problems.get(), code);
    // waNI is dropped only when waNL is reported too; on its own it stays in the list.
    if (Settings_FindProblem(problems.get(), C("waNL")) >= 0)
      Settings_RemoveProblem(problems.get(), C("waNI"));
  }
  KVTypeRef ignored = supportsSystemStatus ? ProblemsOf(session->GetValue(C("syIg"), kModeCurrent)) : nullptr;
  CString caption;
  if (caption.LoadString(IDS_DEVICE_PROBLEMS_TAB) && !caption.IsEmpty())
    SetTabCaption(ownerSheet, this, caption);

  int32_t count = KVArrayGetCount(problems.get());
  // Counted after the drops, so an unconfigured station with nothing else to report gets the text
  // for no problems.
  if (count == 0) {
    layoutManager.AddTextBlock("SystemStatusPromptNoErrors", true, true, false);
    populated = 1;
    return;
  }
  CString prompt = GeneralText("SystemStatusPrompt");
  if (supportsSystemStatus) prompt += u" " + GeneralText("SystemStatusIgnoreExplain");
  layoutManager.AddTextBlockWithText("SystemStatusPrompt", prompt, false, false, false);
  auto *list =
      dynamic_cast<CListCtrl *>(layoutManager.AddPropertyControlByCode(C("sySt"), false, false, 0, false));
  if (!list) return;
  layoutManager.SetFixedId(list, IDC_DEVICE_PROBLEM_LIST);
  // Two passes put the ignored problems last. With A, B and C reported and B and D ignored, this
  // one adds A and C unchecked; the next adds B checked and leaves D out, as it is no longer
  // reported.
  for (int32_t i = 0; i < count; ++i) {
    uint32_t code = CodeAt(problems.get(), i);
    if (code != 0 && Settings_FindProblem(ignored, code) < 0) AddProblemRow(code, false, -1);
  }
  for (int32_t i = 0; ignored && i < KVArrayGetCount(ignored); ++i) {
    uint32_t code = CodeAt(ignored, i);
    if (code != 0 && Settings_FindProblem(problems.get(), code) >= 0) AddProblemRow(code, true, -1);
  }
  // The selection's notification shows the first problem's detail through OnItemChanged.
  list->SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  populated = 1;
}

void WarningsSubPage::AddProblemRow(uint32_t code, bool checked, int index) {
  CListCtrl *list = List();
  if (!list) return;
  CString text = ProblemTableText(code);
  // A code that neither table knows still gets a row, with its own characters put into the general
  // text.
  if (text.IsEmpty()) {
    text = FormatLocalized(LocalizedText(kProblemsTable, "tooNew"),
                           CString(PropertyCodeToString(code).c_str()).GetString());
  }
  if (index < 0) index = list->GetItemCount();
  // The rows' own check-box changes are not the user's choices.
  suppressIgnoreChange = 1;
  // With system status the check box takes the first column and the text the second; without it
  // the text is in the first. The code is the item data either way, so readers need not know the
  // layout.
  if (supportsSystemStatus) {
    int item = list->InsertItem(LVIF_TEXT | LVIF_PARAM, index, u"", 0, 0, 0, static_cast<LPARAM>(code));
    list->SetItemText(item, 1, text);
    if (IsIgnorableProblem(code)) list->SetCheck(item, checked);
  } else {
    list->InsertItem(LVIF_TEXT | LVIF_PARAM, index, text, 0, 0, 0, static_cast<LPARAM>(code));
  }
  suppressIgnoreChange = 0;
}

void WarningsSubPage::ShowProblemDetail(int row) {
  CListCtrl *list = List();
  if (row < 0 || !list) return;
  auto code = static_cast<uint32_t>(list->GetItemData(row));
  if (code == 0) return;
  layoutManager.TruncateAfterControlId(IDC_DEVICE_PROBLEM_LIST, false);
  // The same test as in AddProblemRow, so a row with the general title also gets the general
  // description.
  bool unknown = ProblemTableText(code).IsEmpty();
  CString description =
      unknown ? LocalizedText(kProblemsTable, "tooNew.description") : ProblemTableText(code, ".description");
  // Without a description the remedy button is left out too.
  if (description.IsEmpty()) return;
  layoutManager.AddVerticalSpace(kDetailGap);
  layoutManager.AddTextBlockWithText("systemStatusProblemDescription", description, false, false, false);
  // An unknown problem's remedy is a software update, which is the system's
  // own business here: no button.
  if (unknown) return;
  CString label = code == C("dDCR") ? GeneralText("Advanced.Nubimesh") : ProblemTableText(code, ".remedy");
  if (label.IsEmpty()) return;
  // The problem's code becomes the button's window id, from which OnCommand later learns which
  // page to open.
  AddRemedyButton(&layoutManager, label, code);
}

void WarningsSubPage::OnItemChanging(NMHDR *header, LRESULT *result) {
  auto *change = reinterpret_cast<NMLISTVIEW *>(header);
  *result = FALSE;
  // Check box changes alone are examined here; selection and focus changes pass.
  if (!(change->uChanged & LVIF_STATE) || !((change->uOldState ^ change->uNewState) & LVIS_STATEIMAGEMASK))
    return;
  CListCtrl *list = List();
  // TRUE refuses the change, so the box of a problem that cannot be ignored stays as it is.
  if (list && !IsIgnorableProblem(static_cast<uint32_t>(list->GetItemData(change->iItem)))) *result = TRUE;
}

void WarningsSubPage::OnItemChanged(NMHDR *header, LRESULT *result) {
  auto *change = reinterpret_cast<NMLISTVIEW *>(header);
  *result = 0;
  if (!(change->uChanged & LVIF_STATE)) return;
  UINT changed = change->uOldState ^ change->uNewState;
  if (changed & LVIS_SELECTED) {
    if (change->uNewState & LVIS_SELECTED) {
      ShowProblemDetail(change->iItem);
    } else {
      layoutManager.TruncateAfterControlId(IDC_DEVICE_PROBLEM_LIST, false);
    }
  }
  if ((changed & LVIS_STATEIMAGEMASK) && !suppressIgnoreChange && List()) {
    // The state image index sits in bits 12 to 15 of the state: checked is 0x2000, unchecked
    // 0x1000.
    bool checked = (change->uNewState & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(kCheckedImage);
    session->SetProblemIgnored(static_cast<uint32_t>(List()->GetItemData(change->iItem)), checked);
  }
}

void WarningsSubPage::StoreIgnoredChoices() {
  CListCtrl *list = List();
  // An unpopulated page has no complete set of rows, so its boxes must not be taken as choices.
  if (!supportsSystemStatus || !populated || !list || !session) return;
  for (int row = 0; row < list->GetItemCount(); ++row) {
    auto code = static_cast<uint32_t>(list->GetItemData(row));
    bool checked = list->GetCheck(row) != FALSE;
    // Rows left as they were make no edit.
    if (IsIgnorableProblem(code) && session->IsProblemIgnored(code) != checked)
      session->SetProblemIgnored(code, checked);
  }
}

bool WarningsSubPage::StoreSettings() {
  StoreIgnoredChoices();
  return true;
}

BOOL WarningsSubPage::OnKillActive() {
  StoreIgnoredChoices();
  return CPropertyPage::OnKillActive();
}

void WarningsSubPage::OnStatusChanged() {
  // The choices are stored first, because PopulateControls resets the layout and builds the list
  // anew from the session.
  OnKillActive();
  PopulateControls(false);
}

BOOL WarningsSubPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  HWND from = reinterpret_cast<HWND>(lParam);
  if (from && HIWORD(wParam) == BN_CLICKED) {
    ManualConfigSheet *sheet = FindManualConfigSheet();
    // The id is read from the window, since a four-character code does not fit the 16 bits that
    // wParam has for it. When no page is selected for the id, the click goes on to the base class.
    if (sheet && sheet->SelectPageForSetting(static_cast<uint32_t>(::GetDlgCtrlID(from)))) return TRUE;
  }
  return ConfigPage::OnCommand(wParam, lParam);
}
