// A scoped holder of one reference to a property-list object: the reference
// is released when the holder goes out of scope, unless it was handed on with
// release(). Not copyable; a holder belongs to one scope of one thread.
#pragma once

#include "core/kv/kv_object.h"

class KVOwned {
 public:
  explicit KVOwned(KVTypeRef object = nullptr) : object_(object) {}
  KVOwned(const KVOwned &) = delete;
  KVOwned &operator=(const KVOwned &) = delete;
  ~KVOwned() { KVRelease(object_); }

  KVTypeRef get() const { return object_; }
  // Where a creator writes a new reference; the holder must be empty.
  KVTypeRef *out() { return &object_; }
  // Hands the reference to the caller; the holder is empty afterwards.
  KVTypeRef release() {
    KVTypeRef object = object_;
    object_ = nullptr;
    return object;
  }
  // Releases what it holds and takes object instead.
  void reset(KVTypeRef object = nullptr) {
    KVTypeRef old = object_;
    object_ = object;
    KVRelease(old);
  }

 private:
  KVTypeRef object_;
};
