// Reading members of property-list trees in tests.
#pragma once

#include <cstdint>
#include <string>

#include "core/kv/kv_object.h"

// The value under a UTF-8 key, borrowed; null when absent.
KVTypeRef Member(KVTypeRef dictionary, const char *key);
// The UTF-8 text of a string, "<not text>" for anything else.
std::string Text(KVTypeRef value);
// The value under a four-character code key, borrowed; null when absent.
KVTypeRef CodeMember(KVTypeRef dictionary, uint32_t code);
// The value of a number or boolean; fallback for anything else, null included.
int64_t NumberOr(KVTypeRef value, int64_t fallback);
