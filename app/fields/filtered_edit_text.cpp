/*
 * An edit control that checks text against a filter and a length limit as it arrives. Typing,
 * pasting and setting text each have a message handler, and all three call Filter before they look
 * at the limit. For typing and pasting, the room left is measured on the text without the
 * selection, since the selection is about to be replaced. The limit counts UTF-8 bytes or UTF-16
 * units, depending on limitInBytes, and a negative limit means none.
 */
#include "app/fields/filtered_edit_text.h"

#include <algorithm>

#include "app/controls/clipboard_text.h"
#include "app/strings/string_converters.h"

BEGIN_MESSAGE_MAP(FilteredEditText, CEdit)
  ON_WM_CHAR()
  ON_MESSAGE(WM_PASTE, OnPaste)
  ON_MESSAGE(WM_SETTEXT, OnSetText)
END_MESSAGE_MAP()

namespace {

constexpr UINT kWarningBeep = 0x30;  // MB_ICONWARNING

bool IsControlCharacter(UINT c) { return c < 0x20 || c == 0x7F; }

}  // namespace

// Counts the UTF-8 bytes without converting. A surrogate pair takes 4 bytes and uses up two units;
// a lone surrogate counts 3, the size of the replacement character U+FFFD.
int32_t UTF8Length(const CString &text) {
  int32_t bytes = 0;
  const std::u16string &s = text.Str();
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c < 0x80) {
      bytes += 1;
    } else if (c < 0x800) {
      bytes += 2;
    } else if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      bytes += 4;
      ++i;
    } else {
      bytes += 3;
    }
  }
  return bytes;
}

void FilteredEditText::SetFilter(int32_t builtInFilter, void *context) { SetFilter(BuiltInFilter(builtInFilter), context); }

void FilteredEditText::SetFilter(EditTextFilter filter, void *context) {
  filter_ = filter;
  filterContext_ = context;
}

bool FilteredEditText::Filter(CString *text) { return !filter_ || filter_(text, filterContext_); }

bool FilteredEditText::CutToLimit(CString *text, int32_t extra) const {
  if (lengthLimit < 0) return false;
  // extra is the length that stays in the field: limit 10 with 7 kept leaves room for 3. The floor
  // of 0 matters when the field is already over its limit, as a negative room would become huge in
  // the cast to size_t.
  const int32_t room = std::max(lengthLimit - extra, 0);
  if (limitInBytes) return LimitUTF8Length(text, static_cast<size_t>(room)) > 0;
  if (text->GetLength() <= room) return false;
  *text = text->Left(room);
  return true;
}

CString FilteredEditText::TextWithoutSelection(int *selectionStart) const {
  CString text;
  GetWindowText(text);
  int start = 0, end = 0;
  GetSel(start, end);
  text.Delete(start, end - start);
  *selectionStart = start;
  return text;
}

void FilteredEditText::SetTextUnfiltered(const CString &text) {
  // Going straight to the default procedure keeps OnSetText from running again on text that has
  // already been handled.
  CEdit::DefWindowProc(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.GetString()));
}

void FilteredEditText::OnChar(UINT c, UINT repeat, UINT flags) {
  // Control characters such as backspace are left to the edit control, which acts on them instead
  // of inserting them.
  if ((GetStyle() & ES_READONLY) || !IsWindowEnabled() || IsControlCharacter(c)) {
    Default();
    return;
  }
  CString typed(static_cast<WCHAR>(c));
  if (!Filter(&typed)) {
    MessageBeep(kWarningBeep);
    return;
  }
  if (lengthLimit < 0) {
    Default();
    return;
  }
  int start = 0;
  CString text = TextWithoutSelection(&start);
  if (limitInBytes) {
    // Only the repeats that fit are typed.
    UINT fitting = 0;
    // Each round adds one more copy and measures the result. With limit 10, 8 bytes kept, a 2-byte
    // character and repeat 3, the first copy reaches 10 and the second 12, so one is typed. A
    // repeat of 0 is tried once.
    while (fitting < std::max(repeat, 1u)) {
      text.Insert(start, static_cast<WCHAR>(c));
      if (UTF8Length(text) > lengthLimit) break;
      ++fitting;
    }
    if (fitting == 0) {
      MessageBeep(kWarningBeep);
      return;
    }
    // WM_CHAR carries the repeat count in the low word of lParam and the flags in the high word.
    DefWindowProc(WM_CHAR, c, MAKELPARAM(fitting, flags));
    return;
  }
  if (text.GetLength() + 1 > lengthLimit) {
    MessageBeep(kWarningBeep);
    return;
  }
  Default();
}

LRESULT FilteredEditText::OnPaste(WPARAM, LPARAM) {
  CString pasted;
  if (GetClipboardText(&pasted) != 0 || (GetStyle() & ES_READONLY)) return 0;
  // A single-line field takes only the first line of the clipboard text, and the cut comes before
  // filtering so that later lines cannot cause an objection.
  if (!(GetStyle() & ES_MULTILINE)) {
    const int lineEnd = pasted.FindOneOf(u"\r\n");
    if (lineEnd >= 0) pasted = pasted.Left(lineEnd);
  }
  const bool filtered = !Filter(&pasted);
  if (filtered && rejectFiltered) {
    MessageBeep(kWarningBeep);
    return 0;
  }
  int start = 0;
  CString text = TextWithoutSelection(&start);
  // Only the pasted part is shortened; the text already in the field keeps its length.
  const bool cut = CutToLimit(&pasted, limitInBytes ? UTF8Length(text) : text.GetLength());
  text.Insert(start, pasted);
  SetTextUnfiltered(text);
  // Replacing the whole text loses the caret position, so it is put back right after the pasted
  // part.
  SetSel(start + pasted.GetLength(), start + pasted.GetLength());
  if (filtered || cut) MessageBeep(kWarningBeep);
  return 0;
}

LRESULT FilteredEditText::OnSetText(WPARAM, LPARAM lParam) {
  const LRESULT result = Default();
  const CString given(reinterpret_cast<LPCWSTR>(lParam));
  CString text = given;
  const bool objected = !Filter(&text);
  if (objected && rejectFiltered) text = given;
  // The new text replaces the old one entirely, so nothing is taken off the limit.
  const bool cut = CutToLimit(&text, 0);
  if (cut) SetTextUnfiltered(text);
  if (objected || cut) MessageBeep(kWarningBeep);
  return result;
}
