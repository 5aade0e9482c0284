/*
 * Builds a read-only summary from the session's current values and, on Continue, takes the user
 * through up to three prompts before the write page. SetUpPage reads the radio mode, the
 * connection and the configure method first, then lays the rows out from top to bottom;
 * AddInternetRows supplies the connection's part for a station that creates a network. No setting
 * is stored here. ValidateAndChooseNext reads the radio mode again instead of relying on what
 * SetUpPage found.
 */
#include "assistant/pages/confirm_page.h"

#include <string>

#include "app/alerts/alerts.h"
#include "app/display/product_names.h"
#include "app/display/property_texts.h"
#include "app/host/page_host.h"
#include "app/interruption/interruption_warnings.h"
#include "app/strings/format_localized.h"
#include "app/strings/shared_resource_wrangler.h"
#include "assistant/pages/radio_settings.h"
#include "assistant/pages/show_password_dialog.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "platform/res/res_dialog_ids.h"
#include "platform/res/res_table_ids.h"
#include "platform/ui/ui_message_box.h"
#include "station/model/key_paths.h"
#include "station/session/base_station_config_win.h"
#include "station/settings/connection_types.h"
#include "station/settings/wan_configuration.h"

namespace {

using four_char_codes::C;

constexpr UINT IDS_CHANGE_EXTENDED_NETWORK = 436;
constexpr int32_t kSectionSpace = 12;
constexpr int32_t kSpaceAboveButton = 30;
// The assistant's internetKind for which the Internet rows are left out; SetUpPage also falls back
// to it when there is no assistant.
constexpr int32_t kNoInternet = 4;

}  // namespace

BEGIN_MESSAGE_MAP(AssistantConfirmEntireConfig, AssistantConfigPage)
  ON_COMMAND(IDC_SHOW_PASSWORDS, OnShowPasswords)
END_MESSAGE_MAP()

AssistantConfirmEntireConfig::AssistantConfirmEntireConfig() : AssistantConfigPage(C("CnfC"), IDD_ASSISTANT_PAGE) {}

BOOL AssistantConfirmEntireConfig::OnInitDialog() {
  InitWithStandardLayout();
  HideClosingHint();
  return TRUE;
}

BOOL AssistantConfirmEntireConfig::OnSetActive() {
  if (CWnd *sheet = GetParent()) {
    // The button belongs to the parent sheet and not to this page, so it is looked up there and
    // retitled each time the page becomes active.
    if (CWnd *next = sheet->GetDlgItem(ID_WIZNEXT)) next->SetWindowText(LocalizedText(kPageTitlesTable, "title_Update"));
  }
  return AssistantConfigPage::OnSetActive();
}

bool AssistantConfirmEntireConfig::SetUpPage() {
  if (!session) return false;
  AssistantConfigPage::SetUpPage();
  nextId = C("Writ");
  if (PageHost *window = host) {
    window->SetContinueButton(GeneralText("Update").GetString(), true, true);
  }
  WendockAssistant *assistant = GetWendockAssistant();
  int32_t mode = 0, connection = 0, configure = kConfigureUsingDHCP;
  // All reads that can refuse the page before it is built come ahead of layout.Reset(), so a
  // failure here returns without reaching the new layout.
  if (session->GetIntAtPath(AnyRadioPath(C("bsNM")).c_str(), &mode) != 0 || session->GetInt(C("bsIC"), &connection) != 0) {
    return false;
  }
  if (session->GetInt(C("waCV"), &configure) != 0) return false;
  // Reduces the stored waCV to the bare method, which AddInternetRows compares with
  // kConfigureUsingDHCP.
  configure = ConfigureMethodOf(configure);
  layout.Reset();
  CString product;
  ProductNameForStation(session, &product, true);
  CString header;
  // A chosen network name selects the replacing header, whose text takes the product and then that
  // name; the plain header takes the product alone.
  if (assistant && !assistant->choiceNetworkName.empty()) {
    header = FormatLocalized(LocalizedText(kPageTitlesTable, "genericReplaceSummaryHeader").GetString(),
                             product.GetString(), CString(assistant->choiceNetworkName.c_str()).GetString());
  } else {
    header = FormatLocalized(LocalizedText(kPageTitlesTable, "genericSummaryHeader").GetString(), product.GetString());
  }
  layout.AddTextBlockWithText("SummaryHeader", header, false, false, false);
  layout.AddVerticalSpace(kSectionSpace);
  layout.AddPropertyReadOnlyByCode(C("syNm"), true, 0);
  layout.AddPropertyReadOnly(AnyRadioPath(C("bsNM")), true, 0);
  // With the radios off, the mode row above stands alone, without name and security rows.
  if (mode != kRadioModeOff) {
    layout.AddPropertyReadOnly(AnyRadioPath(C("raNm")), true, 0);
    layout.AddPropertyReadOnly(AnyRadioPath(C("bsSM")), true, 0);
  }
  const int32_t internetKind = assistant ? assistant->internetKind : kNoInternet;
  // Internet rows need a created network and an internetKind other than 4. A value AddInternetRows
  // cannot read gives up the whole page, although earlier rows are laid out by then.
  if (mode == kRadioModeCreate && internetKind != kNoInternet && !AddInternetRows(connection, configure)) return false;
  layout.AddVerticalSpace(kSpaceAboveButton);
  layout.AddPushButton("ShowPasswords", LocalizedText(kGeneralTextsTable, "title_ShowPasswords"), nullptr,
                       IDC_SHOW_PASSWORDS);
  layout.AddBottomTextBlock("genericSummaryFooter",
                            FormatLocalized(LocalizedText(kPageTitlesTable, "genericSummaryFooter").GetString(),
                                            product.GetString()),
                            false, false);
  return true;
}

