/*
 * Keeps a toolbar as a list of buttons in ToolbarState and does layout, painting and clicks from
 * it. The CToolBarCtrl methods other than Create turn their arguments into TB_ messages, and
 * ToolbarProc reads or changes the state for them. No rectangle is stored: ButtonRect works it out
 * on each call, and painting, hit testing and TB_GETITEMRECT all use it, so they agree. A click
 * runs from WM_LBUTTONDOWN through WM_LBUTTONUP to Press, which changes check marks and then tells
 * the parent.
 */
#include "platform/ui/ui_toolbar.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <map>

#include "platform/ui/ui_dc_private.h"
#include "platform/ui/ui_host.h"
#include "platform/ui/ui_lifetime.h"
#include "platform/ui/ui_toolbar_private.h"

namespace ui {
namespace {

constexpr int kSeparatorWidth = 8;
constexpr int kPadding = 4;

struct ToolbarState {
  // The order here is the order on screen, from left to right. Buttons are found by index or by
  // command id, depending on the message.
  std::vector<TBBUTTON> buttons;
  std::vector<std::u16string> strings;
  HIMAGELIST images = nullptr;
  CSize buttonSize;  // 0: from the images and the font
  // 0 in minWidth or maxWidth means no such limit.
  int minWidth = 0;
  int maxWidth = 0;
  // Index of the enabled button the mouse went down on, -1 for none. It serves click detection and
  // is not drawn.
  int pressed = -1;
  HWND tooltips = nullptr;
  std::map<int, int> fixedWidths;  // by command id, from TB_SETBUTTONINFOW
  // By command id, the slot in strings of the text TB_SETBUTTONINFOW gave
  // the button: a new text takes the same slot.
  std::map<int, size_t> ownTexts;
};

// The class check guards the cast, since state is untyped and other window classes keep other
// types there. The helpers below dereference the result at once, so they must be given a toolbar's
// handle.
ToolbarState *ToolbarOf(HWND hwnd) {
  WindowRecord *record = RecordOf(hwnd);
  return record && record->windowClass == ToolbarWindowClass()
             ? static_cast<ToolbarState *>(record->state.get())
             : nullptr;
}

// Separators are passed over, so an id they share with a real button does not hide it. With
// duplicate ids the first button wins.
int IndexOf(const ToolbarState &bar, int id) {
  for (size_t i = 0; i < bar.buttons.size(); ++i) {
    if (bar.buttons[i].idCommand == id && !(bar.buttons[i].fsStyle & BTNS_SEP)) return static_cast<int>(i);
  }
  return -1;
}

// iString is an index into strings; a negative one or one past the end gives an empty text.
std::u16string TextOf(const ToolbarState &bar, const TBBUTTON &button) {
  if (button.iString >= 0 && static_cast<size_t>(button.iString) < bar.strings.size()) {
    return bar.strings[static_cast<size_t>(button.iString)];
  }
  return {};
}

// Adds up the widths of the buttons before index, so a change to one button moves all those after
// it. With 16 by 16 images, a line height of 13 and a text 30 wide, a button is 30 + 2 * 4 = 38
// wide and 16 + 13 + 8 = 37 high. An index outside the list gives an empty rectangle.
CRect ButtonRect(HWND hwnd, int index) {
  ToolbarState &bar = *ToolbarOf(hwnd);
  FontSpec font = FontOf(RecordOf(hwnd)->font);
  const TextMetrics &metrics = CurrentTextMetrics();
  CSize image = ImageListSize(bar.images);
  int height = bar.buttonSize.cy ? bar.buttonSize.cy : image.cy + metrics.LineHeight(font) + 2 * kPadding;
  int x = 0;
  for (int i = 0; i <= index && i < static_cast<int>(bar.buttons.size()); ++i) {
    const TBBUTTON &button = bar.buttons[static_cast<size_t>(i)];
    int width = 0;
    if (!(button.fsState & TBSTATE_HIDDEN)) {
      if (button.fsStyle & BTNS_SEP) {
        // Separators have this width whatever the button size or the width limits are.
        width = kSeparatorWidth;
      } else if (auto fixed = bar.fixedWidths.find(button.idCommand); fixed != bar.fixedWidths.end()) {
        // A width set by TB_SETBUTTONINFOW is taken as it is; neither the button size nor the
        // limits apply to it.
        width = fixed->second;
      } else {
        // buttonSize.cx is a lower bound here: a wider text still widens the button, whereas
        // buttonSize.cy is the exact height.
        width = std::max<int>(
            bar.buttonSize.cx,
            std::max<int>(image.cx, metrics.TextWidth(font, TextOf(bar, button))) + 2 * kPadding);
        if (bar.minWidth) width = std::max(width, bar.minWidth);
        // The maximum is applied last, so it wins over both the minimum and the button size.
        if (bar.maxWidth) width = std::min(width, bar.maxWidth);
      }
    }
    // A hidden button gets a rectangle of width 0 at the place where it would stand.
    if (i == index) return CRect(x, 0, x + width, height);
    x += width;
  }
  return CRect();
}

// Returns disabled buttons too; callers that care must test TBSTATE_ENABLED themselves. Separators
// and hidden buttons are never hit.
int ButtonAt(HWND hwnd, POINT point) {
  ToolbarState &bar = *ToolbarOf(hwnd);
  for (int i = 0; i < static_cast<int>(bar.buttons.size()); ++i) {
    const TBBUTTON &button = bar.buttons[static_cast<size_t>(i)];
    if ((button.fsState & TBSTATE_HIDDEN) || (button.fsStyle & BTNS_SEP)) continue;
    if (ButtonRect(hwnd, i).PtInRect(point)) return i;
  }
  return -1;
}

void PaintToolbar(HWND hwnd, QPainter &painter) {
  ToolbarState &bar = *ToolbarOf(hwnd);
  QWidget *widget = WidgetOf(hwnd);
  HDC dc = HdcOf(&painter);
  ForgetDc(dc);
  // The font must be the one ButtonRect measures with, or texts would not fit the buttons laid out
  // for them.
  StateOf(dc).font = RecordOf(hwnd)->font;
  StateOf(dc).bkMode = TRANSPARENT;
  painter.fillRect(widget->rect(), widget->palette().color(QPalette::Window));
  CSize image = ImageListSize(bar.images);
  for (int i = 0; i < static_cast<int>(bar.buttons.size()); ++i) {
    const TBBUTTON &button = bar.buttons[static_cast<size_t>(i)];
    if ((button.fsState & TBSTATE_HIDDEN) || (button.fsStyle & BTNS_SEP)) continue;
    CRect area = ButtonRect(hwnd, i);
    // A window waiting under a modal one shows its buttons disabled too.
    bool enabled = (button.fsState & TBSTATE_ENABLED) && widget->isEnabled();
    if (button.fsState & (TBSTATE_CHECKED | TBSTATE_PRESSED)) {
      // The fill stays one pixel inside the area to leave room for the frame.
      painter.fillRect(ToQRect(area).adjusted(1, 1, -1, -1), widget->palette().color(QPalette::Midlight));
      painter.setPen(widget->palette().color(QPalette::Mid));
      // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and height,
      // so it is shrunk by one to keep the frame inside the button.
      painter.drawRect(ToQRect(area).adjusted(0, 0, -1, -1));
    }
    // Fades the image and the text of a disabled button. The opacity goes back to 1.0 at the end
    // of the loop so that the next button's frame is drawn in full.
    painter.setOpacity(enabled ? 1.0 : 0.4);
    // The image is centred across the button: 16 in 38 starts (38 - 16) / 2 = 11 from the left.
    DrawImageListImage(bar.images, button.iBitmap, dc, area.left + (area.Width() - image.cx) / 2,
                       area.top + kPadding);
    CRect text(area.left, area.top + kPadding + image.cy, area.right, area.bottom);
    StateOf(dc).textColor = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    // The ellipsis matters when a fixed or maximum width is narrower than the text. DT_NOPREFIX
    // draws an '&' as a character, in line with TextWidth, which measures it as one.
    DrawTextOn(dc, TextOf(bar, button), &text, DT_CENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    painter.setOpacity(1.0);
  }
  ForgetDc(dc);
}

class ToolbarWidget : public QWidget {
 public:
  explicit ToolbarWidget(QWidget *parent) : QWidget(parent) {
    // A click on the toolbar leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    // Without tracking Qt reports moves only while a button is held, and the tooltip is chosen on
    // WM_MOUSEMOVE.
    setMouseTracking(true);
  }

 protected:
  void paintEvent(QPaintEvent *) override {
    WindowRecord *record = RecordOfWidget(this);
    if (!record) return;
    QPainter painter(this);
    PaintToolbar(record->hwnd, painter);
  }
};

// Unchecks every button of the check group that holds button index.
void UncheckGroupOf(ToolbarState &bar, int index) {
  // Both bits must be set: BTNS_CHECK alone (0x02) shares a bit with BTNS_CHECKGROUP (0x06) but is
  // no group member.
  auto inGroup = [&bar](size_t i) { return (bar.buttons[i].fsStyle & BTNS_CHECKGROUP) == BTNS_CHECKGROUP; };
  size_t first = static_cast<size_t>(index);
  while (first > 0 && inGroup(first - 1)) --first;
  // The group ends at the first button of another style. If buttons 2 to 4 are check-group buttons
  // and 5 is a separator, index 3 goes back to 2 and clears 2, 3 and 4. Callers first make sure
  // that index itself is in a group.
  for (size_t i = first; i < bar.buttons.size() && inGroup(i); ++i) {
    bar.buttons[i].fsState &= static_cast<BYTE>(~TBSTATE_CHECKED);
  }
}

// A click on button index: check groups and check buttons change first.
void Press(HWND hwnd, int index) {
  ToolbarState &bar = *ToolbarOf(hwnd);
  TBBUTTON &button = bar.buttons[static_cast<size_t>(index)];
  // The group test comes first, because a check-group button also has the BTNS_CHECK bit and would
  // otherwise be toggled off by a second click.
  if ((button.fsStyle & BTNS_CHECKGROUP) == BTNS_CHECKGROUP) {
    UncheckGroupOf(bar, index);
    button.fsState |= TBSTATE_CHECKED;
  } else if (button.fsStyle & BTNS_CHECK) {
    button.fsState ^= TBSTATE_CHECKED;
  }
  WidgetOf(hwnd)->update();
  WindowRecord *record = RecordOf(hwnd);
  if (record && record->parent) {
    // Sent last, after the check marks are final: the parent's handler may read the new state or
    // change the buttons, and the reference button is not used afterwards.
    SendMessageW(record->parent, WM_COMMAND, MAKEWPARAM(static_cast<uint32_t>(button.idCommand), BN_CLICKED),
                 reinterpret_cast<LPARAM>(hwnd));
  }
}

QWidget *CreateToolbar(WindowRecord &record, QWidget *parent) {
  // ToolbarProc dereferences the state without a test, so it has to exist before the first message
  // arrives.
  record.state = std::make_shared<ToolbarState>();
  return new ToolbarWidget(parent);
}

// A state change of the button with that id: bits in mask set to state.
LRESULT ChangeState(HWND hwnd, int id, BYTE mask, BYTE state) {
  // Bits outside mask stay as they are. Hiding a button in state 0x05 (checked, enabled) uses mask
  // and state 0x08 and gives 0x0D. An unknown id changes nothing and returns FALSE.
  ToolbarState &bar = *ToolbarOf(hwnd);
  int index = IndexOf(bar, id);
  if (index < 0) return FALSE;
  BYTE &current = bar.buttons[static_cast<size_t>(index)].fsState;
  current = static_cast<BYTE>((current & ~mask) | (state & mask));
  WidgetOf(hwnd)->update();
  return TRUE;
}

// Returns true for a message handled here and false for the rest. *result is written only where
// there is a value to give; in the other cases the caller's initial value stands.
bool ToolbarProc(WindowRecord &record, UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result) {
  HWND hwnd = record.hwnd;
  ToolbarState &bar = *static_cast<ToolbarState *>(record.state.get());
  // Meaningful only for messages that carry a command id. TB_GETBUTTON and TB_GETITEMRECT take an
  // index in wParam, and TB_ADDBUTTONSW a count.
  int id = static_cast<int>(wParam);
  switch (message) {
    case WM_LBUTTONDOWN: {
      int index = ButtonAt(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      // A press on a disabled button is recorded as -1, so the release that follows clicks
      // nothing.
      bar.pressed =
          index >= 0 && (bar.buttons[static_cast<size_t>(index)].fsState & TBSTATE_ENABLED) ? index : -1;
      return true;
    }
    case WM_LBUTTONUP: {
      int index = ButtonAt(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      // The release must be over the button that was pressed. pressed is cleared before Press
      // runs, because the parent's handler may send this toolbar further messages.
      if (index >= 0 && index == std::exchange(bar.pressed, -1)) Press(hwnd, index);
      return true;
    }
    case WM_MOUSEMOVE: {
      int index = ButtonAt(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      // The tip belongs to the whole widget, so it is set again on each move and emptied between
      // buttons.
      record.widget->setToolTip(index >= 0 && (record.style & TBSTYLE_TOOLTIPS)
                                    ? ToQString(TextOf(bar, bar.buttons[static_cast<size_t>(index)]))
                                    : QString());
      return true;
    }
    // Nothing to do: the layout is worked out whenever it is needed.
    case TB_BUTTONSTRUCTSIZE:
    case TB_AUTOSIZE: return true;
    case TB_SETIMAGELIST:
      *result = reinterpret_cast<LRESULT>(std::exchange(bar.images, reinterpret_cast<HIMAGELIST>(lParam)));
      record.widget->update();
      return true;
    case TB_ADDSTRINGW:
      if (!lParam) {
        *result = -1;
        return true;
      }
      // The text is copied, up to its first null. Strings are never removed, so the index returned
      // stays valid for iString.
      bar.strings.emplace_back(reinterpret_cast<LPCWSTR>(lParam));
      *result = static_cast<LRESULT>(bar.strings.size()) - 1;
      return true;
    case TB_ADDBUTTONSW: {
      auto *buttons = reinterpret_cast<const TBBUTTON *>(lParam);
      if (!buttons) return true;
      // wParam entries are copied to the end of the list; the caller may free its array
      // afterwards.
      bar.buttons.insert(bar.buttons.end(), buttons, buttons + wParam);
      record.widget->update();
      *result = TRUE;
      return true;
    }
    case TB_BUTTONCOUNT: *result = static_cast<LRESULT>(bar.buttons.size()); return true;
    case TB_GETBUTTON:
      if (wParam < bar.buttons.size() && lParam) {
        *reinterpret_cast<TBBUTTON *>(lParam) = bar.buttons[wParam];
        *result = TRUE;
      }
      return true;
    case TB_CHECKBUTTON: {
      // Checking a check-group button unchecks the rest of its group.
      int index = IndexOf(bar, id);
      // The group is cleared first and ChangeState then sets this button. Unchecking touches this
      // button alone and can leave its group with none checked. No WM_COMMAND is sent, unlike on a
      // click.
      if (index >= 0 && LOWORD(lParam) &&
          (bar.buttons[static_cast<size_t>(index)].fsStyle & BTNS_CHECKGROUP) == BTNS_CHECKGROUP) {
        UncheckGroupOf(bar, index);
      }
      *result = ChangeState(hwnd, id, TBSTATE_CHECKED, LOWORD(lParam) ? TBSTATE_CHECKED : 0);
      return true;
    }
    case TB_ISBUTTONCHECKED: {
      int index = IndexOf(bar, id);
      *result = index >= 0 && (bar.buttons[static_cast<size_t>(index)].fsState & TBSTATE_CHECKED);
      return true;
    }
    case TB_ENABLEBUTTON:
      *result = ChangeState(hwnd, id, TBSTATE_ENABLED, LOWORD(lParam) ? TBSTATE_ENABLED : 0);
      return true;
    case TB_HIDEBUTTON:
      *result = ChangeState(hwnd, id, TBSTATE_HIDDEN, LOWORD(lParam) ? TBSTATE_HIDDEN : 0);
      return true;
    // Mask 0xFF replaces the whole state, so a caller that leaves out TBSTATE_ENABLED disables the
    // button.
    case TB_SETSTATE: *result = ChangeState(hwnd, id, 0xFF, static_cast<BYTE>(LOWORD(lParam))); return true;
    // -1 marks an unknown id, because 0 is a possible state: disabled and unchecked.
    case TB_GETSTATE: {
      int index = IndexOf(bar, id);
      *result = index >= 0 ? bar.buttons[static_cast<size_t>(index)].fsState : -1;
      return true;
    }
    case TB_GETITEMRECT:
      if (wParam < bar.buttons.size() && lParam) {
        *reinterpret_cast<RECT *>(lParam) = ButtonRect(hwnd, static_cast<int>(wParam));
        *result = TRUE;
      }
      return true;
    case TB_SETBUTTONSIZE:
      // A zero height goes back to the one taken from the images and the font; a zero width sets
      // no lower bound.
      bar.buttonSize = CSize(LOWORD(lParam), HIWORD(lParam));
      record.widget->update();
      *result = TRUE;
      return true;
    case TB_SETBUTTONWIDTH:
      bar.minWidth = LOWORD(lParam);
      bar.maxWidth = HIWORD(lParam);
      record.widget->update();
      *result = TRUE;
      return true;
    case TB_SETBUTTONINFOW: {
      auto *info = reinterpret_cast<const TBBUTTONINFOW *>(lParam);
      int index = IndexOf(bar, id);
      *result = FALSE;
      if (!info || index < 0) return true;
      if ((info->dwMask & TBIF_TEXT) && info->pszText) {
        // The slot offered is the index the next string will get. With 3 strings, the first text
        // for id 40 takes slot 3 and the list grows to 4; a later text for 40 overwrites slot 3.
        // Strings shared through TB_ADDSTRINGW are left alone, and repeated changes do not grow
        // the list.
        auto [slot, added] = bar.ownTexts.try_emplace(id, bar.strings.size());
        if (added) bar.strings.emplace_back();
        bar.strings[slot->second] = info->pszText;
        bar.buttons[static_cast<size_t>(index)].iString = static_cast<INT_PTR>(slot->second);
      }
      // A width of 0 gives the button its own width again.
      if ((info->dwMask & TBIF_SIZE) && info->cx != 0) bar.fixedWidths[id] = info->cx;
      if ((info->dwMask & TBIF_SIZE) && info->cx == 0) bar.fixedWidths.erase(id);
      record.widget->update();
      *result = TRUE;
      return true;
    }
    case TB_GETTOOLTIPS: *result = reinterpret_cast<LRESULT>(bar.tooltips); return true;
  }
  return false;
}

// Appends one entry per button, hidden ones and separators included, for example " buttons=[5 Save
// checked|6 Undo disabled]".
void DescribeToolbar(const WindowRecord &record, std::string &line) {
  auto &bar = *static_cast<const ToolbarState *>(record.state.get());
  line += " buttons=[";
  for (size_t i = 0; i < bar.buttons.size(); ++i) {
    const TBBUTTON &button = bar.buttons[i];
    if (i) line += "|";
    line += std::to_string(button.idCommand) + " " + Utf16ToUtf8(TextOf(bar, button));
    if (button.fsState & TBSTATE_CHECKED) line += " checked";
    if (button.fsState & TBSTATE_HIDDEN) line += " hidden";
    if (!(button.fsState & TBSTATE_ENABLED)) line += " disabled";
  }
  line += "]";
}

const WindowClass kToolbarClass = {u"ToolbarWindow32",
                                   CreateToolbar,
                                   ToolbarProc,
                                   [] { return static_cast<CWnd *>(new CToolBarCtrl); },
                                   false,
                                   DescribeToolbar};

}  // namespace

// ToolbarOf recognises a toolbar by this address, so the same object must be returned each time.
const WindowClass *ToolbarWindowClass() {
  return &kToolbarClass;
}

}  // namespace ui

BOOL CToolBarCtrl::Create(DWORD style, const RECT &rect, CWnd *parent, UINT id) {
  return CWnd::Create(u"ToolbarWindow32", nullptr, style, rect, parent, id);
}

// Returns the list that was set before; a null list removes the images.
CImageList *CToolBarCtrl::SetImageList(CImageList *list) {
  return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
      SendMessage(TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list ? list->m_hImageList : nullptr))));
}

int CToolBarCtrl::AddString(LPCWSTR text) {
  return static_cast<int>(SendMessage(TB_ADDSTRINGW, 0, reinterpret_cast<LPARAM>(text)));
}

BOOL CToolBarCtrl::AddButtons(int count, const TBBUTTON *buttons) {
  return static_cast<BOOL>(
      SendMessage(TB_ADDBUTTONSW, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(buttons)));
}

int CToolBarCtrl::GetButtonCount() const {
  return static_cast<int>(SendMessage(TB_BUTTONCOUNT));
}

// Takes a position in the list, separators and hidden buttons counted, not a command id.
BOOL CToolBarCtrl::GetButton(int index, TBBUTTON *button) const {
  return static_cast<BOOL>(
      SendMessage(TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(button)));
}

// check is reduced to 1 or 0 because the handler looks at the low word only: 0x10000 would
// otherwise count as unchecked.
BOOL CToolBarCtrl::CheckButton(int id, BOOL check) {
  return static_cast<BOOL>(
      SendMessage(TB_CHECKBUTTON, static_cast<WPARAM>(id), MAKELPARAM(check ? 1 : 0, 0)));
}

BOOL CToolBarCtrl::IsButtonChecked(int id) const {
  return static_cast<BOOL>(SendMessage(TB_ISBUTTONCHECKED, static_cast<WPARAM>(id)));
}

BOOL CToolBarCtrl::EnableButton(int id, BOOL enable) {
  return static_cast<BOOL>(
      SendMessage(TB_ENABLEBUTTON, static_cast<WPARAM>(id), MAKELPARAM(enable ? 1 : 0, 0)));
}

BOOL CToolBarCtrl::HideButton(int id, BOOL hide) {
  return static_cast<BOOL>(SendMessage(TB_HIDEBUTTON, static_cast<WPARAM>(id), MAKELPARAM(hide ? 1 : 0, 0)));
}

// Only the low 8 bits of state are kept.
BOOL CToolBarCtrl::SetState(int id, UINT state) {
  return static_cast<BOOL>(SendMessage(TB_SETSTATE, static_cast<WPARAM>(id), MAKELPARAM(state, 0)));
}

int CToolBarCtrl::GetState(int id) const {
  return static_cast<int>(SendMessage(TB_GETSTATE, static_cast<WPARAM>(id)));
}

BOOL CToolBarCtrl::GetItemRect(int index, LPRECT rect) const {
  return static_cast<BOOL>(
      SendMessage(TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
}

// Both sizes travel as 16-bit halves of one LPARAM, so each must lie between 0 and 65535.
BOOL CToolBarCtrl::SetButtonSize(CSize size) {
  return static_cast<BOOL>(SendMessage(
      TB_SETBUTTONSIZE, 0, MAKELPARAM(static_cast<uint32_t>(size.cx), static_cast<uint32_t>(size.cy))));
}

BOOL CToolBarCtrl::SetButtonWidth(int minimum, int maximum) {
  return static_cast<BOOL>(SendMessage(
      TB_SETBUTTONWIDTH, 0, MAKELPARAM(static_cast<uint32_t>(minimum), static_cast<uint32_t>(maximum))));
}

BOOL CToolBarCtrl::SetButtonInfo(int id, TBBUTTONINFOW *info) {
  return static_cast<BOOL>(
      SendMessage(TB_SETBUTTONINFOW, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(info)));
}

void CToolBarCtrl::AutoSize() {
  SendMessage(TB_AUTOSIZE);
}

CToolTipCtrl *CToolBarCtrl::GetToolTips() const {
  return static_cast<CToolTipCtrl *>(CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(TB_GETTOOLTIPS))));
}
