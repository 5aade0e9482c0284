/*
 * Holds what the assistant's pages share: attaching the layout, labelling the host's buttons,
 * reconfigure mode's keep/change choice and the problem header. Back, Next and Cancel refuse the
 * property sheet's built-in action and post a message to the sheet instead, Next only once
 * ValidateAndChooseNext agrees and Cancel only once the user confirms. Going from change back to
 * keep can revert the page's change group and run SetUpPage again, so derived versions must cope
 * with repeated calls.
 */
#include "assistant/sheet/assistant_config_page.h"

#include <algorithm>
#include <string>

#include "app/alerts/alerts.h"
#include "app/display/product_names.h"
#include "app/host/page_host.h"
#include "app/strings/shared_resource_wrangler.h"
#include "assistant/sheet/wendock_assistant.h"
#include "platform/res/res_table_ids.h"
#include "platform/ui/ui_message_box.h"
#include "station/model/key_paths.h"
#include "station/session/base_station_config_win.h"

namespace {

constexpr UINT IDS_CONFIRM_CANCEL = 363;
constexpr UINT IDC_CLOSING_HINT = 1463;
// Children may not reach closer than this to the page's right edge.
constexpr int kRightMargin = 10;
// The common layout of most pages.
constexpr int32_t kStandardLabelColumn = 250;
constexpr int32_t kStandardTopMargin = 16;
constexpr int32_t kStandardColumnWidth = 250;
// Where the keep/change group starts.
constexpr int32_t kChangeChoiceColumnX = 20;
constexpr int32_t kProblemHeaderSpace = 12;

CString TextWithProductName(BaseStationConfigWin *session, const char16_t *key) {
  std::string text;
  LocalizedStringWithProductName(session, kPageTitlesTable, key, &text);
  return CString(text.c_str());
}

}  // namespace

// The names are the keys of the session's change groups, so SetUpPage and OnChangeChoiceCommand
// must get the same one for a page. An empty name means no group is begun or reverted.
const char *FlowCategoryName(int category) {
  switch (category) {
    case kFlowCategoryDevice: return "kAssistantFlowCategoryDevice";
    case kFlowCategoryWireless: return "kAssistantFlowCategoryWireless";
    case kFlowCategoryInternet: return "kAssistantFlowCategoryInternet";
    case kFlowCategoryDisk: return "kAssistantFlowCategoryDisk";
    case kFlowCategoryMusic: return "kAssistantFlowCategoryMusic";
    case kFlowCategoryPrinter: return "kAssistantFlowCategoryPrinter";
    default: return "";
  }
}

BEGIN_MESSAGE_MAP(AssistantConfigPage, CPropertyPage)
  ON_WM_SIZE()
  ON_COMMAND(IDC_RECONFIGURE_KEEP, OnChangeChoiceCommand)
  ON_COMMAND(IDC_RECONFIGURE_CHANGE, OnChangeChoiceCommand)
END_MESSAGE_MAP()

AssistantConfigPage::AssistantConfigPage(uint32_t pageId, UINT templateId)
    : CPropertyPage(templateId), pageId_(pageId) {}

BOOL AssistantConfigPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  layout.SetConfigWin(session);
  return TRUE;
}

BOOL AssistantConfigPage::InitWithStandardLayout() {
  // The qualified call matters: a derived OnInitDialog may do nothing but call this method, and a
  // virtual call from here would then recurse without end.
  AssistantConfigPage::OnInitDialog();
  layout.Attach(this, kStandardLabelColumn, kStandardTopMargin);
  layout.SetColumnWidth(kStandardColumnWidth);
  return TRUE;
}

void AssistantConfigPage::HideClosingHint() {
  if (CWnd *hint = GetDlgItem(IDC_CLOSING_HINT)) hint->ShowWindow(SW_HIDE);
}

BOOL AssistantConfigPage::OnQueryCancel() {
  if (AfxMessageBox(IDS_CONFIRM_CANCEL, MB_YESNO) == IDYES) {
    if (CWnd *sheet = GetParent()) sheet->PostMessage(WM_WD_CANCEL_ASSISTANT);
  }
  // FALSE after either answer keeps the sheet from closing by itself; after a Yes, ending the
  // assistant is left to the posted message.
  return FALSE;
}

LRESULT AssistantConfigPage::OnWizardBack() {
  if (CWnd *sheet = GetParent()) sheet->PostMessage(WM_WD_ASSISTANT_GO_BACK, 0, static_cast<LPARAM>(pageId_));
  // -1 tells the property sheet to stay on this page. The move is posted, not sent, so this
  // notification finishes before the sheet acts on it.
  return -1;
}

LRESULT AssistantConfigPage::OnWizardNext() {
  uint32_t next = nextId;
  if (ValidateAndChooseNext(&next)) {
    if (CWnd *sheet = GetParent()) sheet->PostMessage(WM_WD_ASSISTANT_GO_NEXT, 0, static_cast<LPARAM>(pageId_));
  }
  return -1;
}

