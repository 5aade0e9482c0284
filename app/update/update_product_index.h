// The product index of an update catalogue: a dictionary from the product id
// as decimal text (the entries' "productID" objects) to the array of that
// product's "firmwareUpdates" entries, in catalogue order. The index retains
// the entries, so they live as long as the index does. Any thread; the
// catalogue is only read.
#pragma once

#include <cstdint>

#include "core/kv/kv_object.h"

// A new index. The walk stops at the first entry without "productID" (or
// that is not a dictionary); a catalogue without "firmwareUpdates" gives an
// empty index. kParamErr for a null argument; kTypeErr for a catalogue that
// is not a dictionary or a "firmwareUpdates" that is not an array;
// kOverflowErr past kUpdateMaxCatalogEntries entries.
int32_t BuildUpdateProductIndex(KVTypeRef catalog, KVTypeRef *outIndex);

// The entries of a product (borrowed from the index). kParamErr for product 0
// or a null argument; kNotFoundErr when the product has none.
int32_t UpdateProductIndexGetEntries(KVTypeRef index, uint32_t productID, KVTypeRef *outEntries);
