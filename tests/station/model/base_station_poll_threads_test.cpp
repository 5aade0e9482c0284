// A session's status poll stores each fetched status on its own thread while
// the window's thread reads the filtered status computed from it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_owned.h"
#include "station/model/base_station.h"

namespace {

using four_char_codes::C;

constexpr int kPollRounds = 20000;

TEST(BaseStationPollThreads, AStatusStoredDuringAReadOfTheFilteredStatusFreesNothingInUse) {
  // Each round stores a value of its own, as a fetch does, so the one it
  // replaces is freed.
  const char *statuses[2] = {"{problems=[{code=waNL;}]}", "{problems=[{code=waNL;}{code=rdNS;}]}"};
  auto store = [](BaseStation *station, const char *status) {
    KVOwned value;
    return KVCreateFormatted(nullptr, value.out(), status) == 0 &&
           station->StoreConverted(C("sySt"), value.get(), kModeDevice) == 0;
  };
  BaseStation station;
  ASSERT_TRUE(store(&station, statuses[0]));

  std::atomic<bool> polling = true;
  std::thread poll([&] {
    for (int round = 0; round < kPollRounds; ++round) {
      store(&station, statuses[round % 2]);
    }
    polling = false;
  });
  int32_t unexpected = 0;
  do {
    KVTypeRef filtered = nullptr;
    KVTypeRef problems = nullptr;
    if (station.GetProperty(C("bsSS"), &filtered, kModeCurrent) != 0 ||
        KVExtractFormatted(filtered, &problems, "problems:KVArray") != 0) {
      ++unexpected;
      continue;
    }
    int32_t count = KVArrayGetCount(problems);
    if (count != 1 && count != 2) ++unexpected;
  } while (polling);
  poll.join();
  EXPECT_EQ(unexpected, 0);
}

}  // namespace
