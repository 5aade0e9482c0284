// Dictionaries: a hash table with separate chaining whose bucket count is
// fixed at creation (the smallest prime not below the capacity, 101 for a
// capacity <= 0). Enumeration order is bucket order, then chain order
// (insertion order of the keys sharing a bucket). The buckets never change;
// they are allocated when the dictionary first holds a few pairs (before, the
// few nodes are enumerated in the same order); from a few more pairs on, a
// growing index of the keys beside them finds a key in about the same time
// whatever the size.
#pragma once

#include <string_view>

#include "core/kv/kv_callbacks.h"

struct KVDictionary;
typedef KVDictionary *KVDictionaryRef;

typedef void (*KVDictionaryApplierFunction)(KVTypeRef key, KVTypeRef value, void *context);

KVTypeID KVDictionaryGetTypeID();

KVDictionaryRef KVDictionaryCreateMutable(KVAllocatorRef allocator, int32_t capacity,
                                          const KVDictionaryKeyCallBacks *keyCallbacks,
                                          const KVDictionaryValueCallBacks *valueCallbacks);
int32_t KVLDictionaryCreateMutable(KVAllocatorRef allocator, int32_t capacity,
                                   const KVDictionaryKeyCallBacks *keyCallbacks,
                                   const KVDictionaryValueCallBacks *valueCallbacks,
                                   KVDictionaryRef *outDictionary);
// Mutable, with the standard callbacks (keys and values owned by reference
// count) and the default capacity; null when out of memory.
KVDictionaryRef KVDictionaryCreateStandard();
// Capacity count, holding the count pairs; null on any failure.
KVDictionaryRef KVDictionaryCreate(KVAllocatorRef allocator, const KVTypeRef *keys, const KVTypeRef *values,
                                   int32_t count, const KVDictionaryKeyCallBacks *keyCallbacks,
                                   const KVDictionaryValueCallBacks *valueCallbacks);

int32_t KVDictionaryGetCount(KVTypeRef dictionary);
// Not retained; null when missing or not a dictionary.
KVTypeRef KVDictionaryGetValue(KVTypeRef dictionary, KVTypeRef key);
// kBadReferenceErr not a dictionary, kNotFoundErr key missing.
int32_t KVLDictionaryGetValue(KVTypeRef dictionary, KVTypeRef key, KVTypeRef *outValue);
bool KVDictionaryContainsKey(KVTypeRef dictionary, KVTypeRef key);
// The lookups above with a string key of the text (cut at its first NUL, as a
// new string of it would be), without making that string unless the
// dictionary has other than the standard key callbacks (kNoMemoryErr when it
// cannot be made). kOverflowErr for a text past INT32_MAX bytes.
int32_t KVLDictionaryGetValueForText(KVTypeRef dictionary, std::string_view text, KVTypeRef *outValue);
KVTypeRef KVDictionaryGetValueForText(KVTypeRef dictionary, std::string_view text);

// Adds the pair, or replaces the value of an existing key (whose first key
// object is kept). The new value is retained before the old one is released.
// Null key: kParamErr.
int32_t KVDictionarySetValue(KVTypeRef dictionary, KVTypeRef key, KVTypeRef value);
int32_t KVLDictionarySetValue(KVTypeRef dictionary, KVTypeRef key, KVTypeRef value);
// A missing key is no error. Null key: kParamErr.
int32_t KVDictionaryRemoveValue(KVTypeRef dictionary, KVTypeRef key);
int32_t KVDictionaryRemoveAllValues(KVTypeRef dictionary);

// Fills caller arrays of pair-count size (either may be null), not retained.
int32_t KVDictionaryGetKeysAndValues(KVTypeRef dictionary, KVTypeRef *keys, KVTypeRef *values);
// New malloc'ed arrays (the caller frees them; null when empty), not
// retained. Any out-pointer may be null.
int32_t KVLDictionaryCopyKeysAndValues(KVTypeRef dictionary, KVTypeRef **outKeys, KVTypeRef **outValues,
                                       int32_t *outCount);
// The function must not change the dictionary.
void KVDictionaryApplyFunction(KVTypeRef dictionary, KVDictionaryApplierFunction function, void *context);
