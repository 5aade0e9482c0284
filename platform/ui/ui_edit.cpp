// EDIT: one-line and multiline edit fields. Typed characters arrive as
// WM_CHAR (Backspace as character 8), paste as WM_PASTE and new text as
// WM_SETTEXT, each through the window's message map first, so that a
// subclass can refuse them; their default processing edits the text.
// EN_CHANGE reaches the parent after every change.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>

#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_host.h"

namespace ui {
namespace {

// Limits count UTF-16 units, as QString::size() does. Only typed characters and pastes are checked
// against them; WM_SETTEXT and EM_REPLACESEL are not.
constexpr UINT kDefaultLimit = 0x7FFE;
constexpr UINT kLargestLimit = 0x7FFFFFFE;

struct EditState {
  UINT limit = kDefaultLimit;
  std::u16string cueBanner;
};

// Makes the state on first use. The cast is unchecked, so record.state of an EDIT window must hold
// nothing but an EditState.
EditState &StateOf(WindowRecord &record) {
  if (!record.state) record.state = std::make_shared<EditState>();
  return *static_cast<EditState *>(record.state.get());
}

// One interface over the one-line and the multiline widget.
struct Field {
  QLineEdit *line;
  QPlainTextEdit *block;

  // qobject_cast gives null for another widget type, so at most one pointer is set. With neither,
  // valid() is false, the setters do nothing and text() is empty.
  explicit Field(QWidget *widget)
      : line(qobject_cast<QLineEdit *>(widget)), block(qobject_cast<QPlainTextEdit *>(widget)) {}
  bool valid() const { return line || block; }
  QString text() const { return line ? line->text() : block ? block->toPlainText() : QString(); }
  void setText(const QString &text) {
    if (line) line->setText(text);
    if (block) block->setPlainText(text);
  }
  bool readOnly() const { return line ? line->isReadOnly() : block && block->isReadOnly(); }
  void setReadOnly(bool on) {
    if (line) line->setReadOnly(on);
    if (block) block->setReadOnly(on);
  }
  // Selection as [start, end) in characters.
  std::pair<int, int> selection() const {
    // Without a selection QLineEdit reports a start of -1, so the caret stands in as an empty
    // range.
    if (line) {
      if (!line->hasSelectedText()) return {line->cursorPosition(), line->cursorPosition()};
      return {line->selectionStart(), line->selectionEnd()};
    }
    if (block) {
      QTextCursor cursor = block->textCursor();
      return {cursor.selectionStart(), cursor.selectionEnd()};
    }
    return {0, 0};
  }
  void select(int start, int end) {
    // QLineEdit wants a length, not an end: select(2, 5) passes 2 and 3. The caret lands at end.
    if (line) line->setSelection(start, end - start);
    if (block) {
      // textCursor() returns a copy; the widget shows the new selection only after setTextCursor.
      QTextCursor cursor = block->textCursor();
      cursor.setPosition(start);
      cursor.setPosition(end, QTextCursor::KeepAnchor);
      block->setTextCursor(cursor);
    }
  }
  // Replaces the selected text, so inserting an empty string deletes the selection. WM_CUT and
  // WM_CLEAR rely on this.
  void insert(const QString &text) {
    if (line) line->insert(text);
    if (block) block->insertPlainText(text);
  }
  void backspace() {
    if (line) line->backspace();
    if (block) block->textCursor().deletePreviousChar();
  }
};

// Brings the widget in line with record.style, so a style bit must be changed in the record before
// this runs. Echo mode and alignment exist only for the one-line widget.
void ApplyStyle(WindowRecord &record) {
  Field field(record.widget);
  if (field.line) {
    field.line->setEchoMode(record.style & ES_PASSWORD ? QLineEdit::Password : QLineEdit::Normal);
    Qt::Alignment alignment = record.style & ES_RIGHT    ? Qt::AlignRight
                              : record.style & ES_CENTER ? Qt::AlignHCenter
                                                         : Qt::AlignLeft;
    field.line->setAlignment(alignment | Qt::AlignVCenter);
  }
  field.setReadOnly(record.style & ES_READONLY);
}

QWidget *CreateEdit(WindowRecord &record, QWidget *parent) {
  HWND hwnd = record.hwnd;
  // Captures the handle instead of the record and looks it up on each signal, so a change
  // signalled after the record is gone notifies nobody. Text set by the program fires the signal
  // too.
  auto changed = [hwnd] {
    if (WindowRecord *edit = RecordOf(hwnd)) NotifyParent(*edit, EN_CHANGE);
  };
  QWidget *widget;
  // ES_MULTILINE picks the widget type here, once; changing the bit later does not swap the
  // widget. Initial text and the other styles are left to WM_NULL in EditProc.
  if (record.style & ES_MULTILINE) {
    auto *block = new QPlainTextEdit(parent);
    block->setTabChangesFocus(true);
    QObject::connect(block, &QPlainTextEdit::textChanged, block, changed);
    widget = block;
  } else {
    auto *line = new QLineEdit(parent);
    line->setFrame(record.style & WS_BORDER || record.exStyle & WS_EX_CLIENTEDGE);
    QObject::connect(line, &QLineEdit::textChanged, line, changed);
    widget = line;
  }
  widget->setFocusPolicy(Qt::StrongFocus);
  return widget;
}

bool Refuses(const WindowRecord &record, char16_t c) {
  if ((record.style & ES_NUMBER) && (c < u'0' || c > u'9')) return true;
  return false;
}

// Typed character c, repeat times.
void TypeCharacter(WindowRecord &record, char16_t c, int repeat) {
  Field field(record.widget);
  if (field.readOnly()) {
    MessageBeep(0);
    return;
  }
  // Each insertion can notify the parent, whose handler may destroy the window, so the window is
  // checked before every repeat.
  for (int i = 0; i < repeat && IsWindow(record.hwnd); ++i) {
    if (c == u'\b') {
      field.backspace();
      continue;
    }
    if (c == u'\r' || c == u'\n') {
      if (field.block) field.insert("\n");
      continue;
    }
    // Other control characters are dropped silently, before the digit check could beep at them.
    // Backspace is handled further up, so it works in ES_NUMBER fields.
    if (c < 0x20 || c == 0x7F) continue;
    if (Refuses(record, c)) {
      MessageBeep(0);
      return;
    }
    // The selection will be replaced, so its length does not count. With limit 5 and five
    // characters, typing is refused (6 > 5), but with two of them selected 5 - 2 + 1 = 4 passes.
    auto [start, end] = field.selection();
    if (static_cast<UINT>(field.text().size() - (end - start) + 1) > StateOf(record).limit) {
      MessageBeep(0);
      NotifyParent(record, EN_MAXTEXT);
      return;
    }
    QString typed{QChar(c)};
    if (record.style & ES_UPPERCASE) typed = typed.toUpper();
    if (record.style & ES_LOWERCASE) typed = typed.toLower();
    field.insert(typed);
  }
}

void PasteText(WindowRecord &record) {
  Field field(record.widget);
  if (field.readOnly()) return;
  QString text = QApplication::clipboard()->text();
  // A one-line field takes only what precedes the first line break: "ab\ncd" pastes "ab".
  if (field.line) text = text.section('\n', 0, 0);
  auto [start, end] = field.selection();
  // Signed on purpose: a limit lowered below the present length makes room negative, and it is
  // then raised to 0. With limit 5 and "abcd" unselected, room is 1 and "xyz" is cut to "x".
  qsizetype room = static_cast<qsizetype>(StateOf(record).limit) - (field.text().size() - (end - start));
  if (room < text.size()) {
    MessageBeep(0);
    text.truncate(std::max<qsizetype>(room, 0));
  }
  field.insert(text);
}

// Handles WM_KEYDOWN only; characters follow separately as WM_CHAR from RouteKey, which also notes
// the Ctrl state read here before sending the key.
bool EditKeyDown(WindowRecord &record, UINT key) {
  Field field(record.widget);
  if (GetKeyState(VK_CONTROL) < 0) {
    switch (key) {
      // Sent as messages instead of calling PasteText directly, so that a subclass's message map
      // can refuse the shortcut.
      case 'V': SendMessageW(record.hwnd, WM_PASTE, 0, 0); return true;
      case 'C': SendMessageW(record.hwnd, WM_COPY, 0, 0); return true;
      case 'X': SendMessageW(record.hwnd, WM_CUT, 0, 0); return true;
      case 'A': field.select(0, static_cast<int>(field.text().size())); return true;
    }
  }
  // Ctrl with a key not listed above comes here too, so Ctrl+Left still reaches Qt.
  switch (key) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_DELETE:
    case VK_TAB:
      // Qt moves the caret, deletes or moves the focus.
      MarkDefaultReached(record.hwnd);
      return true;
  }
  return true;
}

// size includes the terminating zero, the returned count does not: "hello" with size 4 writes
// "hel" and a zero and returns 3. Size 0 must leave early, or the terminator would land before the
// buffer.
LRESULT CopyOut(const QString &text, WPARAM size, LPARAM buffer) {
  if (!buffer || size == 0) return 0;
  qsizetype count = std::min<qsizetype>(text.size(), static_cast<qsizetype>(size) - 1);
  auto *out = reinterpret_cast<WCHAR *>(buffer);
  std::copy_n(reinterpret_cast<const char16_t *>(text.utf16()), count, out);
  out[count] = 0;
  return count;
}

// Returns true when the message is dealt with, with any answer in *result, and false to let the
// caller's processing go on. The focus messages notify the parent and still return false.
bool EditProc(WindowRecord &record, UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result) {
  Field field(record.widget);
  if (!field.valid()) return false;
  switch (message) {
    case WM_NULL:
      field.setText(ToQString(record.text));
      ApplyStyle(record);
      return true;
    case WM_CHAR:
      // A repeat count of 0, as in a WM_CHAR sent with lParam 0, types the character once.
      TypeCharacter(record, static_cast<char16_t>(wParam), std::max<int>(LOWORD(lParam), 1));
      return true;
    case WM_KEYDOWN:
      return EditKeyDown(record, static_cast<UINT>(wParam));
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      NotifyParent(record, message == WM_SETFOCUS ? EN_SETFOCUS : EN_KILLFOCUS);
      return false;
    case WM_PASTE:
      PasteText(record);
      return true;
    case WM_COPY:
    case WM_CUT: {
      auto [start, end] = field.selection();
      // A password field gives nothing to the clipboard, and WM_CUT then deletes nothing either.
      // In a read-only field WM_CUT only copies.
      if (end > start && !(record.style & ES_PASSWORD)) {
        QApplication::clipboard()->setText(field.text().mid(start, end - start));
        if (message == WM_CUT && !field.readOnly()) field.insert(QString());
      }
      return true;
    }
    case WM_CLEAR:
      if (!field.readOnly()) field.insert(QString());
      return true;
    case WM_SETTEXT:
      record.text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
      field.setText(ToQString(record.text));
      *result = TRUE;
      return true;
    // Typing and pasting here change the widget without touching record.text, so the text is read
    // from the widget.
    case WM_GETTEXT:
      *result = CopyOut(field.text(), wParam, lParam);
      return true;
    case WM_GETTEXTLENGTH:
      *result = field.text().size();
      return true;
    // Either pointer may be null. The packed result has 16 bits for each position, so larger ones
    // come whole only through the pointers.
    case EM_GETSEL: {
      auto [start, end] = field.selection();
      if (wParam) *reinterpret_cast<DWORD *>(wParam) = static_cast<DWORD>(start);
      if (lParam) *reinterpret_cast<DWORD *>(lParam) = static_cast<DWORD>(end);
      *result = MAKELPARAM(static_cast<uint32_t>(start), static_cast<uint32_t>(end));
      return true;
    }
    case EM_SETSEL: {
      int length = static_cast<int>(field.text().size());
      int start = static_cast<int>(static_cast<intptr_t>(wParam));
      int end = static_cast<int>(lParam);
      // A negative start drops the selection and leaves the caret at its end.
      if (start < 0) {
        int caret = field.selection().second;
        field.select(caret, caret);
        return true;
      }
      // A negative end means the end of the text. With ten characters, (0, -1) selects 0 to 10 and
      // (3, 50) selects 3 to 10.
      if (end < 0 || end > length) end = length;
      field.select(std::min(start, length), end);
      return true;
    }
    // The program's own edit: neither the read-only state nor the limit is checked, and wParam is
    // not read.
    case EM_REPLACESEL:
      field.insert(ToQString(reinterpret_cast<LPCWSTR>(lParam)));
      return true;
    case EM_SETREADONLY:
      // The style bit is changed along with the widget, otherwise the next ApplyStyle would undo
      // the setting.
      record.style = wParam ? record.style | ES_READONLY : record.style & ~ES_READONLY;
      field.setReadOnly(wParam != 0);
      *result = TRUE;
      return true;
    case EM_LIMITTEXT:
      // Zero asks for the largest limit. Text already longer than a new limit stays as it is.
      StateOf(record).limit = wParam ? static_cast<UINT>(wParam) : kLargestLimit;
      return true;
    case EM_GETLIMITTEXT:
      *result = StateOf(record).limit;
      return true;
    case EM_SETPASSWORDCHAR:
      // Any nonzero character turns masking on; the character itself is not kept, and Qt draws its
      // own mask.
      record.style = wParam ? record.style | ES_PASSWORD : record.style & ~ES_PASSWORD;
      ApplyStyle(record);
      return true;
    case EM_SETCUEBANNER:
      StateOf(record).cueBanner = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
      if (field.line) field.line->setPlaceholderText(ToQString(StateOf(record).cueBanner));
      if (field.block) field.block->setPlaceholderText(ToQString(StateOf(record).cueBanner));
      *result = TRUE;
      return true;
    // The arguments are the reverse of WM_GETTEXT: the buffer comes in wParam and its size in
    // lParam.
    case EM_GETCUEBANNER:
      *result = CopyOut(ToQString(StateOf(record).cueBanner), static_cast<WPARAM>(lParam), static_cast<LPARAM>(wParam)) >= 0;
      return true;
    case BM_SETSTYLE:
      ApplyStyle(record);
      return true;
  }
  return false;
}

void DescribeEdit(const WindowRecord &record, std::string &line) {
  if (record.style & ES_PASSWORD) line += " password";
  if (record.style & ES_READONLY) line += " readonly";
}

const WindowClass kEditClass = {u"EDIT", CreateEdit, EditProc, [] { return static_cast<CWnd *>(new CEdit); }, true,
                                DescribeEdit};

}  // namespace

