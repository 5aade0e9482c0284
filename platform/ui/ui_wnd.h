// CCmdTarget, CWnd and CCmdUI: windows of the layer over platform/msg.
//
// Every CWnd that is created or attached has an HWND of platform/msg and a Qt
// widget that shows it (private to the layer). All calls are made on the GUI
// thread that owns the window; other threads only post to its HWND.
//
// Lifetime: DestroyWindow sends WM_DESTROY, destroys the children, sends
// WM_NCDESTROY; then the HWND no longer maps to the object (FromHandle gives
// null), messages still queued for it are dropped through the drop hook of
// platform/msg, and PostNcDestroy runs once the message during which the
// window was destroyed has returned (at once when it was destroyed outside
// any message). Classes that delete themselves do it in PostNcDestroy.
#pragma once

#include <cstdint>

#include "platform/msg/msg_queue.h"
#include "platform/msg/msg_types.h"
#include "platform/ui/ui_message_map.h"
#include "platform/ui/ui_messages.h"
#include "platform/ui/ui_string.h"
#include "platform/ui/ui_types.h"

class CDataExchange;
class CFont;
class CMenu;

class CCmdTarget {
 public:
  CCmdTarget() = default;
  virtual ~CCmdTarget() = default;
  CCmdTarget(const CCmdTarget &) = delete;
  CCmdTarget &operator=(const CCmdTarget &) = delete;

  // Runs the first WM_COMMAND entry of the map chain for id (low 16 bits) and
  // code (a notification code, CN_COMMAND or CN_UPDATE_COMMAND_UI with the
  // CCmdUI in extra). TRUE when an entry ran.
  virtual BOOL OnCmdMsg(UINT id, int code, void *extra, void *handlerInfo);

 protected:
  static const AFX_MSGMAP *GetThisMessageMap();
  virtual const AFX_MSGMAP *GetMessageMap() const;

  // The first entry of the chain that matches, or null.
  const AFX_MSGMAP_ENTRY *FindMessageEntry(UINT message, UINT code, UINT id) const;
  friend class CWnd;
};

// The state of a command's user interface, asked for with
// CN_UPDATE_COMMAND_UI. The default updates a window (the button or control
// whose id it is) when m_pOther is set; menus and toolbars give subclasses.
class CCmdUI {
 public:
  virtual ~CCmdUI() = default;
  virtual void Enable(BOOL on = TRUE);
  virtual void SetCheck(int check = 1);
  virtual void SetText(LPCWSTR text);

  UINT m_nID = 0;
  UINT m_nIndex = 0;
  CWnd *m_pOther = nullptr;
  BOOL m_bEnableChanged = FALSE;
  // Runs the update handler of target for m_nID; TRUE when one ran.
  BOOL DoUpdate(CCmdTarget *target);
};

class CWnd : public CCmdTarget {
 public:
  CWnd();
  // Destroys the window when it still exists (PostNcDestroy is not called).
  ~CWnd() override;

  HWND m_hWnd = nullptr;
  operator HWND() const { return m_hWnd; }
  HWND GetSafeHwnd() const { return m_hWnd; }

  // The object attached to hwnd; null for a destroyed window or a window of
  // platform/msg that has no object.
  static CWnd *FromHandle(HWND hwnd);
  static CWnd *FromHandlePermanent(HWND hwnd);

