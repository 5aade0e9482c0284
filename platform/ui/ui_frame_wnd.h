// CFrameWnd: a top-level window of its own (no template), as a program's
// main window. Closing it destroys it; when it is the application's main
// window its destruction ends the run loop (exit code 0). Before a popup of
// it opens, every command item that no handler of the frame takes (neither
// ON_COMMAND nor ON_UPDATE_COMMAND_UI) is greyed; an update handler decides
// for its item. A frame deletes itself once destroyed: make it with new.
// GUI thread only.
#pragma once

#include "platform/res/res.h"
#include "platform/ui/ui_menu.h"
#include "platform/ui/ui_wnd.h"

constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

class CFrameWnd : public CWnd {
 public:
  CFrameWnd();
  ~CFrameWnd() override;

  // The window system's choice of place and size.
  static const RECT rectDefault;

  // Hidden unless style holds WS_VISIBLE.
  BOOL Create(LPCWSTR className, LPCWSTR title, DWORD style = WS_OVERLAPPEDWINDOW, const RECT &rect = rectDefault,
              CWnd *parent = nullptr);

  void OnClose();
  void OnInitMenuPopup(CMenu *popup, UINT index, BOOL systemMenu);
  void PostNcDestroy() override;

 protected:
  void OnNcDestroy();
  DECLARE_MESSAGE_MAP()
};
