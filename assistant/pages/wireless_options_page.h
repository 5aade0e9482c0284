// AssistantWirelessOptionsPage ('WOpt'): the country where the station is
// used (the region, syRe). The security page leads here when the station
// does not offer this computer's region. Leaving it stores the region;
// every radio keeps its own wide-channel setting.
#pragma once

#include <cstdint>

#include "assistant/sheet/assistant_config_page.h"
#include "platform/ui/ui.h"

class AssistantWirelessOptionsPage : public AssistantConfigPage {
 public:
  AssistantWirelessOptionsPage();

  // Needs a session. A new station's pop-up proposes this computer's
  // region when the station offers it.
  bool SetUpPage() override;
  // Always true.
  bool ValidateAndChooseNext(uint32_t *nextPageId) override;

  bool rebuilding = false;

 protected:
  BOOL OnInitDialog() override { return InitWithStandardLayout(); }
  // The selection change of the region pop-up.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void BuildControls();
  void OnRegionChanged();
};
