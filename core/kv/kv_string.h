// String objects: UTF-8 text without NUL. Dynamic strings own a heap copy of
// their text and can change; static strings (KVSTR, KVStaticString) live for
// the whole process, are never counted and cannot change.
#pragma once

#include "core/kv/kv_object.h"

// Layout shared by dynamic and static strings; use the functions below.
struct KVString {
  KVObjectHeader header;
  char *text;      // NUL-terminated; inline storage for a static string
  int32_t length;  // bytes, without the NUL
};

// A static string object, constant-initialised (use KVSTR, or declare one
// constinit). The text is cut at its first NUL.
template <size_t N>
struct KVStaticString {
  KVString string;
  char storage[N];

  constexpr KVStaticString(const char (&text)[N])
      : string{{kKVObjectMarker, kKVStringTypeID, kKVStaticCount}, storage, 0}, storage{} {
    int32_t length = 0;
    while (static_cast<size_t>(length) < N && text[length] != '\0') {
      storage[length] = text[length];
      ++length;
    }
    string.length = length;
  }
  KVStringRef Ref() { return &string; }
};

// A string literal as a template argument.
template <size_t N>
struct KVLiteral {
  char text[N];
  constexpr KVLiteral(const char (&literal)[N]) : text{} {
    for (size_t i = 0; i < N; ++i) text[i] = literal[i];
  }
};

template <KVLiteral L>
inline constinit KVStaticString<sizeof(L.text)> kKVStaticStringOf{L.text};

// The static string object of a literal: one object per text in the program.
#define KVSTR(literal) (kKVStaticStringOf<KVLiteral(literal)>.Ref())

// Encodings accepted on creation; any other value is taken as UTF-8.
enum KVStringEncoding : uint32_t {
  kKVStringEncodingUTF8 = 0x08000100,
  kKVStringEncodingWindowsLatin1 = 0x0500,  // code page 1252
  kKVStringEncodingISOLatin1 = 0x0201,      // read as code page 1252
  kKVStringEncodingUnicode = 0x0100,        // UTF-16, little-endian
  kKVStringEncodingUTF16LE = 0x14000100,
  kKVStringEncodingUTF16BE = 0x10000100,
};

// Option of KVStringCompare.
enum : uint32_t { kKVCompareCaseInsensitive = 1 };

KVTypeID KVStringGetTypeID();

// The text is converted to UTF-8 and cut at its first NUL character. The
// external-representation flag is ignored.
KVStringRef KVStringCreateWithBytes(KVAllocatorRef allocator, const void *bytes, int32_t byteCount,
                                    uint32_t encoding, bool isExternalRepresentation);
int32_t KVLStringCreateWithBytes(KVAllocatorRef allocator, const void *bytes, int32_t byteCount,
                                 uint32_t encoding, KVStringRef *outString);
KVStringRef KVStringCreateWithCString(KVAllocatorRef allocator, const char *text, uint32_t encoding);
KVStringRef KVStringCreateMutable(KVAllocatorRef allocator);
// The format string's text printed by the printf engine (core/format.h) with
// the further arguments; formatOptions must be null. Null on any failure.
KVStringRef KVStringCreateWithFormat(KVAllocatorRef allocator, KVTypeRef formatOptions, KVStringRef format, ...);

int32_t KVStringGetLength(KVTypeRef string);
// The leading decimal integer of the text (TextToInteger, base 10); 0 when there
// is none or the object is not a string.
int32_t KVStringGetIntValue(KVTypeRef string);
// The string's own NUL-terminated text when encoding is UTF-8, else null.
const char *KVStringGetCStringPtr(KVTypeRef string, uint32_t encoding);
// Copies the text and its NUL when it fits (length < bufferSize); else false
// and nothing copied.
bool KVStringGetCString(KVTypeRef string, char *buffer, size_t bufferSize, uint32_t encoding);
// Copies min(length, bufferSize) bytes of [location, location + length) and
// returns that count (also in *usedBufferLength); 0 when the range passes the
// end. A null buffer copies nothing but still reports the count. Encoding,
// loss byte and external flag are ignored: the bytes are UTF-8.
int32_t KVStringGetBytes(KVTypeRef string, int32_t location, int32_t length, uint32_t encoding,
                         uint8_t lossByte, bool isExternalRepresentation, uint8_t *buffer, size_t bufferSize,
                         int32_t *usedBufferLength);
int64_t KVStringGetMaximumSizeForEncoding(int32_t length, uint32_t encoding);

// UTF-8 only (kUnsupportedErr otherwise); a static string: kImmutableErr.
int32_t KVStringAppendCString(KVTypeRef string, const char *text, uint32_t encoding);

// -1, 0 or 1 by unsigned byte order of the UTF-8 texts; -1 when either is not
// a string. kKVCompareCaseInsensitive folds ASCII letters only.
int32_t KVStringCompare(KVTypeRef string1, KVTypeRef string2, uint32_t options);
