/*
 * Reads and changes object trees through plain C-style functions that report failure by error
 * code. Setting by path cuts the path at each '.', walks down one object per segment with a
 * borrowed pointer, and applies the last segment to the object reached. The string functions give
 * a non-string an empty text instead of an error. The iterator is created once, filled with all
 * pairs, and then only moves an index.
 */
#include "core/kv/kv_utilities.h"

#include <cstdlib>
#include <cstring>

#include "core/kv/kv_internal.h"

namespace {

// "[n]": n decimal, possibly signed. false when the segment is not that form.
bool ScanIndexSegment(const char *segment, size_t length, int64_t *outIndex) {
  // A length of at least 3 rules out "[]", and the check after the sign rules out "[+]". Digits
  // stop being added once index passes INT32_MAX, so the int64_t cannot overflow: "[99999999999]"
  // stays at 9999999999, which the caller's range check still refuses. "[-1]" scans well and is
  // also left to that check.
  if (length < 3 || segment[0] != '[' || segment[length - 1] != ']') return false;
  size_t i = 1;
  bool negative = segment[i] == '-';
  if (negative || segment[i] == '+') ++i;
  if (i == length - 1) return false;
  int64_t index = 0;
  for (; i < length - 1; ++i) {
    if (segment[i] < '0' || segment[i] > '9') return false;
    // Past INT32_MAX the exact value no longer matters: it is out of range.
    if (index <= INT32_MAX) index = index * 10 + (segment[i] - '0');
  }
  *outIndex = negative ? -index : index;
  return true;
}

// The length check must come before the cast to int32_t. Each creation error becomes kGenericErr;
// on success the caller releases the key.
int32_t CreateKey(const char *segment, size_t length, KVStringRef *outKey) {
  if (length > INT32_MAX) return kGenericErr;
  int32_t err =
      KVLStringCreateWithBytes(nullptr, segment, static_cast<int32_t>(length), kKVStringEncodingUTF8, outKey);
  return err == kNoErr ? kNoErr : kGenericErr;
}

// One segment before a '.': moves *current to the element or value it names.
int32_t WalkSegment(KVTypeRef *current, const char *segment, size_t length) {
  // The leading '[' alone selects the array form, so a dictionary key that starts with '[' cannot
  // be walked through; it can only be the last segment.
  if (length > 0 && segment[0] == '[') {
    int64_t index = 0;
    if (!ScanIndexSegment(segment, length, &index)) return kFormatErr;
    auto *array = KVLCast<KVArray>(*current, kKVArrayTypeID);
    if (array == nullptr) return kTypeErr;
    if (index < 0 || index >= array->count) return kRangeErr;
    *current = array->values[index];
    return kNoErr;
  }
  if (!KVIsDictionary(*current)) return kTypeErr;
  KVStringRef key = nullptr;
  int32_t err = CreateKey(segment, length, &key);
  if (err != kNoErr) return err;
  KVTypeRef next = KVDictionaryGetValue(*current, key);
  if (next == nullptr) {
    KVDictionaryRef created = nullptr;
    err = KVLDictionaryCreateMutable(nullptr, 0, &kKVTypeDictionaryKeyCallBacks,
                                     &kKVTypeDictionaryValueCallBacks, &created);
    if (err == kNoErr) err = KVLDictionarySetValue(*current, key, created);
    // The dictionary that holds it keeps it alive.
    KVRelease(created);
    if (err != kNoErr) err = kNoMemoryErr;
    next = created;
  }
  // The key is released on success and failure alike. next is not, because *current is only
  // borrowed from the tree.
  KVRelease(key);
  if (err != kNoErr) return err;
  *current = next;
  return kNoErr;
}

}  // namespace

int32_t KVStringGetUTF8Text(KVTypeRef string, const char **text, char **toFree) {
  if (text == nullptr || toFree == nullptr) return kParamErr;
  const char *own = KVStringGetCStringPtr(string, kKVStringEncodingUTF8);
  if (own != nullptr) {
    *text = own;
    *toFree = nullptr;
    return kNoErr;
  }
  // One zeroed byte is an empty NUL-terminated text. It goes into both out-pointers, so a caller
  // can pass *toFree to free() in either case, null included.
  auto *empty = static_cast<char *>(calloc(1, 1));
  if (empty == nullptr) return kNoMemoryErr;
  *text = empty;
  *toFree = empty;
  return kNoErr;
}

