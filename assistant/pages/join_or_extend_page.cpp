/*
 * Offers two described radio buttons, join or extend, and turns the ticked one into the radios'
 * stored modes and the next page. SetUpPage must read both modes from the session before it adds
 * the buttons and ticks the one that matches. ValidateAndChooseNext goes the other way, from
 * button to modes, with bsNM written before bsWM.
 */
#include "assistant/pages/join_or_extend_page.h"

#include <vector>

#include "app/strings/shared_resource_wrangler.h"
#include "assistant/pages/page_texts.h"
#include "assistant/pages/radio_settings.h"
#include "core/base/four_char_code.h"
#include "platform/res/res_dialog_ids.h"
#include "platform/res/res_table_ids.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

constexpr int32_t kRadioModeJoin = 1;
constexpr int32_t kWDSNone = 0;
constexpr int32_t kWDSRemote = 3;

}  // namespace

AssistantJoinOrExtendNetworkPage::AssistantJoinOrExtendNetworkPage()
    : AssistantConfigPage(C("JoEx"), IDD_ASSISTANT_PAGE) {}

bool AssistantJoinOrExtendNetworkPage::SetUpPage() {
  if (!session) return false;
  AssistantConfigPage::SetUpPage();
  layout.Reset();
  layout.AddTextBlockWithText("ClientWDS_PanelDescription",
                              PageTextWithProduct(session, u"ClientWDS_PanelDescription"), false, false, false);
  AddSpaceBeforeChoices(layout);
  int32_t mode = 0;
  int32_t wdsMode = 0;
  // Both modes are read before a radio is added; on a failure the page keeps its description alone
  // and still counts as set up.
  if (session->GetIntAtPath(AnyRadioPath(C("bsNM")).c_str(), &mode) != 0 ||
      session->GetIntAtPath(AnyRadioPath(C("bsWM")).c_str(), &wdsMode) != 0) {
    return true;
  }
  const std::vector<DescribedRadio> radios = {
      {IDC_JOIN_NETWORK, LocalizedText(kPageTitlesTable, "ClientWDS_JoinRadioTitle"),
       PageTextWithProduct(session, u"ClientWDS_JoinRadioDesc")},
      {IDC_EXTEND_NETWORK, LocalizedText(kPageTitlesTable, "summitClientRadio"),
       PageTextWithProduct(session, u"ClientWDS_WDSRadioDesc")},
  };
  if (!AddDescribedRadios(layout, radios, kDescribedRadioSpacing)) return true;
  // WDS mode alone is not enough: bsNM 10 with bsWM 3 ticks extend, while bsNM 10 with bsWM 1
  // ticks join.
  const bool extend = mode == kRadioModeWDS && wdsMode == kWDSRemote;
  // CheckRadioButton clears the whole id range 4110 to 4111 before it ticks one, so the two ids
  // must stay the ends of one run.
  CheckRadioButton(IDC_JOIN_NETWORK, IDC_EXTEND_NETWORK, extend ? IDC_EXTEND_NETWORK : IDC_JOIN_NETWORK);
  return true;
}

bool AssistantJoinOrExtendNetworkPage::ValidateAndChooseNext(uint32_t *nextPageId) {
  AssistantConfigPage::ValidateAndChooseNext(nextPageId);
  if (!session) return true;
  const bool extend = IsDlgButtonChecked(IDC_EXTEND_NETWORK) == BST_CHECKED;
  *nextPageId = extend ? C("ExtN") : C("Join");
  // The WDS mode follows only a network mode that was stored.
  if (session->SetIntAtPath(AnyRadioPath(C("bsNM")).c_str(), extend ? kRadioModeWDS : kRadioModeJoin) == 0) {
    session->SetIntAtPath(AnyRadioPath(C("bsWM")).c_str(), extend ? kWDSRemote : kWDSNone);
  }
  return true;
}
