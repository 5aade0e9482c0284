// Real keyboard and pointer input through the X server's XTest extension,
// for the suites labelled x11: the events reach the program as a user's do,
// through the server, the window manager and the key translation. A
// character the keyboard map lacks gets a key of its own among the unused
// key codes, given back when the object goes. Links Xtst and X11. One object
// per test (or suite); any thread, but the program's windows see the events
// only while its GUI thread pumps.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

class XTestInput {
 public:
  // Opens the display named by DISPLAY.
  XTestInput();
  ~XTestInput();
  XTestInput(const XTestInput &) = delete;
  XTestInput &operator=(const XTestInput &) = delete;

  // False without a display or without the XTest extension.
  bool Ok() const;
  // Gives every character a key now, before windows read the keyboard map;
  // false when the map has no room left.
  bool MapAll(std::u16string_view characters);
  // A key pressed and released (an X keysym such as XK_Return), with Shift,
  // Control or Alt held around it when asked.
  void Key(unsigned long keysym, bool shift = false, bool control = false, bool alt = false);
  // The key of c pressed and released, with Shift when the key needs it;
  // Backspace, Tab, Enter and Escape are typed as '\b', '\t', '\r', '\x1b'.
  // False when c has no key and none is left to give it.
  bool Type(char16_t c);
  // Each character typed in turn; false at the first that has no key.
  bool Type(std::u16string_view text);
  // A left click at a point of the screen.
  void Click(int x, int y);
  // The X window that has the keyboard focus (0 for none).
  uintptr_t FocusWindow();
  // Gives a top-level window the keyboard focus, as a window manager does
  // when the user picks the window (Alt+Tab), whatever the program says;
  // keys sent afterwards go there.
  void FocusOn(uintptr_t window);
  // Asks a top-level window to close (WM_DELETE_WINDOW), as a window manager
  // does when the user clicks the close button of its frame.
  void RequestClose(uintptr_t window);
  // The size of an X window as the server has it; false when unknown.
  bool WindowSize(uintptr_t window, int *width, int *height);
  // A top-level window made larger (or smaller, for negative changes) from
  // outside, as a window manager does when the user drags its frame.
  void ResizeWindowBy(uintptr_t window, int dWidth, int dHeight);
  // The smallest size the window asks the window manager to let the user
  // drag it to (its WM_NORMAL_HINTS); false when it asks none.
  bool MinimumSize(uintptr_t window, int *width, int *height);

 private:
  struct Connection;
  std::unique_ptr<Connection> display_;
};
