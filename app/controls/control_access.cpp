/*
 * Finds a child control by id on each call and acts on it through window calls or messages,
 * keeping no state between calls. The integer and UTF-8 functions are conversions layered over the
 * control's CString text. The moving functions read positions through ControlRectInParent, whose
 * coordinates are the ones SetWindowPos expects for a child window, so a position can be adjusted
 * and written straight back.
 */
#include "app/controls/control_access.h"

#include "app/controls/text_measure.h"
#include "app/strings/string_converters.h"

namespace {

// Stops at the first character that is not a digit: "12 ms" gives 12, and "abc" gives 0.
int32_t LeadingDecimal(const CString &text) {
  const std::u16string &s = text.Str();
  size_t i = 0;
  while (i < s.size() && (s[i] == u' ' || s[i] == u'\t' || s[i] == u'\n' || s[i] == u'\r')) ++i;
  bool negative = false;
  // Either sign is consumed, but only a minus sets the flag.
  if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) negative = s[i++] == u'-';
  int64_t value = 0;
  for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
    value = value * 10 + (s[i] - u'0');
    // The cap is 2147483648, one above INT32_MAX, so that a negative number can still reach
    // INT32_MIN: "-99999999999" gives -2147483648, while "99999999999" is cut to 2147483647 below.
    // Capping at each digit also keeps the 64-bit value from overflowing on long input.
    if (value > INT32_MAX) value = static_cast<int64_t>(INT32_MAX) + 1;  // clamps; keeps reading the digits
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  return static_cast<int32_t>(value);
}

}  // namespace

RECT ControlRectInParent(CWnd *control) {
  RECT rect{};
  control->GetWindowRect(&rect);
  // GetWindowRect gives screen coordinates; without a parent the rectangle stays in them.
  if (CWnd *parent = control->GetParent()) parent->ScreenToClient(&rect);
  return rect;
}

void GetControlText(CWnd *parent, UINT id, CString *out) {
  if (CWnd *control = parent->GetDlgItem(id)) control->GetWindowText(*out);
}

void SetControlText(CWnd *parent, UINT id, const CString &text) {
  if (CWnd *control = parent->GetDlgItem(id)) control->SetWindowText(text);
}

int32_t GetControlInt(CWnd *parent, UINT id) {
  CWnd *control = parent->GetDlgItem(id);
  if (!control) return 0;
  CString text;
  control->GetWindowText(text);
  return LeadingDecimal(text);
}

void SetControlInt(CWnd *parent, UINT id, int32_t value) {
  CString text;
  text.Format(u"%d", value);
  SetControlText(parent, id, text);
}

void GetControlTextUTF8(CWnd *parent, UINT id, std::string *out) {
  out->clear();
  CWnd *control = parent->GetDlgItem(id);
  if (!control) return;
  CString text;
  control->GetWindowText(text);
  // Clears whatever a failed conversion may have left, so failure reads as empty text.
  if (CStringToStdString(text, out) != 0) out->clear();
}

void SetControlTextUTF8(CWnd *parent, UINT id, const std::string &text) {
  CString wide;
  // Text that does not convert leaves the control's present text in place.
  if (StdStringToCString(text, &wide) == 0) SetControlText(parent, id, wide);
}

bool IsControlEnabled(CWnd *parent, UINT id) {
  CWnd *control = parent->GetDlgItem(id);
  return control && control->IsWindowEnabled();
}

void EnableControl(CWnd *parent, UINT id, bool enable) {
  if (CWnd *control = parent->GetDlgItem(id)) control->EnableWindow(enable);
}

bool IsControlVisible(CWnd *parent, UINT id) {
  CWnd *control = parent->GetDlgItem(id);
  return control && control->IsWindowVisible();
}

void ShowControl(CWnd *parent, UINT id, bool show) {
  if (CWnd *control = parent->GetDlgItem(id)) control->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void SetControlFont(CWnd *parent, UINT id, CFont *font, bool redraw) {
  if (CWnd *control = parent->GetDlgItem(id)) {
    // A null font makes the control draw with the system font.
    control->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? static_cast<HFONT>(*font) : nullptr), redraw);
  }
}

void SetControlIcon(CWnd *parent, UINT id, UINT iconId) {
  CWnd *control = parent->GetDlgItem(id);
  if (!control) return;
  if (HICON icon = LoadIconResource(iconId)) control->SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(icon));
}

void GetControlRect(CWnd *parent, UINT id, RECT *out) {
  if (CWnd *control = parent->GetDlgItem(id)) control->GetWindowRect(out);
}

int GetCheckState(CWnd *parent, UINT id) {
  CWnd *control = parent->GetDlgItem(id);
  return control ? static_cast<int>(control->SendMessage(BM_GETCHECK)) : 0;
}

void SetCheckState(CWnd *parent, UINT id, int state) {
  if (CWnd *control = parent->GetDlgItem(id)) control->SendMessage(BM_SETCHECK, static_cast<WPARAM>(state));
}

void FocusControl(CWnd *parent, UINT id) {
  if (CWnd *control = parent->GetDlgItem(id)) {
    // Unlike a plain SetFocus, this message also lets the dialog update its default button. TRUE
    // says that wParam is a window handle.
    parent->SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control->m_hWnd), TRUE);
  }
}

void OffsetControl(CWnd *parent, UINT id, int dx, int dy) {
  CWnd *control = parent->GetDlgItem(id);
  if (!control) return;
  control->Invalidate();
  RECT rect = ControlRectInParent(control);
  // SWP_NOSIZE makes the two zero sizes ignored.
  control->SetWindowPos(nullptr, rect.left + dx, rect.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void MoveControlTo(CWnd *parent, UINT id, int left, int top) {
  CWnd *control = parent->GetDlgItem(id);
  if (!control) return;
  control->Invalidate();
  RECT rect = ControlRectInParent(control);
  // The coordinates are tested separately: a control at (10, 20) moved to (-1, 40) ends at (10,
  // 40).
  control->SetWindowPos(nullptr, left < 0 ? rect.left : left, top < 0 ? rect.top : top, 0, 0,
                        SWP_NOSIZE | SWP_NOZORDER);
}

void FitButtonToText(CWnd *parent, UINT id, bool anchorLeft) {
  CWnd *control = parent->GetDlgItem(id);
  if (!control) return;
  CString text;
  control->GetWindowText(text);
  RECT rect = ControlRectInParent(control);
  // Text 60 pixels wide gives a width of 80. A control from 100 to 150 then becomes 100 to 180
  // with anchorLeft, or 70 to 150 without it.
  const int width = GetTextPixelWidth(control, text, 0) + kButtonTextMargin;
  const int left = anchorLeft ? rect.left : rect.right - width;
  control->SetWindowPos(nullptr, left, rect.top, width, rect.bottom - rect.top, SWP_NOZORDER);
  control->Invalidate();
}
