/*
 * Plays mouse input into lists, trees, toolbars, tabs, headers and menus, and reads back what they
 * show. A click takes its point from the control's own geometry and goes through SendMouse as
 * separate events, with a guarded pointer checked between them because a handler may destroy the
 * widget. Menus can be driven two ways: ChooseMenuCommand sends the window its messages without
 * opening anything, while ClickMenuBar opens the real popup that ClickMenuItem and OpenMenuText
 * then work on. Canvas is separate: an image with a painter, for drawing code that wants an HDC.
 */
#include "platform/ui/ui_test_controls.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTreeWidget>
#include <memory>

#include "platform/ui/ui_dc_private.h"
#include "platform/ui/ui_list_private.h"
#include "platform/ui/ui_menu_private.h"
#include "platform/ui/ui_tab_private.h"

namespace ui::test {
namespace {

void SendMouse(QWidget *widget, QEvent::Type type, QPoint at, Qt::KeyboardModifiers modifiers) {
  QPointF local(at);
  QPointF global = widget->mapToGlobal(local);
  // Qt expects the buttons held after the event: none once released, the left one otherwise. A
  // move sent through here therefore counts as a drag.
  Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, local, global, Qt::LeftButton, buttons, modifiers);
  QApplication::sendEvent(widget, &event);
}

// A double click is press, release, double-click event, release, the sequence Qt itself delivers.
// The widget pointer turns null if a handler destroys the widget, and the remaining events are
// then skipped.
void ClickAt(CWnd *window, QPoint at, Qt::KeyboardModifiers modifiers, bool twice) {
  QPointer<QWidget> widget = window ? WidgetOf(window->m_hWnd) : nullptr;
  if (!widget || !window->IsWindowEnabled()) return;
  SendMouse(widget, QEvent::MouseButtonPress, at, modifiers);
  if (widget) SendMouse(widget, QEvent::MouseButtonRelease, at, modifiers);
  if (!twice) return;
  if (widget) SendMouse(widget, QEvent::MouseButtonDblClick, at, modifiers);
  if (widget) SendMouse(widget, QEvent::MouseButtonRelease, at, modifiers);
}

QPoint LabelPoint(CListCtrl *list, int item, int column) {
  CRect rect;
  // Column 0 is the item itself and is asked for with GetItemRect; the other columns are subitems.
  // The centre of the label is used, so the click misses the check box and icon.
  if (column == 0) {
    list->GetItemRect(item, &rect, LVIR_LABEL);
  } else {
    list->GetSubItemRect(item, column, LVIR_LABEL, rect);
  }
  return QPoint(rect.CenterPoint().x, rect.CenterPoint().y);
}

}  // namespace

void ClickListItem(CListCtrl *list, int item, int column, bool control, bool shift) {
  Qt::KeyboardModifiers modifiers;
  if (control) modifiers |= Qt::ControlModifier;
  if (shift) modifiers |= Qt::ShiftModifier;
  // The point is worked out before ClickAt looks at the window, so list must be a live control.
  ClickAt(list, LabelPoint(list, item, column), modifiers, false);
}

void ClickListCheckBox(CListCtrl *list, int item) {
  CRect rect;
  list->GetItemRect(item, &rect, LVIR_BOUNDS);
  // Aims 6 pixels in from the row's left edge at mid-height: a row with left 0, top 20 and bottom
  // 36 is clicked at (6, 28).
  ClickAt(list, QPoint(rect.left + 6, rect.CenterPoint().y), Qt::NoModifier, false);
}

void DoubleClickListItem(CListCtrl *list, int item) {
  ClickAt(list, LabelPoint(list, item, 0), Qt::NoModifier, true);
}

void RightClickListItem(CListCtrl *list, int item) {
  QPointer<QWidget> widget = list ? WidgetOf(list->m_hWnd) : nullptr;
  if (!widget || !list->IsWindowEnabled()) return;
  const QPointF at(LabelPoint(list, item, 0));
  const QPointF global = widget->mapToGlobal(at);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  if (!widget) return;
  // Qt makes this event from native input, not from a mouse event sent by hand, so it has to be
  // sent separately. Its handler may run a whole popup menu and close the window, hence the check
  // that follows.
  QContextMenuEvent menu(QContextMenuEvent::Mouse, at.toPoint(), global.toPoint());
  QApplication::sendEvent(widget, &menu);
  if (!widget) return;
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::RightButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

std::u16string ListInfoTip(CListCtrl *list, int item) {
  // The qualifier is needed: inside this namespace the plain name finds this function and hides
  // the one in ui.
  return ui::ListInfoTip(list->m_hWnd, item);
}

void OnNextPopupMenu(std::function<UINT(CMenu *menu)> chooser) {
  QueueMenuChoice([chooser = std::move(chooser)](HMENU menu) { return chooser(CMenu::FromHandle(menu)); });
}

size_t PendingPopupMenus() {
  return PendingMenuChoices();
}

BOOL ChooseMenuCommand(CWnd *window, int index, UINT id) {
  HMENU bar = window ? GetMenu(window->m_hWnd) : nullptr;
  HMENU popup = GetSubMenu(bar, index);
  if (!popup || !window->IsWindowEnabled()) return FALSE;
  // Gives the window its chance to enable or gray items, so the state checked below is the one a
  // user would see. The low word of the last parameter is the popup's index.
  window->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup),
                      MAKELPARAM(static_cast<uint32_t>(index), 0));
  // The handler may have destroyed the window, so that is checked before the item.
  if (!window->IsWindow() || !MenuItemEnabled(popup, id)) return FALSE;
  // Sent, not posted: the command's handler has finished when this function returns.
  window->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
  return TRUE;
}

