// Real keyboard and pointer input through the X server's XTest extension,
// for the suites labelled x11: the events reach the program as a user's do,
// through the server, the window manager and the key translation. Links
// Xtst and X11. One object per test; any thread, but the program's windows
// see the events only while its GUI thread pumps.
#pragma once

#include <cstdint>
#include <string_view>

struct _XDisplay;

class XTestInput {
 public:
  XTestInput();
  ~XTestInput();
  XTestInput(const XTestInput &) = delete;
  XTestInput &operator=(const XTestInput &) = delete;

  // False without a display or without the XTest extension.
  bool Ok() const { return ok_; }

  // A key pressed and released (an X keysym such as XK_Return), with Shift,
  // Control or Alt held around it when asked.
  void Key(unsigned long keysym, bool shift = false, bool control = false, bool alt = false);
  // Each character a key press: ASCII letters, digits, blank and the
  // punctuation of a US keyboard.
  void Type(std::u16string_view text);
  // A left click at a point of the screen.
  void Click(int x, int y);
  // The X window that has the keyboard focus (0 for none).
  uintptr_t FocusWindow();
  // The size of an X window as the server has it; false when unknown.
  bool WindowSize(uintptr_t window, int *width, int *height);
  // A top-level window made larger (or smaller, for negative changes) from
  // outside, as a window manager does when the user drags its frame.
  void ResizeWindowBy(uintptr_t window, int dWidth, int dHeight);

 private:
  void Press(unsigned long keysym, bool down);

  _XDisplay *display_ = nullptr;
  bool ok_ = false;
};
