// Layouts of the built-in classes and helpers shared by the object runtime's
// source files. Not for use outside core/.
#pragma once

#include <atomic>
#include <cstring>

#include "core/base/byte_utils.h"
#include "core/kv/kv_array.h"
#include "core/kv/kv_data.h"
#include "core/kv/kv_dictionary.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_object.h"
#include "core/kv/kv_scalars.h"
#include "core/kv/kv_string.h"

struct KVBoolean {
  KVObjectHeader header;
};

struct KVNumber {
  KVObjectHeader header;
  int64_t value;
};

struct KVDate {
  KVObjectHeader header;
  int32_t year, month, day, hour, minute, second;
};

struct KVData {
  KVObjectHeader header;
  uint8_t *bytes;  // always allocated
  uint32_t length;
  uint32_t capacity;
};

struct KVArray {
  KVObjectHeader header;
  int32_t count;
  int32_t capacity;
  // The standard callbacks or none, shared, else a copy of its own.
  const KVArrayCallBacks *callbacks;
  // Room for capacity pointers, the first count in use; null when empty. It
  // grows by half again and shrinks at a quarter full, so appends take
  // constant time on average and memory stays in step with the count.
  KVTypeRef *values;
};

inline bool KVLSameCallBacks(const KVArrayCallBacks &a, const KVArrayCallBacks &b) {
  return a.version == b.version && a.retain == b.retain && a.release == b.release &&
         a.copyDescription == b.copyDescription && a.equal == b.equal;
}

struct KVDictionaryNode {
  KVDictionaryNode *next;
  // The node before in the chain; the first node's is the chain's last.
  KVDictionaryNode *prev;
  KVTypeRef key;
  KVTypeRef value;
  uint32_t hash;  // of key (picks the bucket), compared before the keys
  // KVLContentHash of key where KVLHashesKeyContents holds, else 0; compared
  // after hash, before the keys.
  uint32_t contentHash;
};

// A slot of a dictionary's index: a node and its key's keyed hash, so that a
// search looks at a node only when the hashes agree. Free while node is null.
struct KVDictionarySlot {
  KVDictionaryNode *node;
  uint32_t hash;
};

// Pairs from which a dictionary has its buckets; below, its nodes are one
// list in insertion order, enumerated in the order the buckets would give.
constexpr int32_t kKVLBucketedFrom = 8;

// A dictionary's callbacks: shared by every dictionary with the standard
// ones or none, else a copy of its own.
struct KVDictionaryCallBacks {
  KVDictionaryKeyCallBacks key;
  KVDictionaryValueCallBacks value;
};

// The bucket count of a dictionary made without a capacity.
constexpr int32_t kKVLDefaultBucketCount = 101;

// What a dictionary makes only once it needs it, so that an empty or small
// one (the most a reader makes per byte of input) is small.
struct KVDictionaryTable {
  // bucketCount chain heads, allocated once the dictionary first holds
  // kKVLBucketedFrom pairs; null until then.
  KVDictionaryNode **buckets;
  uint64_t bucketDivisor;  // for the modulo by bucketCount without a division
  // From a few pairs on, every node is also in this open-addressed table
  // (linear probing, at most half full, a power of two of slots), so lookups
  // do not walk the chains, whose length the fixed buckets do not bound.
  // Null until then; the buckets alone keep the enumeration order.
  KVDictionarySlot *index;
  uint32_t indexMask;  // slot count - 1
  // Nodes made with the dictionary, in the same block right after this
  // table; the unused ones are chained through next in spareNodes.
  int32_t nodeBlockCount;
  KVDictionaryNode *spareNodes;
};

struct KVDictionary {
  KVObjectHeader header;
  int32_t count;
  int32_t bucketCount;
  const KVDictionaryCallBacks *callbacks;
  // While there are no buckets: every node, in insertion order, linked as a
  // chain is.
  KVDictionaryNode *pairs;
  // Null until the dictionary has buckets, an index or nodes made with it;
  // while null, the bucket count is the default one.
  KVDictionaryTable *table;
};

inline KVDictionaryNode **KVLBuckets(const KVDictionary *dictionary) {
  return dictionary->table != nullptr ? dictionary->table->buckets : nullptr;
}

inline KVDictionarySlot *KVLIndex(const KVDictionary *dictionary) {
  return dictionary->table != nullptr ? dictionary->table->index : nullptr;
}

