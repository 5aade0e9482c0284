#include <cstdlib>

#include "core/base/keyed_hash.h"
#include "core/kv/kv_internal.h"

namespace {

// The smallest prime not below capacity (trial division by odd divisors);
// 101 for capacity <= 0.
int32_t BucketCount(int32_t capacity) {
  if (capacity <= 0) return 101;
  if (capacity < 2) return 1;
  if (capacity <= 3) return 3;
  int64_t candidate = capacity % 2 == 0 ? static_cast<int64_t>(capacity) + 1 : capacity;
  for (;; candidate += 2) {
    bool prime = true;
    for (int64_t divisor = 3; divisor * divisor <= candidate; divisor += 2) {
      if (candidate % divisor == 0) {
        prime = false;
        break;
      }
    }
    if (prime) return static_cast<int32_t>(candidate);
  }
}

// h modulo the bucket count by multiplications (exact for every 32-bit h and
// divisor): divisor is UINT64_MAX / bucketCount + 1.
uint64_t BucketDivisor(int32_t bucketCount) {
  return UINT64_MAX / static_cast<uint32_t>(bucketCount) + 1;
}

// The chain that holds the nodes of hash: its bucket's, or the list of all
// nodes while there are no buckets.
KVDictionaryNode *&ChainOf(KVDictionary *dictionary, uint32_t hash) {
  KVDictionaryNode **buckets = KVLBuckets(dictionary);
  return buckets != nullptr ? buckets[KVLBucketOf(dictionary, hash)] : dictionary->pairs;
}

KVDictionaryNode *FirstOfChain(const KVDictionary *dictionary, uint32_t hash) {
  return ChainOf(const_cast<KVDictionary *>(dictionary), hash);
}

// The key hash callback's result; the standard one on a string hashes the
// text here, without the calls.
uint32_t HashOfKey(const KVDictionary *dictionary, KVTypeRef key) {
  auto hash = dictionary->callbacks->key.hash;
  if (hash == KVHashCallBack) {
    auto *string = KVLCast<KVString>(key, kKVStringTypeID);
    return string != nullptr ? KVLHashBytes(string->text, static_cast<size_t>(string->length)) : KVHash(key);
  }
  return hash != nullptr ? hash(key) : static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key));
}

// The key equal callback's result for two different pointers; the standard
// one on two strings compares the texts here.
bool KeysEqual(const KVDictionary *dictionary, KVTypeRef key, KVTypeRef nodeKey) {
  auto equal = dictionary->callbacks->key.equal;
  if (equal == KVEqual) {
    auto *a = KVLCast<KVString>(key, kKVStringTypeID);
    auto *b = KVLCast<KVString>(nodeKey, kKVStringTypeID);
    if (a != nullptr && b != nullptr) {
      return a->length == b->length && KVLSameBytes(a->text, b->text, static_cast<size_t>(a->length));
    }
  }
  return equal != nullptr && equal(key, nodeKey);
}

thread_local uint64_t stepsTaken = 0;

// Pairs from which a dictionary keeps an index, and its first slot count
// (more than twice as many).
constexpr int32_t kIndexedFrom = 32;
constexpr uint32_t kFirstIndexSlots = 128;

// What a node of the key holds to compare before the keys themselves.
struct KeyHashes {
  uint32_t hash;         // the key callback's
  uint32_t contentHash;  // where KVLHashesKeyContents holds, else 0
};

KeyHashes HashesOfKey(const KVDictionary *dictionary, KVTypeRef key) {
  return {HashOfKey(dictionary, key), KVLHashesKeyContents(dictionary, key) ? KVLContentHash(key) : 0};
}

KeyHashes HashesOfNode(const KVDictionaryNode *node) {
  return {node->hash, node->contentHash};
}

// The index's hash of a key: of its contents when the keys compare with
// KVEqual, else of the key callback's hash, keyed either way.
uint32_t IndexHashOfKey(const KVDictionary *dictionary, KVTypeRef key, const KeyHashes &hashes) {
  if (KVLHashesKeyContents(dictionary, key)) return hashes.contentHash;
  if (dictionary->callbacks->key.equal == KVEqual) return KVLContentHash(key);
  return static_cast<uint32_t>(KeyedHash64(&hashes.hash, sizeof hashes.hash));
}

// Where a key is in the index: its node and slot, or a null node and the free
// slot where the search ended.
struct IndexPlace {
  KVDictionaryNode *node;
  uint32_t slot;
};

