// AdvancedPage: the Advanced section of the manual configuration (code 80).
// It owns its seven sub-pages and shows those that the station's
// capabilities, its sharing mode (bsRM) and its IPv6 settings call for, in
// the order Logging and Statistics, Port Mapping (NAT modes 0 and 2 only),
// Nubimesh (HrMM), IPv6 (ip6N), PPP Dial-in (ReDI), IPv6 Firewall (ip6F, in
// tunnel or router mode with blocking on). On stations with FrWl the Port
// Mapping tab is the service firewall. Sub-pages that are not tabs keep
// their objects and are neither validated nor stored. GUI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "manual/advanced/firewall_sub_pages.h"
#include "manual/advanced/ipv6_sub_page.h"
#include "manual/advanced/nubimesh_sub_page.h"
#include "manual/advanced/port_mapping_sub_page.h"
#include "manual/advanced/ppp_dial_in_sub_page.h"
#include "manual/advanced/snmp_logging_sub_page.h"
#include "manual/pages/config_page.h"
#include "manual/pages/page_codes.h"
#include "platform/res/res_dialog_ids.h"

class AdvancedPage : public ConfigPage {
 public:
  AdvancedPage() : ConfigPage(IDD_SECTION_PAGE) { pageCode = kPageAdvanced; }

  bool CreateSubPages() override;
  void PopulateControls(bool firstPopulation) override;
  // IPv6, IPv6 firewall, Nubimesh, the mapping page, PPP dial-in, logging;
  // false at the first refusal.
  bool Validate(bool reportErrors) override;
  // The same order; the logging page's result.
  bool StoreSettings() override;
  void SetSession(BaseStationConfigWin *session) override;
  // A tab that refuses keeps the section shown (page-selected 80).
  BOOL OnKillActive() override;
  // 80 Nubimesh, 81 and 82 the mapping page, 83 IPv6, 84 PPP dial-in, 85
  // logging, 86 IPv6 firewall, tab or not; null for any other code.
  ConfigPage *GetSubPage(int32_t code) override;

  // The tabs of the sharing mode and the capabilities.
  void UpdateTabs();
  // The IPv6 firewall tab, at the end, in tunnel or router mode with
  // blocking on; filled with PopulateControls(firstPopulation).
  void UpdateIPv6FirewallTab(bool firstPopulation);
  bool InSheet(const ConfigPage *page) const;
  // FirewallSubPage with FrWl, else PortMappingSubPage.
  ConfigPage *MappingPage();

  // Constructed in this order and destroyed in reverse.
  IPv6SubPage ipv6Page;
  IPv6FirewallSubPage ipv6FirewallPage;
  PortMappingSubPage portMappingPage;
  FirewallSubPage firewallPage;
  PPPDialInSubPage dialInPage;
  NubimeshSubPage nubimeshPage;
  SNMPLoggingSubPage loggingPage;

  bool hasIPv6 = false;
  bool hasIPv6Firewall = false;
  bool hasDialIn = false;
  bool usesFirewall = false;
  bool hasOnlineAccount = false;

 private:
  // bsRM is 0 or 2; false when it cannot be read.
  bool SharesThroughNAT();
  CString TabCaption(ConfigPage *page);
  // The tabs after Logging and Statistics that the sharing mode and the
  // capabilities call for, in order (the IPv6 firewall aside).
  std::vector<ConfigPage *> TabsAfterLogging();
  // True when the sheet shows exactly those, each with its window.
  bool ShowsTabs(const std::vector<ConfigPage *> &tabs) const;
  void AppendTab(ConfigPage *page);
  void RemoveTab(ConfigPage *page);
};
