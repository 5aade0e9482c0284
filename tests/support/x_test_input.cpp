#include "tests/support/x_test_input.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// The keysym of a printable ASCII character of a US keyboard (keysyms of
// Latin-1 are the characters' codes) and whether it needs Shift; 0 for any
// other character.
unsigned long KeysymOf(char16_t c, bool *shift) {
  static constexpr char kShifted[] = "~!@#$%^&*()_+{}|:\"<>?";
  static constexpr char kPlain[] = "`1234567890-=[]\\;',./";
  *shift = false;
  if (c >= u'A' && c <= u'Z') {
    *shift = true;
    return XK_a + (c - u'A');
  }
  for (int i = 0; kShifted[i]; ++i) {
    if (c == static_cast<char16_t>(kShifted[i])) {
      *shift = true;
      return static_cast<unsigned char>(kPlain[i]);
    }
  }
  return c >= u' ' && c < 0x7f ? c : 0;
}

}  // namespace

XTestInput::XTestInput() : display_(XOpenDisplay(nullptr)) {
  int event = 0, error = 0, major = 0, minor = 0;
  ok_ = display_ && XTestQueryExtension(display_, &event, &error, &major, &minor);
}

XTestInput::~XTestInput() {
  if (display_) XCloseDisplay(display_);
}

void XTestInput::Press(unsigned long keysym, bool down) {
  KeyCode code = XKeysymToKeycode(display_, keysym);
  if (code) XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime);
}

void XTestInput::Key(unsigned long keysym, bool shift, bool control, bool alt) {
  if (!ok_) return;
  if (shift) Press(XK_Shift_L, true);
  if (control) Press(XK_Control_L, true);
  if (alt) Press(XK_Alt_L, true);
  Press(keysym, true);
  Press(keysym, false);
  if (alt) Press(XK_Alt_L, false);
  if (control) Press(XK_Control_L, false);
  if (shift) Press(XK_Shift_L, false);
  XFlush(display_);
}

void XTestInput::Type(std::u16string_view text) {
  for (char16_t c : text) {
    bool shift = false;
    if (unsigned long keysym = KeysymOf(c, &shift)) Key(keysym, shift);
  }
}

void XTestInput::Click(int x, int y) {
  if (!ok_) return;
  XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(display_, 1, True, CurrentTime);
  XTestFakeButtonEvent(display_, 1, False, CurrentTime);
  XFlush(display_);
}

uintptr_t XTestInput::FocusWindow() {
  if (!ok_) return 0;
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display_, &focus, &revert);
  return focus;
}

bool XTestInput::WindowSize(uintptr_t window, int *width, int *height) {
  if (!display_) return false;
  Window root = 0;
  int x = 0, y = 0;
  unsigned w = 0, h = 0, border = 0, depth = 0;
  if (!XGetGeometry(display_, window, &root, &x, &y, &w, &h, &border, &depth)) return false;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

void XTestInput::ResizeWindowBy(uintptr_t window, int dWidth, int dHeight) {
  int width = 0, height = 0;
  if (!WindowSize(window, &width, &height)) return;
  XResizeWindow(display_, window, static_cast<unsigned>(width + dWidth), static_cast<unsigned>(height + dHeight));
  XFlush(display_);
}
