/*
 * Runs the mDNS core's clock and its send step against a tick count that the tests move by hand.
 * The fixture gives each test a zeroed core with a started clock; tests then choose the core time
 * through its adjustment, advance the ticks and read the time under the lock or directly.
 * Differences are taken modulo 2^32, so times on both sides of the sign wrap still compare. The
 * last test replaces the platform's send with a function that records into a global, which it
 * resets first.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "core/mdns/mdns_core.h"
#include "platform/sync/sync_clock.h"
#include "tests/core/mdns/mdns_test_dump.h"
#include "tests/core/mdns/mdns_test_names.h"
#include "tests/support/virtual_clock.h"

namespace {

class MDNSCoreClock : public VirtualClockTest {
 protected:
  void SetUp() override {
    VirtualClockTest::SetUp();
    memset(&m_, 0, sizeof m_);
    mDNS_InitClock(&m_);
  }
  void TearDown() override {
    // Undoes SetUp in reverse, closing the core's clock while the virtual clock beneath it still
    // exists.
    mDNS_CloseClock(&m_);
    VirtualClockTest::TearDown();
  }

  // Core time that reads `time` at the current tick count.
  void SetCoreTime(int32_t time) {
    // Forgets the last reading, so the chosen time is not taken for a step back and corrected.
    m_.lastTime = 0;
    // Core time is ticks plus adjustment: time 0 at tick 500 needs -500. The unsigned subtraction
    // may wrap without overflow.
    m_.timeAdjust = static_cast<int32_t>(static_cast<uint32_t>(time) - GetTickCount());
  }
  static int32_t Elapsed(int32_t later, int32_t earlier) {
    // From INT32_MAX to INT32_MIN this gives 1, where a signed subtraction would overflow.
    return static_cast<int32_t>(static_cast<uint32_t>(later) - static_cast<uint32_t>(earlier));
  }

  mDNS m_;
};

TEST_F(MDNSCoreClock, LockSetsTheTimeOnceAndNests) {
  EXPECT_EQ(m_.timeNow, 0);
  mDNS_Lock(&m_);
  int32_t locked = m_.timeNow;
  EXPECT_NE(locked, 0);
  // The ticks move while the lock is held, so a nested lock that read them again would show 250
  // more.
  SyncClock_Advance(250);
  mDNS_Lock(&m_);
  EXPECT_EQ(m_.lockNesting, 2u);
  EXPECT_EQ(m_.timeNow, locked);
  EXPECT_EQ(mDNS_TimeNow(&m_), locked);
  mDNS_Unlock(&m_);
  EXPECT_EQ(m_.timeNow, locked);
  mDNS_Unlock(&m_);
  EXPECT_EQ(m_.timeNow, 0);
  EXPECT_EQ(m_.lockNesting, 0u);
  EXPECT_EQ(Elapsed(mDNS_TimeNow(&m_), locked), 250);
}

TEST_F(MDNSCoreClock, FollowsTheTicksAcrossTheSignWrap) {
  // Steps of 700 from here reach INT32_MAX - 300, then cross the wrap to INT32_MIN + 399.
  SetCoreTime(INT32_MAX - 1000);
  int32_t before = mDNS_TimeNow(&m_);
  EXPECT_EQ(before, INT32_MAX - 1000);
  int32_t previous = before;
  for (int step = 0; step < 4; ++step) {
    SyncClock_Advance(700);
    mDNS_Lock(&m_);
    int32_t now = m_.timeNow;
    mDNS_Unlock(&m_);
    EXPECT_TRUE(mDNS_TimeIsAfter(now, previous)) << step;
    EXPECT_EQ(Elapsed(now, previous), 700) << step;
    previous = now;
  }
  EXPECT_LT(previous, 0);  // past 2^31 the value is negative, and still later
  EXPECT_TRUE(mDNS_TimeIsAfter(previous, before));
  EXPECT_FALSE(mDNS_TimeIsAfter(before, previous));
  // The whole 32-bit range: after 2^31 - 1 ticks a time is still later.
  SyncClock_Advance(INT32_MAX);
  // INT32_MAX is the largest step that still counts as later; one more tick would make the
  // difference negative.
  int32_t far = mDNS_TimeNow(&m_);
  EXPECT_TRUE(mDNS_TimeIsAfter(far, previous));
  EXPECT_EQ(Elapsed(far, previous), INT32_MAX);
}

// The virtual clock never goes back; a step back of the tick count is the
// same to the core as its adjustment falling by that step.
TEST_F(MDNSCoreClock, NeverGoesBackWhenTheTicksDo) {
  SetCoreTime(INT32_MAX - 100);
  int32_t first = mDNS_TimeNow(&m_);
  int32_t adjust = m_.timeAdjust;
  // The raw time is now 5000 before the first reading. Locking must hold the time at that reading
  // and put the 5000 back into the adjustment, so that the next 300 ticks count in full.
  m_.timeAdjust = adjust - 5000;
  mDNS_Lock(&m_);
  EXPECT_EQ(m_.timeNow, first);
  mDNS_Unlock(&m_);
  EXPECT_EQ(m_.timeAdjust, adjust);
  SyncClock_Advance(300);
  EXPECT_EQ(Elapsed(mDNS_TimeNow(&m_), first), 300);
}

TEST_F(MDNSCoreClock, TimeIsNeverZero) {
  SetCoreTime(0);
  // Zero in timeNow marks an unlocked core, so a computed time of 0 is moved to 1.
  EXPECT_EQ(mDNS_TimeNow(&m_), 1);
}

TEST_F(MDNSCoreClock, StartsAtARandomTime) {
  mDNS other;
  memset(&other, 0, sizeof other);
  mDNS_InitClock(&other);
  EXPECT_NE(mDNS_TimeNow(&other), mDNS_TimeNow(&m_));
  mDNS_CloseClock(&other);
}

TEST_F(MDNSCoreClock, nextEvent) {
  int waiting = 0;
  // Only null or not null matters for these pointers; nothing may be read through them, since they
  // point at an int.
  auto *question = reinterpret_cast<CoreQuestion *>(&waiting);
  auto *record = reinterpret_cast<AuthRecord *>(&waiting);
  SetCoreTime(INT32_MAX - 10);  // events after the wrap are still later
  const int32_t now = INT32_MAX - 10;
  auto at = [&](int32_t ms) { return static_cast<int32_t>(static_cast<uint32_t>(now) + static_cast<uint32_t>(ms)); };
  const struct {
    const char *what;
    CoreQuestion *newQuestions;
    CoreQuestion *newLocalOnly;
    AuthRecord *newRecords;
    // Zero means no suppression. Otherwise this time replaces even an earlier response, at(50)
    // over at(20), but new work still makes the next event now.
    int32_t suppress;
    int32_t events[4];  // cache check, query, probe, response
    int32_t expected;
  } cases[] = {
      {"nothing scheduled", nullptr, nullptr, nullptr, 0, {at(kNextEventWhenIdle + 5), at(kNextEventWhenIdle + 1), at(kNextEventWhenIdle + 9), at(kNextEventWhenIdle + 2)}, at(kNextEventWhenIdle)},
      {"earliest event", nullptr, nullptr, nullptr, 0, {at(5000), at(300), at(9000), at(700)}, at(300)},
      {"response first", nullptr, nullptr, nullptr, 0, {at(5000), at(900), at(9000), at(20)}, at(20)},
      {"sending suppressed", nullptr, nullptr, nullptr, at(50), {at(5000), at(300), at(9000), at(20)}, at(50)},
      {"new question", question, nullptr, nullptr, at(50), {at(5000), at(300), at(9000), at(20)}, now},
      {"new local-only question", nullptr, question, nullptr, 0, {at(5000), at(300), at(9000), at(20)}, now},
      {"new local record", nullptr, nullptr, record, 0, {at(5000), at(300), at(9000), at(20)}, now},
  };
  for (const auto &c : cases) {
    m_.newQuestions = c.newQuestions;
    m_.newLocalOnlyQuestions = c.newLocalOnly;
    m_.newLocalRecords = c.newRecords;
    m_.suppressSendingUntil = c.suppress;
    m_.nextCacheCheck = c.events[0];
    m_.nextQuery = c.events[1];
    m_.nextProbe = c.events[2];
    m_.nextResponse = c.events[3];
    SetCoreTime(now);
    // An empty lock and unlock is enough to recompute nextEvent from the fields set above.
    mDNS_Lock(&m_);
    mDNS_Unlock(&m_);
    EXPECT_EQ(m_.nextEvent, c.expected) << c.what;
  }
}

// What the platform's send saw.
struct SentMessage {
  std::string bytes;
  int calls = 0;
};
SentMessage gSent;

int32_t RecordingSend(mDNS *, const MDNSMessage *msg, const uint8_t *end, MDNSInterfaceID, const MDNSAddress *, MDNSPort) {
  // The bytes are copied during the call because the header counts return to host order
  // afterwards.
  gSent.bytes.assign(reinterpret_cast<const char *>(msg), static_cast<size_t>(end - reinterpret_cast<const uint8_t *>(msg)));
  gSent.calls++;
  return kMDNSNoErr;
}

TEST_F(MDNSCoreClock, SendPutsCountsInNetworkOrderOnlyForTheSend) {
  gSent = SentMessage();
  m_.sendUDP = RecordingSend;
  auto msg = std::make_unique<MDNSMessage>();
  MDNSMessage_Init(&msg->h, 0, 0, 0);
  MDNSName name = NameFromText("_ipp._tcp.local.");
  uint8_t *end = MDNSPutQuestion(msg.get(), msg->data, msg->data + kMDNSNormalMessageData, &name, kRRTypePTR, kRRClassIN);
  // Two different bytes make a missing swap visible; no additional records are written.
  msg->h.additionalCount = 0x0102;
  MDNSAddress group = {kMDNSAddressIPv4, {224, 0, 0, 251}};
  MDNSPort port = {{kMDNSPort >> 8, kMDNSPort & 0xFF}};
  // With the last argument true the message is refused before the platform's send is reached.
  EXPECT_EQ(mDNSSendDNSMessage(&m_, msg.get(), end, nullptr, &group, port, true), kMDNSNotSupportedErr);
  EXPECT_EQ(gSent.calls, 0);
  EXPECT_EQ(mDNSSendDNSMessage(&m_, msg.get(), end, nullptr, &group, port, false), kMDNSNoErr);
  EXPECT_EQ(gSent.calls, 1);
  // The 12 header bytes end with four 16-bit counts: 0001, 0000, 0000 and 0102, high byte first.
  EXPECT_EQ(BytesToHex(reinterpret_cast<const uint8_t *>(gSent.bytes.data()), 12), "000000000001000000000102");
  EXPECT_EQ(msg->h.questionCount, 1);
  EXPECT_EQ(msg->h.additionalCount, 0x0102);
}

}  // namespace
