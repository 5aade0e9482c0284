// AssistantGuestNetworkPage ('GstN'): an optional guest network (its name,
// security and password) and, on stations with bandwidth shaping, a limit
// on its share of the Internet connection. The guest box is stored the
// moment it changes; the rest on Next.
#pragma once

#include <cstdint>
#include <string>

#include "assistant/sheet/assistant_config_page.h"

// Commands of the guest box, the security popup and the bandwidth box (the
// low 16 bits of bsGE, bsGS and bsBW).
constexpr UINT IDC_GUEST_ENABLED = 18245;
constexpr UINT IDC_GUEST_SECURITY = 18259;
constexpr UINT IDC_BANDWIDTH_LIMIT = 16983;

class AssistantGuestNetworkPage : public AssistantConfigPage {
 public:
  AssistantGuestNetworkPage();

  // Needs the assistant; stops, the page partly built, when a read or a
  // first store fails. A new station opens with the guest network on,
  // WPA2 Personal, named as the user's own.
  bool SetUpPage() override;
  // With the guest network on: a name, and unless it is open a matching
  // password the catalogue accepts; then everything is stored.
  bool ValidateAndChooseNext(uint32_t *nextPageId) override;
  int GetFlowCategory() const override { return kFlowCategoryWireless; }
  CString MoreInfoKey() const override { return u"GuestNetworkMoreInfo"; }
  void OnChangeChoiceChanged(bool change) override;

  void OnGuestEnabledClicked();
  // Stores the guest box; only then are the guest controls enabled or
  // disabled with it.
  void EnableGuestControls(bool enable);
  // Open security (None) hides the password pair.
  void OnGuestSecurityChanged();
  // The speed and rates are enabled only while both boxes are ticked.
  void OnBandwidthLimitClicked();
  // The rates of the chosen preset under the speed popup.
  void OnSpeedChanged();

  int bandwidthOffered = 0;
  // The page put a new station's proposed guest network in the session.
  bool proposed = false;

 protected:
  DECLARE_MESSAGE_MAP()
  BOOL OnInitDialog() override { return InitWithStandardLayout(); }

 private:
  // The guest setting's key path, under the radios.
  static std::string GuestPath(uint32_t code);
  bool IsTicked(uint32_t code) const;
  // The selected security; 0 without a selection.
  int32_t SelectedSecurity() const;
  // The guest network's name the user sees first.
  CString DefaultGuestName() const;
  void AddBandwidthControls();
  void FocusControl(uint32_t code);
  // The alert of a password the station cannot take, the field focused.
  void RefuseBadPassword();
};
