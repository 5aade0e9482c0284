// A report list back to how a new one starts, its parent told nothing.
#include <QToolTip>
#include <utility>

#include "platform/ui/ui_list_state.h"

namespace ui {
namespace {

void ResetListAsNew(HWND hwnd) {
  ListState *list = ListOf(hwnd);
  if (!list) return;
  CEdit *editor = std::exchange(list->editor, nullptr);
  list->editing = -1;
  if (list->tooltips) ::DestroyWindow(std::exchange(list->tooltips, nullptr));
  if (std::exchange(list->hovered, -1) >= 0) QToolTip::hideText();
  list->items.clear();
  list->columns.clear();
  list->exStyle = 0;
  for (HIMAGELIST &images : list->images) images = nullptr;
  list->top = 0;
  list->selectionMark = -1;
  list->pressed = false;
  // The header empties, the scroll bar goes and the list is painted again.
  SyncHeader(list->header, hwnd);
  if (editor) {
    // The label edit goes without LVN_ENDLABELEDITW; its keyboard stays in
    // the list, which has no row left to mark for it.
    const bool keyboard = ::GetFocus() == editor->m_hWnd;
    editor->DestroyWindow();
    if (keyboard) SetFocus(hwnd);
  }
}

}  // namespace
}  // namespace ui

void CListCtrl::ResetAsNew() {
  ui::ResetListAsNew(m_hWnd);
}
