// AssistantCongratsPage ('Cong' after a set-up or firmware update that
// succeeded, 'CngF' after one that failed): what became of the station and
// what to do next, Quit or Continue with the next station needing
// attention. The failure page says what failed (the assistant's
// completionFailure).
//
// GUI thread only.
#pragma once

#include <cstdint>

#include "assistant/sheet/assistant_config_page.h"

class BaseStation;

class AssistantCongratsPage : public AssistantConfigPage {
 public:
  explicit AssistantCongratsPage(uint32_t pageId);

  // Needs the session, the main window and the assistant.
  bool SetUpPage() override;
  // With another station to attend to, the assistant starts over on it
  // (false: the welcome page is shown already); otherwise true, to 'EndA'.
  bool ValidateAndChooseNext(uint32_t *nextPageId) override;

  bool failed = false;
  // Another listed station needs attention.
  bool moreToDo = false;

 protected:
  BOOL OnInitDialog() override;

 private:
  CString OutcomeText() const;
  // The bottom text about the next station; empty parts when station is null.
  CString NextStationText(BaseStation *station) const;
};
