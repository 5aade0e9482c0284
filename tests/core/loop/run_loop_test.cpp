/*
 * Checks the run loop's sources, timers and sockets by driving its message queue by hand.
 * Callbacks write into probe structs that the tests pass as the info pointer; the tests then
 * dispatch one message or all pending ones and compare. Timers run on a virtual clock, so due
 * times are exact to the millisecond, while socket tests wait for real events on a socket pair.
 * Many tests also read reference counts, because the run loop holds a reference of its own to what
 * is added to it, and that reference must go when the object is removed or invalidated.
 */
#include "core/loop/run_loop.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/loop/run_loop_internal.h"
#include "platform/msg/msg_queue.h"
#include "platform/msg/msg_socket.h"
#include "platform/sync/sync_clock.h"
#include "tests/support/msg_recorder.h"
#include "tests/support/virtual_clock.h"

namespace {

// Reads the count straight from the object header. A test's own reference counts 1, and being in
// the run loop adds 1.
int32_t CountOf(KVTypeRef object) {
  return static_cast<KVObjectHeader *>(object)->count;
}

// What a source's callbacks saw.
struct SourceProbe {
  int schedules = 0;
  int cancels = 0;
  int performs = 0;
  int resignal = 0;  // signal again from perform this many times
  // Not an extra reference; it lets the perform callback signal its own source.
  KVRunLoopSourceRef source = nullptr;
  std::vector<std::string> modes;
};

void ProbeSchedule(void *info, KVRunLoopRef runLoop, KVStringRef mode) {
  auto *probe = static_cast<SourceProbe *>(info);
  EXPECT_EQ(runLoop, RunLoop_GetMain());
  probe->schedules++;
  probe->modes.push_back(KVStringGetCStringPtr(mode, kKVStringEncodingUTF8));
}

void ProbeCancel(void *info, KVRunLoopRef runLoop, KVStringRef) {
  EXPECT_EQ(runLoop, RunLoop_GetMain());
  static_cast<SourceProbe *>(info)->cancels++;
}

void ProbePerform(void *info) {
  auto *probe = static_cast<SourceProbe *>(info);
  probe->performs++;
  if (probe->resignal > 0) {
    // Counted down before signalling, so the source signals itself a limited number of times and
    // the pass ends.
    probe->resignal--;
    RunLoop_SignalSource(probe->source);
  }
}

// The source keeps the probe's address, so the probe must outlive its time in the run loop. The
// caller owns the returned reference and releases it. Without withPerform the callback stays null
// from the zeroed context.
KVRunLoopSourceRef MakeSource(SourceProbe &probe, bool withPerform = true) {
  KVRunLoopSourceContext context{};
  context.info = &probe;
  context.schedule = ProbeSchedule;
  context.cancel = ProbeCancel;
  if (withPerform) context.perform = ProbePerform;
  probe.source = RunLoop_CreateSource(nullptr, 0, &context);
  return probe.source;
}

// Dispatches exactly one queued message; false when there is none.
bool DispatchOne() {
  MSG msg;
  if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
  DispatchMessageW(&msg);
  return true;
}

// The run loop is set up once per process and shared by the tests, so each test must take out what
// it added. Pumping at both ends keeps leftover messages from one test out of the next.
class RunLoopTest : public VirtualClockTest {
 protected:
  void SetUp() override {
    VirtualClockTest::SetUp();
    ASSERT_EQ(RunLoop_Initialize(), 0);
    runLoop_ = RunLoop_GetMain();
    PumpPending();
  }
  void TearDown() override {
    PumpPending();
    VirtualClockTest::TearDown();
  }
  KVRunLoopRef runLoop_ = nullptr;
};

TEST_F(RunLoopTest, ASourceSignalledTwiceIsPerformedOnceAndAgainWhenItSignalsItself) {
  SourceProbe probe;
  KVRunLoopSourceRef source = MakeSource(probe);
  RunLoop_AddSource(runLoop_, source, kKVRunLoopCommonMode);
  EXPECT_EQ(probe.schedules, 1);
  EXPECT_EQ(probe.modes, std::vector<std::string>{"common"});
  RunLoop_SignalSource(source);
  RunLoop_SignalSource(source);
  // Set after both signals but before anything is dispatched, so the first perform already sees
  // it.
  probe.resignal = 1;
  ASSERT_TRUE(DispatchOne());
  // The two early signals count as one perform, and the signal from inside it makes the second.
  EXPECT_EQ(probe.performs, 2);  // the second time in the same pass
  PumpPending();
  EXPECT_EQ(probe.performs, 2);
  RunLoop_InvalidateSource(source);
  EXPECT_EQ(probe.cancels, 1);
  KVRelease(source);
}

TEST_F(RunLoopTest, OnlyAnAddedSourceWithAPerformCallbackCanBeSignalled) {
  SourceProbe withoutPerform;
  KVRunLoopSourceRef silent = MakeSource(withoutPerform, false);
  RunLoop_AddSource(runLoop_, silent, kKVRunLoopCommonMode);
  SourceProbe notAdded;
  KVRunLoopSourceRef loose = MakeSource(notAdded);
  RunLoop_SignalSource(silent);
  RunLoop_SignalSource(loose);
  RunLoop_SignalSource(nullptr);
  EXPECT_FALSE(DispatchOne());  // nothing was posted
  // A signal before the source is added is lost, not saved up.
  EXPECT_EQ(notAdded.performs, 0);
  RunLoop_InvalidateSource(silent);
  KVRelease(silent);
  KVRelease(loose);
}

TEST_F(RunLoopTest, ASourceRemovedBeforeTheRunLoopRunsIsNeverPerformed) {
  SourceProbe first;
  SourceProbe second;
  KVRunLoopSourceRef a = MakeSource(first);
  KVRunLoopSourceRef b = MakeSource(second);
  RunLoop_AddSource(runLoop_, a, kKVRunLoopCommonMode);
  RunLoop_AddSource(runLoop_, b, kKVRunLoopCommonMode);
  RunLoop_SignalSource(a);
  RunLoop_SignalSource(b);
  // Removed while its signal is still pending; b, signalled in the same batch, must still run.
  RunLoop_RemoveSource(runLoop_, a, kKVRunLoopCommonMode);
  PumpPending();
  EXPECT_EQ(first.performs, 0);
  EXPECT_EQ(second.performs, 1);
  RunLoop_InvalidateSource(b);
  KVRelease(a);
  KVRelease(b);
}

TEST_F(RunLoopTest, AddingASourceTwiceChangesNothingAndRemovingItTwiceCancelsOnce) {
  SourceProbe probe;
  KVRunLoopSourceRef source = MakeSource(probe);
  RunLoop_AddSource(runLoop_, source, kKVRunLoopCommonMode);
  RunLoop_AddSource(runLoop_, source, kKVRunLoopCommonMode);
  EXPECT_EQ(probe.schedules, 1);
  // One reference is ours and one is the run loop's; the second add must not take another.
  EXPECT_EQ(CountOf(source), 2);
  // A null run loop is accepted here and removes from the main one.
  RunLoop_RemoveSource(nullptr, source, kKVRunLoopCommonMode);
  RunLoop_RemoveSource(nullptr, source, kKVRunLoopCommonMode);
  EXPECT_EQ(probe.cancels, 1);
  EXPECT_EQ(CountOf(source), 1);
  KVRelease(source);
}

TEST_F(RunLoopTest, PerformsRunInTheOrderSignalled) {
  std::vector<int> order;
  struct Tagged {
    std::vector<int> *order;
    int tag;
  };
  Tagged tags[3] = {{&order, 1}, {&order, 2}, {&order, 3}};
  KVRunLoopSourceRef sources[3];
  for (int i = 0; i < 3; i++) {
    KVRunLoopSourceContext context{};
    context.info = &tags[i];
    context.perform = [](void *info) {
      auto *tagged = static_cast<Tagged *>(info);
      tagged->order->push_back(tagged->tag);
    };
    sources[i] = RunLoop_CreateSource(nullptr, 0, &context);
    RunLoop_AddSource(runLoop_, sources[i], kKVRunLoopCommonMode);
  }
  // Signalled in a different order than added, so running them in the order added would give 1, 2,
  // 3 and fail.
  RunLoop_SignalSource(sources[2]);
  RunLoop_SignalSource(sources[0]);
  RunLoop_SignalSource(sources[1]);
  PumpPending();
  EXPECT_EQ(order, (std::vector<int>{3, 1, 2}));
  for (KVRunLoopSourceRef source : sources) {
    RunLoop_InvalidateSource(source);
    KVRelease(source);
  }
}

// What a timer's callout saw.
struct TimerProbe {
  int fired = 0;
  bool removeSelf = false;
};

void ProbeTimer(KVRunLoopTimerRef timer, void *info) {
  auto *probe = static_cast<TimerProbe *>(info);
  // Counted before the timer removes itself, so the call that ends the timer is included.
  probe->fired++;
  if (probe->removeSelf) RunLoop_InvalidateTimer(timer);
}

// The fire date is absolute, in seconds on the scale of RunLoop_GetCurrentTime. An interval of 0
// makes a one-shot timer. The probe is kept by address and must outlive the timer's time in the
// run loop.
KVRunLoopTimerRef MakeTimer(TimerProbe &probe, double fireDate, double interval) {
  KVRunLoopTimerContext context{0, &probe, nullptr, nullptr, nullptr};
  return RunLoop_CreateTimer(nullptr, fireDate, interval, 0, 0, ProbeTimer, &context);
}

// Advances virtual time by ms and runs what became due.
void Pass(uint64_t ms) {
  SyncClock_Advance(ms);
  PumpPending();
}

TEST_F(RunLoopTest, ATimerDueInThePastFiresTenMillisecondsAfterItIsAdded) {
  TimerProbe probe;
  // Five seconds overdue, yet it does not fire at once: the wait is raised to 10 ms, so 9 ms gives
  // nothing and 1 more fires it.
  KVRunLoopTimerRef timer = MakeTimer(probe, RunLoop_GetCurrentTime() - 5.0, 0);
  RunLoop_AddTimer(runLoop_, timer, kKVRunLoopCommonMode);
  Pass(9);
  EXPECT_EQ(probe.fired, 0);
  Pass(1);
  EXPECT_EQ(probe.fired, 1);
  RunLoop_InvalidateTimer(timer);
  KVRelease(timer);
}

TEST_F(RunLoopTest, AOneShotTimerFiresOnceAndStaysListedUntilRemoved) {
  TimerProbe probe;
  KVRunLoopTimerRef timer = MakeTimer(probe, RunLoop_GetCurrentTime() + 2.0, 0);
  RunLoop_AddTimer(runLoop_, timer, kKVRunLoopCommonMode);
  RunLoop_AddTimer(runLoop_, timer, kKVRunLoopCommonMode);  // already in the run loop: nothing
  EXPECT_EQ(CountOf(timer), 2);
  // 2.0 seconds are 2000 ms, so the timer must be silent at 1999 and fire at the next one.
  Pass(1999);
  EXPECT_EQ(probe.fired, 0);
  Pass(1);
  EXPECT_EQ(probe.fired, 1);
  Pass(100000);
  EXPECT_EQ(probe.fired, 1);
  EXPECT_EQ(CountOf(timer), 2);  // still listed
  // No window timer is armed any more, although the run loop still holds its reference until the
  // removal below.
  EXPECT_EQ(timer->timerId, 0u);
  RunLoop_RemoveTimer(runLoop_, timer, kKVRunLoopCommonMode);
  EXPECT_EQ(CountOf(timer), 1);
  KVRelease(timer);
}

TEST_F(RunLoopTest, RepeatingTimersUseTheirIntervalClampedToTheLongestWindowTimer) {
  struct Case {
    double interval;
    uint64_t periodMs;
  };
  // 3000 s is used as it is, 3,000,000 ms. Thirty days would be 2,592,000,000 ms, which is cut to
  // 2^31 - 1 = 2147483647. 0.001 s is 1 ms and is raised to 10.
  for (Case c : {Case{3000.0, 3000000}, Case{30.0 * 86400.0, 2147483647}, Case{0.001, 10}}) {
    TimerProbe probe;
    KVRunLoopTimerRef timer = MakeTimer(probe, RunLoop_GetCurrentTime() + 1.0, c.interval);
    RunLoop_AddTimer(runLoop_, timer, kKVRunLoopCommonMode);
    // The first shot follows the fire date, not the interval, so it comes after 1000 ms in every
    // case.
    Pass(1000);
    EXPECT_EQ(probe.fired, 1);
    for (int period = 2; period <= 3; period++) {
      // Stops 1 ms short of the period and then steps over it, which shows the period is neither
      // shorter nor longer. Two rounds show that it holds for repeats.
      Pass(c.periodMs - 1);
      EXPECT_EQ(probe.fired, period - 1) << c.interval;
      Pass(1);
      EXPECT_EQ(probe.fired, period) << c.interval;
    }
    RunLoop_InvalidateTimer(timer);
    KVRelease(timer);
  }
}

TEST_F(RunLoopTest, ARemovedTimerIsNeverCalledAlsoForATickThatWasDue) {
  TimerProbe probe;
  KVRunLoopTimerRef timer = MakeTimer(probe, RunLoop_GetCurrentTime() + 1.0, 1.0);
  RunLoop_AddTimer(runLoop_, timer, kKVRunLoopCommonMode);
  // Moves the clock without pumping, so ticks are due but not delivered when the timer is removed.
  SyncClock_Advance(5000);
  RunLoop_RemoveTimer(nullptr, timer, kKVRunLoopCommonMode);
  PumpPending();
  EXPECT_EQ(probe.fired, 0);
  KVRelease(timer);
}

TEST_F(RunLoopTest, ALateTickOfAFreedTimerDoesNotFireTheTimerThatTookItsPlace) {
  TimerProbe old;
  KVRunLoopTimerRef first = MakeTimer(old, RunLoop_GetCurrentTime() + 1.0, 0);
  RunLoop_AddTimer(runLoop_, first, kKVRunLoopCommonMode);
  // Copied now, because the timer is freed before the late message is built.
  UINT_PTR oldId = first->ownId;
  RunLoop_InvalidateTimer(first);
  KVRelease(first);
  TimerProbe fresh;
  // Due in 1000 seconds and the clock stands still, so any call to it could come only from the
  // stale message.
  KVRunLoopTimerRef second = MakeTimer(fresh, RunLoop_GetCurrentTime() + 1000.0, 0);
  RunLoop_AddTimer(runLoop_, second, kKVRunLoopCommonMode);
  // Built by hand, as a tick already on its way when the first timer was freed. Its id must not
  // lead to the second timer, even if that one lies at the same address.
  MSG late{RunLoopState().window, WM_TIMER, oldId, 0, 0, {0, 0}, 0};
  DispatchMessageW(&late);
  EXPECT_EQ(fresh.fired, 0);
  EXPECT_EQ(old.fired, 0);
  RunLoop_InvalidateTimer(second);
  KVRelease(second);
}

TEST_F(RunLoopTest, ATimerThatRemovesItselfInItsCalloutIsNotArmedAgain) {
  TimerProbe probe;
  probe.removeSelf = true;
  KVRunLoopTimerRef timer = MakeTimer(probe, RunLoop_GetCurrentTime() + 1.0, 1.0);
  RunLoop_AddTimer(runLoop_, timer, kKVRunLoopCommonMode);
  Pass(1000);
  // With an interval of 1 second, a timer that was armed again after its callout would fire within
  // these 5 seconds.
  Pass(5000);
  EXPECT_EQ(probe.fired, 1);
  // The run loop's reference went with the invalidation inside the callout; the one left is ours.
  EXPECT_EQ(CountOf(timer), 1);
  KVRelease(timer);
}

TEST_F(RunLoopTest, ATimerWithoutCalloutIsNotMade) {
  EXPECT_EQ(RunLoop_CreateTimer(nullptr, 0, 0, 0, 0, nullptr, nullptr), nullptr);
}

// A KVSocket on one end of a socket pair; the callout reads what is there.
class RunLoopSocketTest : public RunLoopTest {
 protected:
  void SetUp() override {
    RunLoopTest::SetUp();
    // The KVSocket gets end 0 and the test writes to end 1. Both are non-blocking, which the read
    // loop in Callout relies on.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair_), 0);
  }
  void TearDown() override {
    // A test that already gave up its socket sets the field to null, and this step is skipped.
    if (socket_) {
      RunLoop_InvalidateSocket(socket_);
      KVRelease(socket_);
    }
    if (source_) KVRelease(source_);
    // Only the test's end is closed here; end 0 goes with the KVSocket when it is invalidated, or
    // is closed by the test that keeps it.
    close(pair_[1]);
    RunLoopTest::TearDown();
  }
  // The socket alone delivers nothing to the run loop; its source has to be added. The fixture
  // holds one reference to each and releases them in TearDown.
  void Make(uint32_t types) {
    KVSocketContext context{0, this, nullptr, nullptr, nullptr};
    socket_ = RunLoop_CreateSocket(nullptr, pair_[0], types, Callout, &context);
    ASSERT_NE(socket_, nullptr);
    source_ = RunLoop_CreateSocketSource(nullptr, socket_, 0);
    ASSERT_NE(source_, nullptr);
    RunLoop_AddSource(runLoop_, source_, kKVRunLoopCommonMode);
  }
  static void Callout(KVSocketRef socket, uint32_t types, KVDataRef address, const void *data, void *info) {
    auto *self = static_cast<RunLoopSocketTest *>(info);
    EXPECT_EQ(socket, self->socket_);
    EXPECT_EQ(address, nullptr);
    EXPECT_EQ(data, nullptr);
    self->types_.push_back(types);
    if (types & kKVSocketReadCallBack) {
      char buffer[64];
      // Reads until the socket is empty, when the non-blocking read returns -1 and does not wait.
      // Bytes left behind would blur which send a later callout belongs to.
      while (read(RunLoop_GetNativeSocket(socket), buffer, sizeof buffer) > 0) {
      }
    }
  }
  void Send(const char *text) { ASSERT_GT(write(pair_[1], text, strlen(text)), 0); }

