// SNMPLoggingSubPage: the Logging and Statistics tab of the Advanced
// section (code 85, always the first tab): the syslog destination and
// level (on stations that take them), SNMP (bsSN, bsSW and the community
// snCS on stations that have them) and, for a session on the LAN, the way
// to the logs page.
//
// Stores only what the user changed; the community is written when its
// text is not empty and differs from what the field was filled with (the
// station's community, or the default one when the station holds none).
// GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "manual/internet/internet_tab_page.h"
#include "manual/pages/page_codes.h"

constexpr int32_t kSNMPLoggingHelpTopic = 2111;
constexpr UINT IDC_LOGS_AND_STATISTICS = 13100;

class SNMPLoggingSubPage : public InternetTabPage {
 public:
  SNMPLoggingSubPage() { pageCode = kPageAdvanced + 5; }

  BOOL OnInitDialog() override;
  int32_t GetHelpTopicId() override { return kSNMPLoggingHelpTopic; }
  void PopulateControls(bool firstPopulation) override;
  // slCl is empty or an IPv4 address.
  bool Validate(bool reportErrors) override;
  // Always true: what cannot be written stays as it was.
  bool StoreSettings() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  bool hasSNMP = false;
  bool hasCommunity = false;
  bool hasStatistics = false;
  bool rememberedSNMPOverWAN = false;

 private:
  void ReadCapabilities();
  bool IsChecked(uint32_t code) const;
  void AddSNMPRows();
  void AddLogsButton();
  // Enables bsSW and snCS with bsSN; bsSW shows the remembered state.
  void ApplySNMPState();
  void OnSNMPClicked();
  std::string filledCommunity_;
};
