/*
 * Shows the connection type popup and keeps one detail page for the chosen type, whose controls
 * share this page's layout and window. A new type is stored in the session, the old detail page is
 * destroyed, everything below the popup is removed and the new page builds itself there. Commands
 * arrive at this window and are passed on to the hosted page when it has the matching class.
 * Continue asks the hosted page to validate and releases it once it accepts.
 */
#include "assistant/pages/internet_reconfigure_page.h"

#include <string>

#include "app/display/product_names.h"
#include "assistant/pages/internet_ethernet_page.h"
#include "assistant/pages/internet_modem_page.h"
#include "assistant/pages/internet_pppoe_page.h"
#include "core/base/four_char_code.h"
#include "platform/res/res_dialog_ids.h"
#include "platform/res/res_table_ids.h"
#include "station/session/base_station_config_win.h"
#include "station/settings/connection_types.h"

namespace {

using four_char_codes::C;

constexpr int32_t kSectionSpace = 12;

// The default case makes any type other than PPPoE and modem an Ethernet page, so the result is
// never null. The caller takes ownership.
AssistantInternetReconfigShim *MakeDetailPage(int32_t connection) {
  switch (connection) {
    case kConnectPPPoE: return new AssistantInternetPPPoEPage();
    case kConnectModem: return new AssistantInternetModemPage();
    default: return new AssistantInternetEthernetPage();
  }
}

}  // namespace

BEGIN_MESSAGE_MAP(AssistantInternetReconfigurePage, AssistantConfigPage)
  ON_CBN_SELCHANGE(IDC_CONNECTION_TYPE_POPUP, OnConnectionTypeChanged)
  ON_CBN_SELCHANGE(IDC_CONFIGURE_IPV4_POPUP, OnConfigureCommand)
  ON_BN_CLICKED(IDC_MODEM_USE_AOL, OnAOLCommand)
  ON_BN_CLICKED(IDC_MODEM_USE_OTHER_ISP, OnOtherProviderCommand)
END_MESSAGE_MAP()

AssistantInternetReconfigurePage::AssistantInternetReconfigurePage()
    : AssistantConfigPage(C("RCIn"), IDD_ASSISTANT_PAGE) {}

AssistantInternetReconfigurePage::~AssistantInternetReconfigurePage() = default;

bool AssistantInternetReconfigurePage::SetUpPage() {
  AssistantConfigPage::SetUpPage();
  if (!session) return false;
  layout.Reset();
  std::string prompt;
  LocalizedStringWithProductName(session, kPageTitlesTable, u"ReconfigureInternetPrompt", &prompt);
  layout.AddTextBlockWithText("ReconfigureInternetPrompt", CString(prompt.c_str()), false, false, false);
  layout.AddVerticalSpace(kSectionSpace);
  AppendReconfigureSummary();
  layout.AddVerticalSpace(kSectionSpace);
  layout.AddTextBlock("InternetChoiceDescription", true, false, false);
  layout.AddVerticalSpace(kSectionSpace);
  layout.AddPropertyControlByCode(C("bsIC"), true, true, 0, false);
  OnConnectionTypeChanged();
  // Comes after OnConnectionTypeChanged because the choice can only be passed to a detail page
  // that already exists.
  OnChangeChoiceChanged(changeChosen);
  return true;
}

void AssistantInternetReconfigurePage::OnConnectionTypeChanged() {
  if (!session) return;
  uint32_t value = 0;
  const bool differs = layout.GetChangedControlValue(C("bsIC"), &value);
  // With "change" chosen, a hosted page is replaced only when the popup's value differs and the
  // session accepts it, so choosing the same type again keeps what was typed. The tests
  // short-circuit: with no hosted page, or without "change", nothing is stored here.
  const bool rebuild = !embedded_ || !changeChosen ||
                       (differs && session->SetInt(C("bsIC"), static_cast<int32_t>(value)) == 0);
  if (!rebuild) return;
  AttachDetailPage(MakeDetailPage(static_cast<int32_t>(value)));
  // The old detail controls sit below the popup and must go before the new page adds its own to
  // the same layout.
  layout.TruncateAfterProperty(C("bsIC"), false);
  embedded_->SetUpPage();
}

void AssistantInternetReconfigurePage::AttachDetailPage(AssistantInternetReconfigShim *page) {
  embedded_.reset(page);
  if (!page) return;
  page->enteredByBack = enteredByBack;
  page->problemMode = problemMode;
  page->reconfigureMode = reconfigureMode;
  page->session = session;
  // Both pointers must be set before the detail page's SetUpPage, or it would build in its own
  // layout and look for controls in a window it never gets.
  page->activeLayout = &layout;
  page->hostWindow = this;
}

bool AssistantInternetReconfigurePage::ValidateAndChooseNext(uint32_t *nextPageId) {
  AssistantConfigPage::ValidateAndChooseNext(nextPageId);
  *nextPageId = kNoNextPageId;
  if (!changeChosen) {
    // Without "change" the detail page is dropped without being asked to validate.
    embedded_.reset();
    return true;
  }
  if (!embedded_) return true;
  uint32_t detailNext = kNoNextPageId;
  // A refusal leaves the hosted page alive, so its controls still have their page while the user
  // corrects them.
  if (!embedded_->ValidateAndChooseNext(&detailNext)) return false;
  embedded_.reset();
  return true;
}

CString AssistantInternetReconfigurePage::MoreInfoKey() const {
  return embedded_ ? embedded_->MoreInfoKey() : CString();
}

void AssistantInternetReconfigurePage::OnChangeChoiceChanged(bool change) {
  if (CWnd *description = layout.FindTextBlock("InternetChoiceDescription", false)) description->EnableWindow(change);
  layout.EnableProperty(C("bsIC"), change);
  if (!embedded_) return;
  embedded_->changeChosen = change;
  embedded_->OnChangeChoiceChanged(change);
}

void AssistantInternetReconfigurePage::OnConfigureCommand() {
  // The cast gives null for another kind of page and for no page at all, so a stray command does
  // nothing.
  if (auto *ethernet = dynamic_cast<AssistantInternetEthernetPage *>(embedded_.get())) ethernet->OnConfigureChanged();
}

void AssistantInternetReconfigurePage::OnAOLCommand() {
  if (auto *modem = dynamic_cast<AssistantInternetModemPage *>(embedded_.get())) modem->OnAOLChosen();
}

void AssistantInternetReconfigurePage::OnOtherProviderCommand() {
  if (auto *modem = dynamic_cast<AssistantInternetModemPage *>(embedded_.get())) modem->OnOtherProviderChosen();
}
