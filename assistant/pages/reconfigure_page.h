// AssistantReconfigurePage ('Reco'): the first page for a configured station
// without problems. Change some of its settings (the reconfigure
// categories), or restore its factory settings and set it up again.
#pragma once

#include <cstdint>

#include "assistant/sheet/assistant_config_page.h"

constexpr UINT IDC_RECONFIGURE_START_OVER = 4105;
constexpr UINT IDC_RECONFIGURE_SELECTED = 4106;

class AssistantReconfigurePage : public AssistantConfigPage {
 public:
  AssistantReconfigurePage();

  // Needs a session. Opens with "change some settings" ticked.
  bool SetUpPage() override;
  // Change: reconfigure mode begun, the first category's page next. Start
  // over: the main window's factory reset; when it ran, the station is
  // opened in the assistant again. The page itself stays in both cases.
  bool ValidateAndChooseNext(uint32_t *nextPageId) override;

 protected:
  BOOL OnInitDialog() override;
};
