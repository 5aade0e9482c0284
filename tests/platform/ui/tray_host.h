// A tray host of the X11 system-tray protocol for tests, on its own xcb
// connection to the test's X server: it owns the screen's tray selection,
// announces itself to the root window as a panel does when it starts, and
// counts the dock requests that icons send it. One thread.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "tests/platform/ui/xcb_atom.h"

class TrayHost {
 public:
  TrayHost() : connection_(xcb_connect(nullptr, &screenNumber_)) {}
  ~TrayHost() { xcb_disconnect(connection_); }
  TrayHost(const TrayHost &) = delete;
  TrayHost &operator=(const TrayHost &) = delete;

  bool Start() {
    if (xcb_connection_has_error(connection_)) return false;
    xcb_screen_t *screen = Screen();
    if (!screen) return false;
    std::string selectionName = "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber_);
    selection_ = Atom(selectionName.c_str());
    opcode_ = Atom("_NET_SYSTEM_TRAY_OPCODE");
    window_ = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_set_selection_owner(connection_, window_, selection_, XCB_CURRENT_TIME);
    if (Owner() != window_) return false;
    xcb_client_message_event_t manager{};
    manager.response_type = XCB_CLIENT_MESSAGE;
    manager.format = 32;
    manager.window = screen->root;
    manager.type = Atom("MANAGER");
    manager.data.data32[0] = XCB_CURRENT_TIME;
    manager.data.data32[1] = selection_;
    manager.data.data32[2] = window_;
    xcb_send_event(connection_, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&manager));
    xcb_flush(connection_);
    return true;
  }

  // The host quits: its window, and with it the selection, goes.
  void Stop() {
    xcb_destroy_window(connection_, window_);
    xcb_flush(connection_);
  }

  // Dock requests received so far.
  int DockRequests() {
    while (xcb_generic_event_t *event = xcb_poll_for_event(connection_)) {
      if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
        auto *message = reinterpret_cast<xcb_client_message_event_t *>(event);
        if (message->type == opcode_ && message->data.data32[1] == kRequestDock) ++docked_;
      }
      free(event);
    }
    return docked_;
  }

 private:
  static constexpr uint32_t kRequestDock = 0;  // the tray opcode of a dock request

  xcb_screen_t *Screen() {
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int i = 0; i < screenNumber_ && screens.rem; ++i) xcb_screen_next(&screens);
    return screens.rem ? screens.data : nullptr;
  }

  xcb_atom_t Atom(const char *name) { return InternAtom(connection_, name); }

  xcb_window_t Owner() {
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&free)> reply(
        xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, selection_), nullptr), free);
    return reply ? reply->owner : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
  }

  int screenNumber_ = 0;
  xcb_connection_t *connection_;
  xcb_atom_t selection_ = XCB_ATOM_NONE;
  xcb_atom_t opcode_ = XCB_ATOM_NONE;
  xcb_window_t window_ = XCB_WINDOW_NONE;
  int docked_ = 0;
};
