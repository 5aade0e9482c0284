// AssistantConfirmEntireConfig ('CnfC'): the main settings the station will
// be written with, read-only, and a button that shows its passwords. Its
// Continue is titled Update and leads to the write ('Writ').
//
// GUI thread only.
#pragma once

#include "assistant/sheet/assistant_config_page.h"

constexpr UINT IDC_SHOW_PASSWORDS = 4107;

class AssistantConfirmEntireConfig : public AssistantConfigPage {
 public:
  AssistantConfirmEntireConfig();

  // False when the session is missing or a setting cannot be read.
  bool SetUpPage() override;
  // Asks before changing a station that extends a network, tells to unplug
  // a replaced device, and warns the station's disk users; false when the
  // user stops there.
  bool ValidateAndChooseNext(uint32_t *nextPageId) override;
  BOOL OnSetActive() override;

 protected:
  DECLARE_MESSAGE_MAP()

  BOOL OnInitDialog() override;
  void OnShowPasswords();

 private:
  // The rows of the Internet connection; false when a value cannot be read.
  bool AddInternetRows(int32_t connection, int32_t configure);
};