int32_t KVStringCopyUTF8(KVTypeRef string, char **outText) {
  if (outText == nullptr) return kParamErr;
  const char *own = KVStringGetCStringPtr(string, kKVStringEncodingUTF8);
  size_t length = own != nullptr ? static_cast<size_t>(KVStringGetLength(string)) : 0;
  auto *copy = static_cast<char *>(malloc(length + 1));
  if (copy == nullptr) return kNoMemoryErr;
  if (length > 0) memcpy(copy, own, length);
  copy[length] = '\0';
  *outText = copy;
  return kNoErr;
}

int32_t KVSetValueAtKeyPath(KVTypeRef root, const char *path, KVTypeRef value) {
  if (path == nullptr) return kParamErr;
  KVTypeRef current = root;
  const char *segment = path;
  // For "list.[2].name" the loop walks "list" and then "[2]", leaving "name" as the last segment.
  // A path without '.' skips the loop and applies to root itself. Missing dictionaries are created
  // here even when value is null.
  for (const char *dot; (dot = strchr(segment, '.')) != nullptr; segment = dot + 1) {
    int32_t err = WalkSegment(&current, segment, static_cast<size_t>(dot - segment));
    if (err != kNoErr) return err;
  }
  size_t length = strlen(segment);
  KVTypeID type = KVGetTypeID(current);
  if (type == kKVDictionaryTypeID && length > 0) {
    KVStringRef key = nullptr;
    int32_t err = CreateKey(segment, length, &key);
    if (err != kNoErr) return err;
    err =
        value != nullptr ? KVLDictionarySetValue(current, key, value) : KVDictionaryRemoveValue(current, key);
    KVRelease(key);
    return err;
  }
  // An empty last segment, as in "list.", means append. An index there, as in "list.[2]", or a
  // null value falls through to kFormatErr: elements are not replaced or removed by path.
  if (type == kKVArrayTypeID && length == 0 && value != nullptr) return KVArrayAppendValue(current, value);
  if (type != kKVDictionaryTypeID && type != kKVArrayTypeID) return kTypeErr;
  return kFormatErr;
}

int32_t KVDictionaryMergeFrom(KVTypeRef destination, KVTypeRef source) {
  auto *from = KVLCast<KVDictionary>(source, kKVDictionaryTypeID);
  if (from == nullptr) return kNoErr;
  int32_t err = kNoErr;
  // The callback returns nothing to end the enumeration, so after an error the remaining nodes are
  // visited without being set.
  KVLForEachNode(from, [&](const KVDictionaryNode *node) {
    if (err == kNoErr) err = KVDictionarySetValue(destination, node->key, node->value);
  });
  return err;
}

int32_t KVDictionaryIteratorCreate(KVTypeRef dictionary, KVDictionaryIterator **outIterator) {
  if (outIterator == nullptr) return kParamErr;
  auto *source = KVLCast<KVDictionary>(dictionary, kKVDictionaryTypeID);
  if (source == nullptr) return kTypeErr;
  auto count = static_cast<size_t>(source->count);
  // One block holds the header, the keys and the values, so a single free() releases it. With 3
  // pairs and 8-byte pointers that is 8 + 2 * 3 * 8 = 56 bytes.
  auto *iterator = static_cast<KVDictionaryIterator *>(
      malloc(sizeof(KVDictionaryIterator) + 2 * count * sizeof(KVTypeRef)));
  if (iterator == nullptr) return kNoMemoryErr;
  iterator->nextIndex = 0;
  iterator->count = static_cast<uint32_t>(count);
  auto *keys = reinterpret_cast<KVTypeRef *>(iterator + 1);
  KVDictionaryGetKeysAndValues(source, keys, keys + count);
  *outIterator = iterator;
  return kNoErr;
}

bool KVDictionaryIteratorNext(KVDictionaryIterator *iterator, KVTypeRef *key, KVTypeRef *value) {
  if (iterator == nullptr || iterator->nextIndex >= iterator->count) return false;
  auto *keys = reinterpret_cast<KVTypeRef *>(iterator + 1);
  uint32_t index = iterator->nextIndex++;
  if (key != nullptr) *key = keys[index];
  // Values start count places after the keys: with 3 pairs, the value of keys[1] is keys[4].
  if (value != nullptr) *value = keys[iterator->count + index];
  return true;
}
