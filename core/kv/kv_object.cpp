/*
 * Keeps the life cycle of counted objects and dispatches on their class. Each object begins with a
 * header whose type id indexes one class table, and release, equality and hashing look up their
 * function there after checking the header. Objects start with a count of 1, and the release that
 * takes it to 0 runs the class's finalizer, marks the header dead and frees the block. Deep copy
 * switches on the built-in ids instead of using the table. Registration appends a class under a
 * lock, while readers rely on the atomic class count and take no lock.
 */
#include <cstdlib>
#include <mutex>

#include "core/kv/kv_callbacks.h"
#include "core/kv/kv_internal.h"

namespace {

// A null finalize means the block itself is all there is to free; a null equal or hash makes the
// object's identity stand for its content.
struct KVLClassEntry {
  const char *name;
  void (*finalize)(KVTypeRef object);
  bool (*equal)(KVTypeRef object1, KVTypeRef object2);
  uint32_t (*hash)(KVTypeRef object);
};

// Class ids are 8 bits wide. The table never moves, and an entry is complete
// before the count that makes it valid is published, so objects can be
// validated on any thread while a class is being registered.
constexpr uint32_t kKVLClassTableSize = 256;

// The position of an entry is its type id, so the order must match the kKV...TypeID constants:
// KVLDate is entry 4, as kKVDateTypeID is.
constinit KVLClassEntry KVLClassTable[kKVLClassTableSize] = {
    {"<invalid>", nullptr, nullptr, nullptr},
    {"KVLArray", KVLArrayFinalize, KVLArrayEqual, KVLArrayHash},
    {"KVLBoolean", nullptr, nullptr, nullptr},
    {"KVLData", KVLDataFinalize, KVLDataEqual, KVLDataHash},
    {"KVLDate", nullptr, KVLDateEqual, KVLDateHash},
    {"KVLDictionary", KVLDictionaryFinalize, KVLDictionaryEqual, KVLDictionaryHash},
    {"KVLNumber", nullptr, KVLNumberEqual, KVLNumberHash},
    {"KVLString", KVLStringFinalize, KVLStringEqual, KVLStringHash},
};
constinit std::mutex KVLClassRegistrationLock;

KVObjectHeader *Header(KVTypeRef object) {
  return static_cast<KVObjectHeader *>(object);
}

}  // namespace

// Entry 0 plus seven built-in classes, so the first registered class gets id 8. It must grow with
// the table's initial entries.
constinit std::atomic<uint32_t> KVLClassCount{8};

void *KVLAllocateObject(KVTypeID typeID, size_t size) {
  auto *header = static_cast<KVObjectHeader *>(calloc(1, size));
  if (header == nullptr) return nullptr;
  header->marker = kKVObjectMarker;
  header->typeID = static_cast<uint8_t>(typeID);
  header->count = 1;
  return header;
}

// Each step can be undone modulo 2^64 (the multipliers are odd), so two different values can
// collide only through the final cut to 32 bits.
uint32_t KVLHashInteger64(uint64_t v) {
  v = (v << 18) - v - 1;
  v ^= v >> 31;
  v *= 21;
  v ^= v >> 11;
  v *= 65;
  v ^= v >> 22;
  return static_cast<uint32_t>(v);
}

KVTypeID KVGetTypeID(KVTypeRef object) {
  return KVLTypeOf(object);
}

int32_t KVLGetTypeID(KVTypeRef object, KVTypeID *outID) {
  if (outID == nullptr) return kParamErr;
  if (!KVLIsValid(object)) return kBadReferenceErr;
  *outID = Header(object)->typeID;
  return kNoErr;
}

// A failed exchange reloads current, so the static check is repeated on the fresh count. Relaxed
// order is enough because the caller already holds a reference.
KVTypeRef KVRetain(KVTypeRef object) {
  if (!KVLIsValid(object)) return nullptr;
  std::atomic_ref<int32_t> count = KVLCount(Header(object));
  int32_t current = count.load(std::memory_order_relaxed);
  // Reaching kKVStaticCount makes the object permanent.
  while (current != kKVStaticCount &&
         !count.compare_exchange_weak(current, current + 1, std::memory_order_relaxed)) {
  }
  return object;
}

void KVRelease(KVTypeRef object) {
  if (!KVLIsValid(object)) return;
  KVObjectHeader *header = Header(object);
  std::atomic_ref<int32_t> count = KVLCount(header);
  int32_t current = count.load(std::memory_order_acquire);
  if (current == 1) {
    // The only reference: no other thread can retain or release the object,
    // so the count needs no read-modify-write.
    count.store(0, std::memory_order_relaxed);
  } else {
    // With a count of 2 and two threads releasing, one stores 1; the other's exchange fails,
    // reloads 1, stores 0 and goes on to destroy the object.
    do {
      if (current == kKVStaticCount || current <= 0) return;
    } while (!count.compare_exchange_weak(current, current - 1, std::memory_order_acq_rel,
                                          std::memory_order_acquire));
    if (current != 1) return;
  }

  // The finalizer runs while the marker and type id are still live, so it can use calls that
  // validate the object.
  const KVLClassEntry &entry = KVLClassTable[header->typeID];
  if (entry.finalize != nullptr) entry.finalize(object);
  // A stale pointer then fails validation until the block is reused.
  volatile KVObjectHeader *dead = header;
  // Volatile, since plain writes to a block about to be freed could be optimised away.
  dead->marker = kKVObjectFreedMarker;
  dead->typeID = kKVInvalidTypeID;
  free(object);
}

