// A shown top-level window to put the application's controls in, on the
// virtual clock, with screenshots saved under WD_SCREENSHOT_DIR when set.
#pragma once

#include <cstdlib>
#include <string>

#include "platform/ui/ui.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/support/temp_folder.h"

class ControlsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(
        host.CreateEx(0, nullptr, u"host", WS_OVERLAPPED | WS_CAPTION, CRect(0, 0, 640, 480), nullptr, 0));
    host.ShowWindow(SW_SHOW);
    // Active before its controls are made, the window gives none of them
    // the keyboard.
    ui::test::Pump();
  }
  void TearDown() override {
    host.DestroyWindow();
    UiTest::TearDown();
  }
  // Where a screenshot named name goes: WD_SCREENSHOT_DIR or the test's
  // temporary folder.
  static std::string ScreenshotPath(const std::string &name) { return ScreenshotFile(name); }

  CWnd host;
};
