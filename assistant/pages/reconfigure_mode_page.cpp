/*
 * Lets the user keep the station's wireless mode or pick another, and turns the answer into a
 * network role, session edits and the next page. SetUpPage derives the starting choice from the
 * assistant's previousNetworkRole, which is also the role that Keep returns to. OnModeClicked and
 * OnChangeChoiceChanged keep currentChoice up to date and revert the Wireless and Internet change
 * groups of an abandoned choice. ValidateAndChooseNext then applies the chosen mode or, for Keep,
 * reads the present mode from the session to find the path.
 */
#include "assistant/pages/reconfigure_mode_page.h"

#include <algorithm>
#include <string>

#include "assistant/pages/page_texts.h"
#include "assistant/pages/radio_settings.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "platform/res/res_dialog_ids.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

constexpr int32_t kSectionSpace = 12;
constexpr int32_t kModeColumnX = 40;
constexpr int32_t kModeSpacing = 10;
// Products from this id on can extend a network over Ethernet.
constexpr int32_t kFirstProductWithEthernetExtend = 104;
// bsRM: the station bridges and shares no address.
constexpr int32_t kBridge = 3;
// bsWM of a WDS main station.
constexpr int32_t kWDSMain = 1;

// Roles outside the cases, kRoleReplace among them, map to Create. The Ethernet choice is thus
// never the initial one, which is why HeaderForChoice has no header for it.
UINT ChoiceForRole(int32_t role) {
  switch (role) {
    case kRoleJoin:
    case kRoleExtend:
    case kRoleWDS: return IDC_MODE_JOIN;
    case kRoleWirelessOff: return IDC_MODE_WIRELESS_OFF;
    default: return IDC_MODE_CREATE;
  }
}

const char16_t *HeaderForChoice(UINT choice) {
  switch (choice) {
    case IDC_MODE_JOIN: return u"ReconfigureChangeModeJoin";
    case IDC_MODE_WIRELESS_OFF: return u"ReconfigureChangeModeDisable";
    default: return u"ReconfigureChangeModeCreate";
  }
}

}  // namespace

BEGIN_MESSAGE_MAP(AssistantReconfigureChangeAPModePage, AssistantConfigPage)
ON_COMMAND(IDC_MODE_CREATE, OnModeClicked)
ON_COMMAND(IDC_MODE_ETHERNET_EXTEND, OnModeClicked)
ON_COMMAND(IDC_MODE_JOIN, OnModeClicked)
ON_COMMAND(IDC_MODE_WIRELESS_OFF, OnModeClicked)
END_MESSAGE_MAP()

AssistantReconfigureChangeAPModePage::AssistantReconfigureChangeAPModePage()
    : AssistantConfigPage(C("RCAP"), IDD_ASSISTANT_PAGE) {}

BOOL AssistantReconfigureChangeAPModePage::OnInitDialog() {
  InitWithStandardLayout();
  HideClosingHint();
  return TRUE;
}

bool AssistantReconfigureChangeAPModePage::SetUpPage() {
  WendockAssistant *assistant = GetWendockAssistant();
  if (!assistant || !session || assistant->networkRole == 0) return false;
  AssistantConfigPage::SetUpPage();
  const bool extendOffered = session->ProductId() >= kFirstProductWithEthernetExtend;
  // Zero means not set up yet. previousNetworkRole is filled only while it is zero, so a role set
  // later by ApplyChosenMode does not become the one that Keep restores. Later set-ups leave
  // currentChoice as the user had it.
  if (initialChoice == 0) {
    if (assistant->previousNetworkRole == 0) assistant->previousNetworkRole = assistant->networkRole;
    initialChoice = ChoiceForRole(assistant->previousNetworkRole);
    currentChoice = initialChoice;
  }
  // While the keep or change choice is being switched, everything up to its Change radio stays in
  // place and only the mode radios after it are rebuilt.
  if (changingChoice && GetDlgItem(IDC_RECONFIGURE_CHANGE)) {
    layout.TruncateAfterControlId(IDC_RECONFIGURE_CHANGE, false);
  } else {
    layout.Reset();
    const char16_t *header = HeaderForChoice(initialChoice);
    layout.AddTextBlockWithText(CString(header).ToUtf8(), PageTextWithProduct(session, header), false, false,
                                false);
    layout.AddVerticalSpace(kSectionSpace);
    AppendReconfigureSummary();
  }
  layout.AddVerticalSpace(kSectionSpace);
  const int32_t savedX = layout.SetCursorX(kModeColumnX);
  const int32_t savedWidth = layout.SetFullColumnWidth();
  std::vector<CString> titles = {PageTextWithProduct(session, u"ReconfigureChangeModeCreateTitle")};
  std::vector<int32_t> ids = {IDC_MODE_CREATE};
  if (extendOffered) {
    titles.push_back(PageTextWithProduct(session, u"ReconfigureChangeModeExtendTitle"));
    ids.push_back(IDC_MODE_ETHERNET_EXTEND);
  }
  titles.push_back(PageTextWithProduct(session, u"ReconfigureChangeModeJoinTitle"));
  ids.push_back(IDC_MODE_JOIN);
  titles.push_back(PageTextWithProduct(session, u"ReconfigureChangeModeDisableTitle"));
  ids.push_back(IDC_MODE_WIRELESS_OFF);
  layout.AddRadioGroup(CString(), titles, ids, kModeSpacing);
  layout.SetCursorX(savedX);
  layout.SetColumnWidth(savedWidth);
  CheckRadioButton(IDC_MODE_CREATE, IDC_MODE_WIRELESS_OFF, currentChoice);
  EnableModes(changeChosen);
  return true;
}

