// AssistantInternetChoicePage ('Inet'): how the station reaches the
// Internet. It stores the connection type (bsIC), keeps the controller's
// internetKind and names the detail page of the choice.
#pragma once

#include <cstdint>

#include "assistant/sheet/assistant_config_page.h"

// The choice radios.
constexpr UINT IDC_INTERNET_DSL_CABLE_ETHERNET = 4112;
constexpr UINT IDC_INTERNET_DSL_CABLE_PPPOE = 4113;
constexpr UINT IDC_INTERNET_LAN = 4114;
constexpr UINT IDC_INTERNET_MODEM = 4115;
constexpr UINT IDC_INTERNET_NONE = 4116;

class AssistantInternetChoicePage : public AssistantConfigPage {
 public:
  AssistantInternetChoicePage();

  // Stops, the page partly built, when hw01 or bsIC cannot be read.
  bool SetUpPage() override;
  // Stores bsIC; the next id only when that succeeds. The Internet
  // problems reopen when the kind of connection changes and are ignored
  // for no connection.
  bool ValidateAndChooseNext(uint32_t *nextPageId) override;
  int GetFlowCategory() const override { return kFlowCategoryInternet; }
  CString MoreInfoKey() const override { return u"InternetMoreInfo"; }

  // The station has a modem: bit 0 of hw01 is clear.
  int modemOffered = 0;

 protected:
  BOOL OnInitDialog() override { return InitWithStandardLayout(); }

 private:
  // The radio that opens ticked for the stored connection type.
  UINT TickedRadio(int32_t connection) const;
};
