/*
 * Hosts a single sub-page and passes the session, validation, population and storing on to it.
 * CreateSubPages reads the station's capabilities, so the session has to be set before it runs;
 * the RePr answer kept there later decides whether StoreSettings reaches the sub-page.
 */
#include "manual/printers/printers_page.h"

#include "app/strings/shared_resource_wrangler.h"
#include "core/base/four_char_code.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

}  // namespace

bool PrintersPage::CreateSubPages() {
  const bool fullUSB = session && session->HasCapability(C("FUSB"));
  if (!ConfigPage::CreateSubPages()) return false;
  canStore = session->HasCapability(C("RePr"));
  AddSubPage(&printersSubPage, GeneralText(fullUSB ? "USB" : "Printers"));
  ShowSubPages(true);
  return true;
}

ConfigPage *PrintersPage::GetSubPage(int32_t) { return &printersSubPage; }

void PrintersPage::SetSession(BaseStationConfigWin *newSession) {
  ConfigPage::SetSession(newSession);
  printersSubPage.SetSession(newSession);
}

bool PrintersPage::Validate(bool reportErrorsFlag) {
  reportErrors = reportErrorsFlag;
  return printersSubPage.Validate(reportErrorsFlag);
}

bool PrintersPage::StoreSettings() {
  return !canStore || printersSubPage.StoreSettings();
}

// A first population clears both populated marks before the sub-page fills itself, because the
// sub-page sets its own mark again at the end.
void PrintersPage::PopulateControls(bool firstPopulationFlag) {
  firstPopulation = firstPopulationFlag;
  if (firstPopulationFlag) {
    populated = 0;
    printersSubPage.populated = 0;
  }
  printersSubPage.PopulateControls(firstPopulationFlag);
}
