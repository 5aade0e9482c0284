/*
 * Collects the client's PIN and opens the way to the status page only for a complete one.
 * UpdateButtons leaves its verdict in result, which drives the Next button and is tested again by
 * OnWizardNext before the text is stored under "pin".
 */
#include "assistant/mini/wps_pages.h"

#include "app/fields/filtered_edit_text.h"
#include "core/base/four_char_code.h"
#include "core/wireless/wps_pin.h"

using four_char_codes::C;

namespace {

constexpr int32_t kFieldGap = 18;
constexpr size_t kPINDigits = 8;

bool IsCompletePIN(const std::string &text) {
  // The length is tested on the text because the number drops leading zeros. Eight digits reach at
  // most 99999999, which fits in uint32_t; "12345670" builds up to 12345670 before the checksum
  // test.
  if (text.size() != kPINDigits) return false;
  uint32_t pin = 0;
  for (char digit : text) {
    if (digit < '0' || digit > '9') return false;
    pin = pin * 10 + static_cast<uint32_t>(digit - '0');
  }
  return IsValidWPSPIN(pin);
}

}  // namespace

WPSMiniAssistantPINPage::WPSMiniAssistantPINPage(BaseStationConfigWin *session) : WPSMiniAssistantPage(session) {}

uint32_t WPSMiniAssistantPINPage::GetPageCode() const {
  return C("WPIN");
}

uint32_t WPSMiniAssistantPINPage::GetNextPageCode() const {
  return C("WSta");
}

bool WPSMiniAssistantPINPage::BuildLayout() {
  layout.Reset();
  layout.AddTextBlock("WPS.PIN.Intro", true, true, false);
  layout.AddVerticalSpace(kFieldGap);
  if (auto *field = dynamic_cast<FilteredEditText *>(
          AddControl(IDC_WPS_PIN, "PIN", kMiniEditorTextField, kMiniTextFree))) {
    field->SetFilter(kFilterDecimal);
    field->lengthLimit = static_cast<int32_t>(kPINDigits);
  }
  SetWizardButtons(0);
  return true;
}

void WPSMiniAssistantPINPage::UpdateButtons() {
  result = IsCompletePIN(ControlText(IDC_WPS_PIN)) ? 1 : 0;
  SetWizardButtons(result ? PSWIZB_NEXT : 0);
}

LRESULT WPSMiniAssistantPINPage::OnWizardNext() {
  // -1 keeps the wizard on this page.
  if (!result || !StoreTextControl(IDC_WPS_PIN, "pin")) return -1;
  return MiniAssistantPage::OnWizardNext();
}
