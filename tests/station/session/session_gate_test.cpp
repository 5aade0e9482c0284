// The idle gate's passes and the poller hold, on one thread: every wait here
// is decided by events already set, or by virtual time.
#include "station/session/session_gate.h"

#include <gtest/gtest.h>

#include <utility>

#include "platform/sync/sync_wait.h"
#include "tests/support/virtual_clock.h"

namespace {

using SessionGatePassTest = VirtualClockTest;

// An event that is set; closed with the test.
struct SetEventHandle {
  HANDLE event = CreateEvent(TRUE, TRUE);  // manual-reset
  ~SetEventHandle() { CloseHandle(event); }
};

TEST_F(SessionGatePassTest, APassHoldsTheGateUntilItGoesAndMovesOnce) {
  SessionGate gate;
  {
    SessionGate::Pass pass = gate.Take(0);
    ASSERT_TRUE(pass);
    EXPECT_FALSE(gate.Take(0));
    SessionGate::Pass moved = std::move(pass);
    EXPECT_FALSE(pass);
    EXPECT_TRUE(moved);
    EXPECT_FALSE(gate.Take(0));
    // Assigning over a pass gives its gate back first.
    moved = SessionGate::Pass();
    EXPECT_FALSE(moved);
    SessionGate::Pass again = gate.Take(0);
    ASSERT_TRUE(again);
    // Given back once: the second call and the pass's end do nothing, so
    // the next holder keeps the gate to itself.
    again.GiveBack();
    again.GiveBack();
    SessionGate::Pass next = gate.Take(0);
    ASSERT_TRUE(next);
    EXPECT_FALSE(gate.Take(0));
  }
  EXPECT_TRUE(gate.Take(0));
}

TEST_F(SessionGatePassTest, TakeGivesUpAtItsTimeOrOnStop) {
  SessionGate gate;
  SessionGate::Pass held = gate.Take(0);
  ASSERT_TRUE(held);
  EXPECT_FALSE(gate.Take(0));
  SetEventHandle stop;
  EXPECT_FALSE(gate.TakeUnless(stop.event));
  held.GiveBack();
  ResetEvent(stop.event);
  EXPECT_TRUE(gate.TakeUnless(stop.event));
}

TEST_F(SessionGatePassTest, AHoldLastsUntilReleasedAndARoundGrantsThePermitBack) {
  SessionGate gate;
  SetEventHandle wake;
  SetEventHandle stop;
  ResetEvent(stop.event);
  EXPECT_FALSE(gate.IsPollerHeld());

  // A due round has the gate and the permit; its pass gives both back.
  SessionGate::Pass round;
  ASSERT_EQ(gate.WaitForPollRound(stop.event, wake.event, 1000, &round), SessionGate::Round::kDue);
  EXPECT_TRUE(round);
  EXPECT_FALSE(gate.Take(0));
  EXPECT_TRUE(gate.IsPollerHeld());
  round.GiveBack();
  EXPECT_FALSE(gate.IsPollerHeld());

  // A hold taken by an operation outlasts the operation's pass: the poller
  // waits for the permit until stopped or released.
  SessionGate::Pass operation = gate.Take(0);
  gate.HoldPoller();
  operation.GiveBack();
  EXPECT_TRUE(gate.IsPollerHeld());
  SetEvent(stop.event);
  EXPECT_EQ(gate.WaitForPollRound(stop.event, wake.event, 1000, &round), SessionGate::Round::kStopped);
  EXPECT_FALSE(round);
  ResetEvent(stop.event);
  gate.ReleasePollerHold();
  EXPECT_FALSE(gate.IsPollerHeld());
  ASSERT_EQ(gate.WaitForPollRound(stop.event, wake.event, 1000, &round), SessionGate::Round::kDue);
  EXPECT_TRUE(round);
}

}  // namespace
