// The order of firmware and utility versions (32-bit numbers of the ":vers"
// conversion): the upper three bytes first; when those are equal, the low
// byte less one, so a low byte of 0 (a final release) ranks above every
// other low byte of the same version.
#pragma once

#include <cstdint>

#include "core/kv/kv_object.h"

bool UpdateVersionIsNewer(uint32_t version, uint32_t than);
bool UpdateVersionIsSame(uint32_t version, uint32_t as);

// The ":vers" number of a dictionary's "version" text; 0 when the entry is
// missing or the text cannot be read.
uint32_t UpdateEntryVersion(KVTypeRef entry);
