#include <cstdlib>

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

// The link that holds the node of key, or the empty link at the end of the
// key's chain when the key is missing.
KVDictionaryNode **FindLink(const KVDictionary *dictionary, KVTypeRef key) {
  uint32_t hash = dictionary->keyCallbacks.hash != nullptr
                      ? dictionary->keyCallbacks.hash(key)
                      : static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key));
  KVDictionaryNode **link = &dictionary->buckets[hash % static_cast<uint32_t>(dictionary->bucketCount)];
  auto equal = dictionary->keyCallbacks.equal;
  for (; *link != nullptr; link = &(*link)->next) {
    KVTypeRef nodeKey = (*link)->key;
    if (nodeKey == key || (equal != nullptr && equal(key, nodeKey))) break;
  }
  return link;
}

void ReleasePair(KVDictionary *dictionary, KVDictionaryNode *node) {
  if (dictionary->keyCallbacks.release != nullptr) dictionary->keyCallbacks.release(nullptr, node->key);
  if (dictionary->valueCallbacks.release != nullptr) dictionary->valueCallbacks.release(nullptr, node->value);
  free(node);
}

// Calls visit(node) for every pair in enumeration order.
template <class Visit>
void ForEachNode(const KVDictionary *dictionary, Visit visit) {
  for (int32_t bucket = 0; bucket < dictionary->bucketCount; ++bucket) {
    for (KVDictionaryNode *node = dictionary->buckets[bucket]; node != nullptr;) {
      KVDictionaryNode *next = node->next;
      visit(node);
      node = next;
    }
  }
}

}  // namespace

KVTypeID KVDictionaryGetTypeID() {
  return kKVDictionaryTypeID;
}

int32_t KVLDictionaryCreateMutable(KVAllocatorRef allocator, int32_t capacity,
                                   const KVDictionaryKeyCallBacks *keyCallbacks,
                                   const KVDictionaryValueCallBacks *valueCallbacks,
                                   KVDictionaryRef *outDictionary) {
  if (allocator != nullptr || outDictionary == nullptr) return kParamErr;
  auto *dictionary =
      static_cast<KVDictionary *>(KVLAllocateObject(kKVDictionaryTypeID, sizeof(KVDictionary)));
  if (dictionary == nullptr) return kNoMemoryErr;
  if (keyCallbacks != nullptr) dictionary->keyCallbacks = *keyCallbacks;
  if (valueCallbacks != nullptr) dictionary->valueCallbacks = *valueCallbacks;
  int32_t bucketCount = BucketCount(capacity);
  dictionary->buckets =
      static_cast<KVDictionaryNode **>(calloc(static_cast<size_t>(bucketCount), sizeof(KVDictionaryNode *)));
  if (dictionary->buckets == nullptr) {
    free(dictionary);
    return kNoMemoryErr;
  }
  dictionary->bucketCount = bucketCount;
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
  KVDictionaryNode *node = *FindLink(dictionary, key);
  if (node == nullptr) return kNotFoundErr;
  *outValue = node->value;
  return kNoErr;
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
  KVDictionaryNode **link = FindLink(dictionary, key);
  KVDictionaryNode *node = *link;
  bool replacing = node != nullptr;
  if (!replacing) {
    if (dictionary->count == INT32_MAX) return kOverflowErr;
    node = static_cast<KVDictionaryNode *>(calloc(1, sizeof(KVDictionaryNode)));
    if (node == nullptr) return kNoMemoryErr;
    node->key = key;
    *link = node;
    if (dictionary->keyCallbacks.retain != nullptr) dictionary->keyCallbacks.retain(nullptr, key);
    dictionary->count += 1;
  }
  // The new value is held before the old one is let go: it may be the same.
  if (dictionary->valueCallbacks.retain != nullptr) dictionary->valueCallbacks.retain(nullptr, value);
  KVTypeRef old = node->value;
  node->value = value;
  if (replacing && dictionary->valueCallbacks.release != nullptr)
    dictionary->valueCallbacks.release(nullptr, old);
  return kNoErr;
}

int32_t KVDictionarySetValue(KVTypeRef dictionary, KVTypeRef key, KVTypeRef value) {
  return KVLDictionarySetValue(dictionary, key, value);
}

int32_t KVDictionaryRemoveValue(KVTypeRef object, KVTypeRef key) {
  auto *dictionary = KVLCast<KVDictionary>(object, kKVDictionaryTypeID);
  if (dictionary == nullptr) return kBadReferenceErr;
  if (key == nullptr) return kParamErr;
  KVDictionaryNode **link = FindLink(dictionary, key);
  KVDictionaryNode *node = *link;
  if (node == nullptr) return kNoErr;
  *link = node->next;
  dictionary->count -= 1;
  ReleasePair(dictionary, node);
  return kNoErr;
}

int32_t KVDictionaryRemoveAllValues(KVTypeRef object) {
  auto *dictionary = KVLCast<KVDictionary>(object, kKVDictionaryTypeID);
  if (dictionary == nullptr) return kBadReferenceErr;
  dictionary->count = 0;
  for (int32_t bucket = 0; bucket < dictionary->bucketCount; ++bucket) {
    KVDictionaryNode *node = dictionary->buckets[bucket];
    dictionary->buckets[bucket] = nullptr;
    while (node != nullptr) {
      KVDictionaryNode *next = node->next;
      ReleasePair(dictionary, node);
      node = next;
    }
  }
  return kNoErr;
}

int32_t KVDictionaryGetKeysAndValues(KVTypeRef object, KVTypeRef *keys, KVTypeRef *values) {
  auto *dictionary = KVLCast<KVDictionary>(object, kKVDictionaryTypeID);
  if (dictionary == nullptr) return kBadReferenceErr;
  size_t i = 0;
  ForEachNode(dictionary, [&](KVDictionaryNode *node) {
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
  ForEachNode(dictionary, [&](KVDictionaryNode *node) { function(node->key, node->value, context); });
}

void KVLDictionaryFinalize(KVTypeRef object) {
  KVDictionaryRemoveAllValues(object);
  free(static_cast<KVDictionary *>(object)->buckets);
}

bool KVLDictionaryEqual(KVTypeRef dictionary1, KVTypeRef dictionary2) {
  auto *a = static_cast<KVDictionary *>(dictionary1);
  auto *b = static_cast<KVDictionary *>(dictionary2);
  if (a->count != b->count || a->keyCallbacks.equal != b->keyCallbacks.equal ||
      a->valueCallbacks.equal != b->valueCallbacks.equal) {
    return false;
  }
  auto valueEqual = a->valueCallbacks.equal;
  bool equal = true;
  ForEachNode(a, [&](KVDictionaryNode *node) {
    if (!equal) return;
    KVDictionaryNode *other = *FindLink(b, node->key);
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
  int32_t err = KVLDictionaryCreateMutable(nullptr, 0, &kKVTypeDictionaryKeyCallBacks,
                                           &kKVTypeDictionaryValueCallBacks, &copy);
  if (err != kNoErr) return err;
  ForEachNode(dictionary, [&](KVDictionaryNode *node) {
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