namespace {

// For example "Open|-|Save (grayed)". An item that is both grayed and checked gets the marks in
// that order.
std::string DescribeActions(const QList<QAction *> &actions) {
  std::string out;
  for (QAction *action : actions) {
    if (!out.empty()) out += "|";
    if (action->isSeparator()) {
      out += "-";
      continue;
    }
    out += action->text().toStdString();
    if (!action->isEnabled()) out += " (grayed)";
    if (action->isChecked()) out += " (checked)";
  }
  return out;
}

QMenu *OpenMenuOf(CWnd *window) {
  QMenuBar *bar = window ? MenuBarOf(window->m_hWnd) : nullptr;
  QMenu *open = bar ? qobject_cast<QMenu *>(QApplication::activePopupWidget()) : nullptr;
  // The active popup belongs to the whole application, so it counts only if its parent is this
  // window's bar. A context menu, or an open submenu with another parent, gives null.
  return open && open->parentWidget() == bar ? open : nullptr;
}

// For menus and bars, which are reached as Qt widgets and not through a CWnd. Unlike ClickAt it
// does not look at whether the target is enabled; callers do that where it matters.
void ClickWidget(QWidget *widget, QPoint at) {
  QPointer<QWidget> alive = widget;
  SendMouse(widget, QEvent::MouseButtonPress, at, Qt::NoModifier);
  if (alive) SendMouse(widget, QEvent::MouseButtonRelease, at, Qt::NoModifier);
}

}  // namespace

BOOL ClickMenuBar(CWnd *window, int index) {
  QMenuBar *bar = window ? MenuBarOf(window->m_hWnd) : nullptr;
  if (!bar || !bar->isVisible() || index < 0 || index >= bar->actions().size()) return FALSE;
  QRect entry = bar->actionGeometry(bar->actions()[index]);
  ClickWidget(bar, entry.center());
  return TRUE;
}

BOOL ClickMenuItem(CWnd *window, UINT id) {
  QMenu *open = OpenMenuOf(window);
  HMENU menu = open ? GetMenu(window->m_hWnd) : nullptr;
  HMENU popup = nullptr;
  int index = 0;
  // The command must lie directly in the popup of bar entry index; one in a nested submenu is
  // turned down. The next check makes sure that this popup is the one now open, by comparing it
  // with the entry's Qt menu.
  if (!menu || !FindMenuCommand(menu, id, &popup, &index) || GetSubMenu(menu, index) != popup) return FALSE;
  QList<QAction *> entries = MenuBarOf(window->m_hWnd)->actions();
  if (index >= entries.size() || entries[index]->menu() != open) return FALSE;
  // The item's place in the open popup, separators included.
  for (int position = 0; position < GetMenuItemCount(popup); ++position) {
    if (GetMenuItemID(popup, position) != id) continue;
    if (position >= open->actions().size()) return FALSE;
    QAction *action = open->actions()[position];
    // A disabled item or one that leads to a submenu would not carry out a command, so the caller
    // learns of it through FALSE.
    if (!action->isEnabled() || action->menu()) return FALSE;
    ClickWidget(open, open->actionGeometry(action).center());
    return TRUE;
  }
  return FALSE;
}

std::string MenuBarText(CWnd *window) {
  QMenuBar *bar = window ? MenuBarOf(window->m_hWnd) : nullptr;
  return bar ? DescribeActions(bar->actions()) : std::string();
}

std::string OpenMenuText(CWnd *window) {
  QMenu *open = OpenMenuOf(window);
  return open ? DescribeActions(open->actions()) : std::string();
}

BOOL ClickToolbarButton(CToolBarCtrl *toolbar, int id) {
  for (int index = 0; toolbar && index < toolbar->GetButtonCount(); ++index) {
    TBBUTTON button{};
    toolbar->GetButton(index, &button);
    // Hidden buttons are passed over and the search goes on, so a later visible button with the
    // same id is still found. TRUE says that such a button was found, not that it was enabled.
    if (button.idCommand != id || (button.fsState & TBSTATE_HIDDEN)) continue;
    CRect rect;
    toolbar->GetItemRect(index, &rect);
    ClickAt(toolbar, QPoint(rect.CenterPoint().x, rect.CenterPoint().y), Qt::NoModifier, false);
    return TRUE;
  }
  return FALSE;
}

