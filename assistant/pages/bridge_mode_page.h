// AssistantBridgeModePage ('Brid'): whether the station works as a bridge
// behind another router or shares one address by DHCP and NAT (bsRM). In
// problem mode it is the page of the problems DubN and waRj.
#pragma once

#include <cstdint>

#include "assistant/sheet/assistant_config_page.h"

constexpr UINT IDC_BRIDGE_MODE = 4103;
constexpr UINT IDC_SHARE_ADDRESS = 4104;

class AssistantBridgeModePage : public AssistantConfigPage {
 public:
  AssistantBridgeModePage();

  // Needs the assistant and a session. Opens with bridge mode ticked.
  bool SetUpPage() override;
  // Stores bsRM. In problem mode, bridge mode resolves the problem while
  // sharing leaves it to ConfirmProblemHandled; the next problem's page
  // follows. Otherwise bridge mode goes to 'Enet', sharing to the guest
  // network ('GstN') when the station has one, else to 'SWan'.
  bool ValidateAndChooseNext(uint32_t *nextPageId) override;
  int GetFlowCategory() const override { return kFlowCategoryInternet; }

 protected:
  BOOL OnInitDialog() override { return InitWithStandardLayout(); }
};
