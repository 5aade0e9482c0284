// Tests of the window layer: each runs on the virtual clock with the Qt
// application prepared by ui::test, and fails (instead of hanging) when a
// modal dialog opens without a handler or is left waiting.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "platform/ui/ui_test.h"
#include "tests/support/virtual_clock.h"

class UiTest : public VirtualClockTest {
 protected:
  void SetUp() override {
    VirtualClockTest::SetUp();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);  // headless unless the run asks for a display
    ui::test::Prepare();
    ui::test::SetFailureReporter([](const std::string &message) { ADD_FAILURE() << message; });
  }
  void TearDown() override {
    ui::test::Pump();
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u) << "a queued modal handler never ran";
    VirtualClockTest::TearDown();
  }
};

// Under a real X server: pumps until done() holds, waiting in real time
// (bounded, about 5 s) for the window system's answer.
inline bool WaitForWindowSystem(const std::function<bool()> &done) {
  for (int round = 0; round < 500; ++round) {
    ui::test::Pump();
    if (done()) return true;
    usleep(10000);
  }
  return false;
}
