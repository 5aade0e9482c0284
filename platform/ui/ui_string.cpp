/*
 * Implements a UTF-16 string class over std::u16string, with QString doing the UTF-8 and
 * letter-case conversions. Formatting has its own printf engine, since the format is UTF-16 text:
 * FormatPrintf walks it, ParseConversion reads one conversion, and FormatOne fetches the argument
 * and renders it, leaving numbers to snprintf. Lengths and positions count UTF-16 units, so a
 * character outside the basic plane counts as two. Most methods accept null text as empty and
 * clamp counts or positions that are out of range.
 */
#include "platform/ui/ui_string.h"

#include <QString>
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "platform/res/res.h"

namespace {

const QString AsQString(const std::u16string &text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string FromQString(const QString &text) {
  return std::u16string(reinterpret_cast<const char16_t *>(text.utf16()), static_cast<size_t>(text.size()));
}

size_t Length(LPCWSTR text) {
  return text ? std::char_traits<char16_t>::length(text) : 0;
}

bool IsSpace(char16_t c) {
  // The range from tab to carriage return takes in line feed, vertical tab and form feed. A
  // no-break space does not count and survives trimming.
  return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// A va_list that can be passed on by reference.
struct Arguments {
  // FormatOne and FormatNumber advance this same list, so each conversion starts at the argument
  // after the last one used.
  va_list list;
};

// One printf conversion: "%[flags][width][.precision][size]type".
struct Conversion {
  std::string flags;
  int width = -1;  // -1 none
  int precision = -1;
  std::string size;  // "", "h", "l", "ll", "z", "I64"
  char16_t type = 0;
  bool widthFromArgs = false;
  bool precisionFromArgs = false;
};

// Parses after the '%'; false when it does not end in a conversion type.
bool ParseConversion(LPCWSTR &p, Conversion *c) {
  while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0') c->flags += static_cast<char>(*p++);
  if (*p == u'*') {
    c->widthFromArgs = true;
    ++p;
  } else if (*p >= u'0' && *p <= u'9') {
    c->width = 0;
    while (*p >= u'0' && *p <= u'9') c->width = c->width * 10 + (*p++ - u'0');
  }
  if (*p == u'.') {
    ++p;
    // A point without digits means precision 0, so "%.s" prints nothing, unlike "%s", where the
    // precision stays -1.
    c->precision = 0;
    if (*p == u'*') {
      c->precisionFromArgs = true;
      ++p;
    }
    while (*p >= u'0' && *p <= u'9') c->precision = c->precision * 10 + (*p++ - u'0');
  }
  if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
    // I64 is stored as "ll", so the formatting code needs no separate case for it.
    c->size = "ll";
    p += 3;
  } else if (p[0] == u'l' && p[1] == u'l') {
    c->size = "ll";
    p += 2;
  } else if (*p == u'h' || *p == u'l' || *p == u'z') {
    c->size = static_cast<char>(*p++);
  }
  // The text ended inside the conversion; p stays on the terminator, so the caller can copy what
  // was read.
  if (!*p) return false;
  c->type = *p++;
  return true;
}

// The width is a minimum and never cuts. With "ab", width 5 gives three spaces and then "ab",
// while the '-' flag puts the spaces after it.
std::u16string Pad(std::u16string text, const Conversion &c) {
  if (c.width < 0 || text.size() >= static_cast<size_t>(c.width)) return text;
  std::u16string fill(static_cast<size_t>(c.width) - text.size(), u' ');
  return c.flags.find('-') != std::string::npos ? text + fill : fill + text;
}

// Rebuilds a narrow format for snprintf from the parsed parts, with any '*' already replaced by
// its number: "%08lx" becomes "%08llx".
std::u16string FormatNumber(const Conversion &c, Arguments &args) {
  std::string spec = "%" + c.flags;
  if (c.width >= 0) spec += std::to_string(c.width);
  if (c.precision >= 0) spec += "." + std::to_string(c.precision);
  char buffer[128];
  bool isSigned = c.type == u'd' || c.type == u'i';
  // All of these sizes read a 64-bit argument, "l" included, so the caller must pass one that
  // wide.
  if (c.size == "ll" || c.size == "l" || c.size == "z") {
    spec += "ll";
    spec += static_cast<char>(c.type);
    if (isSigned) {
      long long value = c.size == "z" ? static_cast<long long>(va_arg(args.list, ptrdiff_t)) : va_arg(args.list, long long);
      snprintf(buffer, sizeof buffer, spec.c_str(), value);
    } else {
      unsigned long long value =
          c.size == "z" ? static_cast<unsigned long long>(va_arg(args.list, size_t)) : va_arg(args.list, unsigned long long);
      snprintf(buffer, sizeof buffer, spec.c_str(), value);
    }
  } else {
    spec += static_cast<char>(c.type);
    int value = va_arg(args.list, int);
    // A short arrives promoted to int, and the cast brings it back to 16 bits: 65535 prints as -1
    // with "%hd" and as 65535 with "%hu".
    if (c.size == "h") value = isSigned ? static_cast<int16_t>(value) : static_cast<uint16_t>(value);
    snprintf(buffer, sizeof buffer, spec.c_str(), value);
  }
  return Utf8ToUtf16(buffer);
}

std::u16string FormatOne(const Conversion &c, Arguments &args) {
  switch (c.type) {
    case u'd':
    case u'i':
    case u'u':
    case u'x':
    case u'X':
    case u'o':
      return FormatNumber(c, args);
    case u'c':
    case u'C':
      return Pad(std::u16string(1, static_cast<char16_t>(va_arg(args.list, int))), c);
    case u'p': {
      char buffer[32];
      snprintf(buffer, sizeof buffer, "%p", va_arg(args.list, void *));
      return Pad(Utf8ToUtf16(buffer), c);
    }
    case u's':
    case u'S': {
      // Plain %s takes UTF-16 text, while %S and %hs take UTF-8. An "l" forces UTF-16 even for %S.
      bool narrow = c.type == u'S' || c.size == "h";
      if (c.size == "l") narrow = false;
      std::u16string text;
      if (narrow) {
        const char *value = va_arg(args.list, const char *);
        text = value ? Utf8ToUtf16(value) : u"(null)";
      } else {
        LPCWSTR value = va_arg(args.list, LPCWSTR);
        text = value ? std::u16string(value) : u"(null)";
      }
      // Precision cuts the text before the width pads it: "%5.3s" with "abcdef" gives two spaces
      // and "abc". The argument has been read to its terminator by then, so it needs one even when
      // a precision is given.
      if (c.precision >= 0 && text.size() > static_cast<size_t>(c.precision)) text.resize(static_cast<size_t>(c.precision));
      return Pad(text, c);
    }
  }
  return {};
}

std::u16string FormatPrintf(LPCWSTR format, va_list list) {
  Arguments args;
  va_copy(args.list, list);
  std::u16string out;
  for (LPCWSTR p = format; p && *p;) {
    if (*p != u'%') {
      out += *p++;
      continue;
    }
    LPCWSTR start = p++;
    if (*p == u'%') {
      out += *p++;
      continue;
    }
    Conversion c;
    // Anything not understood is copied as written and uses up no argument, so "50%" at the end of
    // a text stays "50%". This list has to match the cases in FormatOne: a type found only here
    // would print nothing.
    if (!ParseConversion(p, &c) || std::u16string_view(u"diuxXocCpsS").find(c.type) == std::u16string_view::npos) {
      out.append(start, p);
      continue;
    }
    if (c.widthFromArgs) {
      // Arguments are taken in the order C sets: width, precision, then the value.
      c.width = va_arg(args.list, int);
      if (c.width < 0) {
        // A negative width from the arguments means left alignment, so -8 becomes the '-' flag
        // with width 8.
        c.flags += '-';
        c.width = -c.width;
      }
    }
    if (c.precisionFromArgs) c.precision = va_arg(args.list, int);
    out += FormatOne(c, args);
  }
  va_end(args.list);
  return out;
}


}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
  return FromQString(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  QByteArray bytes = QString::fromUtf16(utf16.data(), static_cast<qsizetype>(utf16.size())).toUtf8();
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

CString::CString(LPCWSTR text) : text_(text ? text : u"") {}
// Copies exactly that many units without looking for a terminator, so embedded nulls are kept. A
// negative length counts as 0.
CString::CString(LPCWSTR text, int32_t length) : text_(text, static_cast<size_t>(std::max(length, 0))) {}
CString::CString(const char *utf8) : text_(utf8 ? Utf8ToUtf16(utf8) : std::u16string()) {}
CString::CString(WCHAR c, int32_t repeat) : text_(static_cast<size_t>(std::max(repeat, 0)), c) {}

std::string CString::ToUtf8() const {
  return Utf16ToUtf8(text_);
}

// Only ever grows the string, filling the new part with nulls. The length stays at minLength until
// ReleaseBuffer sets the real one, and the pointer holds only until the string next changes.
LPWSTR CString::GetBuffer(int32_t minLength) {
  if (minLength > GetLength()) text_.resize(static_cast<size_t>(minLength));
  return text_.data();
}

LPWSTR CString::GetBufferSetLength(int32_t length) {
  text_.resize(static_cast<size_t>(std::max(length, 0)));
  return text_.data();
}

void CString::ReleaseBuffer(int32_t newLength) {
  // A negative length means up to the first null: after GetBuffer(10) and writing "hi" with its
  // terminator, the string is cut to 2.
  if (newLength < 0) newLength = static_cast<int32_t>(Length(text_.c_str()));
  text_.resize(static_cast<size_t>(newLength));
}

CString &CString::operator=(LPCWSTR text) {
  text_ = text ? text : u"";
  return *this;
}

CString &CString::operator=(const char *utf8) {
  text_ = utf8 ? Utf8ToUtf16(utf8) : std::u16string();
  return *this;
}

CString &CString::operator+=(const CString &other) {
  text_ += other.text_;
  return *this;
}

CString &CString::operator+=(LPCWSTR text) {
  if (text) text_ += text;
  return *this;
}

CString &CString::operator+=(WCHAR c) {
  text_ += c;
  return *this;
}

int32_t CString::Compare(LPCWSTR other) const {
  // Compares unit by unit without regard to language, so "Z" sorts before "a". The result is
  // reduced to -1, 0 or 1.
  int result = std::u16string_view(text_).compare(other ? other : u"");
  return result < 0 ? -1 : result > 0 ? 1 : 0;
}

int32_t CString::CompareNoCase(LPCWSTR other) const {
  int result = QString::compare(AsQString(text_), AsQString(other ? other : u""), Qt::CaseInsensitive);
  return result < 0 ? -1 : result > 0 ? 1 : 0;
}

int32_t CString::Find(WCHAR c, int32_t start) const {
  if (start < 0 || start > GetLength()) return -1;
  size_t at = text_.find(c, static_cast<size_t>(start));
  return at == std::u16string::npos ? -1 : static_cast<int32_t>(at);
}

int32_t CString::Find(LPCWSTR sub, int32_t start) const {
  // A start equal to the length is allowed, so an empty sub is found at the very end, while any
  // other text gives -1.
  if (!sub || start < 0 || start > GetLength()) return -1;
  size_t at = text_.find(sub, static_cast<size_t>(start));
  return at == std::u16string::npos ? -1 : static_cast<int32_t>(at);
}

int32_t CString::ReverseFind(WCHAR c) const {
  size_t at = text_.rfind(c);
  return at == std::u16string::npos ? -1 : static_cast<int32_t>(at);
}

int32_t CString::FindOneOf(LPCWSTR chars) const {
  size_t at = chars ? text_.find_first_of(chars) : std::u16string::npos;
  return at == std::u16string::npos ? -1 : static_cast<int32_t>(at);
}

CString CString::Left(int32_t count) const {
  return CString(text_.substr(0, static_cast<size_t>(std::clamp(count, 0, GetLength()))));
}

CString CString::Right(int32_t count) const {
  count = std::clamp(count, 0, GetLength());
  return CString(text_.substr(static_cast<size_t>(GetLength() - count)));
}

CString CString::Mid(int32_t first) const {
  // The full length is always enough as a count, because the other Mid cuts it to what is left:
  // "hello" from 2 gives "llo".
  return Mid(first, GetLength());
}

CString CString::Mid(int32_t first, int32_t count) const {
  // first is clamped before count, since the upper bound for count depends on it and must not be
  // negative. A negative first moves to 0 without shortening count: Mid(-2, 3) of "hello" is
  // "hel".
  first = std::clamp(first, 0, GetLength());
  count = std::clamp(count, 0, GetLength() - first);
  return CString(text_.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString &CString::MakeUpper() {
  // The length can change, since some letters have a longer upper-case form: "ß" becomes "SS".
  text_ = FromQString(AsQString(text_).toUpper());
  return *this;
}

CString &CString::MakeLower() {
  text_ = FromQString(AsQString(text_).toLower());
  return *this;
}

CString &CString::Trim() {
  return TrimLeft().TrimRight();
}

CString &CString::TrimLeft() {
  size_t n = 0;
  while (n < text_.size() && IsSpace(text_[n])) ++n;
  text_.erase(0, n);
  return *this;
}

CString &CString::TrimRight() {
  while (!text_.empty() && IsSpace(text_.back())) text_.pop_back();
  return *this;
}

CString &CString::Trim(WCHAR c) {
  return TrimLeft(c).TrimRight(c);
}

CString &CString::TrimLeft(WCHAR c) {
  size_t n = 0;
  while (n < text_.size() && text_[n] == c) ++n;
  text_.erase(0, n);
  return *this;
}

CString &CString::TrimRight(WCHAR c) {
  while (!text_.empty() && text_.back() == c) text_.pop_back();
  return *this;
}

int32_t CString::Replace(WCHAR from, WCHAR to) {
  int32_t count = 0;
  for (auto &c : text_) {
    if (c == from) {
      c = to;
      ++count;
    }
  }
  return count;
}

int32_t CString::Replace(LPCWSTR from, LPCWSTR to) {
  size_t fromLength = Length(from);
  // An empty search text would match at every position, so it replaces nothing.
  if (!fromLength) return 0;
  std::u16string replacement = to ? to : u"";
  int32_t count = 0;
  // The search goes on behind the inserted text, so a replacement that contains from is not
  // replaced again: "aa" with "a" to "ab" becomes "abab" and returns 2.
  for (size_t at = text_.find(from); at != std::u16string::npos; at = text_.find(from, at + replacement.size())) {
    text_.replace(at, fromLength, replacement);
    ++count;
  }
  return count;
}

int32_t CString::Remove(WCHAR c) {
  size_t before = text_.size();
  std::erase(text_, c);
  return static_cast<int32_t>(before - text_.size());
}

int32_t CString::Insert(int32_t index, WCHAR c) {
  text_.insert(static_cast<size_t>(std::clamp(index, 0, GetLength())), 1, c);
  return GetLength();
}

int32_t CString::Insert(int32_t index, LPCWSTR text) {
  if (text) text_.insert(static_cast<size_t>(std::clamp(index, 0, GetLength())), text);
  return GetLength();
}

int32_t CString::Delete(int32_t index, int32_t count) {
  // An index outside the text changes nothing, while a count past the end is cut: Delete(3, 10) on
  // "abcde" leaves "abc" and returns 3.
  if (index >= 0 && index < GetLength() && count > 0) text_.erase(static_cast<size_t>(index), static_cast<size_t>(count));
  return GetLength();
}

// start carries the position from call to call and becomes -1 when no token is left, so callers
// should test it after each call. With "a,,b" and a comma, the calls give "a" (start 2), "b"
// (start 4), then an empty string (start -1).
CString CString::Tokenize(LPCWSTR separators, int32_t &start) const {
  if (start < 0 || start >= GetLength()) {
    start = -1;
    return CString();
  }
  std::u16string_view seps(separators ? separators : u"");
  size_t begin = text_.find_first_not_of(seps, static_cast<size_t>(start));
  if (begin == std::u16string::npos) {
    start = -1;
    return CString();
  }
  size_t end = text_.find_first_of(seps, begin);
  if (end == std::u16string::npos) end = text_.size();
  // Steps over the separator that ended the token, but not past the end, so the last token leaves
  // start at the length and the next call reports the end.
  start = static_cast<int32_t>(std::min(end + 1, text_.size()));
  return CString(text_.substr(begin, end - begin));
}

BOOL CString::LoadString(UINT id) {
  // The old text is replaced in any case, and an empty resource is reported as FALSE just like no
  // text at all.
  text_ = res::LoadString(id);
  return text_.empty() ? FALSE : TRUE;
}

void CString::Format(LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

void CString::FormatV(LPCWSTR format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  // The result is complete before it is assigned, so an argument may point into this same string.
  // The copy leaves the caller's list unread.
  text_ = FormatPrintf(format, copy);
  va_end(copy);
}

void CString::AppendFormat(LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  // Formatted in full before it is appended, so the string's own text can serve as an argument
  // here too.
  text_ += FormatPrintf(format, args);
  va_end(args);
}