// The index search for the key that isKey(node key) recognises among the
// nodes of the same index hash.
template <class IsKey>
IndexPlace ProbeIndex(const KVDictionary *dictionary, uint32_t indexHash, IsKey isKey) {
  const KVDictionaryTable *table = dictionary->table;
  for (uint32_t slot = indexHash & table->indexMask;; slot = (slot + 1) & table->indexMask) {
    ++stepsTaken;
    const KVDictionarySlot &entry = table->index[slot];
    if (entry.node == nullptr || (entry.hash == indexHash && isKey(entry.node->key))) return {entry.node, slot};
  }
}

// The chain search of the bucket of hash for the node that isKey(node)
// recognises; while there are no buckets, among the nodes of that bucket.
template <class IsKey>
KVDictionaryNode *WalkChain(const KVDictionary *dictionary, uint32_t hash, IsKey isKey) {
  uint32_t bucket = KVLBucketOf(dictionary, hash);
  for (KVDictionaryNode *node = KVLNodeOfBucket(dictionary, FirstOfChain(dictionary, hash), bucket);
       node != nullptr; node = KVLNodeOfBucket(dictionary, node->next, bucket)) {
    ++stepsTaken;
    if (isKey(node)) return node;
  }
  return nullptr;
}

IndexPlace FindInIndex(const KVDictionary *dictionary, KVTypeRef key, uint32_t indexHash) {
  return ProbeIndex(dictionary, indexHash, [&](KVTypeRef nodeKey) {
    return nodeKey == key || KeysEqual(dictionary, key, nodeKey);
  });
}

KVDictionaryNode *FindInChain(const KVDictionary *dictionary, KVTypeRef key, const KeyHashes &hashes) {
  return WalkChain(dictionary, hashes.hash, [&](const KVDictionaryNode *node) {
    return node->key == key || (node->hash == hashes.hash && node->contentHash == hashes.contentHash &&
                                KeysEqual(dictionary, key, node->key));
  });
}

// Whether the node's key is a string of the text, as KVEqual finds it.
bool IsStringOfText(KVTypeRef nodeKey, std::string_view text) {
  auto *string = KVLCast<KVString>(nodeKey, kKVStringTypeID);
  return string != nullptr && static_cast<size_t>(string->length) == text.size() &&
         KVLSameBytes(string->text, text.data(), text.size());
}

// FindNode for a string key of the text (no NUL) under the standard key
// callbacks: the hashes that key would have, without the key.
KVDictionaryNode *FindTextNode(const KVDictionary *dictionary, std::string_view text) {
  if (KVLIndex(dictionary) != nullptr) {
    uint32_t indexHash = KVLContentHashOfText(text.data(), text.size());
    return ProbeIndex(dictionary, indexHash, [&](KVTypeRef nodeKey) { return IsStringOfText(nodeKey, text); })
        .node;
  }
  uint32_t hash = KVLHashBytes(text.data(), text.size());
  return WalkChain(dictionary, hash, [&](const KVDictionaryNode *node) {
    return node->hash == hash && node->contentHash == 0 && IsStringOfText(node->key, text);
  });
}

KVDictionaryNode *FindNode(const KVDictionary *dictionary, KVTypeRef key, const KeyHashes &hashes) {
  if (KVLIndex(dictionary) != nullptr) {
    return FindInIndex(dictionary, key, IndexHashOfKey(dictionary, key, hashes)).node;
  }
  return FindInChain(dictionary, key, hashes);
}

KVDictionaryNode *FindNode(const KVDictionary *dictionary, KVTypeRef key) {
  return FindNode(dictionary, key, HashesOfKey(dictionary, key));
}

void PutInIndex(KVDictionarySlot *index, uint32_t mask, KVDictionaryNode *node, uint32_t indexHash) {
  uint32_t slot = indexHash & mask;
  for (; index[slot].node != nullptr; slot = (slot + 1) & mask) ++stepsTaken;
  index[slot] = {node, indexHash};
}

// Empties a slot, moving later nodes of the same run back so that every
// search still meets its node before a free slot.
void TakeFromIndex(KVDictionary *dictionary, uint32_t slot) {
  KVDictionarySlot *index = dictionary->table->index;
  uint32_t mask = dictionary->table->indexMask;
  uint32_t hole = slot;
  for (uint32_t next = (hole + 1) & mask; index[next].node != nullptr; next = (next + 1) & mask) {
    ++stepsTaken;
    uint32_t home = index[next].hash & mask;
    // A node may fill the hole unless its home slot lies after the hole.
    if (((next - home) & mask) >= ((next - hole) & mask)) {
      index[hole] = index[next];
      hole = next;
    }
  }
  index[hole] = {nullptr, 0};
}

