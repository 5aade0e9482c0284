// Replies of hostile stations end: an endless stream of valid elements, a
// reply past its bytes, or one dripped a byte at a time cannot hold a get,
// a set or a read of the whole station, and a cancel ends any of them at
// once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "platform/sync/sync_clock.h"
#include "station/handle/base_station_handle.h"
#include "station/common/station_errors.h"
#include "station/wcp/wcp_commands.h"
#include "station/wcp/wcp_login.h"
#include "station/wcp/wcp_replies.h"
#include "tests/sim/station/sim_station.h"
#include "tests/support/virtual_clock.h"

using four_char_codes::C;

namespace {

constexpr char kPassword[] = "secret";
constexpr int32_t kTimeoutMs = 60000;
const uint32_t kName = C("syNm");

class RepliesTest : public VirtualClockTest {
 protected:
  void SetUp() override {
    VirtualClockTest::SetUp();
    station_.SetPassword(std::string(kPassword));
    KVOwned name(KVStringCreateWithCString(nullptr, "Attic", kKVStringEncodingUTF8));
    ASSERT_EQ(station_.SetProperty(kName, name.get()), 0);
    ASSERT_EQ(station_.Start("127.0.0.1", 0), 0);
    address_ = station_.Entry();
    ASSERT_EQ(WCPSession_Create(kWCPSessionKind, 0, &session_), 0);
  }
  void TearDown() override {
    WCPSession_Free(session_);
    station_.Stop();
    VirtualClockTest::TearDown();
  }

  int32_t Get(uint32_t code) {
    uint8_t *value = nullptr;
    size_t size = 0;
    int32_t err = WCPSession_GetProperty(session_, 0, kTimeoutMs, address_.c_str(), kPassword, code, &value, &size);
    free(value);
    return err;
  }

  // Stores a value of size bytes under a code the station knows as raw data.
  void SetRaw(uint32_t code, size_t size) {
    std::vector<uint8_t> bytes(size, 0x42);
    KVOwned data(KVDataCreate(nullptr, bytes.data(), static_cast<int32_t>(bytes.size())));
    ASSERT_EQ(station_.SetProperty(code, data.get()), 0);
  }

