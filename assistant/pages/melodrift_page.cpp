/*
 * Builds the music page from property controls and keeps their enabled state in step with two
 * inputs: the keep or change choice and the auRR box. SetUpPage lays the controls out, and a click
 * on the box runs OnChangeChoiceChanged, which decides afresh for all of them.
 * ValidateAndChooseNext relies on that state, since a disabled password field is not checked.
 */
#include "assistant/pages/melodrift_page.h"

#include "app/strings/shared_resource_wrangler.h"
#include "assistant/pages/page_texts.h"
#include "core/base/four_char_code.h"
#include "platform/res/res_dialog_ids.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

constexpr int32_t kSectionSpace = 12;

constexpr char kDescriptionKey[] = "JukevaultDescription";
constexpr char kSpeakerKey[] = "breezeBaseNameDescriptionAddition";

}  // namespace

BEGIN_MESSAGE_MAP(AssistantMelodriftPage, AssistantConfigPage)
ON_BN_CLICKED(IDC_ENABLE_MELODRIFT, OnEnableClicked)
END_MESSAGE_MAP()

AssistantMelodriftPage::AssistantMelodriftPage() : AssistantConfigPage(C("MeDr"), IDD_ASSISTANT_PAGE) {}

BOOL AssistantMelodriftPage::OnInitDialog() {
  InitWithStandardLayout();
  HideClosingHint();
  return TRUE;
}

bool AssistantMelodriftPage::SetUpPage() {
  if (!session) return false;
  AssistantConfigPage::SetUpPage();
  layout.Reset();
  if (reconfigureMode) {
    layout.AddTextBlockWithText("ReconfigureMelodriftPrompt",
                                PageTextWithProduct(session, u"ReconfigureMelodriftPrompt"), false, false,
                                false);
    layout.AddVerticalSpace(kSectionSpace);
    AppendReconfigureSummary();
    layout.AddVerticalSpace(kSectionSpace);
  }
  layout.AddTextBlockWithText(kDescriptionKey, GeneralText(kDescriptionKey), false, true, false);
  layout.AddVerticalSpace(kSectionSpace);
  layout.AddPropertyControlByCode(C("auRR"), false, true, 0, false);
  layout.AddVerticalSpace(kSectionSpace);
  layout.AddTextBlockWithText(kSpeakerKey, GeneralText(kSpeakerKey), false, true, false);
  layout.AddVerticalSpace(kSectionSpace);
  layout.AddPropertyControlByCode(C("auNN"), true, true, 0, false);
  layout.AddPasswordPropertyPair("auNP", true);
  // Without the aWan setting this control is not made, so later lookups of it must allow for null.
  if (session->HasSetting(C("aWan"))) layout.AddPropertyControlByCode(C("aWan"), true, true, 0, false);
  // The box has to hold its loaded value before OnChangeChoiceChanged reads the check mark to
  // enable the fields below it.
  layout.LoadProperty(C("auRR"));
  if (reconfigureMode) OnChangeChoiceChanged(changeChosen);
  return true;
}

// The auRR box follows the change choice alone; the speaker fields need the box ticked as well.
// With change true and the box clear, auRR is enabled, auNN, auNP and aWan are disabled and aWan
// is unticked. With change false and the box ticked, all are disabled but aWan keeps its tick.
void AssistantMelodriftPage::OnChangeChoiceChanged(bool change) {
  if (CWnd *block = layout.FindTextBlock(kDescriptionKey, false)) block->EnableWindow(change);
  layout.EnableProperty(C("auRR"), change);
  // A missing control, or one that is not a button, counts as streaming off.
  auto *enable = dynamic_cast<CButton *>(layout.FindControlForCode(C("auRR")));
  const bool streaming = enable && enable->GetCheck() == BST_CHECKED;
  for (uint32_t code : {C("auNN"), C("auNP"), C("aWan")}) layout.EnableProperty(code, change && streaming);
  if (CWnd *block = layout.FindTextBlock(kSpeakerKey, false)) block->EnableWindow(change && streaming);
  if (!streaming) {
    if (auto *overEthernet = dynamic_cast<CButton *>(layout.FindControlForCode(C("aWan")))) {
      overEthernet->SetCheck(BST_UNCHECKED);
    }
  }
}

bool AssistantMelodriftPage::ValidateAndChooseNext(uint32_t *nextPageId) {
  AssistantConfigPage::ValidateAndChooseNext(nextPageId);
  // Keeping the station's settings stores nothing.
  if (!session || (reconfigureMode && !changeChosen)) return true;
  // The speaker password is stored only as typed twice alike.
  CWnd *password = layout.FindControlForCode(C("auNP"));
  CString typed;
  // A disabled password field is skipped, so a mismatched pair cannot block Continue once
  // streaming is off. A refusal returns before StoreAllProperties is reached.
  if (password && password->IsWindowEnabled() && !layout.CheckPasswordPair(C("auNP"), &typed, false)) {
    password->SetFocus();
    return false;
  }
  layout.StoreAllProperties();
  // Streaming turned off unticks streaming over Ethernet: the box is
  // disabled then, which StoreAllProperties passes over.
  if (layout.FindControlForCode(C("aWan"))) layout.StoreProperty(C("aWan"));
  return true;
}