// Appends node to its bucket's chain.
void AppendToChain(KVDictionary *dictionary, KVDictionaryNode *node) {
  KVDictionaryNode *&first = ChainOf(dictionary, node->hash);
  node->next = nullptr;
  if (first == nullptr) {
    node->prev = node;
    first = node;
    return;
  }
  KVDictionaryNode *last = first->prev;
  last->next = node;
  node->prev = last;
  first->prev = node;
}

void UnlinkFromChain(KVDictionary *dictionary, KVDictionaryNode *node) {
  KVDictionaryNode *&first = ChainOf(dictionary, node->hash);
  KVDictionaryNode *next = node->next;
  if (node == first) {
    first = next;
    if (next != nullptr) next->prev = node->prev;
    return;
  }
  node->prev->next = next;
  (next != nullptr ? next : first)->prev = node->prev;
}

// The nodes made with the table, right after it.
KVDictionaryNode *NodeBlock(KVDictionaryTable *table) {
  return reinterpret_cast<KVDictionaryNode *>(table + 1);
}

bool InNodeBlock(const KVDictionary *dictionary, const KVDictionaryNode *node) {
  KVDictionaryTable *table = dictionary->table;
  return table != nullptr && node >= NodeBlock(table) && node < NodeBlock(table) + table->nodeBlockCount;
}

// A node made ahead with the dictionary while one is spare, else from the heap.
KVDictionaryNode *NewNode(KVDictionary *dictionary) {
  KVDictionaryTable *table = dictionary->table;
  KVDictionaryNode *node = table != nullptr ? table->spareNodes : nullptr;
  if (node == nullptr) return static_cast<KVDictionaryNode *>(malloc(sizeof(KVDictionaryNode)));
  table->spareNodes = node->next;
  return node;
}

void FreeNode(KVDictionary *dictionary, KVDictionaryNode *node) {
  if (!InNodeBlock(dictionary, node)) {
    free(node);
    return;
  }
  node->next = dictionary->table->spareNodes;
  dictionary->table->spareNodes = node;
}

void ReleasePair(KVDictionary *dictionary, KVDictionaryNode *node) {
  if (dictionary->callbacks->key.release != nullptr) dictionary->callbacks->key.release(nullptr, node->key);
  if (dictionary->callbacks->value.release != nullptr)
    dictionary->callbacks->value.release(nullptr, node->value);
  FreeNode(dictionary, node);
}

constexpr KVDictionaryCallBacks kStandardCallBacks = {kKVTypeDictionaryKeyCallBacks,
                                                      kKVTypeDictionaryValueCallBacks};
constexpr KVDictionaryCallBacks kNoCallBacks = {};

bool SameKeyCallBacks(const KVDictionaryKeyCallBacks &a, const KVDictionaryKeyCallBacks &b) {
  return a.version == b.version && a.retain == b.retain && a.release == b.release &&
         a.copyDescription == b.copyDescription && a.equal == b.equal && a.hash == b.hash;
}

// The shared callbacks equal to the ones given (none for null), else a copy
// of them the dictionary owns; null when out of memory.
const KVDictionaryCallBacks *CallBacksOf(const KVDictionaryKeyCallBacks *keyCallbacks,
                                         const KVDictionaryValueCallBacks *valueCallbacks) {
  KVDictionaryCallBacks wanted = kNoCallBacks;
  if (keyCallbacks != nullptr) wanted.key = *keyCallbacks;
  if (valueCallbacks != nullptr) wanted.value = *valueCallbacks;
  for (const KVDictionaryCallBacks *shared : {&kStandardCallBacks, &kNoCallBacks}) {
    if (SameKeyCallBacks(wanted.key, shared->key) && KVLSameCallBacks(wanted.value, shared->value))
      return shared;
  }
  auto *own = static_cast<KVDictionaryCallBacks *>(malloc(sizeof(KVDictionaryCallBacks)));
  if (own != nullptr) *own = wanted;
  return own;
}

void FreeCallBacks(const KVDictionaryCallBacks *callbacks) {
  if (callbacks != &kStandardCallBacks && callbacks != &kNoCallBacks) {
    free(const_cast<KVDictionaryCallBacks *>(callbacks));
  }
}

