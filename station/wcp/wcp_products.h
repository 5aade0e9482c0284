// The product table: the product generation of each known product id.
// Constant data; safe to read from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

struct WCPProductInfo {
  uint32_t productId;
  uint32_t generation;  // 6: the models with a built-in disk
};

// The 10 rows in their fixed order, then a row with product id 0 that ends the table.
inline constexpr size_t kWCPProductCount = 10;
extern const WCPProductInfo kWCPProducts[kWCPProductCount + 1];

// The row of the product id, or null when it has none (the end row is never returned).
const WCPProductInfo *WCP_FindProductInfo(uint32_t productId);
