// GuestNetworkSubPage: the guest network of the Wendock section (sub-page
// 4, on stations with GstN): whether it is on, its name, security and
// password, whether guests reach each other, and on stations with bwSh a
// limit on the guests' share of the Internet connection. GUI thread only.
#pragma once

#include <cstdint>

#include "manual/pages/config_page.h"
#include "manual/pages/page_codes.h"

constexpr int32_t kGuestNetworkHelpTopic = 22913;

class GuestNetworkSubPage : public ConfigPage {
 public:
  GuestNetworkSubPage() { pageCode = kPageWendock + 4; }

  BOOL OnInitDialog() override;
  int32_t GetHelpTopicId() override { return kGuestNetworkHelpTopic; }
  // Nothing while a click on bsGE refreshes the pages.
  void PopulateControls(bool firstPopulation) override;
  // With the guest network on: a name, and a valid password pair unless the
  // security is None.
  bool Validate(bool reportErrors) override;
  bool StoreSettings() override;
  BOOL OnKillActive() override { return StoreOnKillActive(); }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  // Enables the other controls with bsGE (the click stores it).
  void EnableGuestControls(bool enabled);
  void UpdateBandwidthControls();
  // The rate rows of the chosen speed preset.
  void UpdateSpeedDetails();
  // Stores what the new security needs and shows the password rows unless
  // it is None.
  void OnSecurityChanged();
  void ShowPasswordForSecurity();

  uint8_t updating = 0;
  int hasBandwidthLimit = 0;

 private:
  bool IsChecked(uint32_t code) const;
  int32_t ChosenSecurity() const;
  // The name field shows the default name (in the user's own form) for a
  // new station or an empty name (*defaultShown); false when the name
  // cannot be read.
  bool ShowGuestName(bool *defaultShown);
  void AddBandwidthControls();
  void OnGuestEnabledClicked();
};
