// Merging a second (internal) update catalogue into the default one.
// Any thread; the catalogues are only read.
#pragma once

#include <cstdint>

#include "core/kv/kv_object.h"

// A new catalogue: a deep copy of base where
// - "WendockUtility" and "WendockUtilityWin" are the extra's when its version
//   is newer (update_version_order.h);
// - every entry of the extra's "firmwareUpdates" that is not equal to one
//   already there (nor to an extra entry taken before it) is appended as a
//   copy marked "internal" = true.
// kParamErr for a null argument; kNoMemoryErr when base cannot be copied;
// kTypeErr when a catalogue is not a dictionary, a "firmwareUpdates" not an
// array or an entry not a dictionary; kOverflowErr past
// kUpdateMaxCatalogEntries entries. On failure *outMerged is null.
// Time grows with the number of entries, not with its square.
int32_t MergeUpdateCatalogs(KVTypeRef base, KVTypeRef extra, KVTypeRef *outMerged);