// The bucket of a key hash: hash modulo the bucket count, by multiplications
// (exact for every 32-bit hash: the divisor is UINT64_MAX / bucketCount + 1).
inline uint32_t KVLBucketOf(const KVDictionary *dictionary, uint32_t hash) {
  constexpr uint64_t kDefaultDivisor = UINT64_MAX / kKVLDefaultBucketCount + 1;
  uint64_t divisor = dictionary->table != nullptr ? dictionary->table->bucketDivisor : kDefaultDivisor;
  uint64_t fraction = divisor * hash;
  return static_cast<uint32_t>((static_cast<unsigned __int128>(fraction) *
                                static_cast<uint32_t>(dictionary->bucketCount)) >> 64);
}

// The first node of bucket from node on (node included), in chain order;
// null when none.
inline KVDictionaryNode *KVLNodeOfBucket(const KVDictionary *dictionary, KVDictionaryNode *node,
                                         uint32_t bucket) {
  if (KVLBuckets(dictionary) != nullptr) return node;
  while (node != nullptr && KVLBucketOf(dictionary, node->hash) != bucket) node = node->next;
  return node;
}

// The first bucket from bucket on that holds a node; bucketCount when none.
inline uint32_t KVLNextUsedBucket(const KVDictionary *dictionary, uint32_t bucket) {
  auto count = static_cast<uint32_t>(dictionary->bucketCount);
  if (KVDictionaryNode **buckets = KVLBuckets(dictionary)) {
    while (bucket < count && buckets[bucket] == nullptr) ++bucket;
    return bucket;
  }
  uint32_t next = count;
  for (const KVDictionaryNode *node = dictionary->pairs; node != nullptr; node = node->next) {
    uint32_t at = KVLBucketOf(dictionary, node->hash);
    if (at >= bucket && at < next) next = at;
  }
  return next;
}

// Calls visit(node) for every pair in enumeration order: bucket by bucket,
// each bucket's nodes in insertion order. Without buckets the list is walked
// as the buckets would be, so that visit may change the dictionary as it
// could with them (removing the node it is given, or pairs not yet reached).
template <class Visit>
void KVLForEachNode(const KVDictionary *dictionary, Visit visit) {
  auto count = static_cast<uint32_t>(dictionary->bucketCount);
  for (uint32_t bucket = KVLNextUsedBucket(dictionary, 0); bucket < count;
       bucket = KVLNextUsedBucket(dictionary, bucket + 1)) {
    KVDictionaryNode **buckets = KVLBuckets(dictionary);
    KVDictionaryNode *first = buckets != nullptr ? buckets[bucket] : dictionary->pairs;
    for (KVDictionaryNode *node = KVLNodeOfBucket(dictionary, first, bucket); node != nullptr;) {
      KVDictionaryNode *next = KVLNodeOfBucket(dictionary, node->next, bucket);
      visit(node);
      node = next;
    }
  }
}

// Nodes and index slots the dictionaries of the calling thread have looked
// at so far, and objects hashed for their index: the work of every lookup and
// insert, for checks that reading a file grows in step with its size.
uint64_t KVLDictionaryStepsTaken();
void KVLAddDictionarySteps(uint64_t steps);

// Containers nested deeper than this are refused by the readers (kMalformedErr), which
// keeps every recursion over a tree they built within a small stack.
constexpr int32_t kKVLMaxNestingDepth = 256;

inline std::atomic_ref<int32_t> KVLCount(KVObjectHeader *header) {
  return std::atomic_ref<int32_t>(header->count);
}

// Registered classes; an entry is complete before the count that makes it
// valid is published.
extern std::atomic<uint32_t> KVLClassCount;

// True for a non-null pointer with a live marker and a registered class id.
inline bool KVLIsValid(KVTypeRef object) {
  if (object == nullptr) return false;
  const auto *header = static_cast<const KVObjectHeader *>(object);
  return header->marker == kKVObjectMarker && header->typeID != kKVInvalidTypeID &&
         header->typeID < KVLClassCount.load(std::memory_order_acquire);
}

// KVGetTypeID for the core's own loops.
inline KVTypeID KVLTypeOf(KVTypeRef object) {
  return KVLIsValid(object) ? static_cast<const KVObjectHeader *>(object)->typeID : kKVInvalidTypeID;
}