// A new table for the bucket count, with nodeCount nodes made right after it;
// null when out of memory.
KVDictionaryTable *NewTable(int32_t bucketCount, int32_t nodeCount) {
  size_t size = sizeof(KVDictionaryTable) + sizeof(KVDictionaryNode) * static_cast<size_t>(nodeCount);
  auto *table = static_cast<KVDictionaryTable *>(calloc(1, size));
  if (table == nullptr) return nullptr;
  table->bucketDivisor = BucketDivisor(bucketCount);
  table->nodeBlockCount = nodeCount;
  KVDictionaryNode *nodes = NodeBlock(table);
  for (int32_t i = 0; i < nodeCount; ++i) nodes[i].next = i + 1 < nodeCount ? &nodes[i + 1] : nullptr;
  table->spareNodes = nodeCount > 0 ? nodes : nullptr;
  return table;
}

// The dictionary's table, made now when it has none. kNoMemoryErr.
int32_t EnsureTable(KVDictionary *dictionary) {
  if (dictionary->table == nullptr) dictionary->table = NewTable(dictionary->bucketCount, 0);
  return dictionary->table != nullptr ? kNoErr : kNoMemoryErr;
}

// A new empty dictionary, without buckets yet, with its nodeCount first nodes
// made with its table (a dictionary without those and of the default bucket
// count gets its table when it needs one).
int32_t CreateDictionary(int32_t capacity, const KVDictionaryKeyCallBacks *keyCallbacks,
                         const KVDictionaryValueCallBacks *valueCallbacks, int32_t nodeCount,
                         KVDictionaryRef *outDictionary) {
  int32_t bucketCount = BucketCount(capacity);
  KVDictionaryTable *table = nullptr;
  if (nodeCount > 0 || bucketCount != kKVLDefaultBucketCount) {
    table = NewTable(bucketCount, nodeCount);
    if (table == nullptr) return kNoMemoryErr;
  }
  const KVDictionaryCallBacks *callbacks = CallBacksOf(keyCallbacks, valueCallbacks);
  auto *dictionary =
      callbacks != nullptr
          ? static_cast<KVDictionary *>(KVLAllocateObject(kKVDictionaryTypeID, sizeof(KVDictionary)))
          : nullptr;
  if (dictionary == nullptr) {
    if (callbacks != nullptr) FreeCallBacks(callbacks);
    free(table);
    return kNoMemoryErr;
  }
  dictionary->callbacks = callbacks;
  dictionary->bucketCount = bucketCount;
  dictionary->table = table;
  *outDictionary = dictionary;
  return kNoErr;
}

// Gives the dictionary its buckets and moves its nodes into them in insertion
// order, so that each chain keeps the order of its keys. kNoMemoryErr keeps
// the list.
int32_t MakeBuckets(KVDictionary *dictionary) {
  int32_t err = EnsureTable(dictionary);
  if (err != kNoErr) return err;
  auto **buckets = static_cast<KVDictionaryNode **>(
      calloc(static_cast<size_t>(dictionary->bucketCount), sizeof(KVDictionaryNode *)));
  if (buckets == nullptr) return kNoMemoryErr;
  KVDictionaryNode *node = dictionary->pairs;
  dictionary->pairs = nullptr;
  dictionary->table->buckets = buckets;
  while (node != nullptr) {
    KVDictionaryNode *next = node->next;
    AppendToChain(dictionary, node);
    node = next;
  }
  return kNoErr;
}

// A new index of slotCount slots (a power of two) holding every node: moved
// from the old index, or hashed when there was none. kNoMemoryErr keeps the
// old one.
int32_t Reindex(KVDictionary *dictionary, uint32_t slotCount) {
  int32_t err = EnsureTable(dictionary);
  if (err != kNoErr) return err;
  KVDictionaryTable *table = dictionary->table;
  auto *index = static_cast<KVDictionarySlot *>(calloc(slotCount, sizeof(KVDictionarySlot)));
  if (index == nullptr) return kNoMemoryErr;
  uint32_t mask = slotCount - 1;
  if (table->index != nullptr) {
    for (uint64_t slot = 0; slot <= table->indexMask; ++slot) {
      const KVDictionarySlot &entry = table->index[slot];
      if (entry.node != nullptr) PutInIndex(index, mask, entry.node, entry.hash);
    }
  } else {
    KVLForEachNode(dictionary, [&](KVDictionaryNode *node) {
      PutInIndex(index, mask, node, IndexHashOfKey(dictionary, node->key, HashesOfNode(node)));
    });
  }
  free(table->index);
  table->index = index;
  table->indexMask = mask;
  return kNoErr;
}

