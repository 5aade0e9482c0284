// AssistantMelodriftPage ('MeDr'): the Music category of reconfigure mode.
// Audio streaming on or off (auRR), the speaker's name and password, and
// streaming over Ethernet (aWan).
#pragma once

#include <cstdint>

#include "assistant/sheet/assistant_config_page.h"

// The auRR box.
constexpr UINT IDC_ENABLE_MELODRIFT = 21074;

class AssistantMelodriftPage : public AssistantConfigPage {
 public:
  AssistantMelodriftPage();

  // Needs a session.
  bool SetUpPage() override;
  // While changing: stores the page's settings. Keeping stores nothing.
  bool ValidateAndChooseNext(uint32_t *nextPageId) override;
  // The speaker's fields only while changing with streaming on; streaming
  // off unticks streaming over Ethernet.
  void OnChangeChoiceChanged(bool change) override;
  int GetFlowCategory() const override { return kFlowCategoryMusic; }

 protected:
  DECLARE_MESSAGE_MAP()
  BOOL OnInitDialog() override;
  void OnEnableClicked() { OnChangeChoiceChanged(changeChosen); }
};
