/*
 * Checks that each listed error code maps to a text other than the "unknown error" fallback, and
 * that codes outside the list fall back to it.
 */
#include "core/kv/kv_errors.h"

#include <gtest/gtest.h>

#include <string>

TEST(KVErrors, EveryCodeHasItsOwnText) {
  const int32_t codes[] = {-6700, -6704, -6705, -6710, -6715, -6716, -6717, -6719, -6721, -6722, -6723, -6727,
                           -6728, -6730, -6731, -6732, -6734, -6735, -6736, -6737, -6740, -6741, -6742, -6743,
                           -6744, -6745, -6747, -6748, -6749, -6750, -6751, -6753, -6755, -6756, -6764};
  for (int32_t code : codes) {
    EXPECT_NE(std::string(KVErrorString(code)), "unknown error") << code;
  }
  EXPECT_STREQ(KVErrorString(-6722), "timed out");
  // -6701 lies within the range of the listed codes but is not one of them.
  EXPECT_STREQ(KVErrorString(-6701), "unknown error");
  EXPECT_STREQ(KVErrorString(12345), "unknown error");
}
