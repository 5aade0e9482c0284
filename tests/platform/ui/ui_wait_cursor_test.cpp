// The busy cursor: waits nest, and an end without a begin changes nothing.
#include "platform/ui/ui_wait_cursor.h"

#include <gtest/gtest.h>

#include "tests/platform/ui/ui_fixture.h"

namespace {

using WaitCursorTest = UiTest;

TEST_F(WaitCursorTest, NestedWaitsEndWithTheOutermost) {
  EXPECT_EQ(WaitCursorDepth(), 0);
  EndWaitCursor();  // nothing to end
  EXPECT_EQ(WaitCursorDepth(), 0);
  {
    CWaitCursor outer;
    BeginWaitCursor();
    EXPECT_EQ(WaitCursorDepth(), 2);
    EndWaitCursor();
    EXPECT_EQ(WaitCursorDepth(), 1);
  }
  EXPECT_EQ(WaitCursorDepth(), 0);
}

}  // namespace
