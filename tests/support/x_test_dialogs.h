// Real clicks and keys through the X server (XTestInput) aimed at the
// window layer's windows, for the suites labelled x11.
#pragma once

#include <functional>

#include "platform/ui/ui.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/support/x_test_input.h"
#include "tests/support/x_top_windows.h"

// A left click in the middle of the window, where the X server has it.
inline void ClickMiddleOf(XTestInput &input, CWnd *window) {
  CRect rect;
  window->GetWindowRect(&rect);
  input.Click(rect.CenterPoint().x, rect.CenterPoint().y);
}

// A left click at a point of the screen on a top-level window, which a
// window manager activates, whether the program lets it take input or not.
// Without a window manager (a bare Xvfb) the window is given the keyboard
// as one would.
inline void ClickActivating(XTestInput &input, CWnd *window, CPoint point) {
  input.Click(point.x, point.y);
  if (!XTopWindows().WindowManagerRunning()) input.FocusOn(ui::test::NativeWindowId(window->GetTopLevelParent()));
}

// The next modal dialog runs keys once the X server has given it the
// keyboard, as the user would start typing.
inline void OnNextModalWithKeyboard(XTestInput &input, const std::function<void(CDialog *)> &keys) {
  ui::test::OnNextModal([&input, keys](CDialog *open) {
    const uintptr_t window = ui::test::NativeWindowId(open);
    ASSERT_TRUE(WaitForWindowSystem([&] { return input.FocusWindow() == window; }))
        << "the dialog never took the keyboard";
    keys(open);
  });
}
