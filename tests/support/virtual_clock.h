// Tests on virtual time: the fixture installs the virtual process clock for
// the test and removes it afterwards, so waits, sleeps and timers of the code
// under test end exactly when the test advances time.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

class VirtualClockTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Waits (in real time, up to a generous bound) until `waiters` threads or
  // alarms wait for a future virtual deadline, then advances by ms. Fails the
  // test when they never start waiting, and advances anyway.
  static void AdvanceWhenWaiting(size_t waiters, uint64_t ms);
};
