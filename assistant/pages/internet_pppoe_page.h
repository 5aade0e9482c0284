// AssistantInternetPPPoEPage ('IPoE'): the PPP over Ethernet account. Made
// for a connection the station detected (internetChosenAutomatically), it
// first asks whether that PPPoE connection is right.
#pragma once

#include <cstdint>

#include "assistant/pages/internet_reconfig_shim.h"

// The PPPoE confirmation radios.
constexpr UINT IDC_PPPOE_CONFIRM_YES = 4117;
constexpr UINT IDC_PPPOE_CONFIRM_NO = 4118;

class AssistantInternetPPPoEPage : public AssistantInternetReconfigShim {
 public:
  AssistantInternetPPPoEPage();

  bool SetUpPage() override;
  // "I do not use PPPoE" goes back to the choice page; otherwise the
  // password pair must match (an empty password is allowed).
  bool ValidateAndChooseNext(uint32_t *nextPageId) override;
  void OnChangeChoiceChanged(bool change) override;

  bool internetChosenAutomatically = false;
};
