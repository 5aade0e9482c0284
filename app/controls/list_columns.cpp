/*
 * Gives the client width that a list's columns leave free to the last column.
 */
#include "app/controls/list_columns.h"

void StretchLastColumn(CListCtrl *list) {
  CHeaderCtrl *header = list ? list->GetHeaderCtrl() : nullptr;
  const int count = header ? header->GetItemCount() : 0;
  if (count == 0) return;
  int total = 0;
  for (int i = 0; i < count; ++i) total += list->GetColumnWidth(i);
  CRect bounds;
  list->GetClientRect(&bounds);
  // Columns of 100 and 50 in a width of 200 leave 50, so the last becomes 100.
  if (bounds.Width() > total) list->SetColumnWidth(count - 1, list->GetColumnWidth(count - 1) + bounds.Width() - total);
}
