/*
 * Groups a catalogue's entries by product, so that a lookup costs one dictionary access instead of
 * a walk over the whole catalogue. The builder checks the container types and the entry count
 * first, passes the entries one by one to AddEntry and hands the index over only on success. The
 * lookup turns a numeric product id into the text the index is keyed by.
 */
#include "app/update/update_product_index.h"

#include <string>

#include "app/update/update_limits.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"

namespace {

// Makes the product's array on its first entry. The dictionary must hold its own reference to that
// array, because created drops its reference at the end of the block while entries is still used.
int32_t AddEntry(KVTypeRef index, KVTypeRef productID, KVTypeRef entry) {
  KVTypeRef entries = KVDictionaryGetValue(index, productID);
  if (entries == nullptr) {
    KVOwned created(KVArrayCreateStandard());
    if (created.get() == nullptr) return kNoMemoryErr;
    int32_t err = KVDictionarySetValue(index, productID, created.get());
    if (err != 0) return err;
    entries = created.get();
  }
  return KVArrayAppendValue(entries, entry);
}

}  // namespace

int32_t BuildUpdateProductIndex(KVTypeRef catalog, KVTypeRef *outIndex) {
  if (outIndex == nullptr) return kParamErr;
  *outIndex = nullptr;
  if (catalog == nullptr) return kParamErr;
  if (!KVIsDictionary(catalog)) return kTypeErr;
  KVOwned index(KVDictionaryCreateStandard());
  if (index.get() == nullptr) return kNoMemoryErr;
  KVTypeRef entries = KVDictionaryGetValue(catalog, KVSTR("firmwareUpdates"));
  if (entries != nullptr && !KVIsArray(entries)) return kTypeErr;
  int32_t count = entries != nullptr ? KVArrayGetCount(entries) : 0;
  // The cast also turns a negative count into a huge one, which is refused the same way.
  if (static_cast<size_t>(count) > kUpdateMaxCatalogEntries) return kOverflowErr;
  for (int32_t i = 0; i < count; ++i) {
    KVTypeRef entry = KVArrayGetValueAtIndex(entries, i);
    KVTypeRef productID = KVIsDictionary(entry) ? KVDictionaryGetValue(entry, KVSTR("productID")) : nullptr;
    // Ends the walk but not the build: with five entries and no id in the third, the first two are
    // indexed and the call still gives 0.
    if (productID == nullptr) break;
    int32_t err = AddEntry(index.get(), productID, entry);
    if (err != 0) return err;
  }
  *outIndex = index.release();
  return 0;
}

int32_t UpdateProductIndexGetEntries(KVTypeRef index, uint32_t productID, KVTypeRef *outEntries) {
  if (outEntries == nullptr) return kParamErr;
  *outEntries = nullptr;
  if (index == nullptr || productID == 0) return kParamErr;
  std::string key = std::to_string(productID);
  KVOwned keyString(KVStringCreateWithCString(nullptr, key.c_str(), kKVStringEncodingUTF8));
  if (keyString.get() == nullptr) return kNoMemoryErr;
  KVTypeRef entries = KVDictionaryGetValue(index, keyString.get());
  if (entries == nullptr) return kNotFoundErr;
  *outEntries = entries;
  return 0;
}