BOOL ClickTreeItem(CTreeCtrl *tree, HTREEITEM item) {
  auto *view = tree ? qobject_cast<QTreeWidget *>(WidgetOf(tree->m_hWnd)) : nullptr;
  auto *target = reinterpret_cast<QTreeWidgetItem *>(item);
  if (!view || !target) return FALSE;
  // Item views take their mouse input on the viewport, and visualItemRect answers in the
  // viewport's coordinates, so both the target and the point must come from there.
  QPointer<QWidget> viewport = view->viewport();
  QPoint at = view->visualItemRect(target).center();
  SendMouse(viewport, QEvent::MouseButtonPress, at, Qt::NoModifier);
  if (viewport) SendMouse(viewport, QEvent::MouseButtonRelease, at, Qt::NoModifier);
  return TRUE;
}

bool SaveMenuPicture(CWnd *window, int index, const std::string &path) {
  HMENU popup = window ? GetSubMenu(GetMenu(window->m_hWnd), index) : nullptr;
  if (!popup) return false;
  window->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup),
                      MAKELPARAM(static_cast<uint32_t>(index), 0));
  return ui::SaveMenuPicture(popup, nullptr, path);
}

bool SavePopupMenuPicture(CMenu *menu, CWnd *owner, const std::string &path) {
  return menu && ui::SaveMenuPicture(menu->GetSafeHmenu(), owner ? owner->m_hWnd : nullptr, path);
}

std::u16string ToolTipText(CWnd *window) {
  QWidget *widget = window ? WidgetOf(window->m_hWnd) : nullptr;
  return widget ? FromQString(widget->toolTip()) : std::u16string();
}

BOOL ClickTab(CTabCtrl *tabs, int index) {
  return tabs && ui::ClickTab(tabs->m_hWnd, index);
}

void DragHeaderEdge(CHeaderCtrl *header, int column, int dx) {
  auto *view = header ? qobject_cast<QHeaderView *>(WidgetOf(header->m_hWnd)) : nullptr;
  if (!view || column < 0 || column >= view->count()) return;
  QPointer<QWidget> viewport = view->viewport();
  // The last pixel inside the column, where the header takes hold of the edge: a column at 100
  // with a width of 80 gives 179, and a dx of 20 ends the drag at 199.
  int edge = view->sectionViewportPosition(column) + view->sectionSize(column) - 1;
  QPoint start(edge, view->height() / 2);
  QPoint end = start + QPoint(dx, 0);
  SendMouse(viewport, QEvent::MouseButtonPress, start, Qt::NoModifier);
  if (viewport) SendMouse(viewport, QEvent::MouseMove, end, Qt::NoModifier);
  if (viewport) SendMouse(viewport, QEvent::MouseButtonRelease, end, Qt::NoModifier);
}

struct Canvas::Surface {
  // Declared before the painter so that it is destroyed after it: a painter must be finished
  // before the image it draws on goes away.
  QImage image;
  std::unique_ptr<QPainter> painter;
};

Canvas::Canvas(int width, int height) : surface_(new Surface) {
  // The application comes first because drawing text needs Qt's font system. The image is then
  // filled, since a new QImage starts with undefined pixels.
  EnsureApplication();
  surface_->image = QImage(width, height, QImage::Format_RGB32);
  surface_->image.fill(Qt::white);
  surface_->painter = std::make_unique<QPainter>(&surface_->image);
}

Canvas::~Canvas() {
  // The handle is looked up through the painter, so it must be forgotten while the painter still
  // exists.
  ForgetDc(Dc());
  delete surface_;
}

HDC Canvas::Dc() const {
  return HdcOf(surface_->painter.get());
}

COLORREF Canvas::Pixel(int x, int y) {
  // Nothing starts the painter again, so all drawing has to be done before the first Pixel or
  // Save. The check lets both be called repeatedly.
  if (surface_->painter->isActive()) surface_->painter->end();
  QColor color = surface_->image.pixelColor(x, y);
  return RGB(static_cast<uint8_t>(color.red()), static_cast<uint8_t>(color.green()),
             static_cast<uint8_t>(color.blue()));
}

bool Canvas::Save(const std::string &path) {
  if (surface_->painter->isActive()) surface_->painter->end();
  return surface_->image.save(QString::fromStdString(path), "PNG");
}

COLORREF PixelAt(CWnd *window, POINT point) {
  QWidget *widget = window ? WidgetOf(window->m_hWnd) : nullptr;
  if (!widget) return CLR_NONE;
  // Renders the whole widget for each call, so reading many pixels this way is slow. The point
  // must lie inside the widget; without a widget the answer is CLR_NONE.
  QColor color = widget->grab().toImage().pixelColor(point.x, point.y);
  return RGB(static_cast<uint8_t>(color.red()), static_cast<uint8_t>(color.green()),
             static_cast<uint8_t>(color.blue()));
}

}  // namespace ui::test
