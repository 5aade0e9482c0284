// COMBOBOX: drop-down lists and editable combo boxes with item data,
// sorted insertion (CBS_SORT), CBN_SELCHANGE for the user's choices only,
// CBN_DROPDOWN before the list opens and CBN_EDITUPDATE/CBN_EDITCHANGE for
// typing into the field.
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_host.h"
#include "platform/ui/ui_test.h"

namespace ui {
namespace {

class ComboWidget : public QComboBox {
 public:
  explicit ComboWidget(QWidget *parent) : QComboBox(parent) {}
  // Reached from the user's click and from CB_SHOWDROPDOWN alike, so both tell the parent, which
  // can still fill the list in its handler. That handler may also destroy the combo box, so the
  // handle is kept in a local and looked up again before the base class is touched.
  void showPopup() override {
    HWND hwnd = Hwnd();
    if (WindowRecord *record = RecordOf(hwnd)) NotifyParent(*record, CBN_DROPDOWN);
    if (RecordOf(hwnd)) QComboBox::showPopup();
  }
  void hidePopup() override {
    QComboBox::hidePopup();
    if (WindowRecord *record = RecordOf(Hwnd())) NotifyParent(*record, CBN_CLOSEUP);
  }

 private:
  HWND Hwnd() const {
    WindowRecord *record = RecordOfWidget(this);
    return record ? record->hwnd : nullptr;
  }
};

QComboBox *ComboOf(const WindowRecord &record) {
  return static_cast<QComboBox *>(record.widget.data());
}

// The two low style bits hold one number, not two flags: on the platform 1 is CBS_SIMPLE, 2 is
// CBS_DROPDOWN and 3 is the plain list. Testing for a single bit would make kind 3 editable.
bool IsEditable(DWORD style) {
  DWORD kind = style & 0x3;
  return kind == CBS_DROPDOWN || kind == CBS_SIMPLE;
}

QWidget *CreateCombo(WindowRecord &record, QWidget *parent) {
  auto *combo = new ComboWidget(parent);
  combo->setEditable(IsEditable(record.style));
  // Without this, Enter in an editable box would add the typed text to the list.
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->setFocusPolicy(Qt::StrongFocus);
  combo->setMaxVisibleItems(30);
  HWND hwnd = record.hwnd;
  // Qt emits activated for a choice by the user, not for setCurrentIndex, so CB_SETCURSEL stays
  // silent. The lambda holds the handle, not the record, since the record may be gone by the time
  // the signal comes.
  QObject::connect(combo, &QComboBox::activated, combo, [hwnd](int) {
    if (WindowRecord *chosen = RecordOf(hwnd)) NotifyParent(*chosen, CBN_SELCHANGE);
  });
  if (QLineEdit *field = combo->lineEdit()) {
    // textEdited likewise skips setText, so WM_SETTEXT sends neither message. The record is looked
    // up twice because the parent may destroy the control while handling the first one.
    QObject::connect(field, &QLineEdit::textEdited, field, [hwnd] {
      if (WindowRecord *edited = RecordOf(hwnd)) NotifyParent(*edited, CBN_EDITUPDATE);
      if (WindowRecord *edited = RecordOf(hwnd)) NotifyParent(*edited, CBN_EDITCHANGE);
    });
  }
  return combo;
}

// The index where CBS_SORT puts text: after every item that sorts before or
// equal to it, without case.
int SortedIndex(const QComboBox *combo, const QString &text) {
  // This relies on the items being in order already, since the scan stops at the first one that
  // sorts after the text. With Ant, bee, Cat, adding Bee passes Ant and bee and gives 2.
  int index = 0;
  while (index < combo->count() && combo->itemText(index).compare(text, Qt::CaseInsensitive) <= 0) ++index;
  return index;
}

// Searches from the item after start, wraps round, and looks at start itself last: with 4 items
// and start 2 the order is 3, 0, 1, 2. A negative start searches from 0 to the end. An empty list
// gives CB_ERR, as the loop does not run and the remainder by 0 is not reached.
int FindItem(const QComboBox *combo, int start, const QString &text, bool exact) {
  int count = combo->count();
  for (int step = 1; step <= count; ++step) {
    int index = (start + step) % count;
    if (start < 0) index = step - 1;
    QString item = combo->itemText(index);
    bool match = exact ? item.compare(text, Qt::CaseInsensitive) == 0 : item.startsWith(text, Qt::CaseInsensitive);
    if (match) return index;
  }
  return CB_ERR;
}

// size counts the closing 0, so a size of 5 takes at most 4 units of text. A negative size means
// no limit, and the buffer must then hold the whole text and the 0. Returns the units copied,
// without the 0.
LRESULT CopyOut(const QString &text, LPARAM buffer, qsizetype size) {
  if (!buffer) return CB_ERR;
  auto *out = reinterpret_cast<WCHAR *>(buffer);
  qsizetype count = size < 0 ? text.size() : std::min<qsizetype>(text.size(), size - 1);
  std::copy_n(reinterpret_cast<const char16_t *>(text.utf16()), count, out);
  out[count] = 0;
  return count;
}

// Answers the messages that the CComboBox methods send. True means the message was dealt with
// here; WM_SIZE and the focus messages return false after their work, leaving the rest to the
// caller. index and count are taken before the switch, so they describe the list as it was before
// a change.
bool ComboProc(WindowRecord &record, UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result) {
  QComboBox *combo = ComboOf(record);
  int count = combo->count();
  int index = static_cast<int>(static_cast<intptr_t>(wParam));
  bool inRange = index >= 0 && index < count;
  switch (message) {
    case WM_NULL:
    case WM_SIZE:
      // The template's height includes the list; the box itself is one line.
      if (combo->height() != combo->sizeHint().height()) combo->resize(combo->width(), combo->sizeHint().height());
      return message == WM_NULL;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      NotifyParent(record, message == WM_SETFOCUS ? CBN_SETFOCUS : CBN_KILLFOCUS);
      return false;
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
      QString text = ToQString(reinterpret_cast<LPCWSTR>(lParam));
      // CB_ADDSTRING ignores index. For CB_INSERTSTRING with 3 items, -1 gives 3, 1 gives 1, and 4
      // is refused just below.
      int at = message == CB_ADDSTRING ? ((record.style & CBS_SORT) ? SortedIndex(combo, text) : count)
                                       : (index < 0 || index > count ? count : index);
      if (message == CB_INSERTSTRING && index > count) {
        *result = CB_ERR;
        return true;
      }
      combo->insertItem(at, text, QVariant::fromValue<qulonglong>(0));
      *result = at;
      return true;
    }
    case CB_DELETESTRING:
      if (!inRange) {
        *result = CB_ERR;
        return true;
      }
      // The answer is read from the combo box again because count still includes the removed item.
      combo->removeItem(index);
      *result = combo->count();
      return true;
    case CB_RESETCONTENT:
      combo->clear();
      if (combo->lineEdit()) combo->lineEdit()->clear();
      return true;
    case CB_GETCOUNT:
      *result = count;
      return true;
    case CB_GETCURSEL:
      *result = combo->currentIndex();
      return true;
    case CB_SETCURSEL:
      combo->setCurrentIndex(inRange ? index : -1);
      *result = inRange ? index : CB_ERR;
      return true;
    case CB_GETLBTEXT:
      *result = inRange ? CopyOut(combo->itemText(index), lParam, -1) : CB_ERR;
      return true;
    case CB_GETLBTEXTLEN:
      *result = inRange ? combo->itemText(index).size() : CB_ERR;
      return true;
    case CB_GETITEMDATA:
      *result = inRange ? static_cast<LRESULT>(combo->itemData(index).toULongLong()) : CB_ERR;
      return true;
    case CB_SETITEMDATA:
      if (inRange) combo->setItemData(index, QVariant::fromValue<qulonglong>(static_cast<qulonglong>(lParam)));
      *result = inRange ? 0 : CB_ERR;
      return true;
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
      *result = FindItem(combo, index, ToQString(reinterpret_cast<LPCWSTR>(lParam)), message == CB_FINDSTRINGEXACT);
      return true;
    case CB_SELECTSTRING: {
      int found = FindItem(combo, index, ToQString(reinterpret_cast<LPCWSTR>(lParam)), false);
      // The selection stays as it was when nothing matches.
      if (found != CB_ERR) combo->setCurrentIndex(found);
      *result = found;
      return true;
    }
    case CB_SHOWDROPDOWN:
      if (wParam) {
        combo->showPopup();
      } else {
        combo->hidePopup();
      }
      *result = TRUE;
      return true;
    case CB_GETDROPPEDSTATE:
      *result = combo->view()->isVisible();
      return true;
    case CB_LIMITTEXT:
      // 0 lifts the limit to 32767, which is QLineEdit's own default.
      if (combo->lineEdit()) combo->lineEdit()->setMaxLength(wParam ? static_cast<int>(wParam) : 32767);
      *result = combo->lineEdit() ? TRUE : FALSE;
      return true;
    case CB_GETEDITSEL: {
      QLineEdit *field = combo->lineEdit();
      // Without selected text both ends are the cursor position. The start goes in the low word
      // and the end in the high word, so 2 to 5 gives 0x00050002.
      int start = field ? (field->hasSelectedText() ? field->selectionStart() : field->cursorPosition()) : 0;
      int end = field ? (field->hasSelectedText() ? field->selectionEnd() : field->cursorPosition()) : 0;
      *result = MAKELPARAM(static_cast<uint32_t>(start), static_cast<uint32_t>(end));
      return true;
    }
    case CB_SETEDITSEL:
      if (QLineEdit *field = combo->lineEdit()) {
        // The words are read as signed so that -1 survives the packing: 0xFFFF becomes -1 again.
        // Start 0 with end -1 over 8 characters selects 8 - 0, the whole text; a negative start
        // removes the selection.
        int start = static_cast<int16_t>(LOWORD(lParam));
        int end = static_cast<int16_t>(HIWORD(lParam));
        int length = static_cast<int>(field->text().size());
        if (start < 0) {
          field->deselect();
        } else {
          field->setSelection(start, (end < 0 ? length : end) - start);
        }
      }
      *result = combo->lineEdit() ? TRUE : CB_ERR;
      return true;
    case WM_SETTEXT:
      // The text is kept in the record even for a box without a field, which then answers CB_ERR.
      record.text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
      if (combo->lineEdit()) combo->lineEdit()->setText(ToQString(record.text));
      *result = combo->lineEdit() ? TRUE : CB_ERR;
      return true;
    case WM_GETTEXT:
      *result = CopyOut(combo->currentText(), lParam, static_cast<qsizetype>(wParam));
      if (!wParam) *result = 0;
      return true;
    case WM_GETTEXTLENGTH:
      *result = combo->currentText().size();
      return true;
  }
  return false;
}

// Adds the state to the line, such as sel=1 items=[Red|Green]; sel=-1 means that nothing is
// selected.
void DescribeCombo(const WindowRecord &record, std::string &line) {
  QComboBox *combo = ComboOf(record);
  line += " sel=" + std::to_string(combo->currentIndex()) + " items=[";
  for (int i = 0; i < combo->count(); ++i) {
    if (i) line += "|";
    line += combo->itemText(i).toStdString();
  }
  line += "]";
}

const WindowClass kComboClass = {u"COMBOBOX", CreateCombo, ComboProc, [] { return static_cast<CWnd *>(new CComboBox); },
                                 false, DescribeCombo};

}  // namespace

