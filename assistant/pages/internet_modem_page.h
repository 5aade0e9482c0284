// AssistantInternetModemPage ('Modm'): the dial-up modem account. In the US
// layout (the string USAConfiguration is "1") the user first picks the AOL
// service, whose account needs no name or password, or another provider.
#pragma once

#include <cstdint>

#include "assistant/pages/internet_reconfig_shim.h"

// The header text block of a page of its own.
constexpr UINT IDC_MODEM_HEADER = 4121;

class AssistantInternetModemPage : public AssistantInternetReconfigShim {
 public:
  AssistantInternetModemPage();

  // Stops when the header cannot be made or bsUA cannot be read.
  bool SetUpPage() override;
  // Another provider needs an account name; every account a phone number.
  // AOL stores the realm as the account name and an empty password.
  bool ValidateAndChooseNext(uint32_t *nextPageId) override;
  void OnChangeChoiceChanged(bool change) override;

  // The account part for AOL (4122) and for another provider (4123), built
  // again under the provider radios; for another provider under the header
  // on a page of its own, or under the host's connection-type popup.
  void OnAOLChosen();
  void OnOtherProviderChosen();

  int usLayout = 0;

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  // Removes what follows the control the account part goes under; false
  // when there is none.
  bool TruncateAfterAnchor() const;
  void AddPhoneNumberField() const;
};
