/*
 * Lists the station's problems with the state of each and lets the user ignore open ones before
 * choosing how to go on. SetUpPage fills the rows from the assistant's problemList and stores the
 * problem code as item data; the assistant holds the resolutions, so the handlers look them up by
 * that code. A box toggle passes through OnItemChanging, which may refuse it, then OnItemChanged,
 * which stores it and rebuilds the choices. anyChanged, worked out again at each rebuild, decides
 * the button title, the footer and the path ValidateAndChooseNext takes.
 */
#include "assistant/pages/problem_summary_page.h"

#include <string>

#include "app/controls/list_columns.h"
#include "app/display/product_names.h"
#include "app/host/page_host.h"
#include "app/strings/format_localized.h"
#include "app/strings/shared_resource_wrangler.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_format_extractor.h"
#include "platform/res/res_dialog_ids.h"
#include "platform/res/res_table_ids.h"
#include "station/model/key_paths.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

constexpr int32_t kControlColumn = 250;
constexpr int32_t kSpaceBelowList = 12;
constexpr int32_t kPromptX = 10;
constexpr int32_t kChoicesX = 20;
constexpr int32_t kSectionSpace = 12;
constexpr int kCheckColumnPadding = 20;
constexpr int kProblemColumnWidth = 200;
constexpr UINT kCheckedImage = 2;
constexpr char kFooterName[] = "ProblemSummaryFooter";

CString WithProductName(BaseStationConfigWin *session, const char16_t *key) {
  std::string text;
  LocalizedStringWithProductName(session, kPageTitlesTable, key, &text);
  return CString(text.c_str());
}

// Code 'waRg' has its text in the guest network table, other codes in the problems table. A code
// without a text there falls back to the "tooNew" sentence with its own four characters put in, so
// its row still tells which problem it is.
CString ProblemText(uint32_t code) {
  const uint16_t table = code == C("waRg") ? kGuestNetworkTable : kProblemsTable;
  const CString text = LocalizedText(table, PropertyCodeToString(code).c_str());
  if (!text.IsEmpty()) return text;
  return FormatLocalized(LocalizedText(kProblemsTable, "tooNew").GetString(),
                         CString(PropertyCodeToString(code).c_str()).GetString());
}

// Open, skipped and ignored problems share the unresolved text, which is why toggling a box needs
// no refresh of the third column.
const char *ResolutionKey(int32_t state) {
  switch (state) {
    case kProblemConfigChanged: return "ProblemSummaryConfigChanged";
    case kProblemResolved: return "ProblemSummaryResolved";
    default: return "ProblemSummaryUnresolved";
  }
}

}  // namespace

BEGIN_MESSAGE_MAP(AssistantProblemSummaryPage, AssistantConfigPage)
  ON_NOTIFY(LVN_ITEMCHANGING, IDC_PROBLEM_SUMMARY_LIST, OnItemChanging)
  ON_NOTIFY(LVN_ITEMCHANGED, IDC_PROBLEM_SUMMARY_LIST, OnItemChanged)
  ON_COMMAND(IDC_PROBLEM_SUMMARY_UPDATE, OnChoice4105)
  ON_COMMAND(IDC_PROBLEM_SUMMARY_RECONFIGURE, OnChoice4106)
END_MESSAGE_MAP()

AssistantProblemSummaryPage::AssistantProblemSummaryPage()
    : AssistantConfigPage(C("PrbS"), IDD_ASSISTANT_PROBLEMS_PAGE) {}

CListCtrl *AssistantProblemSummaryPage::List() {
  return dynamic_cast<CListCtrl *>(GetDlgItem(IDC_PROBLEM_SUMMARY_LIST));
}

BOOL AssistantProblemSummaryPage::OnInitDialog() {
  AssistantConfigPage::OnInitDialog();
  // The choices go below the list. GetWindowRect gives screen coordinates, hence the conversion;
  // with the list's bottom at 180 in the client area the layout starts at 12 + 180 = 192.
  int32_t top = kSpaceBelowList;
  if (CListCtrl *list = List()) {
    CRect rect;
    list->GetWindowRect(&rect);
    ScreenToClient(&rect);
    top += rect.bottom;
  }
  layout.Attach(this, kControlColumn, top);
  layout.SetColumnWidth(kControlColumn);
  HideClosingHint();
  return TRUE;
}

