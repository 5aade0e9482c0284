/*
 * Keeps menus as in-memory trees of items behind HMENU handles and builds QMenu views from them
 * only when a popup opens. Each handle is a raw pointer checked against one set of live menus, and
 * a second map links windows to their bars. Before a popup opens, its owner gets WM_INITMENUPOPUP
 * and may change the items; the view is filled after that, so it shows the state the handler left.
 * Choices come back as command ids, posted as WM_COMMAND or returned. Accelerators go through the
 * same tree, so a grayed item blocks its shortcut too.
 */
#include "platform/ui/ui_menu.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "platform/res/res.h"
#include "platform/ui/ui_events.h"
#include "platform/ui/ui_host.h"
#include "platform/ui/ui_menu_private.h"

// FindItem hands out pointers into items, so such a pointer must not be used after an insert or
// erase on the same menu.
struct HMENU__ {
  struct Item {
    UINT id = 0;
    std::u16string text;
    UINT flags = 0;  // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_SEPARATOR, MF_POPUP
    // Null for a command. The lookups and views tell a popup by this pointer, not by MF_POPUP. The
    // menu holding the item owns the popup: DestroyTree on the holder destroys it as well.
    HMENU popup = nullptr;
  };
  std::vector<Item> items;
};

namespace ui {
namespace {

// NewMenu adds to this set and DestroyTree removes from it; a menu created or deleted elsewhere
// would break Valid.
std::set<HMENU> &LiveMenus() {
  static std::set<HMENU> menus;
  return menus;
}

std::map<HWND, HMENU> &WindowMenus() {
  static std::map<HWND, HMENU> menus;
  return menus;
}

// Looks the handle up without following it, so null and destroyed handles both give null. Call it
// before any access through an HMENU that came from a caller.
HMENU__ *Valid(HMENU menu) {
  return menu && LiveMenus().count(menu) ? menu : nullptr;
}

HMENU NewMenu() {
  HMENU menu = new HMENU__;
  LiveMenus().insert(menu);
  return menu;
}

// The item that position names: by command (searched through popups, the
// menu that holds it in *holder) or by index.
HMENU__::Item *FindItem(HMENU menu, UINT position, UINT flags, HMENU *holder = nullptr,
                        int *index = nullptr) {
  HMENU__ *data = Valid(menu);
  if (!data) return nullptr;
  // By position only this menu's own items count, separators included; popups are not searched.
  if (flags & MF_BYPOSITION) {
    if (position >= data->items.size()) return nullptr;
    if (holder) *holder = menu;
    if (index) *index = static_cast<int>(position);
    return &data->items[position];
  }
  // By command the search is depth first and the first match wins. A popup item never matches by
  // id itself, and separators are passed over, or one appended with id 0 would answer to command
  // 0.
  for (size_t i = 0; i < data->items.size(); ++i) {
    HMENU__::Item &item = data->items[i];
    if (item.popup) {
      if (HMENU__::Item *inner = FindItem(item.popup, position, flags, holder, index)) return inner;
    } else if (!(item.flags & MF_SEPARATOR) && item.id == position) {
      if (holder) *holder = menu;
      if (index) *index = static_cast<int>(i);
      return &item;
    }
  }
  return nullptr;
}

HMENU__::Item MakeItem(UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
  HMENU__::Item item;
  // Only state and kind bits are stored; lookup bits such as MF_BYPOSITION are dropped. For
  // example 0x0408 (by position, checked) is kept as 0x0008.
  item.flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_POPUP);
  if (flags & MF_POPUP) {
    item.popup = reinterpret_cast<HMENU>(idOrPopup);
  } else {
    item.id = static_cast<UINT>(idOrPopup);
  }
  if (text && !(flags & MF_SEPARATOR)) item.text = text;
  return item;
}

void DestroyTree(HMENU menu) {
  HMENU__ *data = Valid(menu);
  if (!data) return;
  // Popups go first, while the items can still be read. For a command the recursion gets null and
  // ends at once in Valid.
  for (const HMENU__::Item &item : data->items) DestroyTree(item.popup);
  LiveMenus().erase(menu);
  delete data;
}

// Builds a new tree on each call, so changing or destroying a loaded menu leaves the resource
// template as it was.
HMENU FromTemplate(const std::vector<res::MenuItem> &items) {
  HMENU menu = NewMenu();
  for (const res::MenuItem &source : items) {
    HMENU__::Item item;
    item.text = source.text;
    if (source.separator) item.flags |= MF_SEPARATOR;
    if (source.grayed) item.flags |= MF_GRAYED;
    if (source.checked) item.flags |= MF_CHECKED;
    if (!source.children.empty()) {
      item.flags |= MF_POPUP;
      item.popup = FromTemplate(source.children);
    } else {
      item.id = source.id;
    }
    menu->items.push_back(std::move(item));
  }
  return menu;
}

// Answers queued to replace the user's choice, first in first out; each TrackPopupMenu call that
// gets as far as choosing takes one.
std::deque<std::function<UINT(HMENU)>> &MenuChoosers() {
  static std::deque<std::function<UINT(HMENU)>> choosers;
  return choosers;
}

// Where the click being handled happened, as the desktop reported it.
std::optional<POINT> &ReportedPlace() {
  static std::optional<POINT> place;
  return place;
}

}  // namespace

