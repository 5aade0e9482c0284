/*
 * Rewrites the field's text as two-character groups with one kind of separator after each key,
 * paste or set text the inherited handlers have dealt with. Backspace and separator keys are
 * examined before the base class sees them, and may be used up there or change the text first. The
 * rewrite goes through SetTextUnfiltered, so the filter and the limit act on what comes in, not on
 * the regrouped text.
 */
#include "app/fields/mac_address_edit.h"

BEGIN_MESSAGE_MAP(MACAddressEdit, FilteredEditText)
ON_WM_CHAR()
ON_MESSAGE(WM_PASTE, OnPaste)
ON_MESSAGE(WM_SETTEXT, OnSetText)
END_MESSAGE_MAP()

namespace {

constexpr int kGroupsBetweenSeparators = 5;
constexpr int kGroupLength = 2;

bool IsSeparator(WCHAR c) {
  return c == u':' || c == u'-' || c == u' ';
}

}  // namespace

MACAddressEdit::MACAddressEdit() {
  lengthLimit = kMACAddressTextLength;
  SetFilter(kFilterMACAddress);
}

void MACAddressEdit::OnChar(UINT c, UINT repeat, UINT flags) {
  const auto typed = static_cast<WCHAR>(c);
  bool passOn = true;
  if (typed == u'\b') {
    passOn = !RemoveGroupBeforeSeparator();
  } else if (IsSeparator(typed)) {
    // Must run before separator_ changes, because it compares the key with the separator in use:
    // '-' typed after "aa:" is not inserted, yet Reformat then turns the text into "aa-".
    passOn = PadBeforeSeparator(typed);
    if (typed != separator_) separator_ = typed;
  }
  if (passOn) FilteredEditText::OnChar(c, repeat, flags);
  Reformat();
}

LRESULT MACAddressEdit::OnPaste(WPARAM wParam, LPARAM lParam) {
  const LRESULT result = FilteredEditText::OnPaste(wParam, lParam);
  Reformat();
  return result;
}

LRESULT MACAddressEdit::OnSetText(WPARAM wParam, LPARAM lParam) {
  const LRESULT result = FilteredEditText::OnSetText(wParam, lParam);
  Reformat();
  return result;
}

bool MACAddressEdit::RemoveGroupBeforeSeparator() {
  int start = 0, end = 0;
  GetSel(start, end);
  CString text;
  GetWindowText(text);
  // With "aa:bb" and the caret at 3, plain backspace would delete only the ':' and Reformat would
  // put it back. Here "aa:" goes as a whole, leaving "bb" with the caret at 0.
  if (start != end || start == 0 || !IsSeparator(text[start - 1])) return false;
  // The separator and the group it closes: what the user typed before it,
  // with any '0' put in front of a single digit.
  int groupStart = start - 1;
  while (groupStart > 0 && !IsSeparator(text[groupStart - 1])) --groupStart;
  text.Delete(groupStart, start - groupStart);
  SetTextUnfiltered(text);
  SetSel(groupStart, groupStart);
  return true;
}

bool MACAddressEdit::PadBeforeSeparator(WCHAR typed) {
  int start = 0, end = 0;
  GetSel(start, end);
  CString text;
  GetWindowText(text);
  const bool afterSeparator = start > 0 && IsSeparator(text[start - 1]);
  // True when the character before the caret is alone in its group, so that "1" becomes "01"
  // before the separator key is passed on.
  const bool afterLoneCharacter = start > 0 && !afterSeparator &&
                                  (start == 1 || IsSeparator(text[start - 2])) &&
                                  (start == text.GetLength() || IsSeparator(text[start]));
  if (afterLoneCharacter) {
    text.Insert(start - 1, u'0');
    SetTextUnfiltered(text);
    SetSel(start + 1, start + 1);
    return true;
  }
  if (afterSeparator) {
    if (typed != separator_) return false;
    // The separator typed again right after itself stands for a zero group: "aa:" becomes "aa:00",
    // and the key then adds the next ':'.
    text.Insert(start, u"00");
    SetTextUnfiltered(text);
    SetSel(start + 2, start + 2);
  }
  return true;
}

void MACAddressEdit::Reformat() {
  CString text;
  GetWindowText(text);
  int start = 0, end = 0;
  GetSel(start, end);
  // A separator the user typed last stays, so that the next group follows
  // it; otherwise separators go only between two characters.
  const bool endsWithSeparator = !text.IsEmpty() && IsSeparator(text[text.GetLength() - 1]);
  const int removed = text.Remove(u':') + text.Remove(u'-') + text.Remove(u' ');
  const bool wholeGroups = !text.IsEmpty() && text.GetLength() % kGroupLength == 0;
  int inserted = 0;
  // The step is one more than a group because the text has just grown by a separator: "aabbcc"
  // gets one at 2, then at 5, giving "aa:bb:cc", and the loop ends at 8.
  for (int at = kGroupLength; inserted < kGroupsBetweenSeparators && at < text.GetLength();
       at += kGroupLength + 1) {
    text.Insert(at, separator_);
    ++inserted;
  }
  if (endsWithSeparator && wholeGroups && inserted < kGroupsBetweenSeparators) {
    text += separator_;
    ++inserted;
  }
  SetTextUnfiltered(text);
  const int shift = inserted - removed;
  // The caret moves by the separators gained or lost in the whole text: 'b' typed after "aa" gives
  // "aab", then "aa:b", and the caret goes from 3 to 4.
  SetSel(std::max(start + shift, 0), std::max(end + shift, 0));
}