void AssistantProblemSummaryPage::SetUpColumns() {
  CListCtrl *list = List();
  // SetUpPage can run again for the same window; without the flag a second set of columns would be
  // inserted.
  if (!list || columnsMade_) return;
  list->SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
  const CString ignore = LocalizedText(kGeneralTextsTable, "SystemStatusIgnore");
  // GetStringWidth measures the bare text, so the padding comes on top: a title 45 pixels wide
  // gives a column of 65.
  const int checkWidth = list->GetStringWidth(ignore.GetString()) + kCheckColumnPadding;
  list->InsertColumn(0, ignore.GetString(), LVCFMT_LEFT, checkWidth);
  list->InsertColumn(1, LocalizedText(kGeneralTextsTable, "SystemStatusError").GetString(), LVCFMT_LEFT,
                     kProblemColumnWidth);
  list->InsertColumn(2, LocalizedText(kPageTitlesTable, "ProblemSummaryResolution").GetString(), LVCFMT_LEFT, 0);
  StretchLastColumn(list);
  columnsMade_ = true;
}

bool AssistantProblemSummaryPage::SetUpPage() {
  WendockAssistant *assistant = GetWendockAssistant();
  if (!assistant || !session) return false;
  AssistantConfigPage::SetUpPage();
  if (firstShow) {
    if (CWnd *header = GetDlgItem(IDC_PROBLEM_SUMMARY_HEADER)) {
      header->SetWindowText(WithProductName(session, u"ProblemSummaryHeader"));
    }
  }
  SetUpColumns();
  CListCtrl *list = List();
  if (!list) return false;
  // Inserting rows and setting their boxes sends the same notifications as a click. While filling_
  // is set both handlers ignore them, so filling neither has a box refused nor writes a resolution
  // back.
  filling_ = true;
  list->DeleteAllItems();
  const int32_t count = KVArrayGetCount(assistant->problemList);
  for (int32_t i = 0; i < count; ++i) {
    uint32_t code = 0;
    if (KVExtractFormatted(KVArrayGetValueAtIndex(assistant->problemList, i), &code, "code:code") != 0) break;
    const int row = list->InsertItem(LVIF_TEXT | LVIF_PARAM, i, u"", 0, 0, 0, static_cast<LPARAM>(code));
    if (row < 0) break;
    const int32_t state = assistant->GetProblemResolution(code);
    list->SetItemText(row, 1, ProblemText(code).GetString());
    list->SetItemText(row, 2, LocalizedText(kPageTitlesTable, ResolutionKey(state)).GetString());
    list->SetCheck(row, state == kProblemIgnored);
  }
  filling_ = false;
  UpdateSummaryChoices();
  return true;
}

int32_t AssistantProblemSummaryPage::RowState(int row) {
  WendockAssistant *assistant = GetWendockAssistant();
  CListCtrl *list = List();
  if (!assistant || !list) return kProblemOpen;
  return assistant->GetProblemResolution(static_cast<uint32_t>(list->GetItemData(row)));
}

void AssistantProblemSummaryPage::UpdateSummaryChoices() {
  WendockAssistant *assistant = GetWendockAssistant();
  if (!assistant) return;
  anyChanged = false;
  const int32_t count = KVArrayGetCount(assistant->problemList);
  for (int32_t i = 0; i < count; ++i) {
    uint32_t code = 0;
    if (KVExtractFormatted(KVArrayGetValueAtIndex(assistant->problemList, i), &code, "code:code") != 0) return;
    const int32_t state = assistant->GetProblemResolution(code);
    // Ignored and changed problems count as something to write, a merely resolved one does not.
    // With one resolved and one skipped problem anyChanged stays false, so the first choice offers
    // the switch and its button reads Done.
    if (state == kProblemIgnored || state == kProblemConfigChanged) anyChanged = true;
  }
  // The whole area below the list is rebuilt because the first choice's title depends on
  // anyChanged. Each toggle therefore also moves the selection back to that first choice.
  layout.Reset();
  const int32_t savedX = layout.SetCursorX(kPromptX);
  const int32_t savedWidth = layout.SetFullColumnWidth();
  layout.AddTextBlockWithText("ProblemSummaryChoicePrompt",
                              LocalizedText(kPageTitlesTable, "ProblemSummaryChoicePrompt"), false, false, false);
  layout.AddVerticalSpace(kSectionSpace);
  layout.SetCursorX(kChoicesX);
  layout.SetFullColumnWidth();
  const CString first = anyChanged ? WithProductName(session, u"ProblemSummaryUpdateWithTheseSettings")
                                   : LocalizedText(kPageTitlesTable, "ProblemSummarySwitch");
  layout.AddRadioGroup(CString(), {first, WithProductName(session, u"ProblemSummaryReconfigureToo")},
                       {IDC_PROBLEM_SUMMARY_UPDATE, IDC_PROBLEM_SUMMARY_RECONFIGURE}, 0);
  CheckRadioButton(IDC_PROBLEM_SUMMARY_UPDATE, IDC_PROBLEM_SUMMARY_RECONFIGURE, IDC_PROBLEM_SUMMARY_UPDATE);
  layout.SetCursorX(savedX);
  layout.SetColumnWidth(savedWidth);
  // CheckRadioButton sends no click command, so the handler is called directly to bring the
  // Continue title and the footer into line.
  OnChoice4105();
}

