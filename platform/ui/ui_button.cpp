// BUTTON: push buttons, check boxes (two and three states), radio buttons
// and group boxes. Clicks reach the parent as BN_CLICKED after the check
// state changed, as the user sees it.
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_dc.h"
#include "platform/ui/ui_dialog_units.h"
#include "platform/ui/ui_host.h"

namespace ui {
namespace {

// The type is a number within the masked bits, not a set of flags, so callers compare the whole
// value.
DWORD Kind(DWORD style) {
  return style & BS_TYPEMASK;
}

bool IsCheckKind(DWORD kind) {
  return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE;
}

bool IsRadioKind(DWORD kind) {
  return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
}

// The width a check box's or radio button's indicator and its gap to the
// text take.
constexpr int kIndicatorWidth = 20;
// A dialog's margin, in dialog units.
constexpr int kMarginDialogUnits = 7;

// Check boxes step unchecked, checked, indeterminate; only the automatic
// kinds change by themselves.
class CheckWidget : public QCheckBox {
 public:
  explicit CheckWidget(QWidget *parent) : QCheckBox(parent) {}

 protected:
  // The whole rectangle takes clicks, not only the box and its text.
  bool hitButton(const QPoint &point) const override { return rect().contains(point); }
  // Qt calls this on a click before it emits clicked, so the handler of BN_CLICKED already reads
  // the new state. For the kinds that are not automatic nothing changes here, and the program sets
  // the check itself.
  void nextCheckState() override {
    WindowRecord *record = RecordOfWidget(this);
    if (!record) return;
    DWORD kind = Kind(record->style);
    if (kind == BS_AUTOCHECKBOX) setCheckState(checkState() == Qt::Unchecked ? Qt::Checked : Qt::Unchecked);
    if (kind == BS_AUTO3STATE) {
      setCheckState(checkState() == Qt::Unchecked  ? Qt::Checked
                    : checkState() == Qt::Checked ? Qt::PartiallyChecked
                                                   : Qt::Unchecked);
    }
  }
};

// Radio buttons: the layer keeps groups (WS_GROUP to the next WS_GROUP).
class RadioWidget : public QRadioButton {
 public:
  // Qt's own exclusion would take in the radio buttons of the whole parent widget and cross the
  // WS_GROUP borders; UncheckGroup does the work instead.
  explicit RadioWidget(QWidget *parent) : QRadioButton(parent) { setAutoExclusive(false); }

