/*
 * Writes an object tree to a compact binary document and reads it back. A document is a four-byte
 * magic, one object and a four-byte end mark; an object begins with a marker byte that tells its
 * type, and containers hold their elements up to a 0x00 byte instead of storing a count. Writing
 * recurses over the tree into one output buffer. Reading recurses too: finished elements wait on
 * the reader's pending list until their container ends and adopts them, and whatever still waits
 * when reading fails is released with the reader.
 */
#include "core/kv/kv_binary.h"

#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "core/kv/kv_internal.h"
#include "core/kv/kv_output.h"
#include "core/kv/kv_shared_objects.h"
#include "core/text/utf8_sequence.h"

namespace {

constexpr uint8_t kMarkerEnd = 0x00;
constexpr uint8_t kMarkerFalse = 0x08;
constexpr uint8_t kMarkerTrue = 0x09;
// The low four bits hold the exponent of the width, so 0x10 to 0x13 are followed by 1, 2, 4 or 8
// bytes.
constexpr uint8_t kMarkerInteger = 0x10;
constexpr uint8_t kMarkerDate = 0x30;
constexpr uint8_t kMarkerData = 0x40;
constexpr uint8_t kMarkerLongData = 0x4F;
constexpr uint8_t kMarkerString = 0x70;
constexpr uint8_t kMarkerArray = 0xA0;
constexpr uint8_t kMarkerDictionary = 0xD0;

constexpr uint8_t kDocumentMagic[4] = {'K', 'V', 'B', '0'};
constexpr uint8_t kDocumentEnd[4] = {'E', 'N', 'D', '!'};

// The fields of PackDate add up to 14 + 4 + 5 + 5 + 6 + 6 = 40 bits.
constexpr size_t kDatePayload = 5;
// Short lengths sit in the low four bits of the marker; 15 is taken, since 0x4F announces a
// separate length.
constexpr int32_t kLongestShortData = 14;

struct KVBinaryWriter {
  KVLOutput output;
};

// Picks the narrowest width and writes big-endian: 300 is 0x012C and becomes the bytes 11 01 2C. A
// negative value has its high bits set when seen as unsigned and so takes all eight bytes, which
// the reader takes as signed.
void KVLBinaryWriteInteger(KVBinaryWriter *writer, int64_t value) {
  auto bits = static_cast<uint64_t>(value);
  uint8_t marker;
  size_t width;
  if (bits <= 0xFF) {
    marker = kMarkerInteger;
    width = 1;
  } else if (bits <= 0xFFFF) {
    marker = kMarkerInteger | 1;
    width = 2;
  } else if (bits <= 0xFFFFFFFF) {
    marker = kMarkerInteger | 2;
    width = 4;
  } else {
    marker = kMarkerInteger | 3;
    width = 8;
  }
  uint8_t bytes[9];
  bytes[0] = marker;
  for (size_t i = 0; i < width; ++i) bytes[1 + i] = static_cast<uint8_t>(bits >> (8 * (width - 1 - i)));
  writer->output.Append(bytes, 1 + width);
}

// Year 14 bits, month 4, day 5, hour 5, minute 6, second 6; each field cut to
// its width.
void PackDate(const KVDate *date, uint8_t payload[kDatePayload]) {
  // The casts to 32-bit unsigned and the masks keep an out-of-range field from spilling into its
  // neighbours: month 17 is stored as 1.
  uint64_t packed = (static_cast<uint64_t>(static_cast<uint32_t>(date->year)) & 0x3FFF) << 26 |
                    (static_cast<uint64_t>(static_cast<uint32_t>(date->month)) & 0xF) << 22 |
                    (static_cast<uint64_t>(static_cast<uint32_t>(date->day)) & 0x1F) << 17 |
                    (static_cast<uint64_t>(static_cast<uint32_t>(date->hour)) & 0x1F) << 12 |
                    (static_cast<uint64_t>(static_cast<uint32_t>(date->minute)) & 0x3F) << 6 |
                    (static_cast<uint64_t>(static_cast<uint32_t>(date->second)) & 0x3F);
  for (size_t i = 0; i < kDatePayload; ++i) {
    payload[i] = static_cast<uint8_t>(packed >> (8 * (kDatePayload - 1 - i)));
  }
}

// Failures to grow the output are kept in it; the result is about the object.
int32_t KVLBinaryWriteObject(KVBinaryWriter *writer, KVTypeRef object) {
  KVLOutput &out = writer->output;
  switch (KVLTypeOf(object)) {
    case kKVInvalidTypeID: return kBadReferenceErr;
    case kKVStringTypeID: {
      // The text and its NUL terminator.
      auto *string = static_cast<KVString *>(object);
      out.Put(kMarkerString);
      out.Append(string->text, static_cast<size_t>(string->length) + 1);
      return kNoErr;
    }
    case kKVNumberTypeID:
      KVLBinaryWriteInteger(writer, static_cast<KVNumber *>(object)->value);
      return kNoErr;
    case kKVBooleanTypeID: out.Put(object == kKVBooleanTrue ? kMarkerTrue : kMarkerFalse); return kNoErr;
    case kKVDataTypeID: {
      auto *data = static_cast<KVData *>(object);
      // 14 bytes give the marker 0x4E; 15 bytes give 0x4F, then the length as an integer, 10 0F.
      if (data->length <= kLongestShortData) {
        out.Put(static_cast<uint8_t>(kMarkerData | data->length));
      } else {
        out.Put(kMarkerLongData);
        KVLBinaryWriteInteger(writer, data->length);
      }
      out.Append(data->bytes, data->length);
      return kNoErr;
    }
    case kKVDateTypeID: {
      uint8_t bytes[1 + kDatePayload] = {kMarkerDate};
      PackDate(static_cast<KVDate *>(object), bytes + 1);
      out.Append(bytes, sizeof bytes);
      return kNoErr;
    }
    case kKVDictionaryTypeID: {
      auto *dictionary = static_cast<KVDictionary *>(object);
      out.Put(kMarkerDictionary);
      int32_t err = kNoErr;
      // The lambda returns nothing that could stop the visit, so after an error its tests pass
      // over the remaining nodes. Key and value alternate without a separator, and ReadElements
      // tells them apart by position.
      KVLForEachNode(dictionary, [&](const KVDictionaryNode *node) {
        if (err == kNoErr) err = KVLBinaryWriteObject(writer, node->key);
        if (err == kNoErr) err = KVLBinaryWriteObject(writer, node->value);
      });
      if (err != kNoErr) return err;
      // No object is written with a first byte of 0x00, so it can mark the end.
      out.Put(kMarkerEnd);
      return kNoErr;
    }
    case kKVArrayTypeID: {
      auto *array = static_cast<KVArray *>(object);
      out.Put(kMarkerArray);
      for (int32_t i = 0; i < array->count; ++i) {
        int32_t err = KVLBinaryWriteObject(writer, array->values[i]);
        if (err != kNoErr) return err;
      }
      out.Put(kMarkerEnd);
      return kNoErr;
    }
    default: return kUnsupportedErr;
  }
}

// ---- reading ----

// Integer payload of width 2^(marker & 0x0F): 1, 2 and 4 bytes unsigned, 8
// bytes signed; of a wider payload the last 8 bytes count.
int32_t ReadIntegerPayload(uint8_t marker, const uint8_t **cursor, const uint8_t *end, int64_t *outValue) {
  size_t width = size_t{1} << (marker & 0x0F);
  const uint8_t *p = *cursor;
  if (static_cast<size_t>(end - p) < width) return kSizeErr;
  // A marker with low bits 4 announces 16 bytes: the first eight are skipped, and the cursor still
  // passes all 16.
  size_t start = width > 8 ? width - 8 : 0;
  uint64_t value = 0;
  for (size_t i = start; i < width; ++i) value = value << 8 | p[i];
  *outValue = static_cast<int64_t>(value);
  *cursor = p + width;
  return kNoErr;
}

// Objects read so far that wait for their container, and the objects shared
// within one document.
struct KVBinaryReader {
  const uint8_t *cursor;
  const uint8_t *end;
  // Owned; released with the reader when reading fails.
  std::vector<KVTypeRef> pending;
  KVLSharedObjects shared;

