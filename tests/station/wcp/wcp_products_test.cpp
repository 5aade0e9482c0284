/*
 * Pins the product table row by row and checks that WCP_FindProductInfo returns a pointer into
 * that table, or null for an id without a row.
 */
#include "station/wcp/wcp_products.h"

#include <gtest/gtest.h>

namespace {

TEST(WCPProducts, RowsInTableOrder) {
  // The order is not numeric: 114 stands before 113.
  const WCPProductInfo expected[] = {{3, 3},   {102, 4}, {104, 5}, {105, 5}, {106, 6},
                                     {107, 4}, {108, 5}, {109, 6}, {114, 5}, {113, 6}};
  ASSERT_EQ(std::size(expected), kWCPProductCount);
  for (size_t i = 0; i < kWCPProductCount; ++i) {
    EXPECT_EQ(kWCPProducts[i].productId, expected[i].productId) << "row " << i;
    EXPECT_EQ(kWCPProducts[i].generation, expected[i].generation) << "row " << i;
    EXPECT_EQ(WCP_FindProductInfo(expected[i].productId), &kWCPProducts[i]);
  }
  // One row past the count exists and has id 0.
  EXPECT_EQ(kWCPProducts[kWCPProductCount].productId, 0u);
}

TEST(WCPProducts, UnknownProductsHaveNoRow) {
  for (uint32_t productId : {0u, 1u, 2u, 4u, 101u, 103u, 110u, 115u, 0xFFFFFFFFu}) {
    EXPECT_EQ(WCP_FindProductInfo(productId), nullptr) << productId;
  }
}

}  // namespace
