#include "core/kv/kv_shared_objects.h"

#include <climits>
#include <cstring>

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
      memcmp(shared->text, text, length) != 0) {
    KVStringRef string = nullptr;
    int32_t err = KVLStringCreateWithBytes(nullptr, text, static_cast<int32_t>(length), kKVStringEncodingUTF8,
                                           &string);
    if (err != kNoErr) return err;
    // A text with a NUL is cut there; only whole texts are shared.
    if (static_cast<size_t>(string->length) != length) {
      *outObject = string;
      return kNoErr;
    }
    KVRelease(shared);
    slot = {string, hash};
    shared = string;
  }
  *outObject = KVRetain(shared);
  return kNoErr;
}

int32_t KVLSharedObjects::Number(int64_t value, KVTypeRef *outObject) {
  KVNumber *&slot = numbers_[KVLHashInteger64(static_cast<uint64_t>(value)) % kSlots];
  if (slot == nullptr || slot->value != value) {
    KVNumberRef number = nullptr;
    int32_t err = KVLNumberCreate(nullptr, value, &number);
    if (err != kNoErr) return err;
    KVRelease(slot);
    slot = number;
  }
  *outObject = KVRetain(slot);
  return kNoErr;
}