// The slot count of an index for pairCount pairs: a power of two, at least
// twice as many.
uint32_t IndexSlotsFor(int64_t pairCount) {
  uint32_t slots = kFirstIndexSlots;
  while (slots < 2 * pairCount && slots <= INT32_MAX) slots *= 2;
  return slots;
}

// Makes the buckets and the index ready for one more pair: the buckets made
// once the dictionary grows to kKVLBucketedFrom pairs, the index built at
// kIndexedFrom pairs and doubled before it is half full.
int32_t MakeRoomForPair(KVDictionary *dictionary) {
  int64_t count = static_cast<int64_t>(dictionary->count) + 1;
  if (KVLBuckets(dictionary) == nullptr && count >= kKVLBucketedFrom) {
    int32_t err = MakeBuckets(dictionary);
    if (err != kNoErr) return err;
  }
  if (KVLIndex(dictionary) == nullptr)
    return count < kIndexedFrom ? kNoErr : Reindex(dictionary, kFirstIndexSlots);
  uint64_t slotCount = static_cast<uint64_t>(dictionary->table->indexMask) + 1;
  // A count below INT32_MAX never fills 2^31 slots.
  if (2 * static_cast<uint64_t>(count) <= slotCount || slotCount > INT32_MAX) return kNoErr;
  return Reindex(dictionary, static_cast<uint32_t>(2 * slotCount));
}

// Sets a pair, retaining key and value through the callbacks, or, when
// retain is false, taking over the caller's references to them (on success
// only; a repeated key keeps its first key object and lets go of the new
// reference).
int32_t SetPair(KVDictionary *dictionary, KVTypeRef key, KVTypeRef value, bool retain) {
  KeyHashes hashes = HashesOfKey(dictionary, key);
  bool indexed = KVLIndex(dictionary) != nullptr;
  uint32_t indexHash = indexed ? IndexHashOfKey(dictionary, key, hashes) : 0;
  KVDictionaryNode *node =
      indexed ? FindInIndex(dictionary, key, indexHash).node : FindInChain(dictionary, key, hashes);
  bool replacing = node != nullptr;
  if (!replacing) {
    if (dictionary->count == INT32_MAX) return kOverflowErr;
    int32_t err = MakeRoomForPair(dictionary);
    if (err != kNoErr) return err;
    node = NewNode(dictionary);
    if (node == nullptr) return kNoMemoryErr;
    node->key = key;
    node->value = nullptr;
    node->hash = hashes.hash;
    node->contentHash = hashes.contentHash;
    AppendToChain(dictionary, node);
    if (KVDictionarySlot *index = KVLIndex(dictionary)) {
      PutInIndex(index, dictionary->table->indexMask, node,
                 indexed ? indexHash : IndexHashOfKey(dictionary, key, hashes));
    }
    if (retain && dictionary->callbacks->key.retain != nullptr)
      dictionary->callbacks->key.retain(nullptr, key);
    dictionary->count += 1;
  } else if (!retain && dictionary->callbacks->key.release != nullptr) {
    dictionary->callbacks->key.release(nullptr, key);
  }
  // The new value is held before the old one is let go: it may be the same.
  if (retain && dictionary->callbacks->value.retain != nullptr)
    dictionary->callbacks->value.retain(nullptr, value);
  KVTypeRef old = node->value;
  node->value = value;
  if (replacing && dictionary->callbacks->value.release != nullptr)
    dictionary->callbacks->value.release(nullptr, old);
  return kNoErr;
}

// Takes the node of key out of the chains and the index; null when missing.
KVDictionaryNode *TakeNode(KVDictionary *dictionary, KVTypeRef key) {
  KVDictionaryNode *node = nullptr;
  KeyHashes hashes = HashesOfKey(dictionary, key);
  if (KVLIndex(dictionary) != nullptr) {
    IndexPlace place = FindInIndex(dictionary, key, IndexHashOfKey(dictionary, key, hashes));
    node = place.node;
    if (node != nullptr) TakeFromIndex(dictionary, place.slot);
  } else {
    node = FindInChain(dictionary, key, hashes);
  }
  if (node != nullptr) UnlinkFromChain(dictionary, node);
  return node;
}

}  // namespace

uint64_t KVLDictionaryStepsTaken() {
  return stepsTaken;
}

void KVLAddDictionarySteps(uint64_t steps) {
  stepsTaken += steps;
}

