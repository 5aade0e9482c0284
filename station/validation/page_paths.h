// The manual-configuration page of each setting and problem code: the path a
// window opens to show the code. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/kv/kv_object.h"

inline constexpr size_t kPagePathCount = 166;

// Empties the mutable dictionary and stores code text -> page path string for
// every code of the table. kBadArgumentErr for a null dictionary, kObjectErr
// when a string cannot be made, the dictionary's error when it cannot take one.
int32_t FillPagePaths(KVTypeRef dictionary);
