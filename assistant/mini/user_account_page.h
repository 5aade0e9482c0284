// AcUs: the only page of the account mini assistant (setting code usrd). The
// settings dictionary is one user record ("name", "password",
// "fileSharingAccess"); the context is the array of all user records, read
// for names in use. Finish writes the three values and keeps every other key
// of the record. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "assistant/mini/mini_assistant_page.h"

constexpr UINT IDC_ACCOUNT_NAME = 25088;
constexpr UINT IDC_ACCOUNT_PASSWORD = 25090;
constexpr UINT IDC_ACCOUNT_VERIFY = 25091;
constexpr UINT IDC_ACCOUNT_ACCESS = 28713;

// Account names are limited in UTF-8 bytes, passwords in characters.
constexpr int32_t kAccountNameBytes = 27;
constexpr int32_t kAccountPasswordLength = 64;

class UserDatabaseMiniAssistantUserPWPage : public MiniAssistantPage {
 public:
  explicit UserDatabaseMiniAssistantUserPWPage(BaseStationConfigWin *session);
  // Empty when the disk security mode bsFM cannot be read.
  bool BuildLayout() override;
  void GetTitleKey(std::string *out) const override { *out = "Accounts"; }
  void GetTextKey(std::string *out) const override { *out = "Accounts.UserPassword"; }
  uint32_t GetPageCode() const override;
  // Finish once the name is not another record's (ignoring case) and the
  // password is given twice alike.
  void UpdateButtons() override;
  BOOL OnWizardFinish() override;

  int32_t securityMode = 0;  // bsFM as read by the last build

 private:
  // Whether the name is free; shows or hides the in-use text.
  bool NameIsFree(const std::string &name);
  void ShowNameInUse(bool show);
};