KVTypeID KVDictionaryGetTypeID() {
  return kKVDictionaryTypeID;
}

int32_t KVLDictionaryCreateMutable(KVAllocatorRef allocator, int32_t capacity,
                                   const KVDictionaryKeyCallBacks *keyCallbacks,
                                   const KVDictionaryValueCallBacks *valueCallbacks,
                                   KVDictionaryRef *outDictionary) {
  if (allocator != nullptr || outDictionary == nullptr) return kParamErr;
  // A caller that gives the capacity fills it: a node for each pair, up to a
  // bound on what an overstated capacity can hold unused.
  constexpr int32_t kMostNodesMadeAhead = 1024;
  int32_t nodeCount = capacity <= 0 ? 0 : capacity < kMostNodesMadeAhead ? capacity : kMostNodesMadeAhead;
  return CreateDictionary(capacity, keyCallbacks, valueCallbacks, nodeCount, outDictionary);
}

int32_t KVLDictionaryCreateAdopting(KVTypeRef *keysAndValues, int32_t pairCount, KVDictionaryRef *outDictionary) {
  KVDictionaryRef dictionary = nullptr;
  int32_t err = CreateDictionary(0, &kKVTypeDictionaryKeyCallBacks, &kKVTypeDictionaryValueCallBacks, pairCount,
                                 &dictionary);
  // The pairs are all there: an index of their size from the start.
  if (err == kNoErr && pairCount >= kIndexedFrom) err = Reindex(dictionary, IndexSlotsFor(pairCount));
  for (int32_t i = 0; i < pairCount; ++i) {
    KVTypeRef key = keysAndValues[2 * i];
    KVTypeRef value = keysAndValues[2 * i + 1];
    if (err == kNoErr) err = SetPair(dictionary, key, value, false);
    if (err != kNoErr) {
      KVRelease(key);
      KVRelease(value);
    }
  }
  if (err != kNoErr) {
    KVRelease(dictionary);
    return err;
  }
  *outDictionary = dictionary;
  return kNoErr;
}

KVDictionaryRef KVDictionaryCreateMutable(KVAllocatorRef allocator, int32_t capacity,
                                          const KVDictionaryKeyCallBacks *keyCallbacks,
                                          const KVDictionaryValueCallBacks *valueCallbacks) {
  KVDictionaryRef dictionary = nullptr;
  int32_t err = KVLDictionaryCreateMutable(allocator, capacity, keyCallbacks, valueCallbacks, &dictionary);
  return err == kNoErr ? dictionary : nullptr;
}

KVDictionaryRef KVDictionaryCreateStandard() {
  return KVDictionaryCreateMutable(nullptr, 0, &kKVTypeDictionaryKeyCallBacks,
                                   &kKVTypeDictionaryValueCallBacks);
}

KVDictionaryRef KVDictionaryCreate(KVAllocatorRef allocator, const KVTypeRef *keys, const KVTypeRef *values,
                                   int32_t count, const KVDictionaryKeyCallBacks *keyCallbacks,
                                   const KVDictionaryValueCallBacks *valueCallbacks) {
  if (count < 0 || (count > 0 && (keys == nullptr || values == nullptr))) return nullptr;
  KVDictionaryRef dictionary = KVDictionaryCreateMutable(allocator, count, keyCallbacks, valueCallbacks);
  if (dictionary == nullptr) return nullptr;
  for (int32_t i = 0; i < count; ++i) {
    if (KVLDictionarySetValue(dictionary, keys[i], values[i]) != kNoErr) {
      KVRelease(dictionary);
      return nullptr;
    }
  }
  return dictionary;
}

int32_t KVDictionaryGetCount(KVTypeRef object) {
  auto *dictionary = KVLCast<KVDictionary>(object, kKVDictionaryTypeID);
  return dictionary != nullptr ? dictionary->count : 0;
}

int32_t KVLDictionaryGetValue(KVTypeRef object, KVTypeRef key, KVTypeRef *outValue) {
  if (outValue == nullptr) return kParamErr;
  auto *dictionary = KVLCast<KVDictionary>(object, kKVDictionaryTypeID);
  if (dictionary == nullptr) return kBadReferenceErr;
  KVDictionaryNode *node = FindNode(dictionary, key);
  if (node == nullptr) return kNotFoundErr;
  *outValue = node->value;
  return kNoErr;
}

