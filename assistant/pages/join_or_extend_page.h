// AssistantJoinOrExtendNetworkPage ('JoEx'): the station joins the existing
// wireless network as a client, or extends its range by WDS. It writes the
// radios' network mode and WDS mode on Continue and leads to the choice of
// the network to join ('Join') or to extend ('ExtN').
#pragma once

#include <cstdint>

#include "assistant/sheet/assistant_config_page.h"

constexpr UINT IDC_JOIN_NETWORK = 4110;
constexpr UINT IDC_EXTEND_NETWORK = 4111;

class AssistantJoinOrExtendNetworkPage : public AssistantConfigPage {
 public:
  AssistantJoinOrExtendNetworkPage();

  // Needs a session; a mode that cannot be read stops the building. Extend
  // is ticked when the radios are in WDS mode as a remote station.
  bool SetUpPage() override;
  // Join: bsNM 1 and bsWM 0, then 'Join'; extend: bsNM 10 and bsWM 3, then
  // 'ExtN'. Always true.
  bool ValidateAndChooseNext(uint32_t *nextPageId) override;
  int GetFlowCategory() const override { return kFlowCategoryWireless; }

 protected:
  BOOL OnInitDialog() override { return InitWithStandardLayout(); }
};
