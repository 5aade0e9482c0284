// Two update catalogues (XML property lists, split at the first NUL byte):
// parsed, merged, and both the base and the merged catalogue indexed.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "app/update/update_catalog_merge.h"
#include "app/update/update_product_index.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_xml.h"

namespace {

void Index(KVTypeRef catalogue) {
  KVOwned index;
  if (BuildUpdateProductIndex(catalogue, index.out()) != 0) return;
  KVTypeRef entries = nullptr;
  for (uint32_t product : {1u, 119u, 120u}) UpdateProductIndexGetEntries(index.get(), product, &entries);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const void *split = memchr(data, 0, size);
  size_t baseSize = split != nullptr ? static_cast<size_t>(static_cast<const uint8_t *>(split) - data) : size;
  KVOwned base;
  KVOwned extra;
  if (KVLXMLReadBytes(nullptr, data, baseSize, base.out()) != 0) return 0;
  Index(base.get());
  if (baseSize == size) return 0;
  if (KVLXMLReadBytes(nullptr, data + baseSize + 1, size - baseSize - 1, extra.out()) != 0) return 0;
  KVOwned merged;
  if (MergeUpdateCatalogs(base.get(), extra.get(), merged.out()) == 0) Index(merged.get());
  return 0;
}