int32_t KVLDictionaryGetValueForText(KVTypeRef object, std::string_view text, KVTypeRef *outValue) {
  if (outValue == nullptr) return kParamErr;
  auto *dictionary = KVLCast<KVDictionary>(object, kKVDictionaryTypeID);
  if (dictionary == nullptr) return kBadReferenceErr;
  text = text.substr(0, text.find('\0'));
  if (text.size() > INT32_MAX) return kOverflowErr;
  if (dictionary->callbacks->key.hash != KVHashCallBack || dictionary->callbacks->key.equal != KVEqual) {
    KVStringRef key = nullptr;
    int32_t err = KVLStringCreateUTF8(text.data(), static_cast<int32_t>(text.size()), &key);
    if (err != kNoErr) return err;
    err = KVLDictionaryGetValue(dictionary, key, outValue);
    KVRelease(key);
    return err;
  }
  KVDictionaryNode *node = FindTextNode(dictionary, text);
  if (node == nullptr) return kNotFoundErr;
  *outValue = node->value;
  return kNoErr;
}

KVTypeRef KVDictionaryGetValueForText(KVTypeRef dictionary, std::string_view text) {
  KVTypeRef value = nullptr;
  return KVLDictionaryGetValueForText(dictionary, text, &value) == kNoErr ? value : nullptr;
}

KVTypeRef KVDictionaryGetValue(KVTypeRef dictionary, KVTypeRef key) {
  KVTypeRef value = nullptr;
  return KVLDictionaryGetValue(dictionary, key, &value) == kNoErr ? value : nullptr;
}

bool KVDictionaryContainsKey(KVTypeRef dictionary, KVTypeRef key) {
  KVTypeRef value = nullptr;
  return KVLDictionaryGetValue(dictionary, key, &value) == kNoErr;
}

int32_t KVLDictionarySetValue(KVTypeRef object, KVTypeRef key, KVTypeRef value) {
  auto *dictionary = KVLCast<KVDictionary>(object, kKVDictionaryTypeID);
  if (dictionary == nullptr) return kBadReferenceErr;
  if (key == nullptr) return kParamErr;
  return SetPair(dictionary, key, value, true);
}

int32_t KVDictionarySetValue(KVTypeRef dictionary, KVTypeRef key, KVTypeRef value) {
  return KVLDictionarySetValue(dictionary, key, value);
}

int32_t KVDictionaryRemoveValue(KVTypeRef object, KVTypeRef key) {
  auto *dictionary = KVLCast<KVDictionary>(object, kKVDictionaryTypeID);
  if (dictionary == nullptr) return kBadReferenceErr;
  if (key == nullptr) return kParamErr;
  KVDictionaryNode *node = TakeNode(dictionary, key);
  if (node == nullptr) return kNoErr;
  dictionary->count -= 1;
  ReleasePair(dictionary, node);
  return kNoErr;
}

int32_t KVDictionaryRemoveAllValues(KVTypeRef object) {
  auto *dictionary = KVLCast<KVDictionary>(object, kKVDictionaryTypeID);
  if (dictionary == nullptr) return kBadReferenceErr;
  dictionary->count = 0;
  if (KVDictionaryTable *table = dictionary->table) {
    free(table->index);
    table->index = nullptr;
    table->indexMask = 0;
  }
  // Each pair leaves the chains before it is let go, so that a release
  // reaching this dictionary finds only pairs still held. The buckets, once
  // made, stay.
  KVLForEachNode(dictionary, [&](KVDictionaryNode *node) {
    UnlinkFromChain(dictionary, node);
    ReleasePair(dictionary, node);
  });
  return kNoErr;
}

int32_t KVDictionaryGetKeysAndValues(KVTypeRef object, KVTypeRef *keys, KVTypeRef *values) {
  auto *dictionary = KVLCast<KVDictionary>(object, kKVDictionaryTypeID);
  if (dictionary == nullptr) return kBadReferenceErr;
  size_t i = 0;
  KVLForEachNode(dictionary, [&](KVDictionaryNode *node) {
    if (keys != nullptr) keys[i] = node->key;
    if (values != nullptr) values[i] = node->value;
    ++i;
  });
  return kNoErr;
}

