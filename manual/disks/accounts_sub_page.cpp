/*
 * Shows the accounts under usrd as a table and lets the user add, edit and remove them. Each
 * change follows the same path: take a fresh deep copy from the session, alter the user array
 * inside it, write the whole copy back, and only then change the rows on screen. Row numbers
 * therefore double as indexes into the array, so the list must keep the array's order. Button
 * clicks and list notifications lead into these changes and keep the buttons in step with the
 * selection.
 */
#include "manual/disks/accounts_sub_page.h"

#include <iterator>
#include <vector>

#include "app/strings/shared_resource_wrangler.h"
#include "assistant/mini/mini_assistant.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_format_extractor.h"
#include "app/disks/disk_record_texts.h"
#include "manual/printers/usb_device_records.h"
#include "platform/res/res_table_ids.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

constexpr int32_t kBelowDescription = 12;
constexpr UINT IDC_ADD_ACCOUNT = 28710;
constexpr UINT IDC_REMOVE_ACCOUNT = 28711;
constexpr UINT IDC_EDIT_ACCOUNT = 28712;

// fileSharingAccess counts opposite to the guest access choices.
CString AccessText(KVTypeRef record) {
  // Starts at -1, outside the accepted range of 0 to 2. An access of 0 picks "bsGA.2" and 2 picks
  // "bsGA.0"; 3 or a missing value gives an empty text.
  int64_t access = -1;
  if (KVExtractFormatted(record, &access, "fileSharingAccess:int64") != 0) return CString();
  static const char *const kAccessKeys[] = {"bsGA.2", "bsGA.1", "bsGA.0"};
  if (access < 0 || access >= static_cast<int64_t>(std::size(kAccessKeys))) return CString();
  return LocalizedText(kLabelsTable, kAccessKeys[access]);
}

}  // namespace

BOOL AccountsSubPage::OnInitDialog() {
  ConfigPage::OnInitDialog();
  AttachSubPageLayout();
  return TRUE;
}

BOOL AccountsSubPage::OnSetActive() {
  BOOL shown = ConfigPage::OnSetActive();
  // Fills the table again on each showing, but not before the first population has built the page.
  if (populated) PopulateControls(false);
  return shown;
}

KVTypeRef AccountsSubPage::CopySessionAccounts() {
  // GetValue lends its value, so a copy is made that can be altered without touching the session.
  // The caller must release it.
  KVTypeRef current = session ? session->GetValue(C("usrd")) : nullptr;
  return current ? KVCreateDeepCopy(nullptr, current) : nullptr;
}

bool AccountsSubPage::WriteAccounts(KVTypeRef copy) {
  // If the session refuses the value, accounts is left alone and the caller must not touch the
  // rows.
  if (session->SetValue(C("usrd"), copy) != 0) return false;
  // Shares the written object by an added reference instead of copying it, so the caller may
  // release its own.
  accounts.reset(KVRetain(copy));
  return true;
}

void AccountsSubPage::PopulateControls(bool firstPopulationFlag) {
  firstPopulation = firstPopulationFlag;
  if (!session || !GetSafeHwnd()) return;
  // The layout is built anew, so the pointers to the old controls are dropped along with it; the
  // other methods test them for null.
  layoutManager.Reset();
  accountList = nullptr;
  addButton = removeButton = editButton = nullptr;
  layoutManager.AddTextBlock("AccountsDescription", true, false, false);
  layoutManager.AddVerticalSpace(kBelowDescription);
  accountList = dynamic_cast<CListCtrl *>(layoutManager.AddPropertyControlByCode(C("usrd"), false, false, 0, false));
  if (accountList) {
    // OnNotify recognises the list by this id.
    layoutManager.SetFixedId(accountList, IDC_ACCOUNT_LIST);
    addButton = layoutManager.FindAddButton(C("usrd"));
    removeButton = layoutManager.FindRemoveButton(C("usrd"));
    editButton = layoutManager.FindEditButton(C("usrd"));
  }
  if (accountList && addButton && removeButton && editButton) {
    accounts.reset(CopySessionAccounts());
    // Points into accounts and is valid only as long as that object is held.
    KVTypeRef users = AccountUsers(accounts.get());
    const int32_t count = users ? KVArrayGetCount(users) : 0;
    for (int32_t i = 0; i < count; ++i) InsertRow(i, KVArrayGetValueAtIndex(users, i));
  }
  UpdateAccountButtons();
  populated = 1;
}

void AccountsSubPage::InsertRow(int index, KVTypeRef record) {
  if (!accountList) return;
  // The list returns the row it really used, or -1 on failure; the access text goes into that
  // row's second column.
  int row = accountList->InsertItem(index, DiskRecordText(record, "name"));
  if (row >= 0) accountList->SetItemText(row, 1, AccessText(record));
}

