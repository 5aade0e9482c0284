/*
 * Fills a format in one of two ways: a text holding "%1!" is parsed into numbered inserts, and any
 * other goes to CString::FormatV. For a positional text the forms are first gathered by number,
 * then the arguments are read in number order to make one value each, and last the values are put
 * where the inserts stand. Reading and placing are separate because a va_list only moves forward,
 * and each step needs the type of the argument it passes.
 */
#include "app/strings/format_localized.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// The largest insert number; it also bounds the digit loop of ParseInserts.
constexpr int kLastInsert = 99;

enum class ArgumentKind { kText, kUTF8Text, kInt, kInt64, kSize, kDouble, kPointer, kUnknown };

struct Insert {
  size_t begin = 0, end = 0;  // of the whole insert in the format
  int number = 0;             // 0: "%%"
  std::u16string form;        // printf form without '%', "s" by default
};

bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

// The kind of argument a printf form takes; kUnknown when it is not one this
// engine reads ('*' widths included).
ArgumentKind KindOf(const std::u16string &form) {
  // The parts are consumed in printf order: flags, width, precision, size, type. For "-08.3f" that
  // is '-' and '0', then 8, then 3, no size, and 'f', which gives kDouble.
  size_t i = 0;
  while (i < form.size() && std::u16string_view(u"-+ #0").find(form[i]) != std::u16string_view::npos) ++i;
  while (i < form.size() && IsDigit(form[i])) ++i;
  if (i < form.size() && form[i] == u'.') {
    ++i;
    while (i < form.size() && IsDigit(form[i])) ++i;
  }
  std::u16string size;
  // Gathers a run of these characters in whatever order; only the exact sizes compared below are
  // accepted, so "hzd" ends as kUnknown.
  while (i < form.size() && std::u16string_view(u"hlzI64").find(form[i]) != std::u16string_view::npos) {
    size += form[i++];
  }
  // Just the type letter may be left: an empty form, or one with text after the letter, is
  // unknown.
  if (i + 1 != form.size()) return ArgumentKind::kUnknown;
  const char16_t type = form[i];
  switch (type) {
    case u's':
      return size == u"h"                     ? ArgumentKind::kUTF8Text
             : (size.empty() || size == u"l") ? ArgumentKind::kText
                                              : ArgumentKind::kUnknown;
    case u'S': return size.empty() ? ArgumentKind::kUTF8Text : ArgumentKind::kUnknown;
    case u'c':
    case u'd':
    case u'i':
    case u'u':
    case u'x':
    case u'X':
    case u'o':
      // Shorter integers are promoted to int when passed through "...", so they are read as int
      // too.
      if (size.empty() || size == u"h" || size == u"hh") return ArgumentKind::kInt;
      if (size == u"l" || size == u"ll" || size == u"I64") return ArgumentKind::kInt64;
      if (size == u"z") return ArgumentKind::kSize;
      return ArgumentKind::kUnknown;
    case u'e':
    case u'E':
    case u'f':
    case u'g':
    case u'G': return size.empty() ? ArgumentKind::kDouble : ArgumentKind::kUnknown;
    case u'p': return size.empty() ? ArgumentKind::kPointer : ArgumentKind::kUnknown;
    default: return ArgumentKind::kUnknown;
  }
}

std::vector<Insert> ParseInserts(const std::u16string &format) {
  std::vector<Insert> inserts;
  // Stops one short of the end, so a '%' as the last character stays ordinary text.
  for (size_t i = 0; i + 1 < format.size(); ++i) {
    if (format[i] != u'%') continue;
    if (format[i + 1] == u'%') {
      inserts.push_back({i, i + 2, 0, {}});
      ++i;
      continue;
    }
    size_t j = i + 1;
    int number = 0;
    // Leaving the loop once number passes kLastInsert keeps it from overflowing: "%12345" stops at
    // 123 and is rejected below.
    while (j < format.size() && IsDigit(format[j]) && number <= kLastInsert)
      number = number * 10 + (format[j++] - u'0');
    if (number < 1 || number > kLastInsert) continue;
    Insert insert{i, j, number, u"s"};
    // Without a closing '!' the form stays "s" and the '!' is left in the text.
    if (j < format.size() && format[j] == u'!') {
      const size_t close = format.find(u'!', j + 1);
      if (close != std::u16string::npos) {
        insert.form = format.substr(j + 1, close - j - 1);
        insert.end = close + 1;
      }
    }
    inserts.push_back(insert);
    // The loop's ++i then lands just after the insert: "%2!d!" at 0 has end 5, so i becomes 4 and
    // then 5.
    i = insert.end - 1;
  }
  return inserts;
}