  // ---- Creation and destruction ----
  // className: a control class ("BUTTON", "EDIT", "STATIC", "COMBOBOX",
  // "msctls_progress32", ...) or null/unknown for a plain window. rect is in
  // the parent's client coordinates for WS_CHILD, in screen coordinates for a
  // top-level window. id is the full 32-bit control id.
  virtual BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT &rect, CWnd *parent, UINT id,
                      void *context = nullptr);
  BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT &rect, CWnd *parent,
                UINT id, void *param = nullptr);
  virtual BOOL DestroyWindow();
  // Attaches this object to an existing window of the layer (a template's
  // control): the window's messages reach this object's map from now on.
  BOOL SubclassWindow(HWND hwnd);
  BOOL SubclassDlgItem(UINT id, CWnd *parent);
  // Gives the window back to an object of the layer; returns it.
  HWND UnsubclassWindow();
  virtual void PreSubclassWindow();
  virtual void PostNcDestroy();

  // ---- Family ----
  UINT GetDlgCtrlID() const;
  UINT SetDlgCtrlID(UINT id);
  // The child with that full id (the first in creation order), or null.
  CWnd *GetDlgItem(UINT id) const;
  void GetDlgItem(UINT id, HWND *child) const;
  CWnd *GetParent() const;
  CWnd *GetOwner() const;
  CWnd *GetTopLevelParent() const;
  CWnd *GetWindow(UINT relation) const;  // GW_CHILD, GW_HWNDNEXT, GW_HWNDPREV
  BOOL IsChild(const CWnd *window) const;

  // ---- Styles ----
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
  BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);

  // ---- Text ----
  void SetWindowText(LPCWSTR text);  // WM_SETTEXT
  int GetWindowText(LPWSTR buffer, int size) const;
  void GetWindowText(CString &text) const;
  int GetWindowTextLength() const;
  void SetDlgItemText(UINT id, LPCWSTR text);
  int GetDlgItemText(UINT id, CString &text) const;
  void SetDlgItemInt(UINT id, UINT value, BOOL isSigned = TRUE);
  UINT GetDlgItemInt(UINT id, BOOL *translated = nullptr, BOOL isSigned = TRUE) const;
  void CheckDlgButton(UINT id, UINT check);
  UINT IsDlgButtonChecked(UINT id) const;
  void CheckRadioButton(UINT firstId, UINT lastId, UINT checkId);
  LRESULT SendDlgItemMessage(UINT id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;

  // ---- State ----
  BOOL EnableWindow(BOOL enable = TRUE);  // the previous state: TRUE when it was disabled
  BOOL IsWindowEnabled() const;
  BOOL ShowWindow(int command);  // TRUE when it was visible
  // The window's own visibility and that of every parent.
  BOOL IsWindowVisible() const;
  BOOL IsWindow() const { return ::IsWindow(m_hWnd); }

  // ---- Geometry ----
  void GetClientRect(LPRECT rect) const;
  // In screen coordinates.
  void GetWindowRect(LPRECT rect) const;
  // In the client coordinates of another window (screen coordinates without
  // one), as GetWindowRect and that window's ScreenToClient give it.
  void GetWindowRectIn(const CWnd *other, LPRECT rect) const;
  void ScreenToClient(LPPOINT point) const;
  void ScreenToClient(LPRECT rect) const;
  void ClientToScreen(LPPOINT point) const;
  void ClientToScreen(LPRECT rect) const;
  BOOL SetWindowPos(const CWnd *insertAfter, int x, int y, int cx, int cy, UINT flags);
  void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
  void MoveWindow(LPCRECT rect, BOOL repaint = TRUE);
  void CenterWindow(CWnd *alternateOwner = nullptr);
  // Dialog units of this window's dialog (fixed base units) to pixels.
  void MapDialogRect(LPRECT rect) const;
  // The menu bar (ui_menu.h): the window keeps the menu handle; SetMenu
  // with null removes the bar.
  BOOL SetMenu(CMenu *menu);
  CMenu *GetMenu() const;
  void DrawMenuBar();

  // ---- Fonts and icons ----
  void SetFont(CFont *font, BOOL redraw = TRUE);  // WM_SETFONT
  CFont *GetFont() const;
  HICON SetIcon(HICON icon, BOOL big);
  HICON GetIcon(BOOL big) const;

  // ---- Focus and activation ----
  CWnd *SetFocus();
  static CWnd *GetFocus();
  BOOL SetForegroundWindow();
  void BringWindowToTop();
  static CWnd *GetForegroundWindow();
  static CWnd *GetActiveWindow();
  CWnd *SetActiveWindow();

  // ---- Painting ----
  void Invalidate(BOOL erase = TRUE);
  void InvalidateRect(LPCRECT rect, BOOL erase = TRUE);
  void UpdateWindow();
  void SetRedraw(BOOL redraw = TRUE);

  // ---- Timers (WM_TIMER, or proc when given) ----
  UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs, TIMERPROC proc = nullptr);
  BOOL KillTimer(UINT_PTR id);

  // ---- Messages ----
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  // Keyboard messages pass here first, from the focused window up to its
  // top-level window; TRUE consumes the message.
  virtual BOOL PreTranslateMessage(MSG *msg);
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // The window class's own processing of a message (a control's behaviour).
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // DefWindowProc of the message being handled.
  LRESULT Default();
  // The message the innermost window procedure of this thread is handling
  // (a WM_COMMAND's lParam is its source control); null outside one.
  static const MSG *GetCurrentMessage();
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *result);
  // A notification this control sent to its parent, reflected back to it
  // (ON_NOTIFY_REFLECT, ON_CONTROL_REFLECT, WM_DRAWITEM). TRUE when handled.
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result);
  // Offers a parent's message from child to that child's OnChildNotify.
  static BOOL ReflectChildNotify(HWND child, UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result);

  // ---- Data exchange ----
  virtual BOOL UpdateData(BOOL saveAndValidate = TRUE);
  virtual void DoDataExchange(CDataExchange *dx);

  // ---- Default handlers; each runs Default() ----
  int OnCreate(LPCREATESTRUCT create);
  void OnDestroy();
  void OnNcDestroy();
  void OnClose();
  void OnPaint();
  void OnTimer(UINT_PTR id);
  void OnSize(UINT type, int cx, int cy);
  void OnSizing(UINT side, LPRECT rect);
  void OnChar(UINT c, UINT repeat, UINT flags);
  void OnKeyDown(UINT key, UINT repeat, UINT flags);
  void OnLButtonDown(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);
  void OnLButtonDblClk(UINT flags, CPoint point);
  void OnMouseMove(UINT flags, CPoint point);
  void OnMouseLeave();
  void OnContextMenu(CWnd *window, CPoint point);
  BOOL OnHelpInfo(LPHELPINFO info);
  void OnActivate(UINT state, CWnd *other, BOOL minimized);
  void OnSysCommand(UINT id, LPARAM lParam);
  void OnSetFocus(CWnd *old);
  void OnKillFocus(CWnd *next);
  void OnShowWindow(BOOL show, UINT status);
  void OnDrawItem(int id, LPDRAWITEMSTRUCT draw);
  void OnInitMenuPopup(CMenu *popup, UINT index, BOOL systemMenu);

 protected:
  static const AFX_MSGMAP *GetThisMessageMap();
  const AFX_MSGMAP *GetMessageMap() const override;
};

constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_CHILD = 5;

// Free forms of the window calls, on handles.
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int command);
HWND GetParent(HWND hwnd);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hwnd);
HWND GetFocus();
HWND SetFocus(HWND hwnd);
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);
int GetWindowTextW(HWND hwnd, LPWSTR buffer, int size);
int GetWindowTextLengthW(HWND hwnd);
BOOL GetClientRect(HWND hwnd, LPRECT rect);
BOOL GetWindowRect(HWND hwnd, LPRECT rect);
BOOL InvalidateRect(HWND hwnd, LPCRECT rect, BOOL erase);
LONG GetWindowLongW(HWND hwnd, int index);
// The window's class name ("BUTTON", "EDIT", ...), cut to size - 1
// characters; the characters copied, 0 for a window of no class.
int GetClassNameW(HWND hwnd, LPWSTR buffer, int size);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
// Key state as the window layer saw it: the high bit while down.
int16_t GetKeyState(int virtualKey);
// Counts the beep (ui::test::BeepCount) and rings the display's bell.
BOOL MessageBeep(UINT type);
