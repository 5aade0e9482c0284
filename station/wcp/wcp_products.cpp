/*
 * Maps a product id to its generation by a linear scan that stops at the zero row, so id 0 finds
 * nothing.
 */
#include "station/wcp/wcp_products.h"

constexpr WCPProductInfo kWCPProducts[kWCPProductCount + 1] = {
    {3, 3}, {102, 4}, {104, 5}, {105, 5}, {106, 6}, {107, 4}, {108, 5}, {109, 6}, {114, 5}, {113, 6}, {0, 0},
};

const WCPProductInfo *WCP_FindProductInfo(uint32_t productId) {
  for (const WCPProductInfo *entry = kWCPProducts; entry->productId != 0; ++entry) {
    if (entry->productId == productId) return entry;
  }
  return nullptr;
}