std::u16string ErrorText(int number, const char *what) {
  char text[96];
  snprintf(text, sizeof text, "<<ERROR: insert %d %s>>", number, what);
  return Utf8ToUtf16(text);
}

std::u16string PrintDouble(const std::u16string &form, double value) {
  const std::string narrow = "%" + Utf16ToUtf8(form);
  // snprintf cuts a longer result to 511 characters.
  char text[512];
  snprintf(text, sizeof text, narrow.c_str(), value);  // form checked by KindOf
  return Utf8ToUtf16(text);
}

// Reads the argument of one insert and prints it.
std::u16string FormatArgument(const std::u16string &form, ArgumentKind kind, va_list &args) {
  // args is a reference, so each call goes on from the argument after the last one read.
  const std::u16string printf = u"%" + form;
  CString out;
  switch (kind) {
    case ArgumentKind::kText: out.Format(printf.c_str(), va_arg(args, LPCWSTR)); break;
    case ArgumentKind::kUTF8Text: out.Format(printf.c_str(), va_arg(args, const char *)); break;
    case ArgumentKind::kInt: out.Format(printf.c_str(), va_arg(args, int)); break;
    case ArgumentKind::kInt64: out.Format(printf.c_str(), va_arg(args, long long)); break;
    case ArgumentKind::kSize: out.Format(printf.c_str(), va_arg(args, size_t)); break;
    case ArgumentKind::kDouble: return PrintDouble(form, va_arg(args, double));
    case ArgumentKind::kPointer: out.Format(printf.c_str(), va_arg(args, void *)); break;
    case ArgumentKind::kUnknown: break;
  }
  return out.Str();
}

CString FormatPositional(const std::u16string &format, va_list args) {
  const std::vector<Insert> inserts = ParseInserts(format);
  std::map<int, std::u16string> forms;
  for (const Insert &insert : inserts) {
    // The map sorts the numbers for reading. A repeated number keeps its first form, so "%1!d!
    // %1!x!" prints both in decimal from one argument.
    if (insert.number) forms.emplace(insert.number, insert.form);
  }
  std::map<int, std::u16string> values;
  va_list reading;
  // Where va_list is an array type, a parameter of it is a pointer and would not bind to
  // FormatArgument's reference; a local copy does.
  va_copy(reading, args);
  int expected = 1;
  bool readable = true;
  for (const auto &[number, form] : forms) {
    const ArgumentKind kind = KindOf(form);
    // Numbers 1 and 3 meet expected values 1 and 2, so 3 and the numbers after it get the error
    // text.
    if (number != expected++) readable = false;  // the types of the arguments in the gap are unknown
    if (!readable) {
      values[number] = ErrorText(number, "follows a missing one");
    } else if (kind == ArgumentKind::kUnknown) {
      values[number] = ErrorText(number, "has a form that is not understood");
      // This argument was not read, so a later read would start at the wrong one.
      readable = false;
    } else {
      values[number] = FormatArgument(form, kind, reading);
    }
  }
  va_end(reading);
  std::u16string out;
  size_t at = 0;
  for (const Insert &insert : inserts) {
    out += format.substr(at, insert.begin - at);
    out += insert.number ? values[insert.number] : u"%";
    at = insert.end;
  }
  return CString(out + format.substr(at));
}

}  // namespace

CString FormatLocalizedV(LPCWSTR format, va_list args) {
  if (format == nullptr) return CString();
  const std::u16string text(format);
  if (text.find(u"%1!") != std::u16string::npos) return FormatPositional(text, args);
  CString out;
  out.FormatV(format, args);
  return out;
}

CString FormatLocalized(LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  CString out = FormatLocalizedV(format, args);
  va_end(args);
  return out;
}
