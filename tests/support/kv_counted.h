// Objects of a class registered at run time whose finalizer counts, for tests
// of reference counting and ownership. Two counted objects are equal when
// their tags are; the hash is the tag.
#pragma once

#include <cstdint>

#include "core/kv/kv_object.h"

struct CountedObject {
  KVObjectHeader header;
  int32_t tag;
};

KVTypeID CountedClassID();
// A new counted object (count 1).
CountedObject *CreateCounted(int32_t tag);
// Finalizations of counted objects so far, in this process.
int64_t CountedFinalizations();
// The reference count in the object's header.
int32_t RetainCountOf(KVTypeRef object);