void AssistantReconfigureChangeAPModePage::EnableModes(bool enable) {
  // The ids run from 4146 to 4149 without a gap, but products below 104 have no Ethernet radio
  // (4147), so each lookup is tested.
  for (UINT id = IDC_MODE_CREATE; id <= IDC_MODE_WIRELESS_OFF; ++id) {
    if (CWnd *radio = GetDlgItem(id)) radio->EnableWindow(enable);
  }
}

void AssistantReconfigureChangeAPModePage::OnModeClicked() {
  UINT choice = IDC_MODE_CREATE;
  for (UINT id : {IDC_MODE_ETHERNET_EXTEND, IDC_MODE_JOIN, IDC_MODE_WIRELESS_OFF}) {
    if (GetDlgItem(id) && IsDlgButtonChecked(id) == BST_CHECKED) {
      choice = id;
      break;
    }
  }
  // A click on the mode already chosen must not discard the edits made for it.
  if (choice == currentChoice) return;
  currentChoice = choice;
  if (!session) return;
  // The wireless edits are reverted before the group is begun again, so the new mode starts
  // without the old one's edits; the Internet edits made for the old mode go as well.
  session->RevertChangeGroup(FlowCategoryName(kFlowCategoryWireless));
  session->BeginChangeGroup(FlowCategoryName(kFlowCategoryWireless));
  session->RevertChangeGroup(FlowCategoryName(kFlowCategoryInternet));
}

void AssistantReconfigureChangeAPModePage::OnChangeChoiceChanged(bool change) {
  if (!change) {
    if (session) {
      session->RevertChangeGroup(FlowCategoryName(kFlowCategoryInternet));
      session->RevertChangeGroup(FlowCategoryName(kFlowCategoryWireless));
    }
    if (WendockAssistant *assistant = GetWendockAssistant()) {
      // ApplyChosenMode may have set another role on an earlier pass through this page, so the
      // previous one is put back along with the choice.
      assistant->networkRole = assistant->previousNetworkRole;
    }
    currentChoice = initialChoice;
    SetUpPage();
  }
  EnableModes(change);
}

// The role is set before any edit is tried. For wireless off and Create the next page is set only
// when the edits return 0; on an error *nextPageId keeps what the base class left there. If
// setting bsRM fails, bsNM is not tried.
void AssistantReconfigureChangeAPModePage::ApplyChosenMode(WendockAssistant &assistant,
                                                           uint32_t *nextPageId) {
  switch (currentChoice) {
    case IDC_MODE_ETHERNET_EXTEND:
      assistant.networkRole = kRoleReplace;
      *nextPageId = C("SlNt");
      return;
    case IDC_MODE_JOIN:
      if (session->HasCapability(C("BSTA"))) {
        assistant.networkRole = kRoleJoin;
        *nextPageId = session->HasCapability(C("DWDS")) ? C("Join") : C("JoEx");
      } else {
        assistant.networkRole = kRoleWDS;
        *nextPageId = C("ExtN");
      }
      return;
    case IDC_MODE_WIRELESS_OFF:
      assistant.networkRole = kRoleWirelessOff;
      if (session->SetInt(C("bsRM"), kBridge) == 0 &&
          session->SetIntAtPath(AnyRadioPath(C("bsNM")).c_str(), kRadioModeOff) == 0) {
        *nextPageId = kNoNextPageId;
      }
      return;
    default:
      assistant.networkRole = kRoleCreate;
      if (session->ApplyFactoryDefaults() == 0) *nextPageId = C("WSec");
      return;
  }
}

bool AssistantReconfigureChangeAPModePage::ValidateAndChooseNext(uint32_t *nextPageId) {
  AssistantConfigPage::ValidateAndChooseNext(nextPageId);
  WendockAssistant *assistant = GetWendockAssistant();
  if (!assistant || !session) return true;
  if (changeChosen) {
    // An earlier Keep may have added the Internet category, which has to go when the user comes
    // back and picks Change. If the category was listed beforehand, addedInternet is false and it
    // stays.
    if (addedInternet) {
      assistant->RemoveCategory(kFlowCategoryInternet);
      addedInternet = false;
    }
    ApplyChosenMode(*assistant, nextPageId);
    return true;
  }
  int32_t mode = 0;
  int32_t wdsMode = 0;
  if (session->GetIntAtPath(AnyRadioPath(C("bsNM")).c_str(), &mode) != 0) return true;
  // Only a WDS station has a WDS mode to tell its main station by.
  if (mode == kRadioModeWDS && session->GetIntAtPath(AnyRadioPath(C("bsWM")).c_str(), &wdsMode) != 0)
    return true;
  // bsNM 0 leads to the security page, and so does bsNM 10 with bsWM 1. bsNM 10 with bsWM 2, or
  // bsNM 3, goes on without a page of this category.
  if (mode == kRadioModeCreate || (mode == kRadioModeWDS && wdsMode == kWDSMain)) {
    *nextPageId = C("WSec");
    const auto &listed = assistant->categories;
    // On a second pass the category is already listed, so it is not added twice and addedInternet
    // keeps its value from the first pass.
    if (std::find(listed.begin(), listed.end(), kFlowCategoryInternet) == listed.end()) {
      assistant->AddCategory(kFlowCategoryInternet);
      addedInternet = true;
    }
  } else {
    *nextPageId = kNoNextPageId;
  }
  return true;
}
