// IPv6SubPage: the IPv6 tab of the Advanced section (code 83, stations with
// ip6N): the mode 6cfg, whether the station configures itself (6aut),
// incoming blocking (6sfw) and, when configured by hand, the addresses each
// mode needs. A change of the mode or of the blocking box rebuilds the page
// and the section's IPv6 firewall tab. Stores only after the user changed
// something. GUI thread only.
#pragma once

#include <cstdint>

#include "manual/internet/internet_tab_page.h"
#include "manual/pages/page_codes.h"

constexpr int32_t kIPv6HelpTopic = 2054;

class IPv6SubPage : public InternetTabPage {
 public:
  // 6cfg.
  static constexpr int32_t kModeLinkLocal = 0;
  static constexpr int32_t kModeHost = 1;
  static constexpr int32_t kModeTunnel = 3;
  static constexpr int32_t kModeRouter = 5;
  // 6aut.
  static constexpr int32_t kManually = 0;

  IPv6SubPage() { pageCode = kPageAdvanced + 3; }

  BOOL OnInitDialog() override;
  int32_t GetHelpTopicId() override { return kIPv6HelpTopic; }
  void PopulateControls(bool firstPopulation) override;
  // Addresses typed by hand must parse: the tunnel's end point as IPv4,
  // the others as IPv6; empty fields pass.
  bool Validate(bool reportErrors) override;
  // Always true.
  bool StoreSettings() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  uint8_t changingMode = 0;
  uint8_t changingAuto = 0;

 private:
  void AddModeRows(int32_t mode, int32_t automatic);
  void OnModeChanged();
  void OnAutomaticChanged();
  void OnBlockingClicked();
  void UpdateFirewallTab();
  int32_t Chosen(uint32_t code) const;
  // An address field whose text is neither empty nor parses; false.
  bool RefuseAddress(uint32_t code);
};
