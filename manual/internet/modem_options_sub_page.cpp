/*
 * Fills the tab with five modem settings and stores the same five, walking one code table both
 * times so that the two lists can't drift apart.
 */
#include "manual/internet/modem_options_sub_page.h"

#include "core/base/four_char_code.h"

namespace {

using four_char_codes::C;

constexpr uint32_t kModemOptions[] = {C("moID"), C("bsCC"), C("moMP"), C("bsTP"), C("moAD")};

}  // namespace

BOOL ModemOptionsSubPage::OnInitDialog() {
  ConfigPage::OnInitDialog();
  AttachSubPageLayout();
  return TRUE;
}

void ModemOptionsSubPage::PopulateControls(bool firstPopulationFlag) {
  firstPopulation = firstPopulationFlag;
  if (!session || !GetSafeHwnd()) return;
  layoutManager.Reset();
  for (uint32_t code : kModemOptions) layoutManager.AddPropertyControlByCode(code, true, true, 0, false);
  populated = 1;
  userEdited = 0;
}

bool ModemOptionsSubPage::StoreSettings() {
  // Without an edit nothing is stored, so just visiting the tab leaves the settings alone.
  if (!populated || !userEdited || !GetSafeHwnd()) return true;
  for (uint32_t code : kModemOptions) layoutManager.StoreProperty(code);
  return true;
}
