// Key presses sent through the X server with the XTest extension, as a
// user's keyboard sends them, so that the program goes through the window
// system's key translation. A character the keyboard map lacks gets a key
// of its own among the unused key codes, given back when the keyboard is
// closed. GUI thread of a test under a real X server; a test that uses it
// links X11 and Xtst.
#pragma once

#include <memory>
#include <string_view>

class XTestKeyboard {
 public:
  // Opens the display named by DISPLAY.
  XTestKeyboard();
  ~XTestKeyboard();
  XTestKeyboard(const XTestKeyboard &) = delete;
  XTestKeyboard &operator=(const XTestKeyboard &) = delete;

  bool open() const;
  // Gives every character a key now, before windows read the keyboard map;
  // false when the map has no room left.
  bool MapAll(std::u16string_view characters);
  // Presses and releases the key of c, with Shift when the key needs it.
  // Backspace, Tab, Enter and Escape are typed as '\b', '\t', '\r', '\x1b'.
  bool Type(char16_t c);

 private:
  struct Connection;
  std::unique_ptr<Connection> display_;
};
