/*
 * Finds a value in an object tree by a path and converts it to the C type named after the ':'.
 * Walk reads the path segment by segment into a Step and applies each at once; Convert then picks
 * a converter by the type name. Both read from the same argument list, first the arguments of the
 * path, then any buffer size. Found objects are borrowed from the tree, except that "obj" gives a
 * retained object and "utf8" an allocated copy. Sorting an array uses the same steps, but reads
 * them once and keeps them for the comparisons.
 */
#include "core/kv/kv_format_extractor.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/format/format.h"
#include "core/text/ip_text.h"
#include "core/kv/kv.h"
#include "core/kv/kv_key_objects.h"
#include "core/kv/kv_utilities.h"
#include "core/base/quick_sort.h"
#include "core/format/scan_format.h"
#include "core/text/text_hex.h"
#include "core/text/text_numbers.h"

namespace {

// Texts longer than this are refused by the conversions that parse them.
constexpr size_t kMaxParsedTextLength = 63;
// Six bytes of two hex digits make 12, five separators and the terminator make 18.
constexpr size_t kMACTextSize = 18;

// One segment of a path: stay, look up a key, or take an element.
class Step {
 public:
  // kStay comes from an empty segment and leaves the current object as it is.
  enum Kind { kStay, kKey, kIndex };

  Step() = default;
  ~Step() { KVRelease(key_); }
  // Lets a vector hold steps. The source gives up its key, or both destructors would release the
  // same reference; copying is deleted for the same reason.
  Step(Step &&other) noexcept : kind_(other.kind_), key_(other.key_), index_(other.index_) {
    other.key_ = nullptr;
  }
  Step(const Step &) = delete;
  Step &operator=(const Step &) = delete;
  Step &operator=(Step &&) = delete;

  // Takes over the key.
  void SetKey(KVTypeRef key) {
    // A key already held is not released here, so set a step only once.
    kind_ = kKey;
    key_ = key;
  }
  void SetIndex(int64_t index) {
    kind_ = kIndex;
    index_ = index;
  }

  // Moves *current to the object the step leads to, which is still owned by its container. On an
  // error *current is unchanged.
  int32_t Apply(KVTypeRef *current) const {
    if (kind_ == kStay) return kNoErr;
    if (kind_ == kIndex) {
      if (!KVIsArray(*current)) return kTypeErr;
      // ReadIndex lets through only 0 to INT32_MAX, so the upper bound is the only one to test and
      // the cast below loses nothing.
      if (index_ >= KVArrayGetCount(*current)) return kRangeErr;
      *current = KVArrayGetValueAtIndex(*current, static_cast<int32_t>(index_));
      return kNoErr;
    }
    if (!KVIsDictionary(*current)) return kTypeErr;
    KVTypeRef value = KVDictionaryGetValue(*current, key_);
    if (value == nullptr) return kNotFoundErr;
    *current = value;
    return kNoErr;
  }

