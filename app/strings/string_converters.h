// Conversions between the window layer's UTF-16 CString, UTF-8 texts and
// string objects. Results are core error codes; the out text is set only on
// success. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/kv/kv_object.h"
#include "platform/ui/ui_string.h"

// A new UTF-8 string object (the caller releases it); an empty text gives
// the shared empty string. kNoMemoryErr, or kSizeErr for a text that is not
// UTF-16 (an unpaired surrogate).
int32_t CStringToKVString(const CString &text, KVStringRef *out);
// The UTF-8 form; kParamErr without out, kSizeErr for an unpaired surrogate.
int32_t CStringToStdString(const CString &text, std::string *out);
// `length` bytes of UTF-8, or up to the NUL when it is negative; the text
// ends at a NUL inside them. kFormatErr
// for bytes that are not UTF-8, kNoMemoryErr, kParamErr without out or bytes.
int32_t UTF8BytesToCString(const char *bytes, ptrdiff_t length, CString *out);
int32_t UTF8ToCString(const char *text, CString *out);
int32_t StdStringToCString(const std::string &text, CString *out);
// kTypeErr for anything but a string object, kParamErr without out.
int32_t KVStringToCString(KVTypeRef string, CString *out);
int32_t KVStringToStdString(KVTypeRef string, std::string *out);

// Removes characters (surrogate pairs whole) from the end until the UTF-8
// form takes at most maxBytes; returns how many were removed.
int32_t LimitUTF8Length(CString *text, size_t maxBytes);
