// The idle gate of a session controller and the hold of its status poller.
//
// The gate lets one worker, poll round or monitor fetch at a time use the
// station. It is taken only as a Pass, which gives it back when the pass
// goes, so no path can keep the gate by forgetting it. A pass may move to
// the thread that ends the work (a worker gives its starter's pass back).
//
// The hold: an operation that changes the station holds the poller with the
// gate taken; the poller starts no round until ReleasePollerHold, which only
// a successful read calls. A poll round's pass grants the permit again
// before it gives the gate back, so an operation that takes the gate next
// and holds the poller has the last word.
#pragma once

#include "platform/sync/win_base.h"

class SessionGate {
 public:
  // Move-only; empty when the gate did not come.
  class Pass {
   public:
    Pass() = default;
    Pass(Pass &&other) noexcept;
    Pass &operator=(Pass &&other) noexcept;
    ~Pass() { GiveBack(); }
    Pass(const Pass &) = delete;
    Pass &operator=(const Pass &) = delete;

    explicit operator bool() const { return gate_ != nullptr; }
    // Gives the gate back now; the pass is empty afterwards. Nothing of the
    // session is touched, so the session may go as soon as the gate is back.
    void GiveBack();

   private:
    friend class SessionGate;
    Pass(HANDLE gate, HANDLE permit) : gate_(gate), permit_(permit) {}
    HANDLE gate_ = nullptr;
    HANDLE permit_ = nullptr;  // a poll round's: granted before the gate goes back
  };

  // What a poller's wait for its next round ended with.
  enum class Round { kStopped, kHeld, kDue };

  SessionGate();
  // Every pass must be back by then.
  ~SessionGate();
  SessionGate(const SessionGate &) = delete;
  SessionGate &operator=(const SessionGate &) = delete;

  // Waits up to timeoutMs (INFINITE waits out any operation).
  Pass Take(DWORD timeoutMs);
  // Waits for the gate until stop (an event) is set; empty on stop.
  Pass TakeUnless(HANDLE stop);

  // With the gate taken: no round starts until ReleasePollerHold.
  void HoldPoller();
  void ReleasePollerHold();
  // Whether a hold is in force. Meant for a session whose poller is not
  // running: a waiting poller may take the permit first.
  bool IsPollerHeld();

  // The poller thread, between rounds: waits for the permit, then for wake
  // or periodMs, then for the gate. kDue hands over the round's pass; kHeld
  // means a hold came first (wait again); kStopped that stop was set.
  Round WaitForPollRound(HANDLE stop, HANDLE wake, DWORD periodMs, Pass *round);

 private:
  HANDLE gate_;    // auto-reset, set while idle
  HANDLE hold_;    // auto-reset: sends a waiting poller back to the permit
  HANDLE permit_;  // auto-reset, set while no hold is in force
};