// Empties the field without EN_CHANGE, since the widget's signals are blocked meanwhile.
// record.text is cleared too, or a later WM_NULL would bring the old text back. Limit and cue
// banner return to their defaults; the style bits, read-only and password among them, stay.
void ClearEditAsNew(WindowRecord &record) {
  Field field(record.widget);
  if (!field.valid()) return;
  QSignalBlocker quiet(record.widget.data());
  record.text.clear();
  field.setText(QString());
  StateOf(record) = EditState{};
  if (field.line) field.line->setPlaceholderText(QString());
  if (field.block) field.block->setPlaceholderText(QString());
}

const WindowClass *EditWindowClass() {
  return &kEditClass;
}

}  // namespace ui

BOOL CEdit::Create(DWORD style, const RECT &rect, CWnd *parent, UINT id) {
  return CWnd::Create(u"EDIT", nullptr, style, rect, parent, id);
}

// Uses the pointer form of EM_GETSEL, so positions beyond 65535 survive, unlike in the packed
// DWORD overload.
void CEdit::GetSel(int &start, int &end) const {
  DWORD first = 0, last = 0;
  SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&first), reinterpret_cast<LPARAM>(&last));
  start = static_cast<int>(first);
  end = static_cast<int>(last);
}

DWORD CEdit::GetSel() const {
  return static_cast<DWORD>(SendMessage(EM_GETSEL));
}

