/*
 * Ties a list control to `rows` by index, so that removing a row also removes its element. Button
 * clicks and list notifications arrive in OnCommand and OnNotify, which pass them to the OnAdd,
 * OnEdit, OnRemove and OnRowCheckChanged hooks of the derived page. Such a page calls AddTable
 * during its layout, fills the list and `rows` in the same order, then calls UpdateButtons. The
 * list is looked up by id on each use, so no pointer to it outlives a rebuilt layout.
 */
#include "manual/advanced/table_sub_page.h"

#include <algorithm>

#include "app/controls/control_access.h"
#include "core/kv/kv.h"

namespace {

// Space kept under a table's buttons; a list is never shortened below
// kShortestList.
constexpr int32_t kBottomMargin = 8;
constexpr int32_t kShortestList = 60;

}  // namespace

BOOL TableSubPage::OnInitDialog() {
  ConfigPage::OnInitDialog();
  AttachSubPageLayout();
  return TRUE;
}

CListCtrl *TableSubPage::List() const {
  return dynamic_cast<CListCtrl *>(GetDlgItem(listId_));
}

CListCtrl *TableSubPage::AddTable() {
  CListCtrl *list = layoutManager.AddPropertyTable(tableCode_, 0);
  if (!list) return nullptr;
  // List() and OnNotify recognise the list by this id; before it is set, neither finds it.
  layoutManager.SetFixedId(list, listId_);
  FitTableToPage(list);
  return list;
}

void TableSubPage::FitTableToPage(CListCtrl *list) {
  CWnd *buttons[] = {layoutManager.FindAddButton(tableCode_), layoutManager.FindRemoveButton(tableCode_),
                     layoutManager.FindEditButton(tableCode_)};
  CRect client;
  GetClientRect(&client);
  // The lowest button decides. With a page bottom of 300 and a button ending at 320, the overflow
  // is 320 + 8 - 300 = 28: a list 200 high shrinks to 172 and the buttons move up by 28. A list 80
  // high would end at 52, below 60, so nothing is moved.
  int32_t overflow = 0;
  for (CWnd *button : buttons) {
    if (button)
      overflow = std::max(
          overflow, static_cast<int32_t>(ControlRectInParent(button).bottom) + kBottomMargin - client.bottom);
  }
  const CRect place = ControlRectInParent(list);
  if (overflow <= 0 || place.Height() - overflow < kShortestList) return;
  list->MoveWindow(place.left, place.top, place.Width(), place.Height() - overflow);
  for (CWnd *button : buttons) {
    if (!button) continue;
    const CRect at = ControlRectInParent(button);
    button->MoveWindow(at.left, at.top - overflow, at.Width(), at.Height());
  }
}

int TableSubPage::SelectedRow() const {
  CListCtrl *list = List();
  return list ? list->GetNextItem(-1, LVNI_SELECTED) : -1;
}

void TableSubPage::SelectRow(int row) {
  CListCtrl *list = List();
  if (!list || row < 0) return;
  // Index -1 addresses all items, so the old selection is cleared before the new row is selected.
  list->SetItemState(-1, 0, LVIS_SELECTED);
  list->SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  list->EnsureVisible(row, FALSE);
}

void TableSubPage::UpdateButtons() {
  CListCtrl *list = List();
  const bool selected = SelectedRow() >= 0;
  if (CWnd *add = layoutManager.FindAddButton(tableCode_))
    add->EnableWindow(list && (maxRows_ == 0 || list->GetItemCount() < maxRows_));
  if (CWnd *remove = layoutManager.FindRemoveButton(tableCode_)) remove->EnableWindow(selected);
  if (CWnd *edit = layoutManager.FindEditButton(tableCode_)) edit->EnableWindow(selected);
}

void TableSubPage::RemoveSelected() {
  CListCtrl *list = List();
  if (!list) return;
  // The search restarts at the top after each deletion because the rows below move up: with 1 and
  // 3 selected, deleting 1 turns 3 into 2. List and array shift alike, so the same index fits
  // both.
  for (int row = list->GetNextItem(-1, LVNI_SELECTED); row >= 0; row = list->GetNextItem(-1, LVNI_SELECTED)) {
    list->DeleteItem(row);
    if (rows.get() && row < KVArrayGetCount(rows.get())) KVArrayRemoveValueAtIndex(rows.get(), row);
  }
  UpdateButtons();
}

BOOL TableSubPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    UINT add = 0, remove = 0, edit = 0;
    WDLayoutManager::GetTableButtonIds(tableCode_, &add, &remove, &edit);
    const UINT id = LOWORD(wParam);
    if (id == add) {
      OnAdd();
      return TRUE;
    }
    if (id == remove) {
      OnRemove();
      return TRUE;
    }
    if (id == edit) {
      OnEdit();
      return TRUE;
    }
  }
  return InternetTabPage::OnCommand(wParam, lParam);
}

BOOL TableSubPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *result) {
  auto *header = reinterpret_cast<NMHDR *>(lParam);
  if (header && header->idFrom == listId_) {
    if (header->code == LVN_ITEMCHANGED) {
      auto *change = reinterpret_cast<NMLISTVIEW *>(lParam);
      // Selection changes arrive as this notification too, so the buttons follow the selection
      // from here.
      UpdateButtons();
      const UINT checkBits = LVIS_STATEIMAGEMASK;
      // State image 1 is an unchecked box and 2 a checked one. Going from 1 to 2 reports true and
      // from 2 to 1 false; going from 0 is the list giving a new row its box and is not reported.
      if ((change->uChanged & LVIF_STATE) && ((change->uOldState ^ change->uNewState) & checkBits) &&
          (change->uOldState & checkBits) != 0) {
        OnRowCheckChanged(change->iItem, (change->uNewState & checkBits) == INDEXTOSTATEIMAGEMASK(2));
      }
    } else if (header->code == NM_DBLCLK) {
      // A double click on the empty part of the list comes here as well, so OnEdit has to cope
      // with no selected row.
      OnEdit();
    }
  }
  return InternetTabPage::OnNotify(wParam, lParam, result);
}
