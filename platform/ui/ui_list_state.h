// Private to platform/ui: the state of a report list and the helpers its
// behaviour and its painting share.
#pragma once

#include <QPainter>
#include <string>
#include <vector>

#include "platform/ui/ui_list_private.h"

namespace ui {

constexpr int kStateIconSize = 16;
constexpr int kTextPadding = 4;

struct ListColumn {
  std::u16string text;
  int width = 0;
  int format = LVCFMT_LEFT;
};

struct ListItem {
  std::vector<std::u16string> texts;  // one per column, column 0 first
  int image = -1;
  UINT state = 0;
  LPARAM data = 0;
};

struct ListState {
  std::vector<ListColumn> columns;
  std::vector<ListItem> items;
  DWORD exStyle = 0;
  HIMAGELIST images[3] = {};
  int top = 0;
  int selectionMark = -1;
  int hovered = -1;
  bool pressed = false;  // a button press on the list that a release turns into NM_CLICK
  HWND header = nullptr;
  HWND tooltips = nullptr;
  CEdit *editor = nullptr;
  int editing = -1;
};

ListState *ListOf(HWND hwnd);
bool InRange(const ListState *list, int item);
// The item with LVIS_FOCUSED, or -1.
int FocusedItem(const ListState *list);
// WM_NOTIFY to the list's parent, the header filled in.
LRESULT Notify(HWND hwnd, NMHDR *header);
int RowsPerPage(HWND hwnd);
CRect RowRect(HWND hwnd, int item);
CRect SubItemRect(HWND hwnd, int item, int column);
int StateIconWidth(const ListState *list);
int SmallIconWidth(const ListState *list);
const std::u16string &TextOf(const ListItem &item, int subItem);
// Paints the list with the custom-draw notifications.
void PaintList(HWND hwnd, QPainter &painter);

}  // namespace ui