  // Elements that a finished container adopted are off the list by now, so they are not released
  // twice.
  ~KVBinaryReader() {
    for (KVTypeRef object : pending) KVRelease(object);
  }
};

// UTF-8 as it is; text that is not UTF-8 is taken as Windows Latin-1. A
// dictionary key of UTF-8 text is shared.
int32_t ReadString(KVBinaryReader *reader, bool isKey, KVTypeRef *outObject) {
  const uint8_t *text = reader->cursor;
  const auto *nul = static_cast<const uint8_t *>(memchr(text, 0, static_cast<size_t>(reader->end - text)));
  if (nul == nullptr) return kNotFoundErr;
  size_t length = static_cast<size_t>(nul - text);
  if (length > INT32_MAX) return kOverflowErr;
  bool utf8 = UTF8IsWellFormed(text, length);
  int32_t err;
  if (utf8 && isKey) {
    err = reader->shared.Key(reinterpret_cast<const char *>(text), length, outObject);
  } else {
    KVStringRef string = nullptr;
    err = utf8 ? KVLStringCreateUTF8(reinterpret_cast<const char *>(text), static_cast<int32_t>(length), &string)
               : KVLStringCreateWithBytes(nullptr, text, static_cast<int32_t>(length),
                                          kKVStringEncodingWindowsLatin1, &string);
    *outObject = string;
  }
  if (err != kNoErr) return err;
  reader->cursor = nul + 1;
  return kNoErr;
}

int32_t ReadData(KVBinaryReader *reader, uint8_t marker, KVTypeRef *outObject) {
  const uint8_t *p = reader->cursor;
  const uint8_t *end = reader->end;
  int64_t length = marker & 0x0F;
  if (marker == kMarkerLongData) {
    if (p == end) return kUnderrunErr;
    uint8_t lengthMarker = *p++;
    if (lengthMarker < kMarkerInteger || lengthMarker > (kMarkerInteger | 3)) return kMalformedErr;
    int32_t err = ReadIntegerPayload(lengthMarker, &p, end, &length);
    if (err != kNoErr) return err;
    // An eight-byte length can come out negative, which would pass the comparison with the bytes
    // left below.
    if (length < 0 || length > INT32_MAX) return kRangeErr;
  }
  if (end - p < length) return kUnderrunErr;
  KVDataRef data = nullptr;
  int32_t err = KVLDataCreate(nullptr, p, static_cast<int32_t>(length), &data);
  if (err != kNoErr) return err;
  *outObject = data;
  reader->cursor = p + length;
  return kNoErr;
}

int32_t KVLBinaryReadObject(KVBinaryReader *reader, int32_t depth, bool isKey, KVTypeRef *outObject);

// Reads the elements of an array, or the keys and values of a dictionary,
// onto the pending list up to the 0x00 that ends them; their count in
// *outCount.
int32_t ReadElements(KVBinaryReader *reader, int32_t depth, bool dictionary, size_t *outCount) {
  // Nested containers use the same list, so this container's elements are those from first on; in
  // a dictionary the even offsets are keys.
  size_t first = reader->pending.size();
  for (;;) {
    bool keyPosition = dictionary && (reader->pending.size() - first) % 2 == 0;
    KVTypeRef object = nullptr;
    int32_t err = KVLBinaryReadObject(reader, depth + 1, keyPosition, &object);
    if (err != kNoErr) return err;
    if (object == nullptr) {
      // A dictionary ends in key position only.
      if (dictionary && !keyPosition) return kUnderrunErr;
      break;
    }
    // Tested before the push, so the count, halved for a dictionary, fits the int32_t that
    // ReadContainer casts it to. The object just read is not on the list yet and needs its own
    // release.
    if (reader->pending.size() - first == (dictionary ? size_t{INT32_MAX} * 2 : size_t{INT32_MAX})) {
      KVRelease(object);
      return kOverflowErr;
    }
    // push_back takes no ownership when it throws, so the object is released here; the rethrow
    // reaches KVBinaryRead, and the reader's destructor releases the rest.
    try {
      reader->pending.push_back(object);
    } catch (const std::bad_alloc &) {
      KVRelease(object);
      throw;
    }
  }
  *outCount = reader->pending.size() - first;
  return kNoErr;
}

// The array or dictionary whose marker was just read.
int32_t ReadContainer(KVBinaryReader *reader, int32_t depth, bool dictionary, KVTypeRef *outObject) {
  size_t first = reader->pending.size();
  size_t count = 0;
  int32_t err = ReadElements(reader, depth, dictionary, &count);
  if (err != kNoErr) return err;
  // Taken only now, since pushing elements may have moved the list's storage.
  KVTypeRef *elements = reader->pending.data() + first;
  // The container takes over the references of its elements, also when it fails.
  if (dictionary) {
    KVDictionaryRef made = nullptr;
    err = KVLDictionaryCreateAdopting(elements, static_cast<int32_t>(count / 2), &made);
    *outObject = made;
  } else {
    KVArrayRef made = nullptr;
    err = KVLArrayCreateAdopting(elements, static_cast<int32_t>(count), &made);
    *outObject = made;
  }
  // Drops the pointers without releasing them, also after a failure, because the create call has
  // consumed the references; left on the list, they would be released a second time by the
  // destructor.
  reader->pending.resize(first);
  return err;
}

// The object at the cursor, or null for the 0x00 that ends a container.
// depth counts the containers the object is inside of, plus one.
int32_t KVLBinaryReadObject(KVBinaryReader *reader, int32_t depth, bool isKey, KVTypeRef *outObject) {
  *outObject = nullptr;
  if (reader->cursor == reader->end) return kUnderrunErr;
  uint8_t marker = *reader->cursor++;
  // Only the high bits choose the case. For dates, strings, arrays and dictionaries the low bits
  // are ignored.
  switch (marker & 0xF0) {
    case 0x00:
      // Success with a null object is the signal for the end; ReadElements stops on it, and
      // KVBinaryRead rejects it at the top level.
      if (marker == kMarkerEnd) return kNoErr;
      if (marker == kMarkerFalse || marker == kMarkerTrue) {
        *outObject = marker == kMarkerTrue ? kKVBooleanTrue : kKVBooleanFalse;
        return kNoErr;
      }
      return kUnsupportedErr;
    case kMarkerInteger: {
      int64_t value = 0;
      int32_t err = ReadIntegerPayload(marker, &reader->cursor, reader->end, &value);
      if (err != kNoErr) return err;
      return reader->shared.Number(value, outObject);
    }
    case kMarkerDate: {
      const uint8_t *p = reader->cursor;
      if (static_cast<size_t>(reader->end - p) < kDatePayload) return kSizeErr;
      uint64_t packed = 0;
      for (size_t i = 0; i < kDatePayload; ++i) packed = packed << 8 | p[i];
      reader->cursor = p + kDatePayload;
      KVDateRef date = nullptr;
      int32_t err = KVLDateCreate(
          nullptr, static_cast<int32_t>(packed >> 26 & 0x3FFF), static_cast<int32_t>(packed >> 22 & 0xF),
          static_cast<int32_t>(packed >> 17 & 0x1F), static_cast<int32_t>(packed >> 12 & 0x1F),
          static_cast<int32_t>(packed >> 6 & 0x3F), static_cast<int32_t>(packed & 0x3F), &date);
      *outObject = date;
      return err;
    }
    case kMarkerData: return ReadData(reader, marker, outObject);
    case kMarkerString: return ReadString(reader, isKey, outObject);
    case kMarkerArray:
    case kMarkerDictionary:
      // depth is 1 for the outermost container, so up to kKVLMaxNestingDepth containers may nest.
      // This bounds the recursion, whose depth the input decides.
      if (depth > kKVLMaxNestingDepth) return kMalformedErr;
      return ReadContainer(reader, depth, marker >= kMarkerDictionary, outObject);
    default: return kUnsupportedErr;
  }
}

}  // namespace

