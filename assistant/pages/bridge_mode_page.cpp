/*
 * Asks whether the station should act as a bridge or share its address, and stores the answer in
 * bsRM. SetUpPage builds two radio choices and preselects one; ValidateAndChooseNext reads the
 * buttons back, writes the setting and picks the following page. In problem mode the same choice
 * also settles the current problem, either as a changed configuration or by the user's
 * confirmation.
 */
#include "assistant/pages/bridge_mode_page.h"

#include <string>

#include "app/display/product_names.h"
#include "app/strings/shared_resource_wrangler.h"
#include "assistant/pages/wireless_next_page.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "platform/res/res_dialog_ids.h"
#include "platform/res/res_table_ids.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

// bsRM, connection sharing.
constexpr int32_t kShareAddress = 0;
constexpr int32_t kBridge = 3;
constexpr int32_t kSectionSpace = 12;
constexpr int32_t kChoiceSpacing = 12;

std::string WithProductName(BaseStationConfigWin *session, const char16_t *key) {
  std::string text;
  LocalizedStringWithProductName(session, kPageTitlesTable, key, &text);
  return text;
}

}  // namespace

AssistantBridgeModePage::AssistantBridgeModePage() : AssistantConfigPage(C("Brid"), IDD_ASSISTANT_PAGE) {}

bool AssistantBridgeModePage::SetUpPage() {
  WendockAssistant *assistant = GetWendockAssistant();
  if (!assistant || !session) return false;
  AssistantConfigPage::SetUpPage();
  layout.Reset();
  if (problemMode) {
    ShowProblemHeader(assistant->CurrentProblemCode());
  } else {
    layout.AddTextBlockWithText("genericBridgeModeHeader",
                                CString(WithProductName(session, u"genericBridgeModeHeader").c_str()), false, false,
                                false);
    layout.AddVerticalSpace(kSectionSpace);
  }
  // The array needs an owner from the start, because the loop below can return early when a choice
  // cannot be created.
  KVOwned choices(KVArrayCreateStandard());
  const struct {
    const char *title;
    UINT id;
    const char16_t *description;
  } rows[] = {{"genericBridgeModeYes", IDC_BRIDGE_MODE, u"genericBridgeModeYesDescription"},
              {"genericBridgeModeNo", IDC_SHARE_ADDRESS, u"genericBridgeModeNoDescription"}};
  for (const auto &row : rows) {
    KVTypeRef choice = nullptr;
    const std::string title = LocalizedText(kPageTitlesTable, row.title).ToUtf8();
    if (CreateRadioChoiceInfo(&choice, title.c_str(), static_cast<int32_t>(row.id),
                              WithProductName(session, row.description).c_str(), -1) != 0) {
      return false;
    }
    KVArrayAppendValue(choices.get(), choice);
    // The array holds its own reference after the append, so the one from the creation is given up
    // here; without this each row would leak.
    KVRelease(choice);
  }
  layout.AddRadioChoices(CString(), choices.get(), kChoiceSpacing, 0);
  // Bridge mode is the page's proposal; shown again, the page shows the
  // choice its Continue stored.
  int32_t sharing = kBridge;
  // A failed read falls back to bridge mode. Any stored value other than 3 selects address
  // sharing, so both 0 and an unlisted mode tick the second button.
  if (!firstShow && session->GetInt(C("bsRM"), &sharing) != 0) sharing = kBridge;
  CheckRadioButton(IDC_BRIDGE_MODE, IDC_SHARE_ADDRESS, sharing == kBridge ? IDC_BRIDGE_MODE : IDC_SHARE_ADDRESS);
  return true;
}

// Outside problem mode, bridge leads to Enet; address sharing leads to GstN if the guest network
// page is offered and otherwise to SWan.
bool AssistantBridgeModePage::ValidateAndChooseNext(uint32_t *nextPageId) {
  AssistantConfigPage::ValidateAndChooseNext(nextPageId);
  WendockAssistant *assistant = GetWendockAssistant();
  // Switching to manual setup skips the store only in problem mode; in the normal flow the choice
  // is still written.
  if (!assistant || !session || (problemMode && switchingToManual)) return true;
  const bool bridge = IsDlgButtonChecked(IDC_BRIDGE_MODE) == BST_CHECKED;
  if (session->SetInt(C("bsRM"), bridge ? kBridge : kShareAddress) != 0) return true;
  if (problemMode) {
    const uint32_t problem = assistant->CurrentProblemCode();
    // Only stations with the SySt capability have the problem marked. Choosing bridge mode counts
    // as the change that resolves it, while staying with address sharing needs the user's
    // confirmation, and declining keeps the page. Without SySt the page simply moves on to the
    // next problem.
    if (session->HasCapability(C("SySt"))) {
      if (bridge) {
        assistant->SetProblemResolution(kProblemConfigChanged, problem);
      } else if (!assistant->ConfirmProblemHandled(problem, true)) {
        return false;
      }
    }
    *nextPageId = assistant->NextProblemPage();
    return true;
  }
  *nextPageId = bridge ? C("Enet") : OffersGuestNetworkPage(session) ? C("GstN") : C("SWan");
  return true;
}
