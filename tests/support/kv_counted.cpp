/*
 * Registers a run-time class whose finalizer adds to a process-wide atomic counter, so a test can
 * tell when its objects really die.
 */
#include "tests/support/kv_counted.h"

#include <atomic>

namespace {

// Never reset: a test has to compare the values before and after its own work.
std::atomic<int64_t> finalizations{0};

void FinalizeCounted(KVTypeRef) {
  finalizations.fetch_add(1, std::memory_order_relaxed);
}

bool EqualCounted(KVTypeRef a, KVTypeRef b) {
  return static_cast<CountedObject *>(a)->tag == static_cast<CountedObject *>(b)->tag;
}

uint32_t HashCounted(KVTypeRef object) {
  return static_cast<uint32_t>(static_cast<CountedObject *>(object)->tag);
}

}  // namespace

KVTypeID CountedClassID() {
  // The static initializer registers the class once, even when threads race to the first call.
  static const KVTypeID id = [] {
    static const KVRuntimeClass description = {
        0, "Counted", nullptr, nullptr, FinalizeCounted, EqualCounted, HashCounted, nullptr, nullptr};
    return KVRuntimeRegisterClass(&description);
  }();
  return id;
}

CountedObject *CreateCounted(int32_t tag) {
  // The size passed leaves out the object header, which the runtime adds itself.
  auto *object = static_cast<CountedObject *>(
      KVRuntimeCreateInstance(nullptr, CountedClassID(), sizeof(CountedObject) - sizeof(KVObjectHeader)));
  if (object != nullptr) object->tag = tag;
  return object;
}

int64_t CountedFinalizations() {
  return finalizations.load(std::memory_order_relaxed);
}

int32_t RetainCountOf(KVTypeRef object) {
  // The count is a plain integer in the header; atomic_ref reads it atomically.
  return std::atomic_ref<int32_t>(static_cast<KVObjectHeader *>(object)->count)
      .load(std::memory_order_relaxed);
}
