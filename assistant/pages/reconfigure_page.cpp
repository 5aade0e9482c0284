/*
 * Offers two ways on for a configured station: change selected settings, or reset it and set it up
 * anew. SetUpPage rebuilds the layout at each call and ValidateAndChooseNext reads the radio
 * directly, so the page stores no choice of its own.
 */
#include "assistant/pages/reconfigure_page.h"

#include "app/host/page_host.h"
#include "assistant/pages/page_texts.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "platform/res/res_dialog_ids.h"
#include "station/session/base_station_config_win.h"

namespace {

constexpr int32_t kSectionSpace = 12;
constexpr int32_t kChoiceColumnX = 20;
constexpr int32_t kChoiceSpacing = 10;

}  // namespace

AssistantReconfigurePage::AssistantReconfigurePage()
    : AssistantConfigPage(four_char_codes::C("Reco"), IDD_ASSISTANT_PAGE) {}

BOOL AssistantReconfigurePage::OnInitDialog() {
  InitWithStandardLayout();
  HideClosingHint();
  return TRUE;
}

bool AssistantReconfigurePage::SetUpPage() {
  if (!session) return false;
  AssistantConfigPage::SetUpPage();
  layout.Reset();
  layout.AddTextBlockWithText("ReconfigurePrompt", PageTextWithProduct(session, u"ReconfigurePrompt"), false,
                              false, false);
  layout.AddVerticalSpace(kSectionSpace);
  const int32_t savedX = layout.SetCursorX(kChoiceColumnX);
  const int32_t savedWidth = layout.SetFullColumnWidth();
  layout.AddRadioGroup(CString(),
                       {PageTextWithProduct(session, u"ReconfigureChangeSelectedSettings"),
                        PageTextWithProduct(session, u"ReconfigureStartOver")},
                       {IDC_RECONFIGURE_SELECTED, IDC_RECONFIGURE_START_OVER}, kChoiceSpacing);
  layout.SetCursorX(savedX);
  layout.SetColumnWidth(savedWidth);
  // CheckRadioButton takes the lowest id of the group first, so 4105 leads although its radio is
  // shown second. Each set-up ticks the "selected settings" choice again, whatever was picked
  // before.
  CheckRadioButton(IDC_RECONFIGURE_START_OVER, IDC_RECONFIGURE_SELECTED, IDC_RECONFIGURE_SELECTED);
  layout.AddBottomTextBlock("ReconfigureGoBackForNoChanges",
                            PageTextWithProduct(session, u"ReconfigureGoBackForNoChanges"), false, false);
  return true;
}

bool AssistantReconfigurePage::ValidateAndChooseNext(uint32_t *nextPageId) {
  AssistantConfigPage::ValidateAndChooseNext(nextPageId);
  WendockAssistant *assistant = GetWendockAssistant();
  if (!assistant || !session) return true;
  if (IsDlgButtonChecked(IDC_RECONFIGURE_SELECTED) == BST_CHECKED) {
    *nextPageId = assistant->BeginReconfigure();
    return true;
  }
  PageHost *window = host;
  if (window && window->RestoreFactoryDefaults()) {
    // The station comes back unconfigured: set it up from the start.
    if (BaseStation *listed = window->FindListedDeviceByMAC(session->RadioMAC()))
      window->SelectDevice(listed);
    // The device is selected before this point because the last call opens whatever is selected.
    // session and host are not read any more from here on; the local window pointer serves for
    // both calls.
    window->OnGoBack();
    window->OpenSelectedDeviceInAssistant(false);
  }
  // No next page was chosen: either the reset did not run and the user stays here, or the window
  // has already opened the assistant again.
  return false;
}
