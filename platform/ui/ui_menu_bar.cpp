// The menu bar of a top-level window: a frame widget holds a QMenuBar above
// the window's own widget, which stays the client area (its size is what
// GetClientRect reports, its origin what ScreenToClient maps to). The frame
// is made when the window first gets a menu and lives as long as the window.
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "platform/ui/ui_focus.h"
#include "platform/ui/ui_host.h"
#include "platform/ui/ui_menu_private.h"

namespace ui {
namespace {

class MenuFrame : public QWidget {
 public:
  MenuFrame(HWND hwnd, QWidget *client) : hwnd_(hwnd), client_(client), bar_(new QMenuBar(this)) {
    setFont(client->font());
  }

  QMenuBar *Bar() const { return bar_; }
  HWND Hwnd() const { return hwnd_; }

  int BarHeight() const {
    if (bar_->isHidden()) return 0;
    int height = bar_->heightForWidth(std::max(width(), 1));
    return height > 0 ? height : bar_->sizeHint().height();
  }

  // The bar across the top, the client area below it.
  void Layout() {
    int barHeight = BarHeight();
    bar_->setGeometry(0, 0, width(), barHeight);
    if (client_) client_->setGeometry(0, barHeight, width(), std::max(height() - barHeight, 0));
  }

  // The bar's entries as the menu's top level is now; the popups fill
  // themselves when they open. Entries keep their Qt objects while the
  // menu's top level keeps its popups (a handler may redraw the bar while a
  // popup of it opens).
  void Rebuild(HMENU menu) {
    std::vector<HMENU> popups;
    int count = menu ? GetMenuItemCount(menu) : 0;
    for (int index = 0; index < count; ++index) {
      if (!IsSeparator(menu, static_cast<UINT>(index))) popups.push_back(GetSubMenu(menu, index));
    }
    bool samePopups = !popups.empty() && popups == popups_ &&
                      std::find(popups.begin(), popups.end(), nullptr) == popups.end();
    if (menu && samePopups) {
      Refresh(menu);
      return;
    }
    popups_ = std::move(popups);
    for (QAction *action : bar_->actions()) {
      bar_->removeAction(action);
      if (QMenu *popup = action->menu()) popup->deleteLater();
      action->deleteLater();
    }
    for (int index = 0; index < count; ++index) AddEntry(menu, index);
    bar_->setVisible(menu != nullptr);
    Layout();
  }

 protected:
  void resizeEvent(QResizeEvent *) override { Layout(); }

  void closeEvent(QCloseEvent *event) override {
    // As for a window without a bar: WM_CLOSE decides, and a disabled
    // window ignores the close button.
    event->ignore();
    if (IsWindow(hwnd_) && !(event->spontaneous() && !IsWindowEnabled(hwnd_))) SendMessageW(hwnd_, WM_CLOSE, 0, 0);
  }

 private:
  // A popup's state carries its item count in the high byte.
  static bool IsSeparator(HMENU menu, UINT position) {
    UINT state = GetMenuState(menu, position, MF_BYPOSITION);
    return !(state & MF_POPUP) && (state & MF_SEPARATOR);
  }

  static QString TextOf(HMENU menu, UINT position) {
    int length = GetMenuStringW(menu, position, nullptr, 0, MF_BYPOSITION);
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    text.resize(static_cast<size_t>(GetMenuStringW(menu, position, text.data(), length + 1, MF_BYPOSITION)));
    return ToQString(text);
  }

  static bool EnabledAt(HMENU menu, UINT position) {
    return !(GetMenuState(menu, position, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED));
  }

  // Same popups: the titles and enabled states only.
  void Refresh(HMENU menu) {
    QList<QAction *> actions = bar_->actions();
    int entry = 0;
    for (int index = 0; index < GetMenuItemCount(menu) && entry < actions.size(); ++index) {
      UINT position = static_cast<UINT>(index);
      if (IsSeparator(menu, position)) continue;
      QAction *action = actions[entry++];
      action->setText(TextOf(menu, position));
      action->setEnabled(EnabledAt(menu, position));
    }
  }

  void AddEntry(HMENU menu, int index) {
    UINT position = static_cast<UINT>(index);
    if (IsSeparator(menu, position)) return;
    QString text = TextOf(menu, position);
    bool enabled = EnabledAt(menu, position);
    HWND hwnd = hwnd_;
    auto choose = [hwnd](UINT id) {
      if (!IsWindow(hwnd)) return;
      // The user works in the window whose bar took the choice.
      NoteWorkingWindow(hwnd);
      PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    };
    HMENU popup = GetSubMenu(menu, index);
    if (!popup) {
      QAction *action = bar_->addAction(text);
      action->setEnabled(enabled);
      UINT id = GetMenuItemID(menu, index);
      QObject::connect(action, &QAction::triggered, action, [choose, id] { choose(id); });
      return;
    }
    auto *view = new QMenu(text, bar_);
    bar_->addMenu(view)->setEnabled(enabled);
    QObject::connect(view, &QMenu::aboutToShow, view, [view, popup, hwnd, choose, index] {
      SendMessageW(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup),
                   MAKELPARAM(static_cast<uint32_t>(index), 0));
      FillMenuView(view, popup, hwnd, choose);
    });
  }

  HWND hwnd_;
  QPointer<QWidget> client_;
  QMenuBar *bar_;
  std::vector<HMENU> popups_;  // per entry of the bar; null for a command
};

// The key that the character after '&' marks ("&&" is a plain '&'); 0 for none.
UINT MnemonicOf(const QString &text) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != u'&') continue;
    if (text[i + 1] != u'&') return text[i + 1].toUpper().unicode();
    ++i;
  }
  return 0;
}

