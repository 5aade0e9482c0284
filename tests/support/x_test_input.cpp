/*
 * Sends synthetic keys and clicks through the X server's XTEST extension, and queries or changes
 * the focus and size of windows given by id. A character becomes a key symbol and then a key code;
 * one the layout lacks is bound to an unused key code, which the shared Connection remembers until
 * the destructor unbinds it. Without a display or the extension the operations do nothing. Xlib
 * buffers requests, so the input methods end with a flush to get them to the server.
 */
#include "tests/support/x_test_input.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <vector>

namespace {

struct KeyOfCharacter {
  KeyCode code = 0;
  bool shifted = false;
};

// U+00E9 gives 0xE9, for example, and U+20AC gives 0x10020AC.
KeySym KeySymOf(char16_t c) {
  switch (c) {
    case u'\b': return XK_BackSpace;
    case u'\t': return XK_Tab;
    case u'\r': return XK_Return;
    case u'\x1b': return XK_Escape;
  }
  // Latin-1 key symbols are their code points; the rest are Unicode ones.
  return c < 0x100 ? static_cast<KeySym>(c) : static_cast<KeySym>(0x1000000 | c);
}

}  // namespace

struct XTestInput::Connection {
  Display *x = nullptr;
  bool xtest = false;
  // Key codes that KeyOf has bound: not to be handed out again, and to be cleared at the end.
  std::vector<KeyCode> borrowed;

  // Searches from the highest key code down for one with no symbol in any position. 0 means that
  // none is left; it is no valid key code, as those start at 8.
  KeyCode UnusedKeyCode() const {
    int first = 0, last = 0;
    XDisplayKeycodes(x, &first, &last);
    for (int code = last; code >= first; --code) {
      if (std::find(borrowed.begin(), borrowed.end(), code) != borrowed.end()) continue;
      int perCode = 0;
      KeySym *syms = XGetKeyboardMapping(x, static_cast<KeyCode>(code), 1, &perCode);
      bool unused = syms != nullptr;
      for (int i = 0; syms && i < perCode; ++i) unused = unused && syms[i] == NoSymbol;
      if (syms) XFree(syms);
      if (unused) return static_cast<KeyCode>(code);
    }
    return 0;
  }

  // Looks at the unshifted and then the shifted symbol of the key in the first layout group: on a
  // US layout 'a' and 'A' share a key code and differ in shifted. A symbol found in neither place
  // gets a borrowed key, and code 0 is returned when none is free.
  KeyOfCharacter KeyOf(char16_t c) {
    KeySym sym = KeySymOf(c);
    KeyCode code = XKeysymToKeycode(x, sym);
    if (code && XkbKeycodeToKeysym(x, code, 0, 0) == sym) return {code, false};
    if (code && XkbKeycodeToKeysym(x, code, 0, 1) == sym) return {code, true};
    code = UnusedKeyCode();
    if (!code) return {};
    // The same symbol in both positions makes the key give it with or without Shift.
    KeySym both[2] = {sym, sym};
    XChangeKeyboardMapping(x, code, 2, both, 1);
    // The server must have taken the new mapping before a key event relies on it.
    XSync(x, False);
    borrowed.push_back(code);
    return {code, false};
  }

  void Press(unsigned long keysym, bool down) {
    KeyCode code = XKeysymToKeycode(x, keysym);
    // The last argument of the XTEST calls is a delay in milliseconds; CurrentTime is 0, so the
    // event happens at once. A symbol without a key is skipped.
    if (code) XTestFakeKeyEvent(x, code, down ? True : False, CurrentTime);
  }
};

XTestInput::XTestInput() : display_(std::make_unique<Connection>()) {
  display_->x = XOpenDisplay(nullptr);
  int event = 0, error = 0, major = 0, minor = 0;
  display_->xtest = display_->x && XTestQueryExtension(display_->x, &event, &error, &major, &minor);
}

XTestInput::~XTestInput() {
  if (!display_->x) return;
  // The mapping belongs to the server and outlasts this connection, so the borrowed keys have to
  // be emptied here.
  for (KeyCode code : display_->borrowed) {
    KeySym none[2] = {NoSymbol, NoSymbol};
    XChangeKeyboardMapping(display_->x, code, 2, none, 1);
  }
  XSync(display_->x, False);
  XCloseDisplay(display_->x);
}

bool XTestInput::Ok() const {
  return display_->xtest;
}