 private:
  Kind kind_ = kStay;
  // An owned reference, null unless the step is a key lookup.
  KVTypeRef key_ = nullptr;
  int64_t index_ = 0;
};

bool EndsSegment(char c) {
  return c == '.' || c == ':' || c == '\0';
}

// "[n]" or "[*]" at p (after the '[').
int32_t ReadIndex(const char **cursor, va_list *args, Step *step) {
  const char *p = *cursor;
  // Wider than the limit, so that one more digit can be added before the test. "[12]" goes through
  // 1 and 12; "[]" and "[-1]" fail on the first character with kFormatErr.
  int64_t index = 0;
  if (*p == '*') {
    if (args == nullptr) return kFormatErr;
    ++p;
    index = va_arg(*args, int);
    if (index < 0) return kRangeErr;
  } else {
    if (*p < '0' || *p > '9') return kFormatErr;
    for (; *p >= '0' && *p <= '9'; ++p) {
      index = index * 10 + (*p - '0');
      if (index > INT32_MAX) return kRangeErr;
    }
  }
  if (*p != ']') return kFormatErr;
  *cursor = p + 1;
  step->SetIndex(index);
  return kNoErr;
}

// "%k" and its letter at p (after the '%'). args null: a path without
// arguments, where these segments are refused.
int32_t ReadKeyConversion(const char **cursor, va_list *args, Step *step) {
  const char *p = *cursor;
  // The order matters: p[1] is read only when p[0] is 'k', so a '%' at the end of the path does
  // not lead past the terminator.
  if (p[0] != 'k' || p[1] == '\0' || args == nullptr) return kFormatErr;
  char letter = p[1];
  *cursor = p + 2;
  KVStringRef string = nullptr;
  int32_t err = kNoErr;
  switch (letter) {
    case 'C':
    case 'c': err = KVLCreateCodeKey(va_arg(*args, uint32_t), &string); break;
    case 'O':
    case 'o': {
      KVTypeRef key = va_arg(*args, KVTypeRef);
      if (key == nullptr) return kParamErr;
      // The step releases its key, so it needs a reference of its own.
      step->SetKey(KVRetain(key));
      return kNoErr;
    }
    case 'i': {
      // The largest uint64_t has 20 digits, so 24 bytes hold any value with its terminator.
      char text[24];
      int32_t length = FormatToBuffer(text, sizeof text, "%llu", va_arg(*args, uint64_t));
      err = KVLCreateTextKey(text, static_cast<size_t>(length), &string);
      break;
    }
    case 's': {
      const char *text = va_arg(*args, const char *);
      if (text == nullptr) return kParamErr;
      err = KVLCreateTextKey(text, strlen(text), &string);
      break;
    }
    case 't': {
      // Pointer and length are read in separate statements to fix their order. The text needs no
      // terminator.
      const char *text = va_arg(*args, const char *);
      size_t length = va_arg(*args, size_t);
      if (text == nullptr) return kParamErr;
      err = KVLCreateTextKey(text, length, &string);
      break;
    }
    default: return kFormatErr;
  }
  if (err != kNoErr) return err;
  step->SetKey(string);
  return kNoErr;
}

// The segment at *cursor; *cursor is left on the '.', ':' or NUL after it.
int32_t ReadSegment(const char **cursor, va_list *args, Step *step) {
  const char *p = *cursor;
  int32_t err = kNoErr;
  if (*p == '%') {
    ++p;
    err = ReadKeyConversion(&p, args, step);
  } else if (*p == '[') {
    ++p;
    err = ReadIndex(&p, args, step);
  } else if (!EndsSegment(*p)) {
    // A plain key runs to the next '.' or ':', brackets included: "list[0]" is one key, while
    // "list.[0]" takes an element. A key that itself contains '.' or ':' has to come as an
    // argument, as with %ks.
    size_t length = strcspn(p, ".:");
    KVStringRef key = nullptr;
    err = KVLCreateTextKey(p, length, &key);
    if (err == kNoErr) step->SetKey(key);
    p += length;
  }
  if (err != kNoErr) return err;
  // A conversion or index must fill its segment: "[0]x" is kFormatErr.
  if (!EndsSegment(*p)) return kFormatErr;
  *cursor = p;
  return kNoErr;
}

// Walks the path from root; *outType is the type name, or null without ':'.
int32_t Walk(KVTypeRef root, const char *path, va_list *args, KVTypeRef *outObject, const char **outType) {
  // An empty path finds nothing, but ":int" has an empty first segment and converts the root
  // itself.
  if (*path == '\0') return kNotFoundErr;
  KVTypeRef current = root;
  const char *p = path;
  for (;;) {
    // A new step for each segment, so its key is released before the next one is read. The object
    // found does not depend on the step. "a.[1]:int" looks up "a", takes element 1 and leaves
    // "int" as the type.
    Step step;
    int32_t err = ReadSegment(&p, args, &step);
    if (err == kNoErr) err = step.Apply(&current);
    if (err != kNoErr) return err;
    if (*p != '.') break;
    ++p;
  }
  const char *type = nullptr;
  if (*p == ':') {
    type = p + 1;
    // A '.' after the ':' would be a further path segment, and the type must come last.
    if (strchr(type, '.') != nullptr) return kFormatErr;
  }
  *outObject = current;
  *outType = type;
  return kNoErr;
}

bool Is(const char *type, const char *name) {
  return strcmp(type, name) == 0;
}

// The text of a string for the conversions that parse it.
int32_t ParsedText(KVTypeRef object, int32_t tooLongErr, const char **text, size_t *length) {
  // The outputs are set only on success, and the text still belongs to the string object. The
  // caller chooses the code for a text of 64 bytes or more.
  if (!KVIsString(object)) return kTypeErr;
  int32_t stringLength = KVStringGetLength(object);
  if (static_cast<size_t>(stringLength) > kMaxParsedTextLength) return tooLongErr;
  *text = KVStringGetCStringPtr(object, kKVStringEncodingUTF8);
  *length = static_cast<size_t>(stringLength);
  return kNoErr;
}

// Six bytes of data, or a MAC address text.
int32_t ReadMAC(KVTypeRef object, uint8_t mac[6]) {
  if (KVIsData(object)) {
    // The copy below takes six bytes, so the length must be exact.
    if (KVDataGetLength(object) != 6) return kSizeErr;
    memcpy(mac, KVDataGetBytePtr(object), 6);
    return kNoErr;
  }
  const char *text = nullptr;
  size_t length = 0;
  int32_t err = ParsedText(object, kSizeErr, &text, &length);
  return err != kNoErr ? err : TextToMACAddress(text, length, 6, mac);
}

// Whether a value fits `bits` bits read as signed or as unsigned.
bool FitsBits(int64_t value, int bits) {
  // For 8 bits the range is -128 to 255. The width must be below 64, since a shift by 64 is
  // undefined.
  return value >= -(int64_t{1} << (bits - 1)) && value <= (int64_t{1} << bits) - 1;
}

// Goes through KVObjectGetInt64, so booleans and number texts are accepted too. "err" and "int"
// both mean 32 bits. With a null result the value is still read and its range tested.
int32_t ConvertInteger(KVTypeRef object, const char *type, void *result) {
  int64_t value = 0;
  int32_t err = KVObjectGetInt64(object, &value);
  if (err != kNoErr) return err;
  int bits = Is(type, "int8") ? 8 : Is(type, "int16") ? 16 : Is(type, "int64") ? 64 : 32;
  // For "int8", 300 is kRangeErr, while 200 passes and is stored as the same bits, -56.
  if (bits < 64 && !FitsBits(value, bits)) return kRangeErr;
  if (result == nullptr) return kNoErr;
  if (Is(type, "int8")) {
    *static_cast<int8_t *>(result) = static_cast<int8_t>(value);
  } else if (Is(type, "int16")) {
    *static_cast<int16_t *>(result) = static_cast<int16_t>(value);
  } else if (Is(type, "int64")) {
    *static_cast<int64_t *>(result) = value;
  } else {
    *static_cast<int32_t *>(result) = static_cast<int32_t>(value);
  }
  return kNoErr;
}

// The caller must free the copy with free. Without a result the copy is still made, so its errors
// are reported, and then freed here.
int32_t ConvertText(KVTypeRef object, void *result) {
  if (!KVIsString(object)) return kTypeErr;
  char *copy = nullptr;
  int32_t err = KVStringCopyUTF8(object, &copy);
  if (err != kNoErr) return err;
  if (result != nullptr) {
    *static_cast<char **>(result) = copy;
  } else {
    free(copy);
  }
  return kNoErr;
}

int32_t ConvertTextToBuffer(KVTypeRef object, void *result, size_t size) {
  if (!KVIsString(object)) return kTypeErr;
  auto length = static_cast<size_t>(KVStringGetLength(object));
  // The terminator needs a byte too: "abc" has length 3 and needs a size of at least 4. A text
  // that does not fit is refused, not cut.
  if (size <= length) return kSizeErr;
  if (result != nullptr) memcpy(result, KVStringGetCStringPtr(object, kKVStringEncodingUTF8), length + 1);
  return kNoErr;
}

int32_t ConvertMACText(KVTypeRef object, void *result, size_t size) {
  // Unlike most converters this one needs a result. Text input is parsed to bytes and written
  // again, so the output does not depend on how the input was spelled.
  if (result == nullptr) return kParamErr;
  uint8_t mac[6];
  int32_t err = ReadMAC(object, mac);
  if (err != kNoErr) return err;
  if (size < kMACTextSize) return kSizeErr;
  MACAddressToText(mac, sizeof mac, static_cast<char *>(result));
  return kNoErr;
}

int32_t ConvertCode(KVTypeRef object, void *result) {
  uint32_t code = 0;
  KVTypeID type = KVGetTypeID(object);
  if (type == kKVStringTypeID) {
    if (KVStringGetLength(object) != 4) return kSizeErr;
    // Unsigned bytes keep values from 0x80 up from spreading their sign into the higher bits. The
    // first character becomes the highest byte: "abcd" gives 0x61626364.
    const auto *bytes =
        reinterpret_cast<const uint8_t *>(KVStringGetCStringPtr(object, kKVStringEncodingUTF8));
    code = uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
  } else if (type == kKVNumberTypeID) {
    int64_t value = 0;
    KVNumberGetValue(object, kKVNumberSInt64Type, &value);
    // Keeps the low 32 bits with no range test, so -1 gives 0xFFFFFFFF.
    code = static_cast<uint32_t>(value);
  } else {
    return kTypeErr;
  }
  if (result != nullptr) *static_cast<uint32_t *>(result) = code;
  return kNoErr;
}

// ipv4, vers and svers: a text parsed into a uint32_t.
int32_t ConvertParsedNumber(KVTypeRef object, const char *type, void *result) {
  if (!KVIsString(object)) return kTypeErr;
  const char *text = KVStringGetCStringPtr(object, kKVStringEncodingUTF8);
  auto length = static_cast<size_t>(KVStringGetLength(object));
  if (result == nullptr) return kParamErr;
  auto *out = static_cast<uint32_t *>(result);
  if (Is(type, "ipv4")) {
    if (length > kMaxParsedTextLength) return kOverflowErr;
    return TextToIPv4Address(text, 0, out, nullptr, nullptr, nullptr, nullptr);
  }
  if (Is(type, "vers")) return TextToNumVersion(text, length, out);
  uint32_t version = TextToVersion(text, length);
  // This parser has no separate error code, so 0 stands for failure and a text for version zero is
  // refused as well. The result is left untouched then.
  if (version == 0) return kMalformedErr;
  *out = version;
  return kNoErr;
}

int32_t ConvertUUID(KVTypeRef object, void *result) {
  auto *uuid = static_cast<uint8_t *>(result);
  KVTypeID type = KVGetTypeID(object);
  if (type == kKVDataTypeID) {
    if (KVDataGetLength(object) != 16) return kSizeErr;
    if (uuid != nullptr) memcpy(uuid, KVDataGetBytePtr(object), 16);
    return kNoErr;
  }
  if (type != kKVStringTypeID) return kTypeErr;
  // A null result is passed on; ConvertStringUUID calls the parser the same way just to test a
  // text.
  return TextToUUID(KVStringGetCStringPtr(object, kKVStringEncodingUTF8),
                    static_cast<size_t>(KVStringGetLength(object)), false, uuid);
}

// Checks that the string is a UUID text, then gives back the string object itself, not retained.
int32_t ConvertStringUUID(KVTypeRef object, void *result) {
  if (!KVIsString(object)) return kTypeErr;
  int32_t err = TextToUUID(KVStringGetCStringPtr(object, kKVStringEncodingUTF8),
                           static_cast<size_t>(KVStringGetLength(object)), false, nullptr);
  if (err == kNoErr && result != nullptr) *static_cast<KVTypeRef *>(result) = object;
  return err;
}

struct ClassName {
  const char *name;
  KVTypeID type;
};

constexpr ClassName kClassNames[] = {
    {"KVArray", kKVArrayTypeID},   {"KVBoolean", kKVBooleanTypeID},       {"KVData", kKVDataTypeID},
    {"KVDate", kKVDateTypeID},     {"KVDictionary", kKVDictionaryTypeID}, {"KVNumber", kKVNumberTypeID},
    {"KVString", kKVStringTypeID},
};

// "KV..." names: the object itself when it is of the named class.
int32_t ConvertClass(KVTypeRef object, const char *type, void *result) {
  // Only the part before a '!' is compared, so "KVString!" means the same as "KVString".
  size_t length = strcspn(type, "!");
  for (const ClassName &entry : kClassNames) {
    // The lengths are compared first, so a shortened name such as "KVDat" matches nothing and
    // memcmp stays inside both names.
    if (strlen(entry.name) == length && memcmp(entry.name, type, length) == 0) {
      if (KVGetTypeID(object) != entry.type) return kTypeErr;
      if (result != nullptr) *static_cast<KVTypeRef *>(result) = object;
      return kNoErr;
    }
  }
  return kUnsupportedErr;
}

// A decimal name: data of exactly that many bytes.
int32_t ConvertFixedData(KVTypeRef object, const char *type, void *result) {
  // The digits are not tested here; Convert calls this only after IsDecimal. "16" goes through 1
  // to 16 and asks for data of 16 bytes, "0" for empty data.
  int64_t size = 0;
  for (const char *p = type; *p != '\0'; ++p) {
    // Past INT32_MAX no data can match; the exact value no longer matters.
    if (size <= INT32_MAX) size = size * 10 + (*p - '0');
  }
  if (!KVIsData(object)) return kTypeErr;
  if (KVDataGetLength(object) != size) return kSizeErr;
  if (result != nullptr && size > 0) memcpy(result, KVDataGetBytePtr(object), static_cast<size_t>(size));
  return kNoErr;
}

bool IsDecimal(const char *text) {
  // Without this a path ending in ':' would ask for data of zero bytes; as it is, Convert returns
  // kUnexpectedErr.
  if (*text == '\0') return false;
  for (; *text != '\0'; ++text) {
    if (*text < '0' || *text > '9') return false;
  }
  return true;
}

// Type names are matched exactly, case included. In most branches a null result means only testing
// that the value exists and converts.
int32_t Convert(KVTypeRef object, const char *type, void *result, va_list *args) {
  if (type == nullptr) {
    if (result != nullptr) *static_cast<KVTypeRef *>(result) = object;
    return kNoErr;
  }
  if (Is(type, "err") || Is(type, "int") || Is(type, "int8") || Is(type, "int16") || Is(type, "int64")) {
    return ConvertInteger(object, type, result);
  }
  if (Is(type, "utf8")) return ConvertText(object, result);
  // The buffer size is the next argument after those of the path: "%kC.[*]:*utf8" takes the code,
  // the index and then a size_t.
  if (Is(type, "*utf8")) return ConvertTextToBuffer(object, result, va_arg(*args, size_t));
  if (Is(type, "obj")) {
    // Retained only when there is somewhere to store it; the caller then has to release it.
    if (result != nullptr) *static_cast<KVTypeRef *>(result) = KVRetain(object);
    return kNoErr;
  }
  if (Is(type, "bool")) {
    // Stricter than the integer types: a number or a text is not taken as a boolean.
    if (!KVIsBoolean(object)) return kTypeErr;
    if (result != nullptr) *static_cast<uint8_t *>(result) = KVBooleanGetValue(object) ? 1 : 0;
    return kNoErr;
  }
  if (Is(type, "mac")) {
    // Read into a local array first, so the result is not changed on an error.
    uint8_t mac[6];
    int32_t err = ReadMAC(object, mac);
    if (err == kNoErr && result != nullptr) memcpy(result, mac, sizeof mac);
    return err;
  }
  if (Is(type, "macStr")) return ConvertMACText(object, result, va_arg(*args, size_t));
  if (Is(type, "code")) return ConvertCode(object, result);
  if (Is(type, "ipv4") || Is(type, "vers") || Is(type, "svers"))
    return ConvertParsedNumber(object, type, result);
  if (Is(type, "uuid")) return ConvertUUID(object, result);
  // Must come before the test for the "KV" prefix, or ConvertClass would refuse the name as an
  // unknown class.
  if (Is(type, "KVStringUUID")) return ConvertStringUUID(object, result);
  if (strncmp(type, "KV", 2) == 0) return ConvertClass(object, type, result);
  if (IsDecimal(type)) return ConvertFixedData(object, type, result);
  return kUnexpectedErr;
}

// Sorting: numbers by value, strings by bytes, anything else first.
int CompareByPath(const void *a, const void *b, void *context) {
  const auto &steps = *static_cast<const std::vector<Step> *>(context);
  // The elements themselves are passed in. The steps move these local pointers down to the sort
  // values and leave the elements where they are.
  KVTypeRef values[2] = {const_cast<void *>(a), const_cast<void *>(b)};
  for (KVTypeRef &value : values) {
    for (const Step &step : steps) {
      if (step.Apply(&value) != kNoErr) return -1;
    }
  }
  KVTypeID type = KVGetTypeID(values[0]);
  if (type != KVGetTypeID(values[1])) return -1;
  if (type == kKVStringTypeID) return KVStringCompare(values[0], values[1], 0);
  if (type != kKVNumberTypeID) return -1;
  int64_t first = 0, second = 0;
  KVNumberGetValue(values[0], kKVNumberSInt64Type, &first);
  KVNumberGetValue(values[1], kKVNumberSInt64Type, &second);
  // Compared rather than subtracted, since the difference of two int64_t values can overflow.
  return first < second ? -1 : first > second ? 1 : 0;
}

}  // namespace