void CEdit::SetSel(int start, int end, BOOL) {
  // Widening through intptr_t keeps a start of -1 negative when EditProc casts it back.
  SendMessage(EM_SETSEL, static_cast<WPARAM>(static_cast<intptr_t>(start)), end);
}

void CEdit::ReplaceSel(LPCWSTR text, BOOL canUndo) {
  // A null text is sent as an empty string, which deletes the selection.
  SendMessage(EM_REPLACESEL, canUndo, reinterpret_cast<LPARAM>(text ? text : u""));
}

BOOL CEdit::SetReadOnly(BOOL readOnly) {
  return static_cast<BOOL>(SendMessage(EM_SETREADONLY, readOnly));
}

void CEdit::SetLimitText(UINT max) {
  SendMessage(EM_LIMITTEXT, max);
}

UINT CEdit::GetLimitText() const {
  return static_cast<UINT>(SendMessage(EM_GETLIMITTEXT));
}

void CEdit::SetPasswordChar(WCHAR c) {
  SendMessage(EM_SETPASSWORDCHAR, c);
}

BOOL CEdit::SetCueBanner(LPCWSTR text, BOOL showWhenFocused) {
  return static_cast<BOOL>(SendMessage(EM_SETCUEBANNER, showWhenFocused, reinterpret_cast<LPARAM>(text)));
}

void CEdit::Paste() {
  SendMessage(WM_PASTE);
}

void CEdit::Copy() {
  SendMessage(WM_COPY);
}

void CEdit::Cut() {
  SendMessage(WM_CUT);
}

void CEdit::Clear() {
  SendMessage(WM_CLEAR);
}

// Calls the layer directly instead of sending a message, so a subclass's message map does not see
// the reset. Without a window or widget it does nothing.
void CEdit::ClearAsNew() {
  ui::WindowRecord *record = ui::RecordOf(m_hWnd);
  if (!record || !record->widget) return;
  ui::ClearEditAsNew(*record);
}
