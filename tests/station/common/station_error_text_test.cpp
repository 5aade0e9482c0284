/*
 * Pins which codes StationErrorText has words for, that no two listed codes share them, and that
 * other codes give null.
 */
#include "station/common/station_error_text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/kv/kv_errors.h"
#include "station/common/station_errors.h"

TEST(StationErrorText, EveryValueHasItsOwnTextAndOtherCodesNone) {
  const int32_t codes[] = {kNullValueErr,     kObjectErr,       kBadArgumentErr,   kAbsentErr,
                           kChecksumErr,      kRefusedErr,      kNotTableErr,      kNoKeyErr,
                           kNoFreeAddressErr, kTooShortErr,     kWrongPasswordErr, kNoStationErr,
                           kForeignValueErr,  kImageRefusedErr, kNoCapabilityErr,  kPollListBusyErr,
                           kNoTextErr,        kBusyErr};
  std::set<std::string> texts;
  for (int32_t code : codes) {
    const char *text = StationErrorText(code);
    // Stops the test here, since the next line builds a std::string from the pointer.
    ASSERT_NE(text, nullptr) << code;
    EXPECT_TRUE(texts.insert(text).second) << code << " repeats " << text;
  }
  EXPECT_STREQ(StationErrorText(kWrongPasswordErr), "wrong password");
  // Compares the pointers, so both codes must yield one string; kRestartingErr would count as a
  // repeat in the list above.
  EXPECT_EQ(StationErrorText(kRestartingErr), StationErrorText(kRefusedErr));
  for (int32_t other : {0, -2, -31, int32_t{kConnectionClosedErr}, 2})
    EXPECT_EQ(StationErrorText(other), nullptr) << other;
}