// Whether a dictionary keeps the content hash of key in its node: an array
// or a dictionary compared with KVEqual. Their class hash is their count, so
// such keys share chains, and without it every lookup among them would
// compare them deeply, and so their keys one level down, and so on.
inline bool KVLHashesKeyContents(const KVDictionary *dictionary, KVTypeRef key) {
  if (dictionary->callbacks->key.equal != KVEqual) return false;
  KVTypeID typeID = KVLTypeOf(key);
  return typeID == kKVArrayTypeID || typeID == kKVDictionaryTypeID;
}

// The bytes right after an object's layout, where an object made in one
// block keeps its contents (text, bytes, elements).
template <class T>
inline void *KVLInlineStorage(T *object) {
  return object + 1;
}

// The object as its class layout, or null when invalid or of another class.
template <class T>
T *KVLCast(KVTypeRef object, KVTypeID typeID) {
  if (!KVLIsValid(object)) return nullptr;
  T *typed = static_cast<T *>(object);
  return typed->header.typeID == typeID ? typed : nullptr;
}

// A zero-filled heap block of size bytes with the header of a new object.
void *KVLAllocateObject(KVTypeID typeID, size_t size);

inline uint32_t KVLHashBytes(const void *bytes, size_t length) {
  return Fnv1Hash32(bytes, length);
}
// Whether two byte ranges are the same; short ones (most keys) compared here
// without a call.
inline bool KVLSameBytes(const void *bytes1, const void *bytes2, size_t length) {
  constexpr size_t kShort = 16;
  if (length > kShort) return memcmp(bytes1, bytes2, length) == 0;
  const auto *a = static_cast<const uint8_t *>(bytes1);
  const auto *b = static_cast<const uint8_t *>(bytes2);
  for (size_t i = 0; i < length; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// A hash of what an object holds, keyed with this process's random key, so
// that whoever wrote a file cannot choose keys that collide: objects equal
// under KVEqual hash alike. Never stored; differs from run to run.
uint32_t KVLContentHash(KVTypeRef object);
// KVLContentHash of a string of the text (length bytes, no NUL).
uint32_t KVLContentHashOfText(const char *text, size_t length);

// 64-bit to 32-bit integer hash over the value taken as unsigned.
uint32_t KVLHashInteger64(uint64_t value);

// Class functions of the built-in classes, entered in the class table.
void KVLArrayFinalize(KVTypeRef array);
bool KVLArrayEqual(KVTypeRef array1, KVTypeRef array2);
uint32_t KVLArrayHash(KVTypeRef array);
int32_t KVLArrayCreateDeepCopy(KVArray *array, KVTypeRef *outCopy);
// A new array with the standard callbacks that takes over the caller's
// reference to each of the count values, also on failure.
int32_t KVLArrayCreateAdopting(KVTypeRef *values, int32_t count, KVArrayRef *outArray);

// A new data object of the first length bytes of block (from malloc, of
// blockSize bytes), which it takes over; on failure the block is left to the
// caller.
int32_t KVLDataCreateAdopting(uint8_t *block, size_t blockSize, int32_t length, KVDataRef *outData);
void KVLDataFinalize(KVTypeRef data);
bool KVLDataEqual(KVTypeRef data1, KVTypeRef data2);
uint32_t KVLDataHash(KVTypeRef data);

bool KVLDateEqual(KVTypeRef date1, KVTypeRef date2);
uint32_t KVLDateHash(KVTypeRef date);

void KVLDictionaryFinalize(KVTypeRef dictionary);
bool KVLDictionaryEqual(KVTypeRef dictionary1, KVTypeRef dictionary2);
uint32_t KVLDictionaryHash(KVTypeRef dictionary);
int32_t KVLDictionaryCreateDeepCopy(KVDictionary *dictionary, KVTypeRef *outCopy);
// A new dictionary with the standard callbacks and the default bucket count,
// with a node made ahead for each of pairCount pairs, holding the pairs of
// keysAndValues (key, value, key, value ...) set in order; it takes over the
// caller's reference to each key and value, also on failure.
int32_t KVLDictionaryCreateAdopting(KVTypeRef *keysAndValues, int32_t pairCount, KVDictionaryRef *outDictionary);

bool KVLNumberEqual(KVTypeRef number1, KVTypeRef number2);
uint32_t KVLNumberHash(KVTypeRef number);

// A new string of UTF-8 text that holds no NUL, in one block.
int32_t KVLStringCreateUTF8(const char *text, int32_t length, KVStringRef *outString);
void KVLStringFinalize(KVTypeRef string);
bool KVLStringEqual(KVTypeRef string1, KVTypeRef string2);
uint32_t KVLStringHash(KVTypeRef string);
