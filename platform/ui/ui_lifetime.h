// Private to platform/ui: message frames and the deferred PostNcDestroy.
//
// Each window procedure run of the layer is a frame on a per-thread stack.
// A window destroyed during frame F (WM_DESTROY and WM_NCDESTROY frames do
// not count) gets its PostNcDestroy when F has returned, or, when it was
// destroyed outside any frame, once DestroyWindow returns.
#pragma once

#include "platform/ui/ui_wnd.h"

namespace ui {

class MessageFrame {
 public:
  MessageFrame(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  ~MessageFrame();
  MessageFrame(const MessageFrame &) = delete;
  MessageFrame &operator=(const MessageFrame &) = delete;

  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  // Set by SendReachesDefault for the message it sends; true once the
  // message reaches its default processing.
  bool *reachedDefault = nullptr;
  MessageFrame *outer;
};

MessageFrame *CurrentFrame();
void DeferPostNcDestroy(CWnd *wnd, bool deleteIt);
// Runs the PostNcDestroy calls whose frame has returned.
void RunDuePostNcDestroy();
// The object goes away (its destructor): drop its pending call.
void ForgetPostNcDestroy(CWnd *wnd);

BOOL CreateLayerWindow(CWnd *wnd, DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                       const RECT &rect, HWND parent, UINT id, void *param);
// Subclassing: the window's messages go to wnd from now on; the layer's own
// object for it is deleted.
BOOL MoveWindowToObject(HWND hwnd, CWnd *wnd);
// Unsubclassing: a new object of the layer takes the window back.
HWND GiveWindowToLayer(CWnd *wnd);
// The window's object was made by the layer: deleted with the window.
void MarkLayerOwned(HWND hwnd);

}  // namespace ui