  int pair_[2] = {-1, -1};
  KVSocketRef socket_ = nullptr;
  KVRunLoopSourceRef source_ = nullptr;
  std::vector<uint32_t> types_;
};

TEST_F(RunLoopSocketTest, ReadCalloutsComeOncePerEpisodeAndStayEnabled) {
  Make(kKVSocketReadCallBack);
  // Both bytes are there before anything is pumped, so one callout takes them together. The later
  // "c" must bring a second one without reads being enabled again.
  Send("a");
  Send("b");
  ASSERT_TRUE(PumpUntil([&] { return types_.size() == 1; }));
  Send("c");
  ASSERT_TRUE(PumpUntil([&] { return types_.size() == 2; }));
  EXPECT_EQ(types_, (std::vector<uint32_t>{kKVSocketReadCallBack, kKVSocketReadCallBack}));
}

TEST_F(RunLoopSocketTest, AWriteCalloutDisablesFurtherWriteCallouts) {
  Make(kKVSocketWriteCallBack | kKVSocketReadCallBack);
  // A new socket has room to write, so the write callout comes first without any traffic.
  ASSERT_TRUE(PumpUntil([&] { return types_.size() == 1; }));
  EXPECT_EQ(types_[0], kKVSocketWriteCallBack);
  Send("x");  // reads still arrive; writes no more
  ASSERT_TRUE(PumpUntil([&] { return types_.size() == 2; }));
  EXPECT_EQ(types_[1], kKVSocketReadCallBack);
}

TEST_F(RunLoopSocketTest, AnEventForAnUnknownSocketCallsNothing) {
  Make(kKVSocketReadCallBack);
  // A real, open descriptor that no KVSocket was made for, so the event must be dropped when the
  // lookup finds nothing.
  MSG stray{RunLoopState().window, WM_KVRUNLOOP_SOCKET, static_cast<WPARAM>(pair_[1]), FD_READ, 0, {0, 0}, 0};
  DispatchMessageW(&stray);
  EXPECT_TRUE(types_.empty());
}

TEST_F(RunLoopSocketTest, InvalidatingClosesTheNativeSocketAndEndsTheCallouts) {
  Make(kKVSocketReadCallBack);
  // Remembered here because the getter returns -1 once the socket is invalidated.
  int native = pair_[0];
  RunLoop_InvalidateSocket(socket_);
  EXPECT_EQ(RunLoop_GetNativeSocket(socket_), -1);
  // F_GETFD fails on a descriptor that is no longer open, which shows that the invalidation closed
  // it.
  EXPECT_EQ(fcntl(native, F_GETFD), -1);
  EXPECT_EQ(CountOf(source_), 1);  // out of the run loop; only ours is left
  PumpPending();
  EXPECT_TRUE(types_.empty());
}

// The owner of a kept descriptor closes it (and the number may be reused at
// once): neither invalidating nor the last release touches it again.
TEST_F(RunLoopSocketTest, AKeptNativeSocketStaysOpenAndIsForgotten) {
  Make(kKVSocketReadCallBack);
  RunLoop_KeepNativeSocket(socket_);
  int native = pair_[0];
  RunLoop_InvalidateSocket(socket_);
  EXPECT_EQ(RunLoop_GetNativeSocket(socket_), -1);
  // Still open, although the KVSocket has already forgotten its number.
  ASSERT_NE(fcntl(native, F_GETFD), -1);
  // The kept descriptor can still receive, so this checks that the run loop has stopped watching
  // it.
  Send("x");
  PumpPending();
  EXPECT_TRUE(types_.empty());
  KVRelease(socket_);
  // Cleared so that TearDown does not invalidate and release it a second time.
  socket_ = nullptr;
  EXPECT_NE(fcntl(native, F_GETFD), -1);
  // The descriptor belongs to the test now, and the fixture closes only the other end.
  close(native);
}

}  // namespace
