// InternetPage: the Internet section of the manual configuration (code 16).
// It owns its five sub-pages and shows those that the connection type (bsIC)
// and the sharing mode (bsRM) call for, in the order connection, TCP/IP,
// modem (type 3 only), DHCP (modes 0 and 1), NAT (modes 0 and 2). Sub-pages
// that are not tabs keep their objects. GUI thread only.
#pragma once

#include <cstdint>

#include "manual/internet/dhcp_options_sub_page.h"
#include "manual/internet/internet_sub_page.h"
#include "manual/internet/modem_options_sub_page.h"
#include "manual/internet/nat_options_sub_page.h"
#include "manual/internet/tcpip_options_sub_page.h"
#include "manual/pages/config_page.h"
#include "manual/pages/page_codes.h"
#include "platform/res/res_dialog_ids.h"

class InternetPage : public ConfigPage {
 public:
  InternetPage() : ConfigPage(IDD_SECTION_PAGE) { pageCode = kPageInternet; }

  bool CreateSubPages() override;
  void PopulateControls(bool firstPopulation) override;
  // Every sub-page in the order connection, TCP/IP, modem, DHCP, NAT, tab or
  // not (a sub-page without a window accepts).
  bool Validate(bool reportErrors) override;
  // The connection sub-page, then those of modem, TCP/IP, DHCP and NAT that
  // are tabs.
  bool StoreSettings() override;
  void SetSession(BaseStationConfigWin *session) override;
  // Both go to the TCP/IP sub-page.
  void OnPropertyFetched(KVTypeRef event) override;
  void OnSettingUpdated(uint32_t code, intptr_t extra) override;
  // A tab that refuses keeps the section shown (page-selected 16).
  BOOL OnKillActive() override;
  // By code 16 to 20, tab or not; null for any other code.
  ConfigPage *GetSubPage(int32_t code) override;

  // The modem tab for type 3 (before DHCP and NAT, the DHCP tab left to the
  // fill that follows), none for the others; nothing when bsIC cannot be
  // read or is not a known type.
  void UpdateTabsForConnectionType();
  // The DHCP and NAT tabs of the sharing mode, the DHCP tab filled when
  // fillDHCP; the read error of bsRM.
  int32_t UpdateTabsForSharingMode(bool fillDHCP = true);
  bool InSheet(const ConfigPage *page) const;
  CString TabCaption(ConfigPage *page) const;

  // Constructed in this order and destroyed in reverse.
  InternetSubPage connectionPage;
  ModemOptionsSubPage modemPage;
  TCPIPOptionsSubPage tcpipPage;
  DHCPOptionsSubPage dhcpPage;
  NATOptionsSubPage natPage;

 private:
  // Whether the sheet holds this section's own sub-pages (a sheet made by
  // another CreateSubPages is left alone).
  bool HasOwnTabs() const { return InSheet(&connectionPage); }
  // Appends a tab and shows it once, so that its window exists.
  void AppendTab(ConfigPage *page);
  void RemoveTab(ConfigPage *page);
  void ActivateConnectionTab();
};
