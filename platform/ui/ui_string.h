// CString: the window layer's UTF-16 string (WCHAR is char16_t). Texts from
// the UTF-8 core come in through the const char * constructor, which decodes
// UTF-8 (invalid bytes become U+FFFD). Indexes and lengths count UTF-16 units.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/msg/msg_types.h"

using LPWSTR = WCHAR *;
using LPCSTR = const char *;

class CString {
 public:
  CString() = default;
  CString(LPCWSTR text);  // null is the empty string
  CString(LPCWSTR text, int32_t length);
  CString(const char *utf8);  // null is the empty string
  CString(WCHAR c, int32_t repeat = 1);
  explicit CString(std::u16string text) : text_(std::move(text)) {}

  int32_t GetLength() const { return static_cast<int32_t>(text_.size()); }
  bool IsEmpty() const { return text_.empty(); }
  void Empty() { text_.clear(); }
  LPCWSTR GetString() const { return text_.c_str(); }
  operator LPCWSTR() const { return text_.c_str(); }
  const std::u16string &Str() const { return text_; }
  // The text as UTF-8 (unpaired surrogates become U+FFFD).
  std::string ToUtf8() const;

  WCHAR GetAt(int32_t index) const { return text_[static_cast<size_t>(index)]; }
  WCHAR operator[](int32_t index) const { return GetAt(index); }
  void SetAt(int32_t index, WCHAR c) { text_[static_cast<size_t>(index)] = c; }

  // A buffer of at least minLength units (plus the terminating 0) to write
  // into; ReleaseBuffer(-1) then takes the text up to its first 0.
  LPWSTR GetBuffer(int32_t minLength = 0);
  LPWSTR GetBufferSetLength(int32_t length);
  void ReleaseBuffer(int32_t newLength = -1);

  CString &operator=(LPCWSTR text);
  CString &operator=(const char *utf8);
  CString &operator+=(const CString &other);
  CString &operator+=(LPCWSTR text);
  CString &operator+=(WCHAR c);
  void Append(LPCWSTR text, int32_t length) { text_.append(text, static_cast<size_t>(length)); }
  void AppendChar(WCHAR c) { text_.push_back(c); }

  friend CString operator+(const CString &a, const CString &b) { return CString(a.text_ + b.text_); }
  friend CString operator+(const CString &a, LPCWSTR b) { return a + CString(b); }
  friend CString operator+(LPCWSTR a, const CString &b) { return CString(a) + b; }
  friend CString operator+(const CString &a, WCHAR b) { return CString(a.text_ + b); }
  friend bool operator==(const CString &a, const CString &b) { return a.text_ == b.text_; }
  friend bool operator==(const CString &a, LPCWSTR b) { return a.Compare(b) == 0; }
  friend bool operator<(const CString &a, const CString &b) { return a.text_ < b.text_; }

  // <0, 0, >0 by code units; NoCase folds ASCII letters and the Latin-1 and
  // other cased letters Qt knows.
  int32_t Compare(LPCWSTR other) const;
  int32_t CompareNoCase(LPCWSTR other) const;

  int32_t Find(WCHAR c, int32_t start = 0) const;
  int32_t Find(LPCWSTR sub, int32_t start = 0) const;
  int32_t ReverseFind(WCHAR c) const;
  int32_t FindOneOf(LPCWSTR chars) const;
  CString Left(int32_t count) const;
  CString Right(int32_t count) const;
  CString Mid(int32_t first) const;
  CString Mid(int32_t first, int32_t count) const;

  CString &MakeUpper();
  CString &MakeLower();
  CString &Trim();
  CString &TrimLeft();
  CString &TrimRight();
  CString &Trim(WCHAR c);
  CString &TrimLeft(WCHAR c);
  CString &TrimRight(WCHAR c);
  // Each returns the number of replacements or removals.
  int32_t Replace(WCHAR from, WCHAR to);
  int32_t Replace(LPCWSTR from, LPCWSTR to);
  int32_t Remove(WCHAR c);
  int32_t Insert(int32_t index, WCHAR c);
  int32_t Insert(int32_t index, LPCWSTR text);
  int32_t Delete(int32_t index, int32_t count = 1);
  CString Tokenize(LPCWSTR separators, int32_t &start) const;

  // String resource id; FALSE (text emptied) when absent.
  BOOL LoadString(UINT id);

  // printf forms: %d %i %u %x %X %o %c %s %S %ls %hs %p %% with flags, width,
  // precision and the h, l, ll, z and I64 sizes. %s takes a WCHAR text, %S and
  // %hs a UTF-8 text; a null text prints "(null)". An unknown conversion is
  // copied as it stands.
  void Format(LPCWSTR format, ...);
  void FormatV(LPCWSTR format, va_list args);
  void AppendFormat(LPCWSTR format, ...);

 private:
  std::u16string text_;
};

// UTF-8 <-> UTF-16 at the window boundary.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
