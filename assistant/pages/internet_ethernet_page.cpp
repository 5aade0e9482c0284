/*
 * Lays out the IPv4 and DNS settings of an Ethernet connection and stores them on Next. SetUpPage
 * builds the part down to the waCV popup, and OnConfigureChanged builds all that follows it, at
 * first and again after each new selection. Next runs in a fixed order: typed text is checked,
 * everything is stored, then the station checks the stored values, with KeptEdits undoing the
 * store on a refusal. In reconfigureMode the header, DNS, domain and client id fields are left
 * out.
 */
#include "assistant/pages/internet_ethernet_page.h"

#include <vector>

#include "app/strings/shared_resource_wrangler.h"
#include "assistant/pages/kept_edits.h"
#include "assistant/pages/station_setting_check.h"
#include "core/base/four_char_code.h"
#include "platform/res/res_dialog_ids.h"
#include "platform/res/res_table_ids.h"
#include "station/session/base_station_config_win.h"
#include "station/settings/wan_configuration.h"

namespace {

using four_char_codes::C;

constexpr int32_t kConnectEthernet = 1;
constexpr int32_t kSectionSpace = 12;

}  // namespace

BEGIN_MESSAGE_MAP(AssistantInternetEthernetPage, AssistantInternetReconfigShim)
  ON_CBN_SELCHANGE(IDC_CONFIGURE_IPV4_POPUP, OnConfigureChanged)
END_MESSAGE_MAP()

AssistantInternetEthernetPage::AssistantInternetEthernetPage()
    : AssistantInternetReconfigShim(C("Enet"), IDD_ASSISTANT_PAGE) {}

bool AssistantInternetEthernetPage::SetUpPage() {
  if (!AssistantInternetReconfigShim::SetUpPage()) return false;
  WDLayoutManager &lay = *activeLayout;
  // Only a page of its own clears the layout; in reconfigureMode the controls already in
  // activeLayout must stay.
  if (!reconfigureMode) {
    lay.Reset();
    lay.AddTextBlock("EthernetPanelDescription", true, true, false);
    lay.AddVerticalSpace(kSectionSpace);
  }
  if (internetChosenAutomatically) {
    if (!AddConfirmationRadio(IDC_DHCP_CONFIRM_YES, "DHCPConfirmPanelDHCP_Yes")) return false;
    Tick(IDC_DHCP_CONFIRM_YES);
    lay.AddVerticalSpace(kSectionSpace);
  }
  lay.AddPropertyControlByCode(C("waCV"), true, true, 0, false);
  // Called directly because Windows sends CBN_SELCHANGE only for a user's selection, not for the
  // value the popup starts with.
  OnConfigureChanged();
  return true;
}

void AssistantInternetEthernetPage::OnConfigureChanged() {
  WDLayoutManager &lay = *activeLayout;
  if (!lay.FindControlForCode(C("waCV"))) return;
  // This also removes the "No" radio at the bottom, which is why it is added again below. The
  // "Yes" radio stands above waCV and survives.
  lay.TruncateAfterProperty(C("waCV"), false);
  // DHCP stands unless SelectedValue finds another method in the popup.
  int32_t method = kConfigureUsingDHCP;
  SelectedValue(C("waCV"), &method);
  const bool dhcp = method == kConfigureUsingDHCP;
  if (dhcp) {
    lay.AddVerticalSpace(4);
    lay.AddPropertyReadOnlyByCode(C("waIP"), true, 0);
    lay.AddVerticalSpace(3);
    lay.AddPropertyReadOnlyByCode(C("waSM"), true, 0);
    lay.AddVerticalSpace(3);
    lay.AddPropertyReadOnlyByCode(C("waRA"), true, 0);
    lay.AddVerticalSpace(-1);
  } else {
    lay.AddVerticalSpace(1);
    for (uint32_t code : {C("waIP"), C("waSM"), C("waRA")}) lay.AddPropertyControlByCode(code, true, true, 0, false);
  }
  if (!reconfigureMode) {
    lay.AddDNSPropertyWithCurrentValue(C("waD1"), C("waC1"), true, 0);
    lay.AddDNSPropertyWithCurrentValue(C("waD2"), C("waC2"), true, 0);
    lay.AddPropertyWithCurrentValue(C("waDN"), C("waCD"), true, 0);
    if (dhcp) lay.AddPropertyControlByCode(C("waDC"), true, true, 0, false);
  }
  if (internetChosenAutomatically) {
    lay.AddVerticalSpace(kSectionSpace);
    AddConfirmationRadio(IDC_DHCP_CONFIRM_NO, "DHCPConfirmPanelDHCP_No");
    StartConfirmationGroup(IDC_DHCP_CONFIRM_YES);
  }
}

bool AssistantInternetEthernetPage::ValidateAndChooseNext(uint32_t *nextPageId) {
  AssistantConfigPage::ValidateAndChooseNext(nextPageId);
  if (!session) return false;
  // Only the connection type is stored on this way out; what was typed in the address fields is
  // neither checked nor kept.
  if (internetChosenAutomatically && IsTicked(IDC_DHCP_CONFIRM_NO)) {
    if (session->SetInt(C("bsIC"), kConnectEthernet) != 0) return false;
    *nextPageId = C("Inet");
    return true;
  }
  // Typed text is checked before anything is stored; a refusal after the
  // store puts the session's edits back as they were.
  int32_t method = kConfigureUsingDHCP;
  SelectedValue(C("waCV"), &method);
  if (method == kConfigureManually) {
    for (uint32_t code : {C("waIP"), C("waSM"), C("waRA")}) {
      if (!CheckField(code)) return false;
    }
    // A manual setup sends even an empty DNS field through the check; under DHCP an empty one is
    // let pass.
    if (!reconfigureMode && !CheckField(C("waD1"))) return false;
  } else if (!reconfigureMode && !FieldText(C("waD1")).IsEmpty() && !CheckField(C("waD1"))) {
    return false;
  }
  // Taken before the first store, so that Restore also covers the bsIC written next.
  KeptEdits kept(session);
  // A detected connection reaches this page without the choice page, which otherwise stores the
  // type, so it is written here.
  if (internetChosenAutomatically && session->SetInt(C("bsIC"), kConnectEthernet) != 0) return false;
  if (activeLayout->StoreAllProperties() != 0) return kept.Restore();
  // The station's own checks of the stored addresses, which see them
  // together (a router outside the address's subnet).
  std::vector<uint32_t> checked;
  if (method == kConfigureManually) checked = {C("waIP"), C("waSM"), C("waRA")};
  // A manual setup with a DNS server typed on a page of its own checks four codes; DHCP with an
  // empty DNS field checks none.
  if (!reconfigureMode && !FieldText(C("waD1")).IsEmpty()) checked.push_back(C("waD1"));
  for (uint32_t code : checked) {
    if (!CheckStoredSetting(*activeLayout, code)) {
      FocusProperty(code);
      return kept.Restore();
    }
  }
  *nextPageId = C("CnfC");
  return true;
}

void AssistantInternetEthernetPage::OnChangeChoiceChanged(bool change) {
  for (uint32_t code : {C("waCV"), C("waIP"), C("waSM"), C("waRA")}) activeLayout->EnableProperty(code, change);
}
