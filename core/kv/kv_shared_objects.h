// Objects a reader hands out more than once while it builds one tree: the
// dictionary keys of one text and the numbers of one value are the same
// object wherever they occur (numbers never change; keys are never changed in
// place). A small table of recent objects, replaced on collision, so that a
// miss costs no more than making the object. Only for the objects of one
// reading on one thread, before they are handed to the caller. Not for use
// outside core/.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/kv/kv_internal.h"

class KVLSharedObjects {
 public:
  KVLSharedObjects() = default;
  ~KVLSharedObjects();
  KVLSharedObjects(const KVLSharedObjects &) = delete;
  KVLSharedObjects &operator=(const KVLSharedObjects &) = delete;

  // A string of the UTF-8 text (length bytes, no NUL among them), with a
  // reference for the caller.
  int32_t Key(const char *text, size_t length, KVTypeRef *outObject);
  // A number of the value, with a reference for the caller.
  int32_t Number(int64_t value, KVTypeRef *outObject);

 private:
  static constexpr unsigned kSlotBits = 8;
  static constexpr size_t kSlots = size_t{1} << kSlotBits;

  struct KeySlot {
    KVString *string;
    uint32_t hash;
  };
  KeySlot keys_[kSlots] = {};
  KVNumber *numbers_[kSlots] = {};
};
