// DrivesPage: the Disks section of the manual configuration (code 64), on
// stations that share disks (MSto): the disk list (64), file sharing (65)
// and, on stations that keep user accounts (UsDb), the accounts (66), whose
// tab is there only while disks are secured with accounts and file sharing
// is on. The base's GetSubPage gives each of them by its code while it is in
// the sheet. GUI thread only.
#pragma once

#include "manual/disks/accounts_sub_page.h"
#include "manual/disks/storage_options_sub_page.h"
#include "manual/disks/storage_sub_page.h"
#include "manual/pages/config_page.h"
#include "manual/pages/page_codes.h"
#include "platform/res/res_dialog_ids.h"

class DrivesPage : public ConfigPage {
 public:
  DrivesPage() : ConfigPage(IDD_SECTION_PAGE) { pageCode = kPageDisks; }

  bool CreateSubPages() override;
  // The sub-pages not in the sheet too, for the next CreateSubPages.
  void SetSession(BaseStationConfigWin *session) override;
  bool Validate(bool reportErrors) override;
  bool StoreSettings() override;
  void PopulateControls(bool firstPopulation) override;
  // The accounts tab, when it is the one shown, lists the session's
  // accounts as they are now.
  BOOL OnSetActive() override;
  // Each sub-page in the sheet is asked; a refusal keeps the section shown.
  BOOL OnKillActive() override;
  void OnSettingUpdated(uint32_t code, intptr_t extra) override;
  void OnSettingUpdateFailed(uint32_t code, int32_t error, intptr_t extra) override;
  void OnPropertyFetched(KVTypeRef event) override;

  // Adds or removes the accounts tab as the security mode and file sharing
  // ask; the active tab stays the active one.
  void UpdateAccountsTab();
  bool InSheet(ConfigPage *page) const;

  StorageSubPage disksSubPage;
  StorageOptionsSubPage fileSharingSubPage;
  AccountsSubPage accountsSubPage;
  int hasStorage = 0;
  int hasAccounts = 0;
  int hasFileSharingSwitch = 0;
};