  SimStation station_;
  std::string address_;
  WCPSession *session_ = nullptr;
};

int32_t CountValue(void *context, uint32_t, const uint8_t *, size_t) {
  ++*static_cast<int *>(context);
  return 0;
}

TEST_F(RepliesTest, EndlessElementsEndAtTheCodesAsked) {
  struct Case {
    uint32_t command;
    uint32_t code;  // of every element; 0 for a new one each time
  };
  const Case kCases[] = {{kWCPCommandGetProperties, kName}, {kWCPCommandGetProperties, 0},
                         {kWCPCommandSetProperties, kName}};
  for (const Case &c : kCases) {
    station_.SetFault({SimFaultKind::kEndless, 0, c.command, 1, c.code});
    int32_t err = c.command == kWCPCommandGetProperties
                      ? Get(kName)
                      : WCPSession_SetProperty(session_, 0, kTimeoutMs, address_.c_str(), kPassword, kName, "Den", 3);
    EXPECT_EQ(err, kSizeErr) << c.command << " " << c.code;
    EXPECT_FALSE(session_->connected);
  }
  // The station answers as before once the fault is spent.
  EXPECT_EQ(Get(kName), 0);
}

TEST_F(RepliesTest, ElementsPastTheBytesOfOneBodyAreRefused) {
  const uint32_t codes[] = {C("zzz1"), C("zzz2")};
  struct Case {
    size_t valueSize;
    int32_t result;
  };
  const Case kCases[] = {{1 << 20, 0}, {9 << 20, kSizeErr}};
  for (const Case &c : kCases) {
    for (uint32_t code : codes) ASSERT_NO_FATAL_FAILURE(SetRaw(code, c.valueSize));
    ASSERT_EQ(WCPSession_Open(session_, address_.c_str(), kPassword, 0), 0);
    std::vector<WCPPropertyElement> request = {{codes[0], 0, 0}, {codes[1], 0, 0}};
    ASSERT_EQ(WCPSession_SendGetRequest(session_, kWCPOptionKeepOpen, kPassword, 2, request.data()), 0);
    int values = 0;
    EXPECT_EQ(WCPSession_ReceiveGetReply(session_, kTimeoutMs, 2, CountValue, &values, nullptr), c.result);
    EXPECT_EQ(values, c.result == 0 ? 2 : 1);
    WCPSession_Disconnect(session_);
  }
}

// Runs work on a thread while virtual time moves a second at a time whenever
// both the work and the station's pause wait; gives the virtual
// milliseconds the work took (at most 400 s: then the station is stopped).
uint64_t RunDripped(SimStation *station, const std::function<void()> &work) {
  std::atomic<bool> done{false};
  uint64_t start = SyncClock_Now();
  std::thread worker([&] {
    work();
    done = true;
  });
  constexpr uint64_t kGiveUpNs = uint64_t{400} * 1000000000;
  while (!done && SyncClock_Now() - start < kGiveUpNs) {
    if (SyncClock_WaitForWaiters(2, 20)) SyncClock_Advance(1000);
  }
  uint64_t elapsedMs = (SyncClock_Now() - start) / 1000000;
  if (!done) station->Stop();
  worker.join();
  return elapsedMs;
}

TEST_F(RepliesTest, ADrippedReplyEndsAtTheTimeLimit) {
  // One byte every 4 s: each wait of 60 s is met, the whole reply is not.
  station_.SetFault({SimFaultKind::kDrip, 0, kWCPCommandGetProperties, 1, 0, 4000});
  int32_t err = 0;
  uint64_t elapsedMs = RunDripped(&station_, [&] { err = Get(kName); });
  EXPECT_EQ(err, kTimeoutErr);
  EXPECT_GE(elapsedMs, static_cast<uint64_t>(kWCPReplyTimeLimitMs));
  EXPECT_LE(elapsedMs, static_cast<uint64_t>(kWCPReplyTimeLimitMs) + 2000);
}

TEST_F(RepliesTest, AReadOfADrippingStationEndsAtOneTimeLimit) {
  // Every reply of the read dripped: the read as a whole has one limit, not
  // one per reply.
  station_.SetFault({SimFaultKind::kDrip, 0, kWCPCommandGetProperties, -1, 0, 4000});
  BaseStationHandle *handle = nullptr;
  ASSERT_EQ(BaseStationHandle_OpenWithAddress(&handle, address_.c_str(), kPassword), 0);
  int32_t err = 0;
  uint64_t elapsedMs = RunDripped(&station_, [&] { err = BaseStationHandle_ReadSettings(handle, true); });
  BaseStationHandle_Close(handle);
  EXPECT_EQ(err, kTimeoutErr);
  // One limit and the moments the station's pauses outlive the read; a limit
  // per reply would be five of them.
  EXPECT_GE(elapsedMs, static_cast<uint64_t>(kWCPReplyTimeLimitMs));
  EXPECT_LT(elapsedMs, 2 * static_cast<uint64_t>(kWCPReplyTimeLimitMs));
}

TEST_F(RepliesTest, CancelEndsADrippedReplyAtOnce) {
  station_.SetFault({SimFaultKind::kDrip, 0, kWCPCommandGetProperties, 1, 0, 4000});
  std::atomic<bool> done{false};
  int32_t err = 0;
  uint64_t start = SyncClock_Now();
  std::thread client([&] {
    err = Get(kName);
    done = true;
  });
  // The client's read and the station's pause, with time standing still.
  ASSERT_TRUE(SyncClock_WaitForWaiters(2, 30000));
  EXPECT_FALSE(done.load());
  EXPECT_EQ(WCPSession_Cancel(session_), 0);
  client.join();
  EXPECT_EQ(err, kCanceledErr);
  EXPECT_EQ(SyncClock_Now(), start);
}

TEST_F(RepliesTest, ReadingAStationThatStreamsWithoutEndFails) {
  station_.SetFault({SimFaultKind::kEndless, 0, kWCPCommandGetProperties, -1, kName});
  BaseStationHandle *handle = nullptr;
  ASSERT_EQ(BaseStationHandle_OpenWithAddress(&handle, address_.c_str(), kPassword), 0);
  EXPECT_EQ(BaseStationHandle_ReadSettings(handle, true), kSizeErr);
  BaseStationHandle_Close(handle);
}

}  // namespace