 protected:
  bool hitButton(const QPoint &point) const override { return rect().contains(point); }
  void nextCheckState() override {
    WindowRecord *record = RecordOfWidget(this);
    // A click only ever checks the button, so clicking a checked one leaves it checked. The rest
    // of the group is cleared afterwards by the clicked handler in CreateButton.
    if (record && Kind(record->style) == BS_AUTORADIOBUTTON) setChecked(true);
  }
};

// Unchecks the other automatic radio buttons of hwnd's group.
void UncheckGroup(const WindowRecord &record) {
  WindowRecord *parent = RecordOf(record.parent);
  if (!parent) return;
  auto &siblings = parent->children;
  auto self = std::find(siblings.begin(), siblings.end(), record.hwnd);
  if (self == siblings.end()) return;
  // Walks back to the sibling that opens the group, or to the first child, then forward until the
  // next WS_GROUP. With children A (WS_GROUP), B, C (WS_GROUP), D, a click on B starts at A,
  // unchecks it and stops at C.
  auto first = self;
  while (first != siblings.begin() && !(RecordOf(*first)->style & WS_GROUP)) --first;
  for (auto at = first; at != siblings.end(); ++at) {
    WindowRecord *sibling = RecordOf(*at);
    // The first button usually carries WS_GROUP itself, so only a later one ends the group.
    if (at != first && (sibling->style & WS_GROUP)) break;
    // Other controls inside the group are passed over without ending it.
    if (at == self || sibling->windowClass != ButtonWindowClass() || Kind(sibling->style) != BS_AUTORADIOBUTTON) continue;
    if (auto *radio = qobject_cast<QAbstractButton *>(sibling->widget.data())) radio->setChecked(false);
  }
}

// Multiline buttons break their text at blanks to fit, in the text metrics
// the windows measure with, so that a window laid out for the lines it
// measured shows those lines.
QString Wrapped(const WindowRecord &record, const QString &text) {
  if (!(record.style & BS_MULTILINE) || !record.widget) return text;
  const bool toggle = IsCheckKind(Kind(record.style)) || IsRadioKind(Kind(record.style));
  // A check box 200 pixels wide leaves 180 for its text, a push button 192. The lower bound of 1
  // keeps the width positive for very narrow windows.
  const int width = std::max(record.widget->width() - (toggle ? kIndicatorWidth : 8), 1);
  const std::u16string whole = text.toStdU16String();
  QStringList lines;
  for (std::u16string_view line : BreakTextLines(FontOf(record.font), whole, width)) lines << ToQString(line);
  return lines.join('\n');
}

// The line breaks go to the widget only. record.text stays as it was set, so it can be broken
// afresh for every new width or font.
void ApplyText(WindowRecord &record) {
  QString text = Wrapped(record, ToQString(record.text));
  if (auto *button = qobject_cast<QAbstractButton *>(record.widget.data())) button->setText(text);
  if (auto *group = qobject_cast<QGroupBox *>(record.widget.data())) group->setTitle(text);
}

void ApplyStyle(WindowRecord &record) {
  DWORD kind = Kind(record.style);
  if (auto *push = qobject_cast<QPushButton *>(record.widget.data())) push->setDefault(kind == BS_DEFPUSHBUTTON);
  if (auto *check = qobject_cast<QCheckBox *>(record.widget.data())) {
    bool threeState = kind == BS_3STATE || kind == BS_AUTO3STATE;
    // A box that loses its third state turns checked; otherwise CheckOf would go on reporting
    // BST_INDETERMINATE for a two-state box.
    if (!threeState && check->checkState() == Qt::PartiallyChecked) check->setCheckState(Qt::Checked);
    check->setTristate(threeState);
    // Right-to-left layout puts the indicator to the right of the text.
    check->setLayoutDirection(record.style & BS_LEFTTEXT ? Qt::RightToLeft : Qt::LeftToRight);
  }
}

// Picks the widget from the style the window is created with. Text, default mark and third state
// are not set here; ButtonProc applies them on WM_NULL.
QWidget *CreateButton(WindowRecord &record, QWidget *parent) {
  DWORD kind = Kind(record.style);
  QWidget *widget;
  if (IsCheckKind(kind)) {
    widget = new CheckWidget(parent);
  } else if (IsRadioKind(kind)) {
    widget = new RadioWidget(parent);
  } else if (kind == BS_GROUPBOX) {
    widget = new QGroupBox(parent);
    // The frame surrounds its siblings, so mouse events have to pass through to what lies under
    // it.
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
  } else {
    auto *push = new QPushButton(parent);
    // Inside a dialog Qt would let a focused push button become the default one by itself; here
    // only BS_DEFPUSHBUTTON decides, in ApplyStyle.
    push->setAutoDefault(false);
    widget = push;
  }
  // The handler keeps the handle and looks the record up at each click, because the record may be
  // gone by then.
  HWND hwnd = record.hwnd;
  if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
    // Without WS_TABSTOP the Tab key skips the button, but a click still gives it the focus.
    button->setFocusPolicy(record.style & WS_TABSTOP ? Qt::StrongFocus : Qt::ClickFocus);
    QObject::connect(button, &QAbstractButton::clicked, button, [hwnd] {
      WindowRecord *clicked = RecordOf(hwnd);
      if (!clicked) return;
      // The group is cleared before the parent is told, so its handler finds just the clicked
      // button checked among the automatic ones.
      if (Kind(clicked->style) == BS_AUTORADIOBUTTON) UncheckGroup(*clicked);
      NotifyParent(*clicked, BN_CLICKED);
    });
  }
  return widget;
}

int CheckOf(const QWidget *widget) {
  auto *button = qobject_cast<const QAbstractButton *>(widget);
  // Check boxes are asked first, because isChecked() is also true for the partially checked state.
  // A null widget counts as unchecked.
  if (auto *check = qobject_cast<const QCheckBox *>(widget)) {
    return check->checkState() == Qt::PartiallyChecked ? BST_INDETERMINATE
           : check->checkState() == Qt::Checked        ? BST_CHECKED
                                                        : BST_UNCHECKED;
  }
  return button && button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

// Returns true when the message is dealt with here, and false when handling is to go on elsewhere.
// Only messages with an answer write *result.
bool ButtonProc(WindowRecord &record, UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result) {
  auto *button = qobject_cast<QAbstractButton *>(record.widget.data());
  switch (message) {
    case WM_NULL:
      ApplyStyle(record);
      ApplyText(record);
      return true;
    case WM_SETTEXT:
      // A null text pointer empties the text.
      record.text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
      ApplyText(record);
      *result = TRUE;
      return true;
    case WM_SIZE:
      // A new width moves the line breaks. The message still returns false, since this is only an
      // addition to the usual handling.
      if (record.style & BS_MULTILINE) ApplyText(record);
      return false;
    case WM_SETFONT:
      // The lines depend on the font: break the text again in the new one.
      record.font = reinterpret_cast<HFONT>(wParam);
      if (record.widget) SetWidgetFont(record.widget, record.font);
      if (record.style & BS_MULTILINE) ApplyText(record);
      return true;
    case BM_GETCHECK:
      *result = CheckOf(record.widget);
      return true;
    case BM_SETCHECK:
      if (auto *check = qobject_cast<QCheckBox *>(button)) {
        // BST_INDETERMINATE on a two-state box makes it checked.
        check->setCheckState(wParam == BST_INDETERMINATE && check->isTristate() ? Qt::PartiallyChecked
                             : wParam != BST_UNCHECKED                          ? Qt::Checked
                                                                                : Qt::Unchecked);
      } else if (button && button->isCheckable()) {
        // Push buttons are not checkable and ignore the message. A radio button changes alone:
        // setChecked emits no clicked signal, so its group is not cleared and the parent hears
        // nothing.
        button->setChecked(wParam != BST_UNCHECKED);
      }
      return true;
    // The check state and the pressed state share one number: a checked box held down gives
    // BST_CHECKED | 0x0004.
    case BM_GETSTATE:
      *result = CheckOf(record.widget) | (button && button->isDown() ? 0x0004 : 0);
      return true;
    case BM_SETSTATE:
      if (button) button->setDown(wParam != 0);
      return true;
    case BM_SETSTYLE:
      // Only the low half is replaced, so window styles such as WS_GROUP and WS_TABSTOP survive.
      // The widget stays the one CreateButton chose, so this suits changes like BS_PUSHBUTTON to
      // BS_DEFPUSHBUTTON.
      record.style = (record.style & ~0xFFFFu) | (static_cast<DWORD>(wParam) & 0xFFFF);
      ApplyStyle(record);
      ApplyText(record);
      return true;
    case BM_CLICK:
      // Takes the same path as a mouse click: nextCheckState, the clicked handler, then BN_CLICKED
      // to the parent. A disabled button does nothing.
      if (button && button->isEnabled()) button->click();
      return true;
  }
  return false;
}

void DescribeButton(const WindowRecord &record, std::string &line) {
  DWORD kind = Kind(record.style);
  if (IsCheckKind(kind) || IsRadioKind(kind)) line += " checked=" + std::to_string(CheckOf(record.widget));
  if (kind == BS_DEFPUSHBUTTON) line += " default";
}

const WindowClass kButtonClass = {u"BUTTON", CreateButton, ButtonProc, [] { return static_cast<CWnd *>(new CButton); },
                                  false, DescribeButton};

// How far a control may grow to the right: to the parent's margin, or to
// the nearest visible sibling beside it.
int RoomToTheRight(const WindowRecord &record, const QRect &rect) {
  WindowRecord *parent = RecordOf(record.parent);
  // QRect::right() is the last pixel inside, so one more gives the edge just past the control.
  // Returning the present edge means no room to grow.
  if (!parent || !parent->widget) return rect.right() + 1;
  const int gap = DialogRectToPixels(CRect(0, 0, kMarginDialogUnits, 0)).Width();
  int limit = parent->widget->width() - gap;
  for (HWND hwnd : parent->children) {
    WindowRecord *sibling = RecordOf(hwnd);
    if (!sibling || sibling == &record || !sibling->widget || sibling->widget->isHidden()) continue;
    QRect other = sibling->widget->geometry();
    // Beside means sharing at least one pixel row and starting further right; controls above,
    // below or to the left set no limit.
    bool beside = other.top() <= rect.bottom() && other.bottom() >= rect.top() && other.left() > rect.left();
    // With a parent 300 wide and a gap of 14 the limit starts at 286; a sibling at 200 lowers it
    // to 193.
    if (beside) limit = std::min(limit, other.left() - gap / 2);
  }
  // Never less than the present edge, even where a sibling already overlaps the control.
  return std::max(limit, rect.right() + 1);
}

}  // namespace

void FitCheckBoxesToText(HWND dialog) {
  WindowRecord *parent = RecordOf(dialog);
  if (!parent) return;
  // A copy, so that the loop does not depend on the parent's list staying the same while widgets
  // are resized.
  const std::vector<HWND> children = parent->children;
  for (HWND hwnd : children) {
    WindowRecord *record = RecordOf(hwnd);
    if (!record || record->windowClass != ButtonWindowClass() || !record->widget) continue;
    DWORD kind = Kind(record->style);
    // Multiline buttons wrap their text to the width they have, so they are left alone.
    if (!(IsCheckKind(kind) || IsRadioKind(kind)) || (record->style & BS_MULTILINE)) continue;
    QRect rect = record->widget->geometry();
    int needed = MeasureText(FontOf(record->font), StripMnemonics(record->text), -1).cx + kIndicatorWidth;
    if (needed <= rect.width()) continue;
    // A box at 10 that is 100 wide and needs 150, with room up to 130, grows to 120. It takes what
    // it can get even if the text still does not fit.
    int width = std::min(needed, RoomToTheRight(*record, rect) - rect.left());
    if (width > rect.width()) record->widget->resize(width, rect.height());
  }
}

const WindowClass *ButtonWindowClass() {
  return &kButtonClass;
}

bool IsPushButton(HWND hwnd) {
  WindowRecord *record = RecordOf(hwnd);
  if (!record || record->windowClass != &kButtonClass) return false;
  DWORD kind = Kind(record->style);
  return kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON;
}

}  // namespace ui

