/*
 * Takes the window class name that the run loop needs, so that its first set-up fails, then frees
 * the name and checks that the next try works.
 */
#include <gtest/gtest.h>

#include "core/loop/run_loop.h"
#include "platform/msg/msg_window.h"

namespace {

// Runs in a process of its own (the run loop is set up once per process).
TEST(RunLoopSetUp, AFailedSetUpIsUndoneAndCanBeTriedAgain) {
  WNDCLASSEXW taken{};
  taken.cbSize = sizeof taken;
  taken.lpfnWndProc = DefWindowProcW;
  taken.lpszClassName = u"KVLiteRunLoop";
  ASSERT_NE(RegisterClassExW(&taken), 0);

  // The Win32 error comes back as the result, and the getters below must show nothing half made.
  EXPECT_EQ(RunLoop_Initialize(), static_cast<int32_t>(ERROR_CLASS_ALREADY_EXISTS));
  EXPECT_EQ(RunLoop_GetMain(), nullptr);
  EXPECT_EQ(RunLoop_GetSourceTypeID(), 0u);
  KVRunLoopSourceContext context{};
  EXPECT_EQ(RunLoop_CreateSource(nullptr, 0, &context), nullptr);

  ASSERT_TRUE(UnregisterClassW(u"KVLiteRunLoop", nullptr));
  EXPECT_EQ(RunLoop_Initialize(), 0);
  EXPECT_NE(RunLoop_GetMain(), nullptr);
  // Setting up again after a success also returns 0.
  EXPECT_EQ(RunLoop_Initialize(), 0);
  EXPECT_NE(RunLoop_GetSourceTypeID(), 0u);
  EXPECT_NE(RunLoop_GetTimerTypeID(), 0u);
  EXPECT_NE(RunLoop_GetSocketTypeID(), 0u);
}

}  // namespace