void AccountsSubPage::UpdateAccountButtons() {
  if (!accountList || !addButton || !removeButton || !editButton) return;
  // Any selection enables both buttons, although editing takes only the first selected row.
  const bool selected = accountList->GetSelectedCount() > 0;
  addButton->EnableWindow(TRUE);
  removeButton->EnableWindow(selected);
  editButton->EnableWindow(selected);
}

void AccountsSubPage::RemoveSelectedAccounts() {
  if (!accountList) return;
  KVOwned copy(CopySessionAccounts());
  // Belongs to copy, so removing records from it changes what WriteAccounts will store.
  KVTypeRef users = AccountUsers(copy.get());
  if (!users) return;
  // The row numbers are collected before anything is deleted, in ascending order, because
  // deletions would shift the numbers still to be found.
  std::vector<int> rows;
  for (int row = accountList->GetNextItem(-1, LVNI_SELECTED); row >= 0;
       row = accountList->GetNextItem(row, LVNI_SELECTED)) {
    rows.push_back(row);
  }
  // From the last, so that the indexes still to go keep their records.
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    // The table may show more rows than the fresh copy has records, since usrd can have changed
    // meanwhile; such rows have no record to remove.
    if (*row < KVArrayGetCount(users)) KVArrayRemoveValueAtIndex(users, *row);
  }
  // With nothing selected or a refused write, the altered copy is thrown away and the table stays
  // as it was.
  if (rows.empty() || !WriteAccounts(copy.get())) return;
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) accountList->DeleteItem(*row);
  UpdateAccountButtons();
}

void AccountsSubPage::EditAccount(int index) {
  if (!accountList) return;
  KVOwned copy(CopySessionAccounts());
  // Used instead of AccountUsers because a new account may have to be appended to the array. The
  // array belongs to copy.
  KVTypeRef users = AccountUsersAdding(copy.get());
  if (!users) return;
  KVTypeRef record = nullptr;
  if (index >= 0) {
    // The row may be out of date compared with the fresh copy; an index past its end changes
    // nothing.
    if (index >= KVArrayGetCount(users)) return;
    record = KVArrayGetValueAtIndex(users, index);
  }
  KVOwned edited;
  while (!edited.get()) {
    MiniAssistant assistant(session, IDS_MINI_ASSISTANT_CAPTION, GetTopLevelParent(), 0);
    // Leaving the assistant returns before anything was altered, so neither the session nor the
    // table changes.
    if (!assistant.Run(C("usrd"), record, users)) return;
    // A copy that cannot be made asks the user again.
    if (assistant.settings) edited.reset(KVCreateDeepCopy(nullptr, assistant.settings));
  }
  // A negative index appends; otherwise the record at that index is replaced, so the other
  // accounts keep their places.
  int32_t error = index < 0 ? KVArrayAppendValue(users, edited.get())
                            : KVArraySetValueAtIndex(users, index, edited.get());
  if (error != 0 || !WriteAccounts(copy.get())) return;
  if (index < 0) {
    InsertRow(accountList->GetItemCount(), edited.get());
  } else {
    // The row is replaced at the same index to keep rows and records aligned. Deleting it also
    // ends its selection, which is why the buttons are updated afterwards.
    accountList->DeleteItem(index);
    InsertRow(index, edited.get());
  }
  UpdateAccountButtons();
}

BOOL AccountsSubPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDC_ADD_ACCOUNT: EditAccount(-1); return TRUE;
      case IDC_REMOVE_ACCOUNT: RemoveSelectedAccounts(); return TRUE;
      case IDC_EDIT_ACCOUNT:
        if (accountList) {
          int row = accountList->GetNextItem(-1, LVNI_SELECTED);
          if (row >= 0) EditAccount(row);
        }
        // The click counts as handled even when no row was selected.
        return TRUE;
      default: break;
    }
  }
  return ConfigPage::OnCommand(wParam, lParam);
}

BOOL AccountsSubPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *result) {
  auto *header = reinterpret_cast<NMHDR *>(lParam);
  if (header && header->idFrom == IDC_ACCOUNT_LIST && accountList) {
    if (header->code == LVN_ITEMCHANGED) {
      auto *change = reinterpret_cast<NMLISTVIEW *>(lParam);
      // The exclusive-or leaves just the state bits that changed. Moving only the focus changes
      // another bit and is ignored; selecting or deselecting a row changes LVIS_SELECTED and
      // updates the buttons.
      if ((change->uChanged & LVIF_STATE) && ((change->uOldState ^ change->uNewState) & LVIS_SELECTED))
        UpdateAccountButtons();
    } else if (header->code == NM_DBLCLK) {
      int row = accountList->GetNextItem(-1, LVNI_SELECTED);
      // A double click with no row selected does nothing.
      if (row >= 0) EditAccount(row);
    }
  }
  return ConfigPage::OnNotify(wParam, lParam, result);
}
