// NATOptionsSubPage: the NAT tab of the Internet section (sub-page 20,
// sharing modes 0 and 2): the default host and NAT-PMP, and the way to the
// port mappings of the Advanced section. GUI thread only.
#pragma once

#include <cstdint>

#include "manual/internet/internet_tab_page.h"
#include "manual/pages/page_codes.h"

constexpr int32_t kNATOptionsHelpTopic = 2061;
constexpr UINT IDC_CONFIGURE_PORT_MAPPINGS = 28698;

class NATOptionsSubPage : public InternetTabPage {
 public:
  NATOptionsSubPage() { pageCode = kPageInternet + 4; }

  BOOL OnInitDialog() override;
  int32_t GetHelpTopicId() override { return kNATOptionsHelpTopic; }
  void PopulateControls(bool firstPopulation) override;
  // The default host is 0 (none) or 2 to 255, as the station takes it.
  bool Validate(bool reportErrors) override;
  // A default host of 0 writes the empty text.
  bool StoreSettings() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  // bsRM is 0 or 2.
  bool SharesThroughNAT();
};
