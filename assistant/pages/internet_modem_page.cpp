/*
 * Collects the dial-up account and stores it on Next. SetUpPage lays down an anchor (the provider
 * radios in the US layout, else the header or the host's connection-type popup), and OnAOLChosen
 * or OnOtherProviderChosen builds the account fields below it. Each of the two first cuts away
 * whatever follows the anchor, so the user can switch back and forth without fields piling up.
 * Next asks for the missing fields before it stores anything, and a DNS server refused after the
 * store puts the session's edits back.
 */
#include "assistant/pages/internet_modem_page.h"

#include <string>

#include "app/alerts/alerts.h"
#include "app/display/product_names.h"
#include "app/strings/shared_resource_wrangler.h"
#include "assistant/pages/kept_edits.h"
#include "assistant/pages/station_setting_check.h"
#include "core/base/four_char_code.h"
#include "platform/res/res_dialog_ids.h"
#include "platform/res/res_table_ids.h"
#include "station/common/station_constants.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

constexpr int32_t kSpaceAfterHeader = 8;

CString PageText(const char *key) { return LocalizedText(kPageTitlesTable, key); }

// A field label of the key's text, as the layout's own labels end.
CString LabelText(const char *key) {
  CString text = PageText(key);
  WDLayoutManager::AppendLabelColon(&text);
  return text;
}

// The string must be found and be exactly "1"; a missing string or any other value gives the
// layout without provider radios.
bool IsUSLayout() {
  std::string value;
  return SharedResourceWrangler::FindUTF8String("USAConfiguration", &value) == kStringFound && value == "1";
}

}  // namespace

BEGIN_MESSAGE_MAP(AssistantInternetModemPage, AssistantInternetReconfigShim)
  ON_BN_CLICKED(IDC_MODEM_USE_AOL, OnAOLChosen)
  ON_BN_CLICKED(IDC_MODEM_USE_OTHER_ISP, OnOtherProviderChosen)
END_MESSAGE_MAP()

AssistantInternetModemPage::AssistantInternetModemPage()
    : AssistantInternetReconfigShim(C("Modm"), IDD_ASSISTANT_PAGE) {}

bool AssistantInternetModemPage::SetUpPage() {
  if (!AssistantInternetReconfigShim::SetUpPage()) return false;
  WDLayoutManager &lay = *activeLayout;
  if (!reconfigureMode) {
    lay.Reset();
    std::string header;
    LocalizedStringWithProductName(session, kPageTitlesTable, u"genericModemHeader", &header);
    CStatic *block = lay.AddTextBlockWithText("genericModemHeader", CString(header.c_str()), false, false, false);
    if (!block) return false;
    // The fixed id lets TruncateAfterAnchor and OnChangeChoiceChanged find the header later.
    lay.SetFixedId(block, IDC_MODEM_HEADER);
    lay.AddVerticalSpace(kSpaceAfterHeader);
  }
  usLayout = IsUSLayout();
  // Without the radios there is nothing to choose, so bsUA is not read and the other provider's
  // fields are built at once.
  if (!usLayout) {
    OnOtherProviderChosen();
    return true;
  }
  lay.AddRadioGroup(PageText("connectUsingLabel"), {PageText("ModemUseAOL"), PageText("ModemUseOtherISP")},
                    {IDC_MODEM_USE_AOL, IDC_MODEM_USE_OTHER_ISP}, 0);
  bool aol = false;
  if (session->GetBool(C("bsUA"), aol) != 0) return false;
  // The group starts with its first radio ticked.
  if (auto *other = dynamic_cast<CButton *>(HostItem(IDC_MODEM_USE_OTHER_ISP))) {
    // SetCheck changes one button and leaves its neighbours alone, so both radios are set
    // explicitly.
    other->SetCheck(aol ? BST_UNCHECKED : BST_CHECKED);
  }
  if (auto *service = dynamic_cast<CButton *>(HostItem(IDC_MODEM_USE_AOL))) {
    service->SetCheck(aol ? BST_CHECKED : BST_UNCHECKED);
  }
  if (aol) {
    // SetCheck sends no click message, so the matching handler is called by hand to build the
    // first set of fields.
    OnAOLChosen();
  } else {
    OnOtherProviderChosen();
  }
  return true;
}

// Both account forms use this, so the phone number carries the page's own label in either of them.
void AssistantInternetModemPage::AddPhoneNumberField() const {
  activeLayout->AddPropertyControlByCode(C("moPN"), true, true, 0, false);
  activeLayout->SetLabelTextForCode(C("moPN"), LabelText("PrimaryPhoneNumber"));
}

void AssistantInternetModemPage::OnAOLChosen() {
  WDLayoutManager &lay = *activeLayout;
  if (!HostItem(IDC_MODEM_USE_OTHER_ISP)) return;
  // The other provider's radio is the second of the group; cutting after it keeps both radios and
  // removes only the fields of the earlier choice.
  lay.TruncateAfterControlId(IDC_MODEM_USE_OTHER_ISP, false);
  AddPhoneNumberField();
  for (uint32_t code : {C("moAP"), C("bsCC")}) lay.AddPropertyControlByCode(code, true, true, 0, false);
  if (reconfigureMode) return;
  for (uint32_t code : {C("bsTP"), C("moID"), C("moAD"), C("moDT")}) {
    lay.AddPropertyControlByCode(code, true, true, 0, false);
  }
}

