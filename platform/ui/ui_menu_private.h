// Private to platform/ui: what the menus tell the rest of the layer and
// ui::test.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "platform/ui/ui_menu.h"

class QMenu;
class QMenuBar;

namespace ui {

bool MenuItemEnabled(HMENU menu, UINT id);
// The popup of menu (at any depth) that holds command id, and its index in
// its parent.
bool FindMenuCommand(HMENU menu, UINT id, HMENU *popup, int *index);
// The next TrackPopupMenu asks chooser instead of the user (0: no choice).
void QueueMenuChoice(std::function<UINT(HMENU)> chooser);
size_t PendingMenuChoices();
void ClearMenuChoices();
// A PNG of menu as its popup shows it (after WM_INITMENUPOPUP to owner).
bool SaveMenuPicture(HMENU menu, HWND owner, const std::string &path);
// Qt's view of menu, filled again each time a popup of it opens (after
// WM_INITMENUPOPUP to owner with the popup's index); choose gets the picked
// command.
void FillMenuView(QMenu *view, HMENU menu, HWND owner, const std::function<void(UINT)> &choose);
// Shows the menu bar of a top-level window as its menu is now (hidden when it
// has none): the bar sits above the window's widget, which stays the client
// area. Child windows show no bar.
void ShowMenuBar(HWND hwnd);
// Alt with key pressed in hwnd: opens the popup (or runs the command) of the
// enabled entry of its top-level window's bar that key marks as mnemonic.
bool OpenMenuByMnemonic(HWND hwnd, UINT key);
// F10 pressed in hwnd: opens the first enabled popup of its top-level
// window's bar.
bool OpenFirstMenu(HWND hwnd);
// The bar shown for hwnd; null when it shows none.
QMenuBar *MenuBarOf(HWND hwnd);
// The window is gone: its menu bar goes too.
void ForgetWindowMenu(HWND hwnd);

// While one lives, GetCursorPos answers the place where the desktop says
// the click being handled happened (a panel gives the place of its item),
// not where the pointer is.
class ReportedClickPlace {
 public:
  ReportedClickPlace(int x, int y);
  ~ReportedClickPlace();
  ReportedClickPlace(const ReportedClickPlace &) = delete;
  ReportedClickPlace &operator=(const ReportedClickPlace &) = delete;

 private:
  std::optional<POINT> previous_;
};

}  // namespace ui