MenuFrame *FrameAround(const QWidget *widget) {
  QWidget *parent = widget ? widget->parentWidget() : nullptr;
  return dynamic_cast<MenuFrame *>(parent);
}

// Puts the top-level window's widget into a new frame, keeping its place on
// the screen, its size as the client area, its title, icon and visibility.
MenuFrame *MakeFrame(WindowRecord &record) {
  QWidget *client = record.widget;
  bool shown = !client->isHidden();
  QRect geometry = client->geometry();
  auto *frame = new MenuFrame(record.hwnd, client);
  frame->setWindowFlags(client->windowFlags());
  frame->setWindowTitle(client->windowTitle());
  frame->setWindowIcon(client->windowIcon());
  // The frame is the window now: the client area follows it without limits.
  ReleaseSizeLimits(client);
  client->setParent(frame, Qt::Widget);
  frame->setGeometry(geometry);
  client->setVisible(shown);
  frame->setVisible(shown);
  return frame;
}

}  // namespace

void ShowMenuBar(HWND hwnd) {
  WindowRecord *record = RecordOf(hwnd);
  if (!record || !record->widget || (record->style & WS_CHILD)) return;
  HMENU menu = GetMenu(hwnd);
  MenuFrame *frame = FrameAround(record->widget);
  if (!frame && !menu) return;
  const QSize userGrowth = UserGrowth(frame ? static_cast<QWidget *>(frame) : record->widget.data());
  if (!frame) frame = MakeFrame(*record);
  // The client area keeps its size; the window grows or shrinks by the bar.
  QSize client = record->widget->size();
  frame->Rebuild(menu);
  // setGeometry rather than resize: a window placed by move() would take its
  // frame's margins once more on the offscreen platform.
  ReleaseSizeLimits(frame);
  frame->setGeometry(
      QRect(frame->geometry().topLeft(), QSize(client.width(), client.height() + frame->BarHeight())));
  frame->Layout();
  KeepProgramSize(hwnd, userGrowth);
}

QMenuBar *MenuBarOf(HWND hwnd) {
  MenuFrame *frame = FrameAround(WidgetOf(hwnd));
  return frame && !frame->Bar()->isHidden() ? frame->Bar() : nullptr;
}

namespace {

// The enabled bar of hwnd's top-level window; null when it shows none.
QMenuBar *TopLevelBarOf(HWND hwnd) {
  for (WindowRecord *record = RecordOf(hwnd); record; record = RecordOf(record->parent)) {
    if (record->style & WS_CHILD) continue;
    QMenuBar *bar = MenuBarOf(record->hwnd);
    return bar && bar->isEnabled() ? bar : nullptr;
  }
  return nullptr;
}

// Opens the entry's popup, or runs its command.
void OpenEntry(QMenuBar *bar, QAction *action) {
  if (action->menu()) {
    bar->setActiveAction(action);
  } else {
    action->trigger();
  }
}

}  // namespace

bool OpenMenuByMnemonic(HWND hwnd, UINT key) {
  QMenuBar *bar = TopLevelBarOf(hwnd);
  if (!bar) return false;
  for (QAction *action : bar->actions()) {
    if (MnemonicOf(action->text()) != key || !action->isEnabled()) continue;
    OpenEntry(bar, action);
    return true;
  }
  return false;
}

bool OpenFirstMenu(HWND hwnd) {
  QMenuBar *bar = TopLevelBarOf(hwnd);
  if (!bar) return false;
  for (QAction *action : bar->actions()) {
    if (!action->isEnabled() || !action->menu()) continue;
    bar->setActiveAction(action);
    return true;
  }
  return false;
}

QWidget *FrameWidgetOf(HWND hwnd) {
  QWidget *widget = WidgetOf(hwnd);
  MenuFrame *frame = FrameAround(widget);
  return frame ? frame : widget;
}

void SetWindowGeometry(HWND hwnd, const QPoint *position, const QSize *requested) {
  QWidget *widget = FrameWidgetOf(hwnd);
  if (!widget) return;
  // The program's own sizes pass the limits kept against the user's
  // dragging; those follow the program's change.
  const QSize userGrowth = widget->isWindow() ? UserGrowth(widget) : QSize(0, 0);
  if (widget->isWindow()) ReleaseSizeLimits(widget);
  // A top-level window's size includes its frame, as GetWindowRect reports
  // it; the widget is inside that frame.
  QSize inner;
  const QSize *size = nullptr;
  if (requested) {
    QSize frame = widget->isWindow() ? widget->frameGeometry().size() - widget->size() : QSize(0, 0);
    inner = *requested - frame;
    size = &inner;
  }
  if (position && size) {
    widget->setGeometry(QRect(*position, size->expandedTo(QSize(0, 0))));
  } else if (position) {
    widget->move(*position);
  } else if (size) {
    widget->resize(size->expandedTo(QSize(0, 0)));
  }
  // A hidden frame gets its resize event only when shown.
  if (MenuFrame *frame = FrameAround(WidgetOf(hwnd))) frame->Layout();
  if (widget->isWindow()) KeepProgramSize(hwnd, userGrowth);
}

WindowRecord *RecordOfTopLevel(const QWidget *window) {
  if (WindowRecord *record = RecordOfWidget(window)) return record;
  const auto *frame = dynamic_cast<const MenuFrame *>(window);
  return frame ? RecordOf(frame->Hwnd()) : nullptr;
}

void DropMenuFrame(WindowRecord &record) {
  MenuFrame *frame = FrameAround(record.widget);
  if (!frame) return;
  frame->hide();
  record.widget->setParent(nullptr);
  frame->deleteLater();
}

}  // namespace ui