// The anchors are tried from the most specific down. In the US layout only the radios will do:
// cutting at the header would remove them as well.
bool AssistantInternetModemPage::TruncateAfterAnchor() const {
  WDLayoutManager &lay = *activeLayout;
  if (usLayout) {
    if (!HostItem(IDC_MODEM_USE_OTHER_ISP)) return false;
    lay.TruncateAfterControlId(IDC_MODEM_USE_OTHER_ISP, false);
  } else if (HostItem(IDC_MODEM_HEADER)) {
    lay.TruncateAfterControlId(IDC_MODEM_HEADER, false);
  } else if (lay.FindControlForCode(C("bsIC"))) {
    // Embedded: under the host's connection-type popup.
    lay.TruncateAfterProperty(C("bsIC"), false);
  } else {
    return false;
  }
  return true;
}

void AssistantInternetModemPage::OnOtherProviderChosen() {
  // The anchor test comes before any field is added; without an anchor the layout is left as it
  // was.
  if (!session || !TruncateAfterAnchor()) return;
  WDLayoutManager &lay = *activeLayout;
  // The stored name is put in by hand so that it can be held back. After a spell with AOL it is
  // the realm that ValidateAndChooseNext stored, and showing that would let the missing-name check
  // pass on a name the user never entered.
  CWnd *name = lay.AddPropertyControlByCode(C("moUN"), false, true, 0, false);
  std::string stored;
  // An account name equal to the realm is the AOL service's, not the user's.
  if (name && session->GetString(C("moUN"), stored) == 0 && !stored.empty() &&
      stored != StationConstants_Get()->aolRealm) {
    name->SetWindowText(CString(stored.c_str()));
  }
  lay.AddPropertyControlByCode(C("moPW"), true, true, 0, false);
  AddPhoneNumberField();
  for (uint32_t code : {C("moAP"), C("bsCC")}) lay.AddPropertyControlByCode(code, true, true, 0, false);
  if (reconfigureMode) return;
  lay.AddPropertyControlByCode(C("waD1"), true, true, 0, false);
  lay.SetLabelTextForCode(C("waD1"), LabelText("PrimaryDNSServer"));
  for (uint32_t code : {C("waDN"), C("bsTP"), C("moID"), C("moAD"), C("moDT")}) {
    lay.AddPropertyControlByCode(code, true, true, 0, false);
  }
}

bool AssistantInternetModemPage::ValidateAndChooseNext(uint32_t *nextPageId) {
  AssistantConfigPage::ValidateAndChooseNext(nextPageId);
  if (!session) return false;
  // The radios exist only in the US layout; elsewhere the account is another provider's.
  const bool aol = usLayout && IsTicked(IDC_MODEM_USE_AOL);
  // The AOL form has no name field, so only the phone number is required there. The first empty
  // field raises its alert and takes the focus, and the rest wait for the next try.
  const struct {
    bool needed;
    uint32_t code;
    const char *missingKey;
  } required[] = {{!aol, C("moUN"), "missingUsername"}, {true, C("moPN"), "missingPhone"}};
  for (const auto &field : required) {
    if (field.needed && FieldText(field.code).IsEmpty()) {
      AlertWithText(CString(), PageText(field.missingKey), false, false);
      FocusProperty(field.code);
      return false;
    }
  }
  // A typed DNS server is checked as typed, then by the station's own check
  // once stored; a refusal puts the edits back.
  const bool dnsTyped = !FieldText(C("waD1")).IsEmpty();
  if (dnsTyped && !CheckField(C("waD1"))) return false;
  // Taken before bsUA is written, so that a refused DNS server undoes the provider choice together
  // with the fields.
  KeptEdits kept(session);
  if (session->SetBool(C("bsUA"), aol) != 0) return true;
  // The AOL form shows neither name nor password, so both are set directly. The empty password
  // replaces one left from another provider.
  if (aol && (session->SetString(C("moUN"), StationConstants_Get()->aolRealm) != 0 ||
              session->SetString(C("moPW"), "") != 0)) {
    return true;
  }
  activeLayout->StoreAllProperties();
  if (dnsTyped && !CheckStoredSetting(*activeLayout, C("waD1"))) {
    FocusProperty(C("waD1"));
    return kept.Restore();
  }
  *nextPageId = C("CnfC");
  return true;
}

void AssistantInternetModemPage::OnChangeChoiceChanged(bool change) {
  WDLayoutManager &lay = *activeLayout;
  // Which of these exist depends on the layout and on whether the page stands alone, hence the
  // test of each control.
  for (UINT id : {IDC_MODEM_HEADER, IDC_MODEM_USE_AOL, IDC_MODEM_USE_OTHER_ISP}) {
    if (CWnd *control = HostItem(id)) control->EnableWindow(change);
  }
  // The group's label is looked up by its localized text, so the key here must stay the one
  // SetUpPage gives to AddRadioGroup.
  if (CWnd *label = lay.FindControl(PageText("connectUsingLabel").ToUtf8())) label->EnableWindow(change);
  for (uint32_t code : {C("moUN"), C("moPW"), C("moPN"), C("moAP"), C("bsCC")}) lay.EnableProperty(code, change);
}
