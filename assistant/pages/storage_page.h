// AssistantStoragePage ('Stor'): the Disk category of reconfigure mode. How
// shared disks are secured (bsFM: with accounts, a disk password or the
// device password), the disk password, and guest access (bsGA).
#pragma once

#include <cstdint>

#include "assistant/sheet/assistant_config_page.h"

// The bsFM popup's selection change, and the disk password's verify field.
constexpr UINT IDC_DISK_SECURITY_POPUP = 17997;
constexpr UINT IDC_DISK_PASSWORD_VERIFY = 4124;

class AssistantStoragePage : public AssistantConfigPage {
 public:
  AssistantStoragePage();

  // Reads bsFM as the station has it; nothing is built when it cannot.
  bool SetUpPage() override;
  // While changing: the disk password pair must match for mode 1; any
  // other mode clears fssp; bsGA is stored. Keeping stores nothing.
  bool ValidateAndChooseNext(uint32_t *nextPageId) override;
  void OnChangeChoiceChanged(bool change) override;
  int GetFlowCategory() const override { return kFlowCategoryDisk; }
  // The page's controls; while rebuilding only those after the bsFM popup.
  virtual void BuildPage();

  int rebuilding = 0;
  // The station secures its disks with accounts: only then is that mode
  // offered.
  int accountsStored = 0;

 protected:
  DECLARE_MESSAGE_MAP()
  BOOL OnInitDialog() override { return InitWithStandardLayout(); }
  void OnDiskSecurityChanged();
};
