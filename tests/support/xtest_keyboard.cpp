/*
 * Types characters by finding the key that makes each one in the keyboard map and sending fake
 * events for it. MapAll and Type both rely on KeyOf, which binds a character without a usable key
 * to an unused key code. Connection remembers those codes until the destructor clears them.
 */
#include "tests/support/xtest_keyboard.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <vector>

namespace {

// Code 0 means no key, as X key codes start at 8.
struct Key {
  KeyCode code = 0;
  bool shifted = false;
};

// For example, U+00E9 stays 0xE9, while U+20AC becomes 0x10020AC.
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

struct XTestKeyboard::Connection {
  Display *x = nullptr;
  std::vector<KeyCode> borrowed;

  KeyCode UnusedKeyCode() const {
    int first = 0, last = 0;
    XDisplayKeycodes(x, &first, &last);
    for (int code = last; code >= first; --code) {
      if (std::find(borrowed.begin(), borrowed.end(), code) != borrowed.end()) continue;
      int perCode = 0;
      KeySym *syms = XGetKeyboardMapping(x, static_cast<KeyCode>(code), 1, &perCode);
      bool unused = syms != nullptr;
      // One symbol in any column is enough to make the code count as used.
      for (int i = 0; syms && i < perCode; ++i) unused = unused && syms[i] == NoSymbol;
      if (syms) XFree(syms);
      if (unused) return static_cast<KeyCode>(code);
    }
    return 0;
  }

  Key KeyOf(char16_t c) {
    KeySym sym = KeySymOf(c);
    KeyCode code = XKeysymToKeycode(x, sym);
    // Only the plain and shifted levels of the first group are accepted; a character found
    // elsewhere, such as behind AltGr, gets a key of its own.
    if (code && XkbKeycodeToKeysym(x, code, 0, 0) == sym) return {code, false};
    if (code && XkbKeycodeToKeysym(x, code, 0, 1) == sym) return {code, true};
    code = UnusedKeyCode();
    if (!code) return {};
    // The same symbol on both levels makes the key give it with or without Shift.
    KeySym both[2] = {sym, sym};
    XChangeKeyboardMapping(x, code, 2, both, 1);
    // Waits until the server has handled the new mapping, before a key event relies on it.
    XSync(x, False);
    borrowed.push_back(code);
    return {code, false};
  }
};

XTestKeyboard::XTestKeyboard() : display_(std::make_unique<Connection>()) {
  display_->x = XOpenDisplay(nullptr);
}

XTestKeyboard::~XTestKeyboard() {
  if (!display_->x) return;
  for (KeyCode code : display_->borrowed) {
    // The keyboard map outlasts this connection, so the borrowed codes must be emptied before it
    // closes.
    KeySym none[2] = {NoSymbol, NoSymbol};
    XChangeKeyboardMapping(display_->x, code, 2, none, 1);
  }
  XSync(display_->x, False);
  XCloseDisplay(display_->x);
}

bool XTestKeyboard::open() const {
  return display_->x != nullptr;
}

bool XTestKeyboard::MapAll(std::u16string_view characters) {
  if (!open()) return false;
  // Stops at the first character without a key; those before it keep theirs.
  return std::all_of(characters.begin(), characters.end(), [&](char16_t c) { return display_->KeyOf(c).code != 0; });
}

bool XTestKeyboard::Type(char16_t c) {
  if (!open()) return false;
  Key key = display_->KeyOf(c);
  if (!key.code) return false;
  Display *x = display_->x;
  KeyCode shift = XKeysymToKeycode(x, XK_Shift_L);
  if (key.shifted) XTestFakeKeyEvent(x, shift, True, CurrentTime);
  XTestFakeKeyEvent(x, key.code, True, CurrentTime);
  XTestFakeKeyEvent(x, key.code, False, CurrentTime);
  if (key.shifted) XTestFakeKeyEvent(x, shift, False, CurrentTime);
  // Sends the queued events but does not wait for the program to receive them.
  XFlush(x);
  return true;
}
