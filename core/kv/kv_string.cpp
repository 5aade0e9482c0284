/*
 * Creates, reads, extends, compares and frees string objects that hold UTF-8. Latin-1 and UTF-16
 * input is converted into a heap block of its own, while other input is copied as it is into the
 * block of the object. HasInlineText tells the two apart, and appending and finalizing rely on it
 * to know whether the text may go to realloc or free. The public functions check the class of
 * their object; the finalize, equality and hash functions cast directly and must be given strings.
 */
#include <cstdlib>
#include <cstring>

#include "core/kv/kv_internal.h"
#include "core/text/text_numbers.h"
#include "core/text/unicode_convert.h"

namespace {

bool IsStatic(KVString *string) {
  // Only the value of the count matters and no other memory is ordered by it, so a relaxed load is
  // enough.
  return KVLCount(&string->header).load(std::memory_order_relaxed) == kKVStaticCount;
}

// A string made from UTF-8 keeps its first text in its own block.
bool HasInlineText(KVString *string) {
  return string->text == KVLInlineStorage(string);
}

// The length of the text up to its first NUL within length bytes.
int32_t TextLength(const char *bytes, int32_t length) {
  // Null bytes come with length 0 and must not reach memchr. For "ab", a NUL and "c" with length 4
  // the result is 2.
  const void *nul = bytes != nullptr ? memchr(bytes, '\0', static_cast<size_t>(length)) : nullptr;
  return nul != nullptr ? static_cast<int32_t>(static_cast<const char *>(nul) - bytes) : length;
}

// Takes over a converter's result, refusing texts past the length limit.
int32_t AdoptConverted(int32_t converterErr, char *text, size_t length, char **outText, int32_t *outLength) {
  if (converterErr == kPosixNoMemory) return kNoMemoryErr;
  if (converterErr != 0) return kMalformedErr;
  // The converter has succeeded by now, so the text belongs to this function and is freed when it
  // is refused.
  if (length > INT32_MAX) {
    free(text);
    return kOverflowErr;
  }
  *outText = text;
  *outLength = static_cast<int32_t>(length);
  return kNoErr;
}

bool IsLatin1(uint32_t encoding) {
  return encoding == kKVStringEncodingWindowsLatin1 || encoding == kKVStringEncodingISOLatin1;
}

bool IsUTF16(uint32_t encoding) {
  return encoding == kKVStringEncodingUnicode || encoding == kKVStringEncodingUTF16LE ||
         encoding == kKVStringEncodingUTF16BE;
}

// Latin-1 or UTF-16 bytes converted to a new UTF-8 text, cut at the first NUL
// character of the input (a NUL byte, or a NUL unit of UTF-16). '/' is kept
// as it is.
int32_t ConvertToUTF8(const void *bytes, int32_t byteCount, uint32_t encoding, char **outText,
                      int32_t *outLength) {
  const auto *input = static_cast<const uint8_t *>(bytes);
  size_t count = static_cast<size_t>(byteCount);
  char *text = nullptr;
  size_t length = 0;
  if (IsLatin1(encoding)) {
    // The input may be null when count is 0, so memchr is skipped then.
    const void *nul = count > 0 ? memchr(input, 0, count) : nullptr;
    if (nul != nullptr) count = static_cast<size_t>(static_cast<const uint8_t *>(nul) - input);
    int32_t err = Latin1ToUTF8Alloc(input, count, &text, &length, '/', 0);
    return AdoptConverted(err, text, length, outText, outLength);
  }
  // Steps by whole units, since a zero byte is normal inside UTF-16. The bytes 41 00 00 42 hold
  // two zeros in a row, but they belong to different units and the text is not cut. Testing both
  // bytes works for either byte order.
  for (size_t i = 0; i + 1 < count; i += 2) {
    if (input[i] == 0 && input[i + 1] == 0) {
      count = i;
      break;
    }
  }
  // The plain Unicode code sets no flag and is read as little-endian.
  uint32_t flags = encoding == kKVStringEncodingUTF16BE ? uint32_t{kUnicodeBigEndian} : 0u;
  int32_t err = UTF16ToUTF8Alloc(input, count, &text, &length, '/', flags);
  return AdoptConverted(err, text, length, outText, outLength);
}

int FoldCase(uint8_t c) {
  // Bytes from 0x80 up pass unchanged, so multi-byte characters are never altered.
  return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

}  // namespace

KVTypeID KVStringGetTypeID() {
  return kKVStringTypeID;
}

int32_t KVLStringCreateWithBytes(KVAllocatorRef allocator, const void *bytes, int32_t byteCount,
                                 uint32_t encoding, KVStringRef *outString) {
  if (allocator != nullptr || outString == nullptr || byteCount < 0 || (bytes == nullptr && byteCount > 0)) {
    return kParamErr;
  }
  if (!IsLatin1(encoding) && !IsUTF16(encoding)) {
    // The cut has to happen here, because KVLStringCreateUTF8 takes the length it is given without
    // looking for a NUL.
    return KVLStringCreateUTF8(static_cast<const char *>(bytes),
                               TextLength(static_cast<const char *>(bytes), byteCount), outString);
  }
  char *text = nullptr;
  int32_t length = 0;
  // Converting before allocating the object means that a failed conversion leaves nothing to
  // release.
  int32_t err = ConvertToUTF8(bytes, byteCount, encoding, &text, &length);
  if (err != kNoErr) return err;
  auto *string = static_cast<KVString *>(KVLAllocateObject(kKVStringTypeID, sizeof(KVString)));
  if (string == nullptr) {
    free(text);
    return kNoMemoryErr;
  }
  // The object owns the converted text from here on; KVLStringFinalize frees it.
  string->text = text;
  string->length = length;
  *outString = string;
  return kNoErr;
}

int32_t KVLStringCreateUTF8(const char *text, int32_t length, KVStringRef *outString) {
  // One block holds the object, its text and a byte for the NUL. The length must not be negative:
  // it is cast to size_t unchecked.
  auto *string = static_cast<KVString *>(
      KVLAllocateObject(kKVStringTypeID, sizeof(KVString) + static_cast<size_t>(length) + 1));
  if (string == nullptr) return kNoMemoryErr;
  string->text = static_cast<char *>(KVLInlineStorage(string));
  // An empty text may come as a null pointer, which memcpy must not get.
  if (length > 0) memcpy(string->text, text, static_cast<size_t>(length));
  string->length = length;
  *outString = string;
  return kNoErr;
}

KVStringRef KVStringCreateWithBytes(KVAllocatorRef allocator, const void *bytes, int32_t byteCount,
                                    uint32_t encoding, bool) {
  KVStringRef string = nullptr;
  return KVLStringCreateWithBytes(allocator, bytes, byteCount, encoding, &string) == kNoErr ? string
                                                                                            : nullptr;
}

KVStringRef KVStringCreateWithCString(KVAllocatorRef allocator, const char *text, uint32_t encoding) {
  if (text == nullptr) return nullptr;
  size_t length = strlen(text);
  // Checked before the cast, which could otherwise turn a huge length negative.
  if (length > INT32_MAX) return nullptr;
  return KVStringCreateWithBytes(allocator, text, static_cast<int32_t>(length), encoding, false);
}

KVStringRef KVStringCreateMutable(KVAllocatorRef allocator) {
  // No flag marks the result as mutable: any string that is not static can be appended to. The
  // first append moves the text out of the object's block.
  return KVStringCreateWithBytes(allocator, "", 0, kKVStringEncodingUTF8, false);
}

int32_t KVStringGetLength(KVTypeRef object) {
  auto *string = KVLCast<KVString>(object, kKVStringTypeID);
  return string != nullptr ? string->length : 0;
}

int32_t KVStringGetIntValue(KVTypeRef object) {
  auto *string = KVLCast<KVString>(object, kKVStringTypeID);
  return string != nullptr ? TextToInteger(string->text, static_cast<size_t>(string->length), 10) : 0;
}

const char *KVStringGetCStringPtr(KVTypeRef object, uint32_t encoding) {
  auto *string = KVLCast<KVString>(object, kKVStringTypeID);
  // The pointer is borrowed and holds only until the string is appended to or freed.
  return string != nullptr && encoding == kKVStringEncodingUTF8 ? string->text : nullptr;
}

bool KVStringGetCString(KVTypeRef object, char *buffer, size_t bufferSize, uint32_t) {
  auto *string = KVLCast<KVString>(object, kKVStringTypeID);
  // Equality is refused too, since the NUL needs a byte: a text of 5 bytes takes a buffer of 6.
  if (string == nullptr || buffer == nullptr || static_cast<size_t>(string->length) >= bufferSize)
    return false;
  memcpy(buffer, string->text, static_cast<size_t>(string->length) + 1);
  return true;
}

int32_t KVStringGetBytes(KVTypeRef object, int32_t location, int32_t length, uint32_t, uint8_t, bool,
                         uint8_t *buffer, size_t bufferSize, int32_t *usedBufferLength) {
  auto *string = KVLCast<KVString>(object, kKVStringTypeID);
  int32_t count = 0;
  // The sum is made in 64 bits, because location and length can each be near INT32_MAX.
  if (string != nullptr && location >= 0 && length >= 0 &&
      static_cast<int64_t>(location) + length <= string->length) {
    // With location 4, length 6 and bufferSize 3, three bytes are copied. The limit holds for a
    // null buffer as well, so asking for the full count needs a large bufferSize. The cut can fall
    // inside a multi-byte character, and no NUL is added.
    count = static_cast<uint64_t>(length) < bufferSize ? length : static_cast<int32_t>(bufferSize);
    if (buffer != nullptr) memcpy(buffer, string->text + location, static_cast<size_t>(count));
  }
  if (usedBufferLength != nullptr) *usedBufferLength = count;
  return count;
}

int64_t KVStringGetMaximumSizeForEncoding(int32_t length, uint32_t) {
  // Four bytes is the longest UTF-8 character. The NUL is not included, and the 64-bit product
  // cannot overflow.
  return length > 0 ? static_cast<int64_t>(length) * 4 : 0;
}

int32_t KVStringAppendCString(KVTypeRef object, const char *text, uint32_t encoding) {
  auto *string = KVLCast<KVString>(object, kKVStringTypeID);
  if (string == nullptr) return kBadReferenceErr;
  if (text == nullptr) return kParamErr;
  if (encoding != kKVStringEncodingUTF8) return kUnsupportedErr;
  if (IsStatic(string)) return kImmutableErr;
  size_t appended = strlen(text);
  // Returns before any allocation, so an empty append leaves the text where it is.
  if (appended == 0) return kNoErr;
  if (static_cast<uint64_t>(string->length) + appended > INT32_MAX) return kOverflowErr;
  size_t newLength = static_cast<size_t>(string->length) + appended;

  // Appending a part of the string itself: the source moves with the buffer.
  auto start = reinterpret_cast<uintptr_t>(string->text);
  // Compared as integers, since ordering pointers into unrelated blocks is not defined by the
  // language.
  auto source = reinterpret_cast<uintptr_t>(text);
  bool fromSelf = source >= start && source <= start + static_cast<uintptr_t>(string->length);
  // Taken before realloc, after which the old addresses are no longer valid. Appending from the
  // "d" of "abcdef" records offset 3.
  size_t sourceOffset = fromSelf ? source - start : 0;
  // Text in the string's own block stays there until the string is freed.
  bool wasInline = HasInlineText(string);
  // Inline text is not the start of a heap block and cannot be given to realloc. If either call
  // fails, the string keeps its old text and length.
  auto *buffer = static_cast<char *>(wasInline ? malloc(newLength + 1) : realloc(string->text, newLength + 1));
  if (buffer == nullptr) return kNoMemoryErr;
  if (wasInline) memcpy(buffer, string->text, static_cast<size_t>(string->length));
  // After malloc the old inline text is still in place, so text stays valid; only realloc requires
  // the new address.
  if (fromSelf && !wasInline) text = buffer + sourceOffset;
  memmove(buffer + string->length, text, appended);
  // Appending a string to itself overwrites its old NUL, and appended does not count one, so it is
  // written anew. For "ab" onto itself, bytes 2 and 3 are filled and the NUL goes to 4.
  buffer[newLength] = '\0';
  string->text = buffer;
  string->length = static_cast<int32_t>(newLength);
  return kNoErr;
}

int32_t KVStringCompare(KVTypeRef object1, KVTypeRef object2, uint32_t options) {
  auto *string1 = KVLCast<KVString>(object1, kKVStringTypeID);
  auto *string2 = KVLCast<KVString>(object2, kKVStringTypeID);
  // Swapping the arguments gives -1 again, so this is a consistent order for sorting only among
  // strings.
  if (string1 == nullptr || string2 == nullptr) return -1;
  const auto *a = reinterpret_cast<const uint8_t *>(string1->text);
  const auto *b = reinterpret_cast<const uint8_t *>(string2->text);
  int32_t shorter = string1->length < string2->length ? string1->length : string2->length;
  bool fold = (options & kKVCompareCaseInsensitive) != 0;
  for (int32_t i = 0; i < shorter; ++i) {
    int ca = fold ? FoldCase(a[i]) : a[i];
    int cb = fold ? FoldCase(b[i]) : b[i];
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // The common part is equal, so the shorter text sorts first: "ab" against "abc" gives -1.
  if (string1->length == string2->length) return 0;
  return string1->length < string2->length ? -1 : 1;
}

void KVLStringFinalize(KVTypeRef object) {
  auto *string = static_cast<KVString *>(object);
  // Inline text goes away with the object's own block; only converted or appended text has a
  // separate one.
  if (!HasInlineText(string)) free(string->text);
}

bool KVLStringEqual(KVTypeRef string1, KVTypeRef string2) {
  auto *a = static_cast<KVString *>(string1);
  auto *b = static_cast<KVString *>(string2);
  // The lengths are compared first, so that KVLSameBytes is never asked to read past the shorter
  // text.
  return a->length == b->length && KVLSameBytes(a->text, b->text, static_cast<size_t>(a->length));
}

uint32_t KVLStringHash(KVTypeRef object) {
  auto *string = static_cast<KVString *>(object);
  // Covers the same bytes that KVLStringEqual compares, so equal strings hash alike; case counts
  // in both.
  return KVLHashBytes(string->text, static_cast<size_t>(string->length));
}
