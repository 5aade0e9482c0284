// Releases a property-list object when the test scope ends.
#pragma once

#include "core/kv/kv.h"

struct Owned {
  KVTypeRef object;
  explicit Owned(KVTypeRef o = nullptr) : object(o) {}
  ~Owned() { KVRelease(object); }
  Owned(const Owned &) = delete;
  Owned &operator=(const Owned &) = delete;
};