const WindowClass *ComboBoxWindowClass() {
  return &kComboClass;
}

}  // namespace ui

// Plays the user's choice: setCurrentIndex alone would not tell the parent, so activated is
// emitted by hand and reaches the lambda in CreateCombo, even if the item was already chosen. A
// null window, another window class, a disabled box or an index out of range is ignored.
void ui::test::ChooseComboItem(CWnd *window, int index) {
  WindowRecord *record = window ? RecordOf(window->m_hWnd) : nullptr;
  if (!record || record->windowClass != ComboBoxWindowClass() || !window->IsWindowEnabled()) return;
  QComboBox *combo = ComboOf(*record);
  if (index < 0 || index >= combo->count()) return;
  combo->setCurrentIndex(index);
  emit combo->activated(index);
}

BOOL CComboBox::Create(DWORD style, const RECT &rect, CWnd *parent, UINT id) {
  return CWnd::Create(u"COMBOBOX", nullptr, style, rect, parent, id);
}

int CComboBox::AddString(LPCWSTR text) {
  return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text ? text : u"")));
}

int CComboBox::InsertString(int index, LPCWSTR text) {
  return static_cast<int>(SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(static_cast<intptr_t>(index)),
                                      reinterpret_cast<LPARAM>(text ? text : u"")));
}