// Validity comes before identity, so null does not equal null.
bool KVEqual(KVTypeRef object1, KVTypeRef object2) {
  if (!KVLIsValid(object1) || !KVLIsValid(object2)) return false;
  if (object1 == object2) return true;
  KVTypeID typeID = Header(object1)->typeID;
  if (typeID != Header(object2)->typeID) return false;
  const KVLClassEntry &entry = KVLClassTable[typeID];
  return entry.equal != nullptr && entry.equal(object1, object2);
}

uint32_t KVHash(KVTypeRef object) {
  if (!KVLIsValid(object)) return 0;
  const KVLClassEntry &entry = KVLClassTable[Header(object)->typeID];
  if (entry.hash != nullptr) return entry.hash(object);
  // Agrees with equality by identity for classes that have no equal function, such as booleans.
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(object));
}

KVTypeRef KVRetainCallBack(KVAllocatorRef, KVTypeRef value) {
  return KVRetain(value);
}

void KVReleaseCallBack(KVAllocatorRef, KVTypeRef value) {
  KVRelease(value);
}

uint32_t KVHashCallBack(KVTypeRef value) {
  return KVHash(value);
}

int32_t KVLCreateDeepCopy(KVTypeRef object, KVTypeRef *outCopy) {
  if (outCopy == nullptr) return kParamErr;
  if (!KVLIsValid(object)) return kBadReferenceErr;
  int32_t err = kTypeErr;
  switch (Header(object)->typeID) {
    case kKVArrayTypeID: return KVLArrayCreateDeepCopy(static_cast<KVArray *>(object), outCopy);
    // Booleans are equal by identity alone, so a separate object would not equal its source.
    case kKVBooleanTypeID: *outCopy = object; return kNoErr;
    case kKVDataTypeID: {
      auto *data = static_cast<KVData *>(object);
      KVDataRef copy = nullptr;
      err = KVLDataCreate(nullptr, data->bytes, static_cast<int32_t>(data->length), &copy);
      if (err == kNoErr) *outCopy = copy;
      return err;
    }
    case kKVDateTypeID: {
      auto *date = static_cast<KVDate *>(object);
      KVDateRef copy = nullptr;
      err = KVLDateCreate(nullptr, date->year, date->month, date->day, date->hour, date->minute, date->second,
                          &copy);
      if (err == kNoErr) *outCopy = copy;
      return err;
    }
    case kKVDictionaryTypeID:
      return KVLDictionaryCreateDeepCopy(static_cast<KVDictionary *>(object), outCopy);
    case kKVNumberTypeID: {
      KVNumberRef copy = nullptr;
      err = KVLNumberCreate(nullptr, static_cast<KVNumber *>(object)->value, &copy);
      if (err == kNoErr) *outCopy = copy;
      return err;
    }
    case kKVStringTypeID: {
      auto *string = static_cast<KVString *>(object);
      KVStringRef copy = nullptr;
      err = KVLStringCreateWithBytes(nullptr, string->text, string->length, kKVStringEncodingUTF8, &copy);
      if (err == kNoErr) *outCopy = copy;
      return err;
    }
    // Registered classes end here, as the table keeps no copy function for them.
    default: return kTypeErr;
  }
}

KVTypeRef KVCreateDeepCopy(KVAllocatorRef, KVTypeRef object) {
  KVTypeRef copy = nullptr;
  return KVLCreateDeepCopy(object, &copy) == kNoErr ? copy : nullptr;
}

KVTypeID KVRuntimeRegisterClass(const KVRuntimeClass *description) {
  if (description == nullptr) return kKVInvalidTypeID;
  // Held from reading the count to publishing it, or two callers could take the same id.
  std::lock_guard<std::mutex> lock(KVLClassRegistrationLock);
  uint32_t typeID = KVLClassCount.load(std::memory_order_relaxed);
  if (typeID >= kKVLClassTableSize) return kKVInvalidTypeID;
  KVLClassTable[typeID] = {description->className, description->finalize, description->equal,
                           description->hash};
  KVLClassCount.store(typeID + 1, std::memory_order_release);
  return typeID;
}

KVTypeRef KVRuntimeCreateInstance(KVAllocatorRef allocator, KVTypeID typeID, size_t extraBytes) {
  // The last test keeps the size sum below from wrapping round to a block that is too small.
  if (allocator != nullptr || typeID == kKVInvalidTypeID ||
      typeID >= KVLClassCount.load(std::memory_order_acquire) ||
      extraBytes > SIZE_MAX - sizeof(KVObjectHeader)) {
    return nullptr;
  }
  auto *header = static_cast<KVObjectHeader *>(malloc(sizeof(KVObjectHeader) + extraBytes));
  if (header == nullptr) return nullptr;
  header->marker = kKVObjectMarker;
  header->typeID = static_cast<uint8_t>(typeID);
  header->count = 1;
  return header;
}