BOOL CButton::Create(LPCWSTR text, DWORD style, const RECT &rect, CWnd *parent, UINT id) {
  return CWnd::Create(u"BUTTON", text, style, rect, parent, id);
}

// Like the accessors below, this goes through a message to ButtonProc instead of touching the
// widget, so both ways in follow the same rules.
int CButton::GetCheck() const {
  return static_cast<int>(SendMessage(BM_GETCHECK));
}

void CButton::SetCheck(int check) {
  SendMessage(BM_SETCHECK, static_cast<WPARAM>(check));
}

UINT CButton::GetState() const {
  return static_cast<UINT>(SendMessage(BM_GETSTATE));
}

void CButton::SetState(BOOL highlight) {
  SendMessage(BM_SETSTATE, highlight);
}

UINT CButton::GetButtonStyle() const {
  // The same low half that BM_SETSTYLE replaces: the type together with flags such as
  // BS_MULTILINE.
  return GetStyle() & 0xFFFF;
}

void CButton::SetButtonStyle(UINT style, BOOL redraw) {
  SendMessage(BM_SETSTYLE, style, redraw);
}

// Hands back the former icon and frees neither one. Without a window nothing is stored and the
// result is null.
HICON CButton::SetIcon(HICON icon) {
  ui::WindowRecord *record = ui::RecordOf(m_hWnd);
  if (!record) return nullptr;
  HICON old = record->bigIcon;
  record->bigIcon = icon;
  if (auto *button = qobject_cast<QAbstractButton *>(record->widget.data())) button->setIcon(ui::QtIcon(icon));
  return old;
}

void CButton::Click() {
  SendMessage(BM_CLICK);
}
