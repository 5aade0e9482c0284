/*
 * Provides a self-owning top-level window and ties the program's life to it. Closing leads through
 * DestroyWindow to OnNcDestroy, which ends the run loop for the main window, and to PostNcDestroy,
 * which frees the object. Before a popup opens, each command item is matched against the frame's
 * message map, so menu state follows from which handlers exist.
 */
#include "platform/ui/ui_frame_wnd.h"

#include "platform/msg/msg_queue.h"
#include "platform/ui/ui_app.h"

namespace {

// Asks the frame's handlers about one item: an update handler sets the
// state itself; without one, an item without a command handler is greyed.
class MenuItemCmdUI : public CCmdUI {
 public:
  explicit MenuItemCmdUI(HMENU menu) : menu_(menu) {}
  void Enable(BOOL on) override {
    m_bEnableChanged = TRUE;
    ::EnableMenuItem(menu_, m_nID, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
  }
  void SetCheck(int check) override {
    ::CheckMenuItem(menu_, m_nID, MF_BYCOMMAND | (check ? MF_CHECKED : MF_UNCHECKED));
  }
  void SetText(LPCWSTR text) override { ::ModifyMenuW(menu_, m_nID, MF_BYCOMMAND | MF_STRING, m_nID, text); }

 private:
  HMENU menu_;
};

}  // namespace

const RECT CFrameWnd::rectDefault = {0, 0, 0, 0};

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
  ON_WM_CLOSE()
  ON_WM_NCDESTROY()
  ON_WM_INITMENUPOPUP()
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd() = default;

CFrameWnd::~CFrameWnd() = default;

BOOL CFrameWnd::Create(LPCWSTR className, LPCWSTR title, DWORD style, const RECT &rect, CWnd *parent) {
  RECT place = rect;
  // Compared by value, so any all-zero rectangle also gets the 640 by 480 default.
  if (rect.left == rectDefault.left && rect.top == rectDefault.top && rect.right == rectDefault.right &&
      rect.bottom == rectDefault.bottom) {
    place = {0, 0, 640, 480};
  }
  // WS_CHILD is masked out, so the frame is top-level even if the caller passes it.
  return CWnd::CreateEx(0, className, title, style & ~WS_CHILD, place, parent, 0);
}

void CFrameWnd::OnClose() {
  DestroyWindow();
}

void CFrameWnd::OnInitMenuPopup(CMenu *popup, UINT, BOOL systemMenu) {
  if (systemMenu || !popup) return;
  HMENU menu = popup->GetSafeHmenu();
  int count = ::GetMenuItemCount(menu);
  for (int i = 0; i < count; i++) {
    UINT id = ::GetMenuItemID(menu, i);
    if (id == 0 || id == static_cast<UINT>(-1)) continue;  // a separator or a popup
    MenuItemCmdUI state(menu);
    state.m_nID = id;
    state.m_nIndex = static_cast<UINT>(i);
    // An update handler has the last word; the test for a command handler below would override its
    // choice.
    if (state.DoUpdate(this)) continue;
    bool handled = FindMessageEntry(WM_COMMAND, static_cast<UINT>(CN_COMMAND), LOWORD(id)) != nullptr;
    state.Enable(handled);
  }
}

void CFrameWnd::OnNcDestroy() {
  CWinApp *app = AfxGetApp();
  if (app && app->m_pMainWnd == this) {
    // Cleared because the object is about to be deleted and the application would keep a dangling
    // pointer.
    app->m_pMainWnd = nullptr;
    PostQuitMessage(0);
  }
  Default();
}

void CFrameWnd::PostNcDestroy() {
  // Nothing may touch the object after this.
  delete this;
}