int32_t KVExtractFormattedV(KVTypeRef object, void *result, const char *path, va_list args) {
  if (path == nullptr) return kParamErr;
  va_list copy;
  // Walk and Convert need a pointer to one list that moves on between them. The copy gives them
  // that and leaves the caller's list where it was.
  va_copy(copy, args);
  KVTypeRef found = nullptr;
  const char *type = nullptr;
  int32_t err = Walk(object, path, &copy, &found, &type);
  if (err == kNoErr) err = Convert(found, type, result, &copy);
  va_end(copy);
  return err;
}

int32_t KVExtractFormatted(KVTypeRef object, void *result, const char *path, ...) {
  va_list args;
  va_start(args, path);
  int32_t err = KVExtractFormattedV(object, result, path, args);
  va_end(args);
  return err;
}

// Accepts numbers, booleans as 1 or 0, and texts of up to 63 bytes.
int32_t KVObjectGetInt64(KVTypeRef object, int64_t *outValue) {
  if (outValue == nullptr) return kParamErr;
  switch (KVGetTypeID(object)) {
    case kKVNumberTypeID: KVNumberGetValue(object, kKVNumberSInt64Type, outValue); return kNoErr;
    case kKVBooleanTypeID: *outValue = KVBooleanGetValue(object) ? 1 : 0; return kNoErr;
    case kKVStringTypeID: {
      const char *text = nullptr;
      size_t length = 0;
      int32_t err = ParsedText(object, kOverflowErr, &text, &length);
      if (err != kNoErr) return err;
      // A long long, to match "%lli"; int64_t may be another type of the same size.
      long long value = 0;
      int32_t scanned = ScanFormat(text, length, "%lli", &value);
      // The scanner returns either the number of values read or an error code. A range error is
      // kept apart, and anything else but one value means the text is not a number.
      if (scanned == kRangeErr) return kRangeErr;
      if (scanned != 1) return kTypeErr;
      *outValue = value;
      return kNoErr;
    }
    default: return kTypeErr;
  }
}

