// Helpers shared by the files of the device model.
#pragma once

#include <cstdint>
#include <string>

#include "core/kv/kv.h"

// Releases the object it holds when it goes out of scope.
class OwnedObject {
 public:
  explicit OwnedObject(KVTypeRef object = nullptr) : object_(object) {}
  OwnedObject(const OwnedObject &) = delete;
  OwnedObject &operator=(const OwnedObject &) = delete;
  ~OwnedObject() {
    if (object_ != nullptr) KVRelease(object_);
  }
  KVTypeRef get() const { return object_; }
  KVTypeRef *out() { return &object_; }
  KVTypeRef release() {
    KVTypeRef object = object_;
    object_ = nullptr;
    return object;
  }

 private:
  KVTypeRef object_;
};

// A new string object of the text, or null.
inline KVTypeRef CreateKeyString(const std::string &text) {
  return KVStringCreateWithBytes(nullptr, text.data(), static_cast<int32_t>(text.size()), kKVStringEncodingUTF8,
                                 false);
}

inline KVTypeRef CreateStandardDictionary() {
  return KVDictionaryCreateMutable(nullptr, 0, &kKVTypeDictionaryKeyCallBacks, &kKVTypeDictionaryValueCallBacks);
}

inline KVTypeRef CreateStandardArray() {
  return KVArrayCreateMutable(nullptr, 0, &kKVTypeArrayCallBacks);
}

inline bool IsContainer(KVTypeRef object) {
  KVTypeID type = KVGetTypeID(object);
  return type == kKVArrayTypeID || type == kKVDictionaryTypeID;
}
