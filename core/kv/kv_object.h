// Property-list object runtime: the common object header, the class table,
// reference counting, equality, hashing, deep copy and type identification.
//
// Every object starts with a KVObjectHeader. Creators take an allocator first;
// only null (the process heap) is accepted. Public forms (KV...) return the
// value and give 0, null or false on any error; internal forms (KVL...) return
// an error code of core/kv_errors.h and hand results back through out-pointers.
//
// Threads: reference counts change atomically, so any object may be retained
// and released from any thread. Nothing else is locked: an object that changes
// is changed and read by one thread at a time, which its owner ensures.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

// Any object (or, in a collection made without callbacks, any pointer).
typedef void *KVTypeRef;
// Index into the class table; 0 is invalid. Stored in 8 bits of the header.
typedef uint32_t KVTypeID;
// Only null (the process heap) is accepted.
typedef const struct KVAllocator *KVAllocatorRef;

constexpr uint8_t kKVObjectMarker = 'V';
constexpr uint8_t kKVObjectFreedMarker = 'f';
// Count of a static object: never counted, never freed.
constexpr int32_t kKVStaticCount = INT_MAX;

struct KVObjectHeader {
  uint8_t marker;  // kKVObjectMarker while live
  uint8_t typeID;  // KVTypeID
  int32_t count;   // changed only atomically
};

constexpr KVTypeID kKVInvalidTypeID = 0;
constexpr KVTypeID kKVArrayTypeID = 1;
constexpr KVTypeID kKVBooleanTypeID = 2;
constexpr KVTypeID kKVDataTypeID = 3;
constexpr KVTypeID kKVDateTypeID = 4;
constexpr KVTypeID kKVDictionaryTypeID = 5;
constexpr KVTypeID kKVNumberTypeID = 6;
constexpr KVTypeID kKVStringTypeID = 7;

struct KVString;
typedef KVString *KVStringRef;

// Class description given to KVRuntimeRegisterClass. Only className,
// finalize, equal and hash are used; the other words are carried as given.
struct KVRuntimeClass {
  intptr_t version;
  const char *className;  // must outlive the process' use of the class
  void (*init)(KVTypeRef object);
  KVTypeRef (*copy)(KVAllocatorRef allocator, KVTypeRef object);
  void (*finalize)(KVTypeRef object);                   // may be null
  bool (*equal)(KVTypeRef object1, KVTypeRef object2);  // null: only the same object is equal
  uint32_t (*hash)(KVTypeRef object);                   // null: the pointer value
  KVStringRef (*copyFormattingDescription)(KVTypeRef object, KVTypeRef options);
  KVStringRef (*copyDebugDescription)(KVTypeRef object);
};

KVTypeID KVGetTypeID(KVTypeRef object);
int32_t KVLGetTypeID(KVTypeRef object, KVTypeID *outID);

// Whether object is a valid object of the class; false for null.
template <KVTypeID kClass>
bool KVIsOfClass(KVTypeRef object) {
  return KVGetTypeID(object) == kClass;
}
inline constexpr auto KVIsArray = KVIsOfClass<kKVArrayTypeID>;
inline constexpr auto KVIsBoolean = KVIsOfClass<kKVBooleanTypeID>;
inline constexpr auto KVIsData = KVIsOfClass<kKVDataTypeID>;
inline constexpr auto KVIsDate = KVIsOfClass<kKVDateTypeID>;
inline constexpr auto KVIsDictionary = KVIsOfClass<kKVDictionaryTypeID>;
inline constexpr auto KVIsNumber = KVIsOfClass<kKVNumberTypeID>;
inline constexpr auto KVIsString = KVIsOfClass<kKVStringTypeID>;
// An array or a dictionary.
inline bool KVIsContainer(KVTypeRef object) {
  return KVIsArray(object) || KVIsDictionary(object);
}

KVTypeRef KVRetain(KVTypeRef object);
void KVRelease(KVTypeRef object);
bool KVEqual(KVTypeRef object1, KVTypeRef object2);
uint32_t KVHash(KVTypeRef object);

// A new object with the same content, collections copied element by element
// with the standard callbacks. Only the built-in classes can be copied.
KVTypeRef KVCreateDeepCopy(KVAllocatorRef allocator, KVTypeRef object);
int32_t KVLCreateDeepCopy(KVTypeRef object, KVTypeRef *outCopy);

// Registration is meant for start-up; it is safe against objects being used on
// other threads meanwhile. Returns the new id, or 0 when the description is
// null or the table is full (ids are 8 bits).
KVTypeID KVRuntimeRegisterClass(const KVRuntimeClass *description);
// A new object of sizeof(KVObjectHeader) + extraBytes: header set, count 1,
// the extra bytes uninitialised.
KVTypeRef KVRuntimeCreateInstance(KVAllocatorRef allocator, KVTypeID typeID, size_t extraBytes);