bool AssistantConfigPage::SetUpPage() {
  layout.SetConfigWin(session);
  if (PageHost *window = host) {
    window->SetGoBackButton(GeneralText("GoBack").GetString(), true, true);
    window->SetContinueButton(GeneralText("Continue").GetString(), true, true);
    const bool moreInfo = !MoreInfoKey().IsEmpty();
    window->SetMoreInfoButton(moreInfo ? GeneralText("MoreInfo").GetString() : nullptr, moreInfo, moreInfo);
  }
  const char *group = FlowCategoryName(GetFlowCategory());
  if (reconfigureMode && session && *group) session->BeginChangeGroup(group);
  return true;
}

bool AssistantConfigPage::ValidateAndChooseNext(uint32_t *nextPageId) {
  // Cleared on the first press of Next even if the derived page then refuses, as the wireless
  // security page calls this before its own checks.
  firstShow = 0;
  *nextPageId = nextId;
  return true;
}

void AssistantConfigPage::OnListItemChanged(NMLISTVIEW *, LRESULT *) {}

void AssistantConfigPage::AppendReconfigureSummary() {
  if (!session) return;
  const int32_t savedX = layout.SetCursorX(kChangeChoiceColumnX);
  const int32_t savedWidth = layout.SetFullColumnWidth();
  layout.AddRadioGroup(CString(),
                       {TextWithProductName(session, u"ReconfigureKeepTheseSettings"),
                        TextWithProductName(session, u"ReconfigureChangeTheseSettings")},
                       {IDC_RECONFIGURE_KEEP, IDC_RECONFIGURE_CHANGE}, 0);
  // Position and width were changed for the radio group alone; putting them back keeps the page's
  // later controls in their usual column.
  layout.SetCursorX(savedX);
  layout.SetColumnWidth(savedWidth);
  CheckRadioButton(IDC_RECONFIGURE_KEEP, IDC_RECONFIGURE_CHANGE,
                   changeChosen ? IDC_RECONFIGURE_CHANGE : IDC_RECONFIGURE_KEEP);
}

void AssistantConfigPage::OnChangeChoiceCommand() {
  const char *group = FlowCategoryName(GetFlowCategory());
  bool choice = IsDlgButtonChecked(IDC_RECONFIGURE_CHANGE) == BST_CHECKED;
  // Asks only on the way back to keep, and only when the session has a change group that would be
  // lost.
  if (!choice && session && session->HasChangeGroup(group)) {
    const int32_t answer = AlertWithButtons(LocalizedText(kGeneralTextsTable, "WendockUtility"),
                                            LocalizedText(kPageTitlesTable, "ReconfgureDiscardChangesPrompt"),
                                            LocalizedText(kPageTitlesTable, "ReconfgureKeepChanges"),
                                            LocalizedText(kPageTitlesTable, "ReconfgureDiscardChanges"), true, true);
    if (answer != IDOK) {
      // The click has already moved the check mark to keep, so declining the discard has to move
      // it back.
      CheckRadioButton(IDC_RECONFIGURE_KEEP, IDC_RECONFIGURE_CHANGE, IDC_RECONFIGURE_CHANGE);
      choice = true;
    }
  }
  // With the page in the change state, a declined discard ends here, because choice is true again
  // and nothing has altered.
  if (choice == changeChosen) return;
  changeChosen = choice;
  changingChoice = true;
  if (!choice && session && *group) {
    // The revert precedes SetUpPage so that the rebuilt page reads the restored values.
    // changeChosen is already false by then, so the new radio group comes up with keep checked.
    session->RevertChangeGroup(group);
    SetUpPage();
  }
  OnChangeChoiceChanged(changeChosen);
  changingChoice = false;
}

void AssistantConfigPage::OnSize(UINT, int width, int) {
  const int limit = width - kRightMargin;
  for (CWnd *child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
    CRect rect;
    child->GetWindowRect(&rect);
    ScreenToClient(&rect);
    // Children are narrowed but never widened again. At a width of 400 the limit is 390, so a
    // child spanning 300 to 395 becomes 90 wide; one that starts beyond the limit gets width 0
    // instead of a negative one.
    if (rect.right > limit) child->MoveWindow(rect.left, rect.top, std::max(0, limit - rect.left), rect.Height());
  }
}

void AssistantConfigPage::ShowProblemHeader(uint32_t problemCode) {
  WendockAssistant *assistant = GetWendockAssistant();
  if (!assistant || !assistant->problemList) return;
  // The code in text form is the key of the problem's title and, with ".description" added, of its
  // explanation, so a new problem code needs both texts.
  const std::string code = PropertyCodeToString(problemCode);
  layout.AddTextBlockWithText("ProblemCodeTitle",
                              assistant->ProblemCountTitle(LocalizedText(kProblemsTable, code.c_str())), false,
                              false, false);
  layout.AddTextBlock(code + ".description", true, false, false);
  layout.AddVerticalSpace(kProblemHeaderSpace);
}