int CComboBox::DeleteString(UINT index) {
  return static_cast<int>(SendMessage(CB_DELETESTRING, index));
}

void CComboBox::ResetContent() {
  SendMessage(CB_RESETCONTENT);
}

int CComboBox::GetCount() const {
  return static_cast<int>(SendMessage(CB_GETCOUNT));
}

int CComboBox::GetCurSel() const {
  return static_cast<int>(SendMessage(CB_GETCURSEL));
}

int CComboBox::SetCurSel(int index) {
  return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(static_cast<intptr_t>(index))));
}

int CComboBox::GetLBText(int index, LPWSTR buffer) const {
  return static_cast<int>(SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer)));
}

// Asks for the length first because the copy itself has no limit. A bad index gives a negative
// length and leaves the text empty rather than stale.
void CComboBox::GetLBText(int index, CString &text) const {
  int length = GetLBTextLen(index);
  if (length < 0) {
    text.Empty();
    return;
  }
  GetLBText(index, text.GetBufferSetLength(length));
  text.ReleaseBuffer(length);
}

int CComboBox::GetLBTextLen(int index) const {
  return static_cast<int>(SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(index)));
}

DWORD_PTR CComboBox::GetItemData(int index) const {
  return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index)));
}

int CComboBox::SetItemData(int index, DWORD_PTR data) {
  return static_cast<int>(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
}

// start is the item before the first one looked at, so -1 searches from the top.
int CComboBox::FindString(int start, LPCWSTR prefix) const {
  return static_cast<int>(SendMessage(CB_FINDSTRING, static_cast<WPARAM>(static_cast<intptr_t>(start)),
                                      reinterpret_cast<LPARAM>(prefix ? prefix : u"")));
}

int CComboBox::FindStringExact(int start, LPCWSTR text) const {
  return static_cast<int>(SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(static_cast<intptr_t>(start)),
                                      reinterpret_cast<LPARAM>(text ? text : u"")));
}

int CComboBox::SelectString(int start, LPCWSTR prefix) {
  return static_cast<int>(SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(static_cast<intptr_t>(start)),
                                      reinterpret_cast<LPARAM>(prefix ? prefix : u"")));
}

void CComboBox::ShowDropDown(BOOL show) {
  SendMessage(CB_SHOWDROPDOWN, show);
}

BOOL CComboBox::GetDroppedState() const {
  return static_cast<BOOL>(SendMessage(CB_GETDROPPEDSTATE));
}

BOOL CComboBox::LimitText(int max) {
  return static_cast<BOOL>(SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(max)));
}

DWORD CComboBox::GetEditSel() const {
  return static_cast<DWORD>(SendMessage(CB_GETEDITSEL));
}

// Both positions share one value, 16 bits each, and ComboProc reads them as signed, so 32767 is
// the largest that arrives intact.
BOOL CComboBox::SetEditSel(int start, int end) {
  return static_cast<BOOL>(SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(static_cast<uint32_t>(start), static_cast<uint32_t>(end))));
}
