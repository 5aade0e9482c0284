// AccountsSubPage: the user accounts of the Disks section (sub-page 66),
// shown while disks are secured with accounts. Adding and editing run the
// account mini assistant (usrd).
//
// Every add, edit and removal applies to a fresh copy of the session's usrd
// and writes it as the pending value at once, so that accounts the USB
// device dialog creates meanwhile are never overwritten by an older copy;
// `accounts` is the copy last written or read, taken again whenever the tab
// is shown or populated. GUI thread only.
#pragma once

#include <cstdint>

#include "core/kv/kv_owned.h"
#include "manual/pages/config_page.h"
#include "manual/pages/page_codes.h"

constexpr int32_t kAccountsHelpTopic = 2107;
constexpr UINT IDC_ACCOUNT_LIST = 29451;

class AccountsSubPage : public ConfigPage {
 public:
  AccountsSubPage() { pageCode = kPageDisks + 2; }

  BOOL OnInitDialog() override;
  // Shows the session's accounts as they are now.
  BOOL OnSetActive() override;
  BOOL OnKillActive() override { return StoreOnKillActive(); }
  // The text and the account table; without the table's buttons the list
  // stays empty and inert.
  void PopulateControls(bool firstPopulation) override;
  // True: the edits reached the session when they were made.
  bool StoreSettings() override { return true; }
  int32_t GetHelpTopicId() override { return kAccountsHelpTopic; }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *result) override;

  // A row at index: the record's name and its access text.
  void InsertRow(int index, KVTypeRef record);
  void UpdateAccountButtons();
  // The selected rows' records leave usrd; rows go only once it is written.
  void RemoveSelectedAccounts();
  // The assistant on the record at index (-1: a new account at the end).
  void EditAccount(int index);

  CWnd *addButton = nullptr;
  CWnd *removeButton = nullptr;
  CWnd *editButton = nullptr;
  CListCtrl *accountList = nullptr;
  KVOwned accounts;

 private:
  // A deep copy of the session's usrd; null when it cannot be read.
  KVTypeRef CopySessionAccounts();
  // usrd := copy as the pending value; then accounts holds it.
  bool WriteAccounts(KVTypeRef copy);
};
