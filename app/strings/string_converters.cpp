/*
 * Converts between CString and string objects with a UTF-8 std::string as the middle form. Going
 * out, CStringToStdString refuses broken UTF-16; coming in, the other functions end in
 * UTF8BytesToCString, which validates the bytes before converting. LimitUTF8Length works on the
 * UTF-16 units directly and only counts the bytes they would take.
 */
#include "app/strings/string_converters.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/kv/kv.h"
#include "core/text/text_utf8.h"
#include "core/text/unicode_convert.h"

namespace {

bool IsHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// True when each surrogate is half of a high-low pair; a lone half has no valid UTF-8 form.
bool IsUTF16(const std::u16string &text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      ++i;
    } else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i])) {
      return false;
    }
  }
  return true;
}

// For a unit outside a surrogate pair: 'A' takes 1 byte, U+00E9 takes 2, U+20AC takes 3. Callers
// count a pair as 4 themselves.
size_t UTF8Length(char16_t unit) {
  if (unit < 0x80) return 1;
  if (unit < 0x800) return 2;
  return 3;
}

}  // namespace

int32_t CStringToStdString(const CString &text, std::string *out) {
  if (out == nullptr) return kParamErr;
  if (!IsUTF16(text.Str())) return kSizeErr;
  *out = Utf16ToUtf8(text.Str());
  return kNoErr;
}

int32_t CStringToKVString(const CString &text, KVStringRef *out) {
  if (out == nullptr) return kParamErr;
  // The shared string is retained, so the caller releases it like a new one.
  if (text.IsEmpty()) {
    *out = static_cast<KVStringRef>(KVRetain(KVSTR("")));
    return kNoErr;
  }
  std::string utf8;
  if (int32_t err = CStringToStdString(text, &utf8)) return err;
  KVStringRef string = nullptr;
  if (KVLStringCreateWithBytes(nullptr, utf8.data(), static_cast<int32_t>(utf8.size()), kKVStringEncodingUTF8,
                               &string) != kNoErr) {
    // Any failure to make the string is reported as lack of memory.
    return kNoMemoryErr;
  }
  *out = string;
  return kNoErr;
}

int32_t UTF8BytesToCString(const char *bytes, ptrdiff_t length, CString *out) {
  // Null bytes pass only with length 0; a negative length would send them to strlen.
  if (out == nullptr || (bytes == nullptr && length != 0)) return kParamErr;
  const size_t size = length < 0 ? strlen(bytes) : static_cast<size_t>(length);
  if (size == 0) {
    out->Empty();
    return kNoErr;
  }
  if (ValidateUTF8(bytes, size) != kNoErr) return kFormatErr;
  char16_t *units = nullptr;
  // A size in bytes, divided below to give UTF-16 units.
  size_t byteCount = 0;
  const int32_t err = UTF8ToUTF16Alloc(bytes, size, &units, &byteCount, 0, 0);
  if (err == kPosixNoMemory) return kNoMemoryErr;
  if (err != 0) return kFormatErr;
  *out = CString(units, static_cast<int32_t>(byteCount / sizeof(char16_t)));
  free(units);
  return kNoErr;
}

int32_t UTF8ToCString(const char *text, CString *out) {
  return UTF8BytesToCString(text, -1, out);
}

int32_t StdStringToCString(const std::string &text, CString *out) {
  return UTF8BytesToCString(text.data(), static_cast<ptrdiff_t>(text.size()), out);
}

int32_t KVStringToStdString(KVTypeRef string, std::string *out) {
  if (out == nullptr) return kParamErr;
  const char *text = KVStringGetCStringPtr(string, kKVStringEncodingUTF8);
  if (!KVIsString(string) || text == nullptr) return kTypeErr;
  out->assign(text, static_cast<size_t>(KVStringGetLength(string)));
  return kNoErr;
}

int32_t KVStringToCString(KVTypeRef string, CString *out) {
  if (out == nullptr) return kParamErr;
  std::string text;
  if (int32_t err = KVStringToStdString(string, &text)) return err;
  return StdStringToCString(text, out);
}

// Works backwards from the end. For 'a', U+20AC and one surrogate pair the total is 1 + 3 + 4 = 8
// bytes; with maxBytes 5 the pair goes, 4 bytes stay and the result is 1.
int32_t LimitUTF8Length(CString *text, size_t maxBytes) {
  if (text == nullptr) return 0;
  const std::u16string &units = text->Str();
  // The start of each character and the UTF-8 bytes up to it.
  std::vector<size_t> starts;
  size_t bytes = 0;
  for (size_t i = 0; i < units.size(); ++i) {
    starts.push_back(i);
    if (IsHighSurrogate(units[i]) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
      bytes += 4;
      ++i;
    } else {
      bytes += UTF8Length(units[i]);
    }
  }
  size_t end = units.size();
  int32_t removed = 0;
  while (bytes > maxBytes && !starts.empty()) {
    const size_t first = starts.back();
    starts.pop_back();
    // Two units between the start and the end can only be a surrogate pair.
    bytes -= end - first == 2 ? 4 : UTF8Length(units[first]);
    end = first;
    ++removed;
  }
  if (removed) *text = text->Left(static_cast<int32_t>(end));
  return removed;
}
