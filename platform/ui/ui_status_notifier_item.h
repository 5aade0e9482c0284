// A notification-area icon as an item of the D-Bus StatusNotifier protocol,
// for panels that offer that protocol rather than an X11 tray: the item
// registers with the panel's watcher whenever one is on the session bus (at
// once, later, or again after the panel restarts) and tells its owner when
// it is shown there and when that watcher goes. Clicks on it reach the
// owner. GUI thread only: GIO dispatches its calls on the default main
// context, which Qt's event loop serves.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class StatusNotifierItem {
 public:
  struct Handlers {
    std::function<void(bool contextMenu, int x, int y)> clicked;  // at (x, y) of the screen, as the panel says
    std::function<void(bool registered)> shown;     // registered with a watcher, or the watcher went
  };
  // Null without a session bus or when the item's name cannot be owned.
  static std::unique_ptr<StatusNotifierItem> Create(const std::string &id, Handlers handlers);
  // Whether a watcher with a host is on the session bus now.
  static bool WatcherHasHost();
  ~StatusNotifierItem();
  StatusNotifierItem(const StatusNotifierItem &) = delete;
  StatusNotifierItem &operator=(const StatusNotifierItem &) = delete;

  // A picture of width x height pixels, ARGB32 in network byte order.
  void SetIcon(int width, int height, std::vector<uint8_t> argb);
  void SetTip(const std::string &tip);

 private:
  struct State;
  explicit StatusNotifierItem(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace ui
