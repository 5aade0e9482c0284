// The top-level windows a program shows on the X server, as a user sees
// them: titled client windows, mapped, with their place on the screen. For
// the x11 suites that drive another process's windows, where the only
// handles are the server's. One object per test, any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct _XDisplay;

struct XTopWindow {
  uintptr_t id = 0;
  std::string title;  // _NET_WM_NAME, else WM_NAME (UTF-8)
  int x = 0, y = 0;   // the client area's top left on the screen
  int width = 0, height = 0;
};

class XTopWindows {
 public:
  // Opens the display named by DISPLAY.
  XTopWindows();
  ~XTopWindows();
  XTopWindows(const XTopWindows &) = delete;
  XTopWindows &operator=(const XTopWindows &) = delete;

  bool Ok() const { return display_ != nullptr; }
  // A window manager announces itself on the root window.
  bool WindowManagerRunning();
  // The viewable windows with a title, below the root or below a window
  // manager's frame.
  std::vector<XTopWindow> Mapped();
  // The viewable window titled `title`; an empty record (id 0) when none is.
  XTopWindow Find(const std::string &title);
  // Whether a rectangle of the window (client coordinates) shows one colour
  // only: nothing is drawn there but a background. False when it cannot be
  // read.
  bool Uniform(uintptr_t window, int x, int y, int width, int height);
  // A digest of what the whole window shows now (0 when it cannot be read).
  uint64_t Picture(uintptr_t window);
  // The window it names as its owner (WM_TRANSIENT_FOR); 0 for none.
  uintptr_t TransientFor(uintptr_t window);

 private:
  std::string Title(unsigned long window);
  void Collect(unsigned long window, int depth, std::vector<XTopWindow> *out);

  _XDisplay *display_ = nullptr;
};
