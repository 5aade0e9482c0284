// Callback records of the collections: how elements, keys and values are
// retained, released, compared and hashed. A collection copies the record at
// creation; a null record means all-null fields (elements neither retained
// nor released, compared and hashed by pointer value). version and
// copyDescription are carried but never called; the allocator passed to
// retain and release is always null.
#pragma once

#include "core/kv/kv_string.h"

struct KVArrayCallBacks {
  int32_t version;
  KVTypeRef (*retain)(KVAllocatorRef allocator, KVTypeRef value);
  void (*release)(KVAllocatorRef allocator, KVTypeRef value);
  KVStringRef (*copyDescription)(KVTypeRef value);
  bool (*equal)(KVTypeRef value1, KVTypeRef value2);
};

typedef KVArrayCallBacks KVDictionaryValueCallBacks;

struct KVDictionaryKeyCallBacks {
  int32_t version;
  KVTypeRef (*retain)(KVAllocatorRef allocator, KVTypeRef value);
  void (*release)(KVAllocatorRef allocator, KVTypeRef value);
  KVStringRef (*copyDescription)(KVTypeRef value);
  bool (*equal)(KVTypeRef value1, KVTypeRef value2);
  uint32_t (*hash)(KVTypeRef value);
};

// Forward to KVRetain, KVRelease and KVHash.
KVTypeRef KVRetainCallBack(KVAllocatorRef allocator, KVTypeRef value);
void KVReleaseCallBack(KVAllocatorRef allocator, KVTypeRef value);
uint32_t KVHashCallBack(KVTypeRef value);

// The standard records: elements, keys and values are objects owned by
// reference count.
inline constexpr KVArrayCallBacks kKVTypeArrayCallBacks = {0, KVRetainCallBack, KVReleaseCallBack, nullptr,
                                                           KVEqual};
inline constexpr KVDictionaryValueCallBacks kKVTypeDictionaryValueCallBacks = kKVTypeArrayCallBacks;
inline constexpr KVDictionaryKeyCallBacks kKVTypeDictionaryKeyCallBacks = {
    0, KVRetainCallBack, KVReleaseCallBack, nullptr, KVEqual, KVHashCallBack};
