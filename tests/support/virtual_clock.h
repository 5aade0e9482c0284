// Tests on virtual time: the fixture installs the virtual process clock for
// the test and removes it afterwards, so waits, sleeps and timers of the code
// under test end exactly when the test advances time.
//
// Time moves only while the code under test is idle: it waits on the clock,
// and no other thread is running or ready to run. Real work (a peer answering
// on a socket, a worker computing) thus always ends before a virtual time-out
// can overtake it, however loaded the machine is.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>

class VirtualClockTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Waits (in real time, up to a generous bound) until `waiters` threads or
  // alarms wait for a future virtual deadline and the other threads are
  // idle, then advances by ms. Fails the test when that never happens, and
  // advances anyway.
  static void AdvanceWhenWaiting(size_t waiters, uint64_t ms);
};

// Runs the code under test on virtual time until done() holds: dispatches the
// calling thread's messages and, whenever everything is idle and no message
// is queued for this thread, advances to the next deadline. False when done()
// still does not hold after maxVirtualMs of virtual time, or after a real
// time bound far beyond any healthy run (a failing test ends, not hangs).
bool AdvanceUntil(const std::function<bool()> &done, uint64_t maxVirtualMs = 600000);
