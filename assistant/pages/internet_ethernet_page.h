// AssistantInternetEthernetPage ('Enet'): IPv4 by DHCP or manually, with DNS
// servers, domain name and DHCP client id (outside reconfigure mode). Made
// for a connection the station detected (internetChosenAutomatically), it
// first asks whether that DHCP connection is right.
#pragma once

#include <cstdint>

#include "assistant/pages/internet_reconfig_shim.h"

// The DHCP confirmation radios.
constexpr UINT IDC_DHCP_CONFIRM_YES = 4119;
constexpr UINT IDC_DHCP_CONFIRM_NO = 4120;

class AssistantInternetEthernetPage : public AssistantInternetReconfigShim {
 public:
  AssistantInternetEthernetPage();

  bool SetUpPage() override;
  // "I do not use DHCP" goes back to the choice page; otherwise the
  // addresses are checked, then stored, and the summary follows.
  bool ValidateAndChooseNext(uint32_t *nextPageId) override;
  CString MoreInfoKey() const override { return u"EthernetMoreInfo"; }
  void OnChangeChoiceChanged(bool change) override;

  // The waCV popup's selection changed: the address part is built again.
  void OnConfigureChanged();

  bool internetChosenAutomatically = false;

 protected:
  DECLARE_MESSAGE_MAP()
};
