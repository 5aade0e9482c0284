// A hidden window with a notification-area icon as the agent adds it (its
// callback message, a 16-pixel icon and a tip), for the tray suites; it
// keeps the mouse messages its icon reports.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/ui.h"

class TrayIconOwner {
 public:
  static constexpr UINT kMessage = 1280;
  static constexpr UINT kId = 1280;

  ~TrayIconOwner() { owner_.DestroyWindow(); }

  // The window and its icon; false when either could not be made.
  bool Add() {
    if (!owner_.CreateEx(0, nullptr, u"", WS_OVERLAPPED, CRect(0, 0, 10, 10), nullptr, 0)) return false;
    data_.cbSize = sizeof data_;
    data_.hWnd = owner_.m_hWnd;
    data_.uID = kId;
    data_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data_.uCallbackMessage = kMessage;
    data_.hIcon = LoadIconResource(129, 16);
    std::u16string tip = u"Wendock Base Station Agent";
    std::copy(tip.begin(), tip.end(), data_.szTip);
    return Shell_NotifyIconW(NIM_ADD, &data_);
  }

  bool Remove() { return Shell_NotifyIconW(NIM_DELETE, &data_); }

  // The icon's mouse messages so far (WM_LBUTTONDOWN, ...), in order.
  const std::vector<LPARAM> &Clicks() const { return owner_.clicks; }
  // Where GetCursorPos put the pointer as each of them was handled.
  const std::vector<POINT> &Places() const { return owner_.places; }

 private:
  struct Owner : CWnd {
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message == kMessage && wParam == kId) {
        clicks.push_back(lParam);
        POINT place{};
        GetCursorPos(&place);
        places.push_back(place);
      }
      return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<LPARAM> clicks;
    std::vector<POINT> places;
  };

  Owner owner_;
  NOTIFYICONDATAW data_{};
};
