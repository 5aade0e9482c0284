/*
 * Supplies the built-in character filters and selects them by number. Most of them pass a test for
 * one character to KeepOnly, which rebuilds the text from the accepted characters and reports
 * whether it dropped any. ShareName also looks at the selection in the edit control, and
 * LocalHostName only judges the text without changing it.
 */
#include "app/fields/edit_text_filters.h"

#include <string_view>

#include "platform/ui/ui_controls.h"

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool IsHex(char16_t c) { return IsDigit(c) || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f'); }
bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f'; }

// Keeps the characters keep accepts; true when it removed none.
template <typename Keep>
bool KeepOnly(CString *text, Keep keep) {
  std::u16string kept;
  // The test sees single UTF-16 units, so a character outside the basic plane arrives as two
  // surrogates, and the ASCII filter drops both.
  for (char16_t c : text->Str()) {
    if (keep(c)) kept.push_back(c);
  }
  // This must be worked out before the next statement moves kept away and replaces the text it is
  // compared with.
  const bool removedNone = kept.size() == text->Str().size();
  *text = CString(std::move(kept));
  return removedNone;
}

bool In(std::u16string_view set, char16_t c) { return set.find(c) != std::u16string_view::npos; }

// Control characters are below 0x80 too and pass.
bool ASCII(CString *text, void *) { return KeepOnly(text, [](char16_t c) { return c < 0x80; }); }
bool HostName(CString *text, void *) {
  return KeepOnly(text, [](char16_t c) { return IsLetter(c) || IsDigit(c) || c == u'.' || c == u'-'; });
}
bool Hex(CString *text, void *) { return KeepOnly(text, IsHex); }
bool MACAddress(CString *text, void *) {
  return KeepOnly(text, [](char16_t c) { return IsHex(c) || c == u':' || c == u'-'; });
}
bool Decimal(CString *text, void *) { return KeepOnly(text, IsDigit); }
// Only the characters are tested, not the form: "1.2.3.4.5" passes unchanged.
bool IPv4Address(CString *text, void *) {
  return KeepOnly(text, [](char16_t c) { return IsDigit(c) || c == u'.'; });
}
bool IPv6Address(CString *text, void *) {
  return KeepOnly(text, [](char16_t c) { return IsHex(c) || In(u":;<=>?@[]%/", c); });
}
bool PortList(CString *text, void *) {
  return KeepOnly(text, [](char16_t c) { return IsDigit(c) || c == u',' || c == u'-' || IsSpace(c); });
}
bool ShareName(CString *text, void *context) {
  auto *field = static_cast<CEdit *>(context);
  if (!field) return true;
  int start = 0, end = 0;
  field->GetSel(start, end);
  // Typed text arrives as a single character, so its place in the name has to come from the
  // field's selection: a '.' typed at position 0 is refused, at position 3 it is kept.
  const bool atStart = start == 0;
  return KeepOnly(text, [atStart](char16_t c) { return c != u'/' && c != u':' && !(atStart && c == u'.'); });
}
bool LocalHostName(CString *text, void *) {
  // The suffix is removed from a copy only. "printer.local" is checked as "printer" and passes,
  // while "a.b" fails on the dot.
  CString name = *text;
  name.Replace(u".local", u"");
  for (char16_t c : name.Str()) {
    if (!IsLetter(c) && !IsDigit(c) && c != u'-') return false;
  }
  return true;
}

}  // namespace

EditTextFilter BuiltInFilter(int32_t number) {
  switch (number) {
    case kFilterASCII: return ASCII;
    case kFilterHostName: return HostName;
    case kFilterHex: return Hex;
    case kFilterMACAddress: return MACAddress;
    case kFilterDecimal: return Decimal;
    case kFilterIPv4Address: return IPv4Address;
    case kFilterIPv6Address: return IPv6Address;
    case kFilterPortList: return PortList;
    case kFilterShareName: return ShareName;
    case kFilterLocalHostName: return LocalHostName;
  }
  // FilteredEditText treats a null filter as one that accepts everything.
  return nullptr;
}
