/*
 * Assembles the section from the sub-pages the station's capabilities call for and forwards
 * activation and monitor events to them. The session must be set before CreateSubPages, which
 * reads the capabilities from it. The sub-pages are members and exist even when left out of the
 * sheet, so InSheet is asked before a particular one is set up or sent an event.
 */
#include "manual/statistics/statistics_page.h"

#include "app/strings/shared_resource_wrangler.h"
#include "core/base/four_char_code.h"
#include "manual/pages/config_property_sheet.h"
#include "manual/sheet/manual_config_sheet.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

}  // namespace

bool StatisticsPage::CreateSubPages() {
  if (!ConfigPage::CreateSubPages()) return false;
  rebuilding = 1;
  hasLog = session->HasCapability(C("SysL"));
  hasWirelessClients = hasDHCPClients = session->HasCapability(C("bpli"));
  if (hasLog) AddSubPage(&logPage, GeneralText("Statistics.Logging"), IDD_LOG_SUB_PAGE);
  if (hasWirelessClients) {
    AddSubPage(&wirelessClientsPage, GeneralText("Statistics.Wireless"), IDD_WIRELESS_CLIENTS_SUB_PAGE);
  }
  if (hasDHCPClients) AddSubPage(&dhcpClientsPage, GeneralText("Statistics.DHCP"), IDD_DHCP_CLIENTS_SUB_PAGE);
  bool shown = ShowSubPages(true);
  if (shown) {
    for (ConfigPage *page : {static_cast<ConfigPage *>(&logPage), static_cast<ConfigPage *>(&wirelessClientsPage),
                             static_cast<ConfigPage *>(&dhcpClientsPage)}) {
      // Comes after ShowSubPages because InitLists looks up controls in the sub-pages' windows.
      // With SysL but without bpli, only the log page is set up.
      if (InSheet(page)) page->InitLists();
    }
  }
  rebuilding = 0;
  return shown;
}

void StatisticsPage::SetSession(BaseStationConfigWin *newSession) {
  ConfigPage::SetSession(newSession);
  // The sub-pages not in the sheet too, for the next CreateSubPages.
  logPage.SetSession(newSession);
  wirelessClientsPage.SetSession(newSession);
  dhcpClientsPage.SetSession(newSession);
}

void StatisticsPage::PopulateControls(bool firstPopulationFlag) {
  ConfigPage::PopulateControls(firstPopulationFlag);
  firstPopulation = 0;
}

BOOL StatisticsPage::OnSetActive() {
  // Returning to the section does not change the active sub-page, so the log page is told here and
  // can request polling again.
  if (subPageSheet && subPageSheet->GetActivePage() == &logPage && InSheet(&logPage)) logPage.OnSetActive();
  return ConfigPage::OnSetActive();
}

BOOL StatisticsPage::OnKillActive() {
  bool allow = true;
  if (subPageSheet) {
    for (int i = 0; i < subPageSheet->GetPageCount(); ++i) {
      // The loop goes on after a refusal, so each sub-page gets the call; for the log page this is
      // also what stops its polling.
      if (!subPageSheet->GetPage(i)->OnKillActive()) allow = false;
    }
  }
  // Calls CPropertyPage directly and so passes over ConfigPage's own handler.
  if (allow) return CPropertyPage::OnKillActive();
  // The section stays after a refusal, so the sheet is told again that the logs page is the
  // selected one.
  if (ManualConfigSheet *sheet = FindManualConfigSheet()) sheet->PostPageSelected(kPageLogs);
  return FALSE;
}

void StatisticsPage::OnPropertyFetched(KVTypeRef event) {
  if (InSheet(&logPage)) logPage.OnPropertyFetched(event);
}

// A page that is not in the sheet has a negative index; before the sheet exists the answer is
// false.
bool StatisticsPage::InSheet(ConfigPage *page) const {
  return subPageSheet && subPageSheet->GetPageIndex(page) >= 0;
}