// Starts from an empty view each time, so it can run at every opening. A dead handle leaves the
// view empty.
void FillMenuView(QMenu *view, HMENU menu, HWND owner, const std::function<void(UINT)> &choose) {
  view->clear();
  HMENU__ *data = Valid(menu);
  if (!data) return;
  for (size_t i = 0; i < data->items.size(); ++i) {
    const HMENU__::Item &item = data->items[i];
    if (item.flags & MF_SEPARATOR) {
      view->addSeparator();
      continue;
    }
    QString text = ToQString(item.text);
    bool enabled = !(item.flags & (MF_GRAYED | MF_DISABLED));
    if (item.popup) {
      QMenu *sub = view->addMenu(text);
      sub->setEnabled(enabled);
      HMENU popup = item.popup;
      int index = static_cast<int>(i);
      // The submenu stays empty until it is about to show. The lambda holds the handle and index
      // rather than the item, because the handler of WM_INITMENUPOPUP may change the parent's
      // items. The index counts separators: after a command and a separator, a popup has index 2.
      QObject::connect(sub, &QMenu::aboutToShow, sub, [sub, popup, owner, choose, index] {
        SendMessageW(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup),
                     MAKELPARAM(static_cast<uint32_t>(index), 0));
        FillMenuView(sub, popup, owner, choose);
      });
      continue;
    }
    QAction *action = view->addAction(text);
    action->setEnabled(enabled);
    // QAction ignores setChecked unless it is checkable, so this comes first. Triggering the
    // action toggles only Qt's mark; MF_CHECKED changes when the program changes the item.
    action->setCheckable(item.flags & MF_CHECKED);
    action->setChecked(item.flags & MF_CHECKED);
    UINT id = item.id;
    QObject::connect(action, &QAction::triggered, action, [choose, id] { choose(id); });
  }
}

// An id that is not in the menu counts as disabled.
bool MenuItemEnabled(HMENU menu, UINT id) {
  HMENU__::Item *item = FindItem(menu, id, MF_BYCOMMAND);
  return item && !(item->flags & (MF_GRAYED | MF_DISABLED));
}

// Finds the popup that directly holds id and that popup's index in its own parent, the pair
// WM_INITMENUPOPUP needs. A command on the top level itself gives false, and the outputs are
// written only on true.
bool FindMenuCommand(HMENU menu, UINT id, HMENU *popup, int *index) {
  HMENU__ *data = Valid(menu);
  if (!data) return false;
  for (size_t i = 0; i < data->items.size(); ++i) {
    HMENU inner = data->items[i].popup;
    if (inner && FindItem(inner, id, MF_BYCOMMAND)) {
      HMENU deeper = nullptr;
      int deeperIndex = 0;
      // FindItem has already found id somewhere below inner. If the recursion finds no deeper
      // popup, id sits directly in inner. With popup A at index 0 holding popup B at index 2 and
      // the command in B, the result is B and 2.
      if (FindMenuCommand(inner, id, &deeper, &deeperIndex)) {
        *popup = deeper;
        *index = deeperIndex;
      } else {
        *popup = inner;
        *index = static_cast<int>(i);
      }
      return true;
    }
  }
  return false;
}