bool XTestInput::MapAll(std::u16string_view characters) {
  if (!Ok()) return false;
  // KeyOf is called for its side effect of binding missing characters ahead of typing. The first
  // one without a key ends the run, but earlier bindings stay.
  return std::all_of(characters.begin(), characters.end(),
                     [&](char16_t c) { return display_->KeyOf(c).code != 0; });
}

void XTestInput::Key(unsigned long keysym, bool shift, bool control, bool alt) {
  if (!Ok()) return;
  // Modifiers go down before the key and come up after it in reverse order; one left down would
  // alter all later input.
  if (shift) display_->Press(XK_Shift_L, true);
  if (control) display_->Press(XK_Control_L, true);
  if (alt) display_->Press(XK_Alt_L, true);
  display_->Press(keysym, true);
  display_->Press(keysym, false);
  if (alt) display_->Press(XK_Alt_L, false);
  if (control) display_->Press(XK_Control_L, false);
  if (shift) display_->Press(XK_Shift_L, false);
  XFlush(display_->x);
}

bool XTestInput::Type(char16_t c) {
  if (!Ok()) return false;
  KeyOfCharacter key = display_->KeyOf(c);
  if (!key.code) return false;
  Display *x = display_->x;
  if (key.shifted) display_->Press(XK_Shift_L, true);
  XTestFakeKeyEvent(x, key.code, True, CurrentTime);
  XTestFakeKeyEvent(x, key.code, False, CurrentTime);
  if (key.shifted) display_->Press(XK_Shift_L, false);
  XFlush(x);
  return true;
}

bool XTestInput::Type(std::u16string_view text) {
  // Stops at the first character that cannot be typed, with those before it already sent. An empty
  // text succeeds.
  return std::all_of(text.begin(), text.end(), [&](char16_t c) { return Type(c); });
}

void XTestInput::Click(int x, int y) {
  if (!Ok()) return;
  // A button event carries no position, so the pointer has to move first. Screen -1 means the one
  // the pointer is on.
  XTestFakeMotionEvent(display_->x, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(display_->x, 1, True, CurrentTime);
  XTestFakeButtonEvent(display_->x, 1, False, CurrentTime);
  XFlush(display_->x);
}

uintptr_t XTestInput::FocusWindow() {
  if (!Ok()) return 0;
  Window focus = 0;
  int revert = 0;
  // The result need not be a real window: X also reports None (0) or PointerRoot (1).
  XGetInputFocus(display_->x, &focus, &revert);
  return focus;
}

void XTestInput::FocusOn(uintptr_t window) {
  if (!Ok()) return;
  XSetInputFocus(display_->x, window, RevertToParent, CurrentTime);
  XFlush(display_->x);
}

void XTestInput::RequestClose(uintptr_t window) {
  if (!Ok()) return;
  // This is the message a window manager sends for its close button. The program may still ask the
  // user or decline, unlike when its window is destroyed from outside.
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_->x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_->x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_->x, window, False, NoEventMask, &event);
  XFlush(display_->x);
}

bool XTestInput::WindowSize(uintptr_t window, int *width, int *height) {
  if (!Ok()) return false;
  Window root = 0;
  int x = 0, y = 0;
  unsigned w = 0, h = 0, border = 0, depth = 0;
  if (!XGetGeometry(display_->x, window, &root, &x, &y, &w, &h, &border, &depth)) return false;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

void XTestInput::ResizeWindowBy(uintptr_t window, int dWidth, int dHeight) {
  int width = 0, height = 0;
  if (!WindowSize(window, &width, &height)) return;
  // The changes are relative: width 300 with dWidth -50 becomes 250. Both sums must stay above
  // zero, as a negative one would turn into a huge unsigned size.
  XResizeWindow(display_->x, window, static_cast<unsigned>(width + dWidth), static_cast<unsigned>(height + dHeight));
  XFlush(display_->x);
}

bool XTestInput::MinimumSize(uintptr_t window, int *width, int *height) {
  if (!Ok()) return false;
  XSizeHints hints{};
  long supplied = 0;
  // Hints can exist without a minimum; only the PMinSize flag says that the two fields below were
  // set.
  if (!XGetWMNormalHints(display_->x, window, &hints, &supplied) || !(hints.flags & PMinSize)) return false;
  *width = hints.min_width;
  *height = hints.min_height;
  return true;
}
