/*
 * Lays out the PPPoE account and stores it on Next. For a detected connection the fields stand
 * between a "Yes" and a "No" radio, and the answer decides whether they are stored or the user
 * goes back to the choice page. The password pair is checked before the first store.
 */
#include "assistant/pages/internet_pppoe_page.h"

#include "core/base/four_char_code.h"
#include "platform/res/res_dialog_ids.h"
#include "station/model/key_paths.h"
#include "station/session/base_station_config_win.h"
#include "station/settings/connection_types.h"

namespace {

using four_char_codes::C;

constexpr int32_t kSectionSpace = 12;

}  // namespace

AssistantInternetPPPoEPage::AssistantInternetPPPoEPage()
    : AssistantInternetReconfigShim(C("IPoE"), IDD_ASSISTANT_PAGE) {}

bool AssistantInternetPPPoEPage::SetUpPage() {
  if (!AssistantInternetReconfigShim::SetUpPage()) return false;
  WDLayoutManager &lay = *activeLayout;
  if (!reconfigureMode) {
    lay.Reset();
    lay.AddTextBlock("genericPPPoEHeader", true, true, false);
    lay.AddVerticalSpace(kSectionSpace);
  }
  if (internetChosenAutomatically) {
    if (!AddConfirmationRadio(IDC_PPPOE_CONFIRM_YES, "PPPoEConfirmPanelPPPoE_Yes")) return false;
    Tick(IDC_PPPOE_CONFIRM_YES);
    lay.AddVerticalSpace(kSectionSpace);
  }
  lay.AddPropertyControlByCode(C("peUN"), true, true, 0, false);
  lay.AddPasswordPropertyPair(PropertyCodeToString(C("pePW")), true);
  for (uint32_t code : {C("peSN"), C("peID"), C("bsPC")}) lay.AddPropertyControlByCode(code, true, true, 0, false);
  if (internetChosenAutomatically) {
    lay.AddVerticalSpace(kSectionSpace);
    // Added after the fields so that it stands below them; only then are both radios there to be
    // grouped.
    AddConfirmationRadio(IDC_PPPOE_CONFIRM_NO, "PPPoEConfirmPanelPPPoE_No");
    StartConfirmationGroup(IDC_PPPOE_CONFIRM_YES);
  }
  return true;
}

bool AssistantInternetPPPoEPage::ValidateAndChooseNext(uint32_t *nextPageId) {
  AssistantConfigPage::ValidateAndChooseNext(nextPageId);
  if (!session) return false;
  // Anything but a ticked "Yes" counts as no. Storing the Ethernet type keeps the choice page from
  // opening with the refused PPPoE radio ticked.
  if (internetChosenAutomatically && !IsTicked(IDC_PPPOE_CONFIRM_YES)) {
    if (session->SetInt(C("bsIC"), kConnectEthernet) != 0) return false;
    *nextPageId = C("Inet");
    return true;
  }
  // The check comes before the first store, so that a refusal writes
  // nothing.
  CString password;
  if (!activeLayout->CheckPasswordPair(C("pePW"), &password, false)) {
    FocusProperty(C("pePW"));
    return false;
  }
  // A detected connection came here without the choice page, so its type is stored here.
  if (internetChosenAutomatically && session->SetInt(C("bsIC"), kConnectPPPoE) != 0) return false;
  activeLayout->StoreAllProperties();
  *nextPageId = C("CnfC");
  return true;
}

void AssistantInternetPPPoEPage::OnChangeChoiceChanged(bool change) {
  for (uint32_t code : {C("peUN"), C("pePW"), C("peSN"), C("peID"), C("bsPC")}) {
    activeLayout->EnableProperty(code, change);
  }
}
