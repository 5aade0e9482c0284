// Reading members of property-list trees in tests.
#pragma once

#include <string>

#include "core/kv/kv_object.h"

// The value under a UTF-8 key, borrowed; null when absent.
KVTypeRef Member(KVTypeRef dictionary, const char *key);
// The UTF-8 text of a string, "<not text>" for anything else.
std::string Text(KVTypeRef value);
