/*
 * Serialises work on a station with three auto-reset events, where a successful wait consumes the
 * signal and a later SetEvent restores it. Operations wait for the gate and carry it as a Pass;
 * the poller must first win the permit, then be woken, then win the gate, and its Pass returns
 * both. A hold interrupts a poller between those waits and withholds the permit until it is
 * released.
 */
#include "station/session/session_gate.h"

#include <utility>

#include "platform/sync/sync_wait.h"

SessionGate::Pass::Pass(Pass &&other) noexcept
    : gate_(std::exchange(other.gate_, nullptr)), permit_(std::exchange(other.permit_, nullptr)) {}

SessionGate::Pass &SessionGate::Pass::operator=(Pass &&other) noexcept {
  if (this != &other) {
    GiveBack();
    gate_ = std::exchange(other.gate_, nullptr);
    permit_ = std::exchange(other.permit_, nullptr);
  }
  return *this;
}

void SessionGate::Pass::GiveBack() {
  // Both handles leave the pass before either event is set, so a second call or the destructor
  // finds nulls and signals nothing twice.
  HANDLE gate = std::exchange(gate_, nullptr);
  HANDLE permit = std::exchange(permit_, nullptr);
  if (permit != nullptr) SetEvent(permit);
  if (gate != nullptr) SetEvent(gate);
}

SessionGate::SessionGate()
    : gate_(CreateEvent(FALSE, TRUE)), hold_(CreateEvent(FALSE, FALSE)), permit_(CreateEvent(FALSE, TRUE)) {}

SessionGate::~SessionGate() {
  for (HANDLE event : {gate_, hold_, permit_}) {
    if (event != nullptr) CloseHandle(event);
  }
}

SessionGate::Pass SessionGate::Take(DWORD timeoutMs) {
  if (WaitForSingleObject(gate_, timeoutMs) != WAIT_OBJECT_0) return Pass();
  return Pass(gate_, nullptr);
}

SessionGate::Pass SessionGate::TakeUnless(HANDLE stop) {
  HANDLE events[] = {stop, gate_};
  if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) return Pass();
  return Pass(gate_, nullptr);
}

void SessionGate::HoldPoller() {
  // The signal catches a poller that already took the permit; the reset stops one that has not.
  // With no poller waiting the signal stays set, which is why ReleasePollerHold clears it.
  SetEvent(hold_);
  ResetEvent(permit_);
}

void SessionGate::ReleasePollerHold() {
  ResetEvent(hold_);
  SetEvent(permit_);
}

bool SessionGate::IsPollerHeld() {
  // The zero-length wait consumes the permit when it succeeds, so it has to be set again.
  if (WaitForSingleObject(permit_, 0) != WAIT_OBJECT_0) return true;
  SetEvent(permit_);
  return false;
}

SessionGate::Round SessionGate::WaitForPollRound(HANDLE stop, HANDLE wake, DWORD periodMs, Pass *round) {
  HANDLE permitted[] = {stop, permit_};
  if (WaitForMultipleObjects(2, permitted, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) return Round::kStopped;
  HANDLE woken[] = {stop, hold_, wake};
  // When several events are set the lowest index is reported, so stop wins over a hold and a hold
  // over a wake. A timeout counts as a due round.
  DWORD which = WaitForMultipleObjects(3, woken, FALSE, periodMs);
  if (which == WAIT_OBJECT_0 + 1) return Round::kHeld;
  if (which != WAIT_OBJECT_0 + 2 && which != WAIT_TIMEOUT) return Round::kStopped;
  // A busy gate is waited out however long the operation takes; a hold while
  // waiting sends the poller back to wait for the next permit.
  HANDLE gate[] = {stop, hold_, gate_};
  DWORD taken = WaitForMultipleObjects(3, gate, FALSE, INFINITE);
  if (taken == WAIT_OBJECT_0 + 1) return Round::kHeld;
  if (taken != WAIT_OBJECT_0 + 2) return Round::kStopped;
  *round = Pass(gate_, permit_);
  return Round::kDue;
}