int32_t KVLDictionaryCopyKeysAndValues(KVTypeRef object, KVTypeRef **outKeys, KVTypeRef **outValues,
                                       int32_t *outCount) {
  auto *dictionary = KVLCast<KVDictionary>(object, kKVDictionaryTypeID);
  if (dictionary == nullptr) return kBadReferenceErr;
  size_t count = static_cast<size_t>(dictionary->count);
  KVTypeRef *keys = nullptr;
  KVTypeRef *values = nullptr;
  if (count > 0) {
    if (outKeys != nullptr &&
        (keys = static_cast<KVTypeRef *>(malloc(sizeof(KVTypeRef) * count))) == nullptr) {
      return kNoMemoryErr;
    }
    if (outValues != nullptr &&
        (values = static_cast<KVTypeRef *>(malloc(sizeof(KVTypeRef) * count))) == nullptr) {
      free(keys);
      return kNoMemoryErr;
    }
    KVDictionaryGetKeysAndValues(dictionary, keys, values);
  }
  if (outKeys != nullptr) *outKeys = keys;
  if (outValues != nullptr) *outValues = values;
  if (outCount != nullptr) *outCount = dictionary->count;
  return kNoErr;
}

void KVDictionaryApplyFunction(KVTypeRef object, KVDictionaryApplierFunction function, void *context) {
  auto *dictionary = KVLCast<KVDictionary>(object, kKVDictionaryTypeID);
  if (dictionary == nullptr || function == nullptr) return;
  KVLForEachNode(dictionary, [&](KVDictionaryNode *node) { function(node->key, node->value, context); });
}

void KVLDictionaryFinalize(KVTypeRef object) {
  // The nodes made with the dictionary go with their block. Each node leaves
  // its chain first: the walk of a dictionary without buckets reads the list.
  auto *dictionary = static_cast<KVDictionary *>(object);
  auto releaseKey = dictionary->callbacks->key.release;
  auto releaseValue = dictionary->callbacks->value.release;
  KVLForEachNode(dictionary, [&](KVDictionaryNode *node) {
    UnlinkFromChain(dictionary, node);
    if (releaseKey != nullptr) releaseKey(nullptr, node->key);
    if (releaseValue != nullptr) releaseValue(nullptr, node->value);
    if (!InNodeBlock(dictionary, node)) free(node);
  });
  if (KVDictionaryTable *table = dictionary->table) {
    free(table->index);
    free(table->buckets);
    free(table);
  }
  FreeCallBacks(dictionary->callbacks);
}

bool KVLDictionaryEqual(KVTypeRef dictionary1, KVTypeRef dictionary2) {
  auto *a = static_cast<KVDictionary *>(dictionary1);
  auto *b = static_cast<KVDictionary *>(dictionary2);
  if (a->count != b->count || a->callbacks->key.equal != b->callbacks->key.equal ||
      a->callbacks->value.equal != b->callbacks->value.equal) {
    return false;
  }
  auto valueEqual = a->callbacks->value.equal;
  // Keys compare alike in both: each node's hashes serve for b too, the
  // callback's where both have the same.
  bool sameKeyHash = a->callbacks->key.hash == b->callbacks->key.hash;
  bool equal = true;
  KVLForEachNode(a, [&](KVDictionaryNode *node) {
    if (!equal) return;
    KeyHashes hashes = HashesOfNode(node);
    if (!sameKeyHash) hashes.hash = HashOfKey(b, node->key);
    KVDictionaryNode *other = FindNode(b, node->key, hashes);
    // Without an equal callback only the same values are equal.
    equal = other != nullptr &&
            (node->value == other->value || (valueEqual != nullptr && valueEqual(node->value, other->value)));
  });
  return equal;
}

uint32_t KVLDictionaryHash(KVTypeRef dictionary) {
  return static_cast<uint32_t>(static_cast<KVDictionary *>(dictionary)->count);
}

int32_t KVLDictionaryCreateDeepCopy(KVDictionary *dictionary, KVTypeRef *outCopy) {
  KVDictionaryRef copy = nullptr;
  int32_t err = CreateDictionary(0, &kKVTypeDictionaryKeyCallBacks, &kKVTypeDictionaryValueCallBacks,
                                 dictionary->count, &copy);
  if (err != kNoErr) return err;
  KVLForEachNode(dictionary, [&](KVDictionaryNode *node) {
    if (err != kNoErr) return;
    KVTypeRef key = nullptr;
    KVTypeRef value = nullptr;
    err = KVLCreateDeepCopy(node->key, &key);
    if (err == kNoErr) err = KVLCreateDeepCopy(node->value, &value);
    if (err == kNoErr) err = KVLDictionarySetValue(copy, key, value);
    KVRelease(key);
    KVRelease(value);
  });
  if (err != kNoErr) {
    KVRelease(copy);
    return err;
  }
  *outCopy = copy;
  return kNoErr;
}
