#include "core/kv/kv_shared_objects.h"

#include <climits>

namespace {

// A reference for the caller to an object of the table. The objects are new
// and no other thread sees them before the reading ends, so their count needs
// no locked add; it stops at kKVStaticCount as KVRetain's does.
KVTypeRef HandOut(KVObjectHeader *header) {
  std::atomic_ref<int32_t> count = KVLCount(header);
  int32_t current = count.load(std::memory_order_relaxed);
  if (current != kKVStaticCount) count.store(current + 1, std::memory_order_relaxed);
  return header;
}

}  // namespace

KVLSharedObjects::~KVLSharedObjects() {
  for (const KeySlot &slot : keys_) KVRelease(slot.string);
  for (KVNumber *number : numbers_) KVRelease(number);
}

int32_t KVLSharedObjects::Key(const char *text, size_t length, KVTypeRef *outObject) {
  if (length > INT32_MAX) return kOverflowErr;
  uint32_t hash = KVLHashBytes(text, length);
  KeySlot &slot = keys_[hash % kSlots];
  KVString *shared = slot.string;
  if (shared == nullptr || slot.hash != hash || static_cast<size_t>(shared->length) != length ||
      !KVLSameBytes(shared->text, text, length)) {
    KVStringRef string = nullptr;
    int32_t err = KVLStringCreateUTF8(text, static_cast<int32_t>(length), &string);
    if (err != kNoErr) return err;
    KVRelease(shared);
    slot = {string, hash};
    shared = string;
  }
  *outObject = HandOut(&shared->header);
  return kNoErr;
}

int32_t KVLSharedObjects::Number(int64_t value, KVTypeRef *outObject) {
  // The top bits of the value times the golden ratio pick the slot.
  constexpr uint64_t kGoldenRatio = 0x9E3779B97F4A7C15u;
  KVNumber *&slot = numbers_[(static_cast<uint64_t>(value) * kGoldenRatio) >> (64 - kSlotBits)];
  if (slot == nullptr || slot->value != value) {
    KVNumberRef number = nullptr;
    int32_t err = KVLNumberCreate(nullptr, value, &number);
    if (err != kNoErr) return err;
    KVRelease(slot);
    slot = number;
  }
  *outObject = HandOut(&slot->header);
  return kNoErr;
}