int32_t KVArrayCreateSortedByKeyPath(KVTypeRef array, const char *path, KVArrayRef *outSorted) {
  if (path == nullptr || outSorted == nullptr) return kParamErr;
  if (!KVIsArray(array)) return kTypeErr;
  if (*path == '\0') return kNotFoundErr;
  std::vector<Step> steps;
  for (const char *p = path;;) {
    Step step;
    // The null argument list makes ReadSegment refuse '%' segments and "[*]", so the path is
    // complete in itself.
    int32_t err = ReadSegment(&p, nullptr, &step);
    if (err != kNoErr) return err;
    steps.push_back(std::move(step));
    // The sort picks its comparison from the class of the values, so a type name has no place
    // here.
    if (*p == ':') return kFormatErr;
    if (*p == '\0') break;
    ++p;
  }
  int32_t count = KVArrayGetCount(array);
  // The sort works on this list of pointers, so the given array keeps its order.
  std::vector<void *> elements(static_cast<size_t>(count));
  if (count > 0) KVArrayGetValues(array, 0, count, elements.data());
  // The steps go along as the context; the path is thus parsed once and not for each comparison.
  QuickSort(elements.data(), elements.size(), CompareByPath, &steps);
  return KVLArrayCreate(nullptr, elements.data(), count, &kKVTypeArrayCallBacks, outSorted);
}
