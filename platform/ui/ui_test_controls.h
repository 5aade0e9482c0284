// ui::test for the controls of lists, sheets and menus: input as the user
// makes it, through the same events as real clicks and keys.
#pragma once

#include <functional>
#include <string>

#include "platform/ui/ui_list_ctrl.h"
#include "platform/ui/ui_menu.h"
#include "platform/ui/ui_tab_ctrl.h"
#include "platform/ui/ui_toolbar.h"
#include "platform/ui/ui_tree_ctrl.h"

namespace ui::test {

// A click on a list's item (its label in column) with modifiers held; on
// its check box when checkBox.
void ClickListItem(CListCtrl *list, int item, int column = 0, bool control = false, bool shift = false);
void ClickListCheckBox(CListCtrl *list, int item);
void DoubleClickListItem(CListCtrl *list, int item);
// A right click on a list's item: the press, the context menu event it
// raises, the release.
void RightClickListItem(CListCtrl *list, int item);
// The info tip the list shows while the pointer rests on item.
std::u16string ListInfoTip(CListCtrl *list, int item);

// A click on tab index of a tab control (a sheet's tabs too); FALSE when
// there is no such tab.
BOOL ClickTab(CTabCtrl *tabs, int index);
// The next TrackPopupMenu lets chooser pick (it sees the menu after
// WM_INITMENUPOPUP; 0 picks nothing, a grayed item cannot be picked).
void OnNextPopupMenu(std::function<UINT(CMenu *menu)> chooser);
size_t PendingPopupMenus();
// Opens popup index of window's menu bar as the user does (WM_INITMENUPOPUP
// first) and picks command id when it is enabled then (WM_COMMAND follows);
// FALSE when the item is grayed or absent.
BOOL ChooseMenuCommand(CWnd *window, int index, UINT id);
// A click on entry index of the menu bar window shows, as the mouse makes
// it: its popup opens (after WM_INITMENUPOPUP) or its command is posted.
// FALSE when the window shows no bar, or no such entry.
BOOL ClickMenuBar(CWnd *window, int index);
// A click on command id in the popup open on window's menu bar (WM_COMMAND
// is posted); FALSE when no popup is open or it shows no such enabled item.
BOOL ClickMenuItem(CWnd *window, UINT id);
// The entries of window's menu bar, "|" between them, a grayed one with
// " (grayed)"; empty when the window shows no bar.
std::string MenuBarText(CWnd *window);
// The items of the popup open on window's menu bar as it shows them: "|"
// between items, "-" for a separator, " (grayed)" and " (checked)" after an
// item's text; empty when none is open.
std::string OpenMenuText(CWnd *window);
// A click on the toolbar button with command id (nothing for a hidden one).
BOOL ClickToolbarButton(CToolBarCtrl *toolbar, int id);
// A click on a tree's item.
BOOL ClickTreeItem(CTreeCtrl *tree, HTREEITEM item);
// A PNG of popup index of window's menu bar, opened as the user opens it.
bool SaveMenuPicture(CWnd *window, int index, const std::string &path);
// A PNG of a popup menu as TrackPopupMenu shows it for owner (after
// WM_INITMENUPOPUP to owner), e.g. from a chooser of OnNextPopupMenu.
bool SavePopupMenuPicture(CMenu *menu, CWnd *owner, const std::string &path);
// The tip window shows while the pointer rests on it (empty for none).
std::u16string ToolTipText(CWnd *window);
// Drags the right edge of a header's column by dx pixels, as the mouse does.
void DragHeaderEdge(CHeaderCtrl *header, int column, int dx);
// The colour of window's pixel at point (client coordinates), as it paints
// now (its children included).
COLORREF PixelAt(CWnd *window, POINT point);

// A white surface to draw on through its HDC (CDC::FromHandle), for tests of
// drawing code and for the gallery.
class Canvas {
 public:
  Canvas(int width, int height);
  ~Canvas();
  Canvas(const Canvas &) = delete;
  Canvas &operator=(const Canvas &) = delete;
  HDC Dc() const;
  // Ends drawing on first use.
  COLORREF Pixel(int x, int y);
  bool Save(const std::string &path);

 private:
  struct Surface;
  Surface *surface_;
};

}  // namespace ui::test