int32_t KVBinaryWrite(KVAllocatorRef allocator, KVTypeRef object, KVDataRef *outData) {
  if (allocator != nullptr || outData == nullptr) return kParamErr;
  KVBinaryWriter writer;
  writer.output.Append(kDocumentMagic, sizeof kDocumentMagic);
  // On an error the partial output is dropped and outData is left untouched.
  int32_t err = KVLBinaryWriteObject(&writer, object);
  if (err != kNoErr) return err;
  writer.output.Append(kDocumentEnd, sizeof kDocumentEnd);
  return writer.output.CreateData(outData);
}

int32_t KVBinaryRead(KVAllocatorRef allocator, const void *bytes, size_t length, KVTypeRef *outObject) {
  if (allocator != nullptr || outObject == nullptr || (bytes == nullptr && length > 0)) return kParamErr;
  if (length <= sizeof kDocumentMagic) return kSizeErr;
  const auto *start = static_cast<const uint8_t *>(bytes);
  const uint8_t *end = start + length;
  if (memcmp(start, kDocumentMagic, sizeof kDocumentMagic) != 0) return kBadMagicErr;
  KVTypeRef object = nullptr;
  int32_t err;
  const uint8_t *cursor;
  try {
    // The reader lives only in this block: leaving it, normally or by an exception, releases what
    // is pending before the result is judged. The cursor is copied out for the check of the end
    // mark.
    KVBinaryReader reader{start + sizeof kDocumentMagic, end, {}, {}};
    err = KVLBinaryReadObject(&reader, 1, false, &object);
    cursor = reader.cursor;
  } catch (const std::bad_alloc &) {
    err = kNoMemoryErr;
  }
  if (err != kNoErr) return err;
  if (object == nullptr) return kMalformedErr;
  // The end mark must follow the object directly; bytes after it are not looked at.
  if (static_cast<size_t>(end - cursor) < sizeof kDocumentEnd) {
    err = kSizeErr;
  } else if (memcmp(cursor, kDocumentEnd, sizeof kDocumentEnd) != 0) {
    err = kBadMagicErr;
  }
  if (err != kNoErr) {
    // The tree belongs to this function until it is handed out, so a bad end mark must release it.
    KVRelease(object);
    return err;
  }
  *outObject = object;
  return kNoErr;
}