void QueueMenuChoice(std::function<UINT(HMENU)> chooser) {
  MenuChoosers().push_back(std::move(chooser));
}

size_t PendingMenuChoices() {
  return MenuChoosers().size();
}

void ClearMenuChoices() {
  MenuChoosers().clear();
}

bool SaveMenuPicture(HMENU menu, HWND owner, const std::string &path) {
  if (!Valid(menu)) return false;
  // The owner updates the items first, as for a real opening, so the picture shows current states.
  if (IsWindow(owner)) SendMessageW(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
  QMenu view;
  FillMenuView(&view, menu, owner, [](UINT) {});
  // The view is never shown, so its style and size have to be settled by hand before grab.
  view.ensurePolished();
  view.resize(view.sizeHint());
  return view.grab().save(QString::fromStdString(path), "PNG");
}

// The menu goes together with its window link, without a ShowMenuBar call, unlike DestroyMenu.
// DestroyTree does not touch WindowMenus, so the iterator is still good for the erase.
void ForgetWindowMenu(HWND hwnd) {
  auto found = WindowMenus().find(hwnd);
  if (found == WindowMenus().end()) return;
  DestroyTree(found->second);
  WindowMenus().erase(found);
}

// Saves the former place before setting its own, and the destructor puts it back, so these objects
// nest: with (10,20) outside and (30,40) inside, GetCursorPos gives (10,20) again once the inner
// one ends.
ReportedClickPlace::ReportedClickPlace(int x, int y) : previous_(ReportedPlace()) { ReportedPlace() = POINT{x, y}; }

ReportedClickPlace::~ReportedClickPlace() { ReportedPlace() = previous_; }

}  // namespace ui

HMENU CreateMenu() {
  return ui::NewMenu();
}

HMENU CreatePopupMenu() {
  return ui::NewMenu();
}

BOOL DestroyMenu(HMENU menu) {
  if (!ui::Valid(menu)) return FALSE;
  for (auto it = ui::WindowMenus().begin(); it != ui::WindowMenus().end(); ++it) {
    if (it->second == menu) {
      // Copied out because the erase ends the iterator. The link must be gone before ShowMenuBar,
      // which then finds no menu for the window.
      HWND hwnd = it->first;
      ui::WindowMenus().erase(it);
      ui::DestroyTree(menu);
      ui::ShowMenuBar(hwnd);
      return TRUE;
    }
  }
  ui::DestroyTree(menu);
  return TRUE;
}

HMENU LoadMenuResource(UINT id) {
  const res::MenuTemplate *menuTemplate = res::FindMenuTemplate(id);
  return menuTemplate ? ui::FromTemplate(menuTemplate->items) : nullptr;
}

HMENU LoadMenuW(HINSTANCE, LPCWSTR name) {
  // Only integer resource names are supported; a string name gives null.
  return IS_INTRESOURCE(name) ? LoadMenuResource(static_cast<UINT>(reinterpret_cast<uintptr_t>(name)))
                              : nullptr;
}

// With MF_POPUP the menu takes over the popup. Changing items does not redraw a window's bar;
// DrawMenuBar does that.
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
  HMENU__ *data = ui::Valid(menu);
  if (!data) return FALSE;
  data->items.push_back(ui::MakeItem(flags, idOrPopup, text));
  return TRUE;
}

BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
  HMENU holder = menu;
  int index = 0;
  if (!ui::Valid(menu)) return FALSE;
  // A position past the end appends: with 3 items, 3 and static_cast<UINT>(-1) both do. Without
  // this, FindItem would refuse it.
  if ((flags & MF_BYPOSITION) && position >= menu->items.size())
    return AppendMenuW(menu, flags, idOrPopup, text);
  if (!ui::FindItem(menu, position, flags, &holder, &index)) return FALSE;
  // By command the holder may be a nested popup, so the new item goes in front of the match there,
  // not into menu.
  holder->items.insert(holder->items.begin() + index, ui::MakeItem(flags, idOrPopup, text));
  return TRUE;
}

