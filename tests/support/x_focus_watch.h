// Whether an X window ever takes the keyboard focus while it is watched:
// the X server's FocusIn events on it, for the suites labelled x11 that
// check that a window never gets the keyboard, not even for a moment (a
// look at the focus now and then would miss that). The watch begins before
// the program's GUI thread pumps again, so that no focus change escapes it.
// One object per watched window, any thread. Links X11.
#pragma once

#include <cstdint>

struct _XDisplay;

class XFocusWatch {
 public:
  // Opens the display named by DISPLAY and watches window.
  explicit XFocusWatch(uintptr_t window);
  ~XFocusWatch();
  XFocusWatch(const XFocusWatch &) = delete;
  XFocusWatch &operator=(const XFocusWatch &) = delete;

  bool Ok() const { return display_ != nullptr && window_ != 0; }
  // Whether the window got the keyboard focus since the watch began.
  bool EverFocused();
  // Whether the X server shows the window (mapped and viewable).
  bool Viewable();

 private:
  _XDisplay *display_ = nullptr;
  unsigned long window_ = 0;
  bool focused_ = false;
};
