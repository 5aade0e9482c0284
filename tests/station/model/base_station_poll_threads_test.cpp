// A session's status poll stores each fetched status on its own thread while
// the window's thread reads the station: the filtered status computed from
// it, a copy of it (the station awaited across a restart), a WPA key made
// from its stored network name.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_owned.h"
#include "station/model/base_station.h"

namespace {

using four_char_codes::C;

constexpr int kPollRounds = 20000;

// Each round stores a value of its own, as a fetch does, so the one it
// replaces is freed.
bool StoreStatus(BaseStation *station, int round) {
  const char *statuses[2] = {"{problems=[{code=waNL;}]}", "{problems=[{code=waNL;}{code=rdNS;}]}"};
  KVOwned value;
  return KVCreateFormatted(nullptr, value.out(), statuses[round % 2]) == 0 &&
         station->StoreConverted(C("sySt"), value.get(), kModeDevice) == 0;
}

// Polls kPollRounds times on a thread of its own while read runs again and
// again on this one; the number of reads that answered false.
int32_t FailedReadsWhilePolling(BaseStation *station, const std::function<bool()> &read) {
  std::atomic<bool> polling = true;
  std::thread poll([&] {
    for (int round = 0; round < kPollRounds; ++round) StoreStatus(station, round);
    polling = false;
  });
  int32_t failed = 0;
  do {
    if (!read()) ++failed;
  } while (polling);
  poll.join();
  return failed;
}

// The filtered status holds the one or two problems of a stored status.
bool FilteredStatusIsAStoredOne(BaseStation *station) {
  KVTypeRef filtered = nullptr;
  KVTypeRef problems = nullptr;
  if (station->GetProperty(C("bsSS"), &filtered, kModeCurrent) != 0 ||
      KVExtractFormatted(filtered, &problems, "problems:KVArray") != 0) {
    return false;
  }
  int32_t count = KVArrayGetCount(problems);
  return count == 1 || count == 2;
}

TEST(BaseStationPollThreads, AStatusStoredDuringAReadOfTheFilteredStatusFreesNothingInUse) {
  BaseStation station;
  ASSERT_TRUE(StoreStatus(&station, 0));
  EXPECT_EQ(FailedReadsWhilePolling(&station, [&] { return FilteredStatusIsAStoredOne(&station); }), 0);
}

TEST(BaseStationPollThreads, ACopyTakenDuringAStatusStoreHoldsAStoredStatus) {
  BaseStation station;
  ASSERT_TRUE(StoreStatus(&station, 0));
  EXPECT_EQ(FailedReadsWhilePolling(&station,
                                    [&] {
                                      BaseStation copy(station);
                                      return FilteredStatusIsAStoredOne(&copy);
                                    }),
            0);
}

// The key reads the stored raNm with the settings dispatch switched off for
// that read; the poll's stores look at the same switch.
TEST(BaseStationPollThreads, AWPAKeyMadeDuringAStatusStoreUsesTheStoredNetworkName) {
  BaseStation station;
  ASSERT_TRUE(StoreStatus(&station, 0));
  station.bypassSettingsDispatch = true;
  ASSERT_EQ(station.SetStringProperty(C("raNm"), "IEEE", kModeDevice), 0);
  station.bypassSettingsDispatch = false;
  std::vector<uint8_t> expected;
  bool derived = false;
  ASSERT_EQ(station.MakeWPAKey("raCr", "password", &expected, &derived), 0);
  EXPECT_EQ(FailedReadsWhilePolling(&station,
                                    [&] {
                                      std::vector<uint8_t> key;
                                      return station.MakeWPAKey("raCr", "password", &key, &derived) == 0 &&
                                             key == expected;
                                    }),
            0);
}

}  // namespace
