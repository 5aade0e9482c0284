// ModemOptionsSubPage: the modem tab of the Internet section (sub-page 18,
// a tab only for the modem connection type): idle time, country, protocol,
// dialling and automatic dialling. Stores nothing until it has been filled.
// GUI thread only.
#pragma once

#include <cstdint>

#include "manual/internet/internet_tab_page.h"
#include "manual/pages/page_codes.h"

constexpr int32_t kModemOptionsHelpTopic = 2113;

class ModemOptionsSubPage : public InternetTabPage {
 public:
  ModemOptionsSubPage() { pageCode = kPageInternet + 2; }

  BOOL OnInitDialog() override;
  int32_t GetHelpTopicId() override { return kModemOptionsHelpTopic; }
  void PopulateControls(bool firstPopulation) override;
  // Always true; failures to store are left to the station's checks.
  bool StoreSettings() override;
};
