// StatisticsPage: the Logs and Statistics section of the manual
// configuration (code 96): the station's log (96) with capability SysL, its
// wireless clients (97) and DHCP leases (98) with bpli. Nothing here is
// edited. GUI thread only.
#pragma once

#include "manual/pages/config_page.h"
#include "manual/pages/page_codes.h"
#include "manual/statistics/client_list_sub_pages.h"
#include "manual/statistics/log_display_sub_page.h"
#include "platform/res/res_dialog_ids.h"

class StatisticsPage : public ConfigPage {
 public:
  StatisticsPage() : ConfigPage(IDD_SECTION_PAGE) { pageCode = kPageLogs; }

  bool CreateSubPages() override;
  void SetSession(BaseStationConfigWin *session) override;
  void PopulateControls(bool firstPopulation) override;
  BOOL OnSetActive() override;
  // Each sub-page in the sheet is asked; a refusal keeps the section shown.
  BOOL OnKillActive() override;
  void OnPropertyFetched(KVTypeRef event) override;

  bool hasLog = false;
  bool hasWirelessClients = false;
  bool hasDHCPClients = false;
  LogDisplaySubPage logPage;
  WirelessClientsSubPage wirelessClientsPage;
  DHCPClientsSubPage dhcpClientsPage;

 private:
  bool InSheet(ConfigPage *page) const;
};