// Appends rows at the layout's current position, so the caller decides where they appear. Expects
// a session and a configure value already passed through ConfigureMethodOf. Ethernet by DHCP with
// an empty waDC, for example, gives bsIC, waCV and the "providedAuto" row; any other method gives
// bsIC, waCV and the stored waIP.
bool AssistantConfirmEntireConfig::AddInternetRows(int32_t connection, int32_t configure) {
  layout.AddPropertyReadOnlyByCode(C("bsIC"), true, 0);
  std::string text;
  switch (connection) {
    case kConnectEthernet:
      layout.AddPropertyReadOnlyByCode(C("waCV"), true, 0);
      if (configure != kConfigureUsingDHCP) {
        layout.AddPropertyReadOnlyByCode(C("waIP"), true, 0);
        break;
      }
      {
        // Under DHCP the row carries a fixed text instead of the stored waIP, so its label is put
        // together by hand from the property's display name and a colon.
        CString label;
        PropertyDisplayName(C("waIP"), &label, session->ProductId());
        WDLayoutManager::AppendLabelColon(&label);
        layout.AddLabeledValue(-1, "waIPProvided", label, LocalizedText(kPageTitlesTable, "providedAuto"), 0);
      }
      if (session->GetString(C("waDC"), text) != 0) return false;
      // An optional value that is empty gets no row; only a failed read counts as an error.
      if (!text.empty()) layout.AddPropertyReadOnlyByCode(C("waDC"), true, 0);
      break;
    case kConnectPPPoE:
      layout.AddPropertyReadOnlyByCode(C("peUN"), true, 0);
      if (session->GetString(C("peSN"), text) != 0) return false;
      if (!text.empty()) layout.AddPropertyReadOnlyByCode(C("peSN"), true, 0);
      break;
    case kConnectModem: {
      bool aol = false;
      if (session->GetBool(C("bsUA"), aol) != 0) return false;
      if (!aol) layout.AddPropertyReadOnlyByCode(C("moUN"), true, 0);
      break;
    }
    // Other connections are no failure: they show the bsIC row alone.
    default:
      break;
  }
  return true;
}

void AssistantConfirmEntireConfig::OnShowPasswords() {
  CShowPasswordDlg dialog(session, this);
  dialog.DoModal();
}

bool AssistantConfirmEntireConfig::ValidateAndChooseNext(uint32_t *nextPageId) {
  if (!session) return false;
  int32_t mode = 0;
  if (session->GetIntAtPath(AnyRadioPath(C("bsNM")).c_str(), &mode) != 0) return false;
  // The prompts run in a fixed order and the first refusal ends them, before firstShow or
  // nextPageId is touched. Only a station in WDS mode gets this question.
  if (mode == kRadioModeWDS && AfxMessageBox(IDS_CHANGE_EXTENDED_NETWORK, MB_YESNO | MB_ICONQUESTION) != IDYES) {
    return false;
  }
  WendockAssistant *assistant = GetWendockAssistant();
  if (assistant && assistant->choiceFlag) {
    // This alert only informs; its result is not looked at, so it cannot stop the user.
    AlertWithText(LocalizedText(kGeneralTextsTable, "SystemStatusWarning"),
                  LocalizedText(kPageTitlesTable, "TurnOffNetworkBeingReplaced"), false, false);
  }
  if (WarnDiskUsersOfInterruption() != IDOK) return false;
  // The base class's version is not called here, so the page clears firstShow itself, and only
  // after the last prompt has been accepted.
  firstShow = 0;
  *nextPageId = C("Writ");
  return true;
}
