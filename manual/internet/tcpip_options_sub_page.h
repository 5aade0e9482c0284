// TCPIPOptionsSubPage: the TCP/IP tab of the Internet section (sub-page 17,
// always a tab): the WAN's IPv4 configuration (through DHCP or by hand, read
// only for PPPoE and modem), the DNS servers with the ones in use as hints,
// and the renewal of the WAN's DHCP lease, after which the WAN values are
// read again from the station. Monitor events refresh the shown values while
// the WAN uses DHCP. GUI thread only.
#pragma once

#include <cstdint>

#include "manual/internet/internet_tab_page.h"
#include "manual/pages/page_codes.h"

constexpr UINT IDC_RENEW_DHCP_LEASE = 28792;

class TCPIPOptionsSubPage : public InternetTabPage {
 public:
  TCPIPOptionsSubPage() { pageCode = kPageInternet + 1; }

  BOOL OnInitDialog() override;
  int32_t GetHelpTopicId() override;
  void PopulateControls(bool firstPopulation) override;
  // Addresses typed by hand and the DNS servers: empty or valid IPv4
  // addresses; an empty manual address becomes 0.0.0.0.
  bool Validate(bool reportErrors) override;
  bool StoreSettings() override;
  // The WAN values re-read from the station reload the fields.
  void OnSettingUpdated(uint32_t code, intptr_t extra) override;
  // With waCV 768: the event's WAN address, mask and router, and the DNS
  // servers and domain in use as hints.
  void OnPropertyFetched(KVTypeRef event) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT_PTR id);

  uint8_t changingConfigure = 0;

 protected:
  LRESULT OnRenewDone(WPARAM, LPARAM);
  LRESULT OnRenewFailed(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void AddReadOnlyWANControls(int32_t type);
  void AddConfiguredWANControls();
  void AddRenewButton();
  void AddDNSControls(bool usingDHCP);
  // Empty or a valid address; otherwise the alert, the page and the field.
  bool CheckAddressField(uint32_t code);
  void OnConfigureChanged();
  void OnRenewClicked();
  void ReloadWANFields();
};
