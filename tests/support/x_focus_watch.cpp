#include "tests/support/x_focus_watch.h"

#include <X11/Xlib.h>

XFocusWatch::XFocusWatch(uintptr_t window) : display_(XOpenDisplay(nullptr)), window_(window) {
  if (!Ok()) return;
  XSelectInput(display_, window_, FocusChangeMask);
  XSync(display_, False);
}

XFocusWatch::~XFocusWatch() {
  if (display_) XCloseDisplay(display_);
}

bool XFocusWatch::EverFocused() {
  if (!Ok()) return false;
  XSync(display_, False);
  XEvent event;
  while (XCheckWindowEvent(display_, window_, FocusChangeMask, &event)) {
    // The window the pointer is in gets FocusIn with NotifyPointer while
    // the focus is the root's: no focus the window took.
    if (event.type == FocusIn && event.xfocus.detail != NotifyPointer) focused_ = true;
  }
  return focused_;
}

bool XFocusWatch::Viewable() {
  XWindowAttributes attributes;
  return Ok() && XGetWindowAttributes(display_, window_, &attributes) && attributes.map_state == IsViewable;
}
