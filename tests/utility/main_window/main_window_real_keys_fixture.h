// A main-window fixture driven by real keys through the X server: SetUp
// waits until the window has the keyboard, as the user would start typing.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "tests/support/x_test_dialogs.h"

template <class Fixture>
class WithRealKeys : public Fixture {
 protected:
  void SetUp() override {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (scripts/test runs it under Xvfb)";
    Fixture::SetUp();
    ASSERT_TRUE(input_.Ok()) << "no XTest extension";
    const uintptr_t window = ui::test::NativeWindowId(this->window_);
    ASSERT_TRUE(WaitForWindowSystem([&] { return input_.FocusWindow() == window; }))
        << "the main window never took the keyboard";
  }

  XTestInput input_;
};
