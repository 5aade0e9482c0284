// TableSubPage: the base of the Advanced section's table tabs (port
// mappings, firewall, IPv6 firewall): a working copy of the table's rows
// (an array, owned by the page), the list that shows them and its Add,
// Remove and Edit buttons. Leaving a filled tab stores it (InternetTabPage).
// GUI thread only.
#pragma once

#include <cstdint>

#include "core/kv/kv_owned.h"
#include "manual/internet/internet_tab_page.h"
#include "platform/ui/ui_list_ctrl.h"

class TableSubPage : public InternetTabPage {
 public:
  TableSubPage(uint32_t tableCode, UINT listId, int32_t maxRows)
      : tableCode_(tableCode), listId_(listId), maxRows_(maxRows) {}

  BOOL OnInitDialog() override;
  // Remove and Edit need a selected row; Add needs fewer rows than the
  // limit (none without one).
  void UpdateButtons();
  // Deletes every selected row with its working-copy element.
  void RemoveSelected();
  CListCtrl *List() const;
  int SelectedRow() const;
  void SelectRow(int row);
  // The working copy's rows; null when the table could not be read.
  KVTypeRef Rows() const { return rows.get(); }

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *result) override;

  KVOwned rows;

 protected:
  // The table's list under the cursor, given the page's list id; a list
  // whose buttons would reach below the page is shortened to fit.
  CListCtrl *AddTable();
  virtual void OnAdd() = 0;
  // Edit and a double click.
  virtual void OnEdit() = 0;
  virtual void OnRemove() { RemoveSelected(); }
  // A change of a row's check box state.
  virtual void OnRowCheckChanged(int, bool) {}

  void FitTableToPage(CListCtrl *list);

  uint32_t tableCode_;
  UINT listId_;
  int32_t maxRows_;  // 0: no limit
};