void AssistantProblemSummaryPage::ShowChoiceOutcome(const CString &continueTitle, const char16_t *footerKey) {
  if (PageHost *window = host) {
    window->SetContinueButton(continueTitle.GetString(), true, true);
  }
  // Cutting the layout after the second radio removes the previous footer; otherwise switching
  // between the choices would add one footer after another.
  layout.TruncateAfterControlId(IDC_PROBLEM_SUMMARY_RECONFIGURE, false);
  layout.AddBottomTextBlock(kFooterName, WithProductName(session, footerKey), false, false);
}

void AssistantProblemSummaryPage::OnChoice4105() {
  if (anyChanged) {
    ShowChoiceOutcome(LocalizedText(kGeneralTextsTable, "Update"), u"genericSummaryFooter");
  } else {
    ShowChoiceOutcome(LocalizedText(kGeneralTextsTable, "Done"), u"ClickDoneToSwitch");
  }
}

void AssistantProblemSummaryPage::OnChoice4106() {
  ShowChoiceOutcome(LocalizedText(kGeneralTextsTable, "Continue"), u"ProblemSummaryReconfigureFooter");
}

void AssistantProblemSummaryPage::OnItemChanging(NMHDR *header, LRESULT *result) {
  auto *change = reinterpret_cast<NMLISTVIEW *>(header);
  *result = FALSE;
  // Selection and focus changes arrive here too; only the state image bits tell a box toggle.
  // Ticking goes from image 1 to image 2, and 0x1000 ^ 0x2000 = 0x3000 is non-zero under the mask,
  // while selecting a row changes LVIS_SELECTED alone and gives 0.
  if (filling_ || !(change->uChanged & LVIF_STATE) ||
      !((change->uOldState ^ change->uNewState) & LVIS_STATEIMAGEMASK)) {
    return;
  }
  const int32_t state = RowState(change->iItem);
  // TRUE makes the list refuse the change, so a problem that is already resolved or changed cannot
  // be overwritten with an ignore.
  if (state == kProblemConfigChanged || state == kProblemResolved) *result = TRUE;
}

void AssistantProblemSummaryPage::OnItemChanged(NMHDR *header, LRESULT *result) {
  auto *change = reinterpret_cast<NMLISTVIEW *>(header);
  *result = 0;
  WendockAssistant *assistant = GetWendockAssistant();
  CListCtrl *list = List();
  if (filling_ || !assistant || !list || !(change->uChanged & LVIF_STATE) ||
      !((change->uOldState ^ change->uNewState) & LVIS_STATEIMAGEMASK) ||
      RowState(change->iItem) == kProblemConfigChanged) {
    return;
  }
  const bool checked = (change->uNewState & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(kCheckedImage);
  // A cleared box stores kProblemSkipped, not the former state; like an open problem it reads as
  // unresolved and does not count for anyChanged.
  assistant->SetProblemResolution(checked ? kProblemIgnored : kProblemSkipped,
                                  static_cast<uint32_t>(list->GetItemData(change->iItem)));
  // A station without an ignore list records no Ignore: the box shows that.
  if (checked && RowState(change->iItem) != kProblemIgnored) {
    // Clearing the box notifies this handler again; filling_ keeps that nested call from storing
    // kProblemSkipped.
    filling_ = true;
    list->SetCheck(change->iItem, FALSE);
    filling_ = false;
  }
  UpdateSummaryChoices();
}

bool AssistantProblemSummaryPage::ValidateAndChooseNext(uint32_t *nextPageId) {
  AssistantConfigPage::ValidateAndChooseNext(nextPageId);
  WendockAssistant *assistant = GetWendockAssistant();
  if (!assistant || !session) return true;
  if (IsDlgButtonChecked(IDC_PROBLEM_SUMMARY_RECONFIGURE) == BST_CHECKED) {
    *nextPageId = assistant->BeginReconfigure();
    return true;
  }
  if (anyChanged) {
    *nextPageId = C("Writ");
    return true;
  }
  // Nothing to write: the assistant starts over, which frees this page.
  PageHost *window = host;
  // session is a member of the page, so it is closed before StartOver; after that only the local
  // window pointer is used.
  session->Close();
  assistant->StartOver();
  if (window) window->ReturnToDeviceList();
  return false;
}