// Replaces the whole item, state included: passing only MF_CHECKED also ends a former MF_GRAYED.
BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
  HMENU__::Item *item = ui::FindItem(menu, position, flags);
  if (!item) return FALSE;
  HMENU keep = item->popup;
  *item = ui::MakeItem(flags, idOrPopup, text);
  // The old popup has no owner left once its item is overwritten, unless the caller passed the
  // same handle again.
  if (keep && keep != item->popup) ui::DestroyTree(keep);
  return TRUE;
}

namespace {

BOOL RemoveItem(HMENU menu, UINT position, UINT flags, bool destroyPopup) {
  HMENU holder = menu;
  int index = 0;
  HMENU__::Item *item = ui::FindItem(menu, position, flags, &holder, &index);
  if (!item) return FALSE;
  // Must come before the erase, which ends the item pointer. When the popup is kept, the caller
  // has to destroy it or attach it again.
  if (destroyPopup) ui::DestroyTree(item->popup);
  holder->items.erase(holder->items.begin() + index);
  return TRUE;
}

}  // namespace

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
  return RemoveItem(menu, position, flags, true);
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
  return RemoveItem(menu, position, flags, false);
}

int EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  HMENU__::Item *found = ui::FindItem(menu, item, flags);
  if (!found) return -1;
  int previous = static_cast<int>(found->flags & (MF_GRAYED | MF_DISABLED));
  // Both bits are replaced together, others stay: an item with 0x0009 (grayed, checked) set to
  // MF_DISABLED becomes 0x000A, and 1 is returned.
  found->flags = (found->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return previous;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  HMENU__::Item *found = ui::FindItem(menu, item, flags);
  if (!found) return static_cast<DWORD>(-1);
  DWORD previous = found->flags & MF_CHECKED;
  found->flags = (found->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
  return previous;
}

int GetMenuItemCount(HMENU menu) {
  HMENU__ *data = ui::Valid(menu);
  return data ? static_cast<int>(data->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
  // A negative position turns into a huge UINT and fails the range check, so the result is -1.
  HMENU__::Item *item = ui::FindItem(menu, static_cast<UINT>(position), MF_BYPOSITION);
  if (!item || item->popup) return static_cast<UINT>(-1);
  return item->id;
}

HMENU GetSubMenu(HMENU menu, int position) {
  HMENU__::Item *item =
      position < 0 ? nullptr : ui::FindItem(menu, static_cast<UINT>(position), MF_BYPOSITION);
  return item ? item->popup : nullptr;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  HMENU__::Item *found = ui::FindItem(menu, item, flags);
  if (!found) return static_cast<UINT>(-1);
  UINT state = found->flags;
  // A popup with 3 items gives 0x0310. The count shares bits with MF_SEPARATOR (8 items give
  // 0x0810), so callers must test MF_POPUP before MF_SEPARATOR.
  if (found->popup) state |= static_cast<UINT>(GetMenuItemCount(found->popup)) << 8;
  return state;
}

int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int size, UINT flags) {
  HMENU__::Item *found = ui::FindItem(menu, item, flags);
  if (!found) return 0;
  // Without a buffer the answer is the full length, not counting the terminator, so callers can
  // size their buffer.
  if (!buffer || size <= 0) return static_cast<int>(found->text.size());
  // Leaves room for the terminator: size 5 with an 8-character text copies 4 characters and
  // returns 4.
  size_t count = std::min(found->text.size(), static_cast<size_t>(size) - 1);
  std::copy_n(found->text.data(), count, buffer);
  buffer[count] = 0;
  return static_cast<int>(count);
}

// A null menu takes the bar away. The menu set before is only unlinked, not destroyed; whoever has
// its handle must destroy it.
BOOL SetMenu(HWND hwnd, HMENU menu) {
  if (!ui::RecordOf(hwnd) || (menu && !ui::Valid(menu))) return FALSE;
  if (menu) {
    ui::WindowMenus()[hwnd] = menu;
  } else {
    ui::WindowMenus().erase(hwnd);
  }
  ui::ShowMenuBar(hwnd);
  return TRUE;
}

HMENU GetMenu(HWND hwnd) {
  auto found = ui::WindowMenus().find(hwnd);
  // Checks again because a menu destroyed as a popup of another one leaves its link here.
  return found == ui::WindowMenus().end() || !ui::Valid(found->second) ? nullptr : found->second;
}

BOOL DrawMenuBar(HWND hwnd) {
  if (!ui::RecordOf(hwnd)) return FALSE;
  ui::ShowMenuBar(hwnd);
  return GetMenu(hwnd) != nullptr;
}

BOOL GetCursorPos(LPPOINT point) {
  if (!point) return FALSE;
  // While a ReportedClickPlace exists its point wins over the live cursor, which may have moved
  // since the click.
  if (ui::ReportedPlace()) {
    *point = *ui::ReportedPlace();
    return TRUE;
  }
  QPoint at = QCursor::pos();
  *point = POINT{at.x(), at.y()};
  return TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, LPCRECT) {
  if (!ui::Valid(menu) || !IsWindow(owner)) return FALSE;
  // Sent before any choice is made, so the enabled check below sees the states the handler set.
  if (!(flags & TPM_NONOTIFY)) SendMessageW(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
  UINT chosen = 0;
  if (!ui::MenuChoosers().empty()) {
    // Taken off the queue before it runs, so a chooser that opens another menu or queues more does
    // not meet itself again.
    auto chooser = std::move(ui::MenuChoosers().front());
    ui::MenuChoosers().pop_front();
    chosen = chooser(menu);
    if (chosen && !ui::MenuItemEnabled(menu, chosen)) chosen = 0;  // a grayed item cannot be chosen
  } else if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
    QMenu view;
    ui::FillMenuView(&view, menu, owner, [&chosen](UINT id) { chosen = id; });
    view.exec(QPoint(x, y));
  }
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
  // The owner may have been destroyed while the menu was open. The command is posted, so its
  // handler runs after this function has returned.
  if (chosen && IsWindow(owner)) PostMessageW(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
  return TRUE;
}

// ---- CMenu ----

CMenu::~CMenu() {
  // Destroys the menu it still holds; call Detach first when the menu must outlive the object.
  DestroyMenu();
}

CMenu *CMenu::FromHandle(HMENU menu) {
  // The caller keeps the handle: a temporary never destroys it.
  struct Temporary {
    CMenu object;
    ~Temporary() { object.m_hMenu = nullptr; }
  };
  // One object per handle, so repeated calls give the same pointer. The handle is set again each
  // time because a caller may have detached or destroyed it through the object.
  static std::map<HMENU, std::unique_ptr<Temporary>> temporary;
  if (!menu) return nullptr;
  auto &slot = temporary[menu];
  if (!slot) slot = std::make_unique<Temporary>();
  slot->object.m_hMenu = menu;
  return &slot->object;
}

BOOL CMenu::Attach(HMENU menu) {
  // Refuses to replace a held menu. Null is refused too, which makes LoadMenu return FALSE for an
  // id without a resource.
  if (m_hMenu || !menu) return FALSE;
  m_hMenu = menu;
  return TRUE;
}

HMENU CMenu::Detach() {
  return std::exchange(m_hMenu, nullptr);
}

BOOL CMenu::CreateMenu() {
  return Attach(::CreateMenu());
}

BOOL CMenu::CreatePopupMenu() {
  return Attach(::CreatePopupMenu());
}

BOOL CMenu::LoadMenu(UINT id) {
  return Attach(LoadMenuResource(id));
}

BOOL CMenu::DestroyMenu() {
  return m_hMenu ? ::DestroyMenu(std::exchange(m_hMenu, nullptr)) : FALSE;
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
  return AppendMenuW(m_hMenu, flags, idOrPopup, text);
}

BOOL CMenu::InsertMenu(UINT position, UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
  return InsertMenuW(m_hMenu, position, flags, idOrPopup, text);
}

BOOL CMenu::ModifyMenu(UINT position, UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
  return ModifyMenuW(m_hMenu, position, flags, idOrPopup, text);
}

BOOL CMenu::DeleteMenu(UINT position, UINT flags) {
  return ::DeleteMenu(m_hMenu, position, flags);
}

BOOL CMenu::RemoveMenu(UINT position, UINT flags) {
  return ::RemoveMenu(m_hMenu, position, flags);
}

UINT CMenu::EnableMenuItem(UINT item, UINT flags) {
  return static_cast<UINT>(::EnableMenuItem(m_hMenu, item, flags));
}

UINT CMenu::CheckMenuItem(UINT item, UINT flags) {
  return static_cast<UINT>(::CheckMenuItem(m_hMenu, item, flags));
}

int CMenu::GetMenuItemCount() const {
  return ::GetMenuItemCount(m_hMenu);
}

UINT CMenu::GetMenuItemID(int position) const {
  return ::GetMenuItemID(m_hMenu, position);
}

UINT CMenu::GetMenuState(UINT item, UINT flags) const {
  return ::GetMenuState(m_hMenu, item, flags);
}

int CMenu::GetMenuString(UINT item, CString &text, UINT flags) const {
  // The first call measures, the second copies, with one more character for the terminator. A
  // missing item gives length 0 and an empty text.
  int length = GetMenuStringW(m_hMenu, item, nullptr, 0, flags);
  std::u16string buffer(static_cast<size_t>(length) + 1, u'\0');
  int copied = GetMenuStringW(m_hMenu, item, buffer.data(), length + 1, flags);
  buffer.resize(static_cast<size_t>(copied));
  text = buffer.c_str();
  return copied;
}

CMenu *CMenu::GetSubMenu(int position) const {
  return FromHandle(::GetSubMenu(m_hMenu, position));
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd *owner, LPCRECT rect) {
  return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner ? owner->m_hWnd : nullptr, rect);
}

BOOL CWnd::SetMenu(CMenu *menu) {
  // The CMenu keeps the handle as well: if it is destroyed without Detach, the menu goes and the
  // window loses its bar.
  return ::SetMenu(m_hWnd, menu ? menu->m_hMenu : nullptr);
}

CMenu *CWnd::GetMenu() const {
  return CMenu::FromHandle(::GetMenu(m_hWnd));
}

void CWnd::DrawMenuBar() {
  ::DrawMenuBar(m_hWnd);
}

void CWnd::OnInitMenuPopup(CMenu *, UINT, BOOL) {
  Default();
}

// ---- Accelerators ----

HACCEL LoadAcceleratorsResource(UINT id) {
  // The handle is the program's own table; the const is cast away only to fit HACCEL, and
  // TranslateAcceleratorW reads it as const again.
  return const_cast<std::vector<res::Accelerator> *>(res::FindAcceleratorTable(id));
}

HACCEL LoadAcceleratorsW(HINSTANCE, LPCWSTR name) {
  return IS_INTRESOURCE(name) ? LoadAcceleratorsResource(static_cast<UINT>(reinterpret_cast<uintptr_t>(name)))
                              : nullptr;
}

int TranslateAcceleratorW(HWND hwnd, HACCEL table, MSG *msg) {
  auto *entries = static_cast<const std::vector<res::Accelerator> *>(table);
  if (!entries || !msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return 0;
  bool control = GetKeyState(VK_CONTROL) < 0;
  bool shift = GetKeyState(VK_SHIFT) < 0;
  bool alt = GetKeyState(VK_MENU) < 0;
  for (const res::Accelerator &entry : *entries) {
    // Entries without FVIRTKEY are passed over, as wParam of a key-down message is a virtual key,
    // not a character.
    if (!(entry.flags & FVIRTKEY) || entry.key != msg->wParam) continue;
    // Modifiers must match exactly: Ctrl+Shift+S does not trigger an entry for Ctrl+S.
    if (control != ((entry.flags & FCONTROL) != 0) || shift != ((entry.flags & FSHIFT) != 0) ||
        alt != ((entry.flags & FALT) != 0)) {
      continue;
    }
    HMENU popup = nullptr;
    int index = 0;
    HMENU bar = GetMenu(hwnd);
    if (bar && ui::FindMenuCommand(bar, entry.command, &popup, &index)) {
      SendMessageW(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup),
                   MAKELPARAM(static_cast<uint32_t>(index), 0));
      // Asked after the handler has updated the popup. The key still counts as handled, so the
      // caller does not treat it as ordinary input.
      if (!ui::MenuItemEnabled(bar, entry.command)) return 1;
    }
    // Reached too when no popup of the bar holds the command, then without an enabled check. It is
    // sent rather than posted, so the handler has finished before 1 is returned.
    SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(entry.command, 1), 0);
    return 1;
  }
  return 0;
}
