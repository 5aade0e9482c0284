// Message maps: static tables of handlers, one per class, chained to the base
// class's table. A class declares DECLARE_MESSAGE_MAP() and defines its table
// between BEGIN_MESSAGE_MAP(Class, Base) and END_MESSAGE_MAP(). The first
// entry that matches, walking from the most derived table to the base, handles
// the message.
//
// Matching: WM_COMMAND entries compare the low 16 bits of the command id (as
// WM_COMMAND carries them) and the notification code; WM_NOTIFY entries
// compare the full idFrom and the code; reflected entries (ON_*_REFLECT) sit
// in the control's own table under WM_REFLECT_BASE + the message.
#pragma once

#include "platform/msg/msg_types.h"
#include "platform/ui/ui_messages.h"
#include "platform/ui/ui_types.h"

class CCmdTarget;
class CCmdUI;
class CWnd;

// Notification codes of OnCmdMsg besides a control's own codes.
constexpr int CN_COMMAND = 0;
constexpr int CN_UPDATE_COMMAND_UI = -1;

// One call of a handler: the message and where its result goes. id is the
// command or control id the entry matched (the low 16 bits for WM_COMMAND).
struct AfxMsgCall {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  UINT id;
  LRESULT *result;
};
using AfxHandler = void (*)(CCmdTarget *target, const AfxMsgCall &call);

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;  // 0 ends the table
  UINT nCode;
  UINT nID;
  UINT nLastID;
  const UINT *pRegisteredMessage;  // ON_REGISTERED_MESSAGE: the number, read at dispatch
  AfxHandler handler;
};

struct AFX_MSGMAP {
  const AFX_MSGMAP *(*pfnGetBaseMap)();  // null for the root
  const AFX_MSGMAP_ENTRY *lpEntries;
};

// Stands for "registered message" in nMessage; the number is *pRegisteredMessage.
constexpr UINT kAfxRegisteredMessageEntry = 0xFFFFFFFF;

#define DECLARE_MESSAGE_MAP()                          \
 protected:                                            \
  static const AFX_MSGMAP *GetThisMessageMap();        \
  const AFX_MSGMAP *GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                       \
  const AFX_MSGMAP *theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP *theClass::GetThisMessageMap() {                                 \
    using ThisClass [[maybe_unused]] = theClass;                                     \
    using TheBaseClass = baseClass;                                                  \
    static const AFX_MSGMAP_ENTRY entries[] = {

#define END_MESSAGE_MAP()                                                   \
  { 0, 0, 0, 0, nullptr, nullptr }                                          \
  }                                                                         \
  ;                                                                         \
  static const AFX_MSGMAP map = {&TheBaseClass::GetThisMessageMap, entries}; \
  return &map;                                                              \
  }

// An entry whose handler runs `body` with `self` (the class) and `call`.
#define AFX_MAP_ENTRY(message, code, first, last, registered, body)                             \
  {static_cast<UINT>(message), static_cast<UINT>(code), static_cast<UINT>(first),               \
   static_cast<UINT>(last), registered, [](CCmdTarget *target, const AfxMsgCall &call) {        \
     [[maybe_unused]] ThisClass *self = static_cast<ThisClass *>(target);                        \
     [[maybe_unused]] const AfxMsgCall &c = call;                                                \
     body;                                                                                       \
   }},

// ---- Window messages ----
#define AFX_WM(message, body) AFX_MAP_ENTRY(message, 0, 0, 0, nullptr, body)
#define ON_WM_CREATE() \
  AFX_WM(WM_CREATE, *c.result = self->OnCreate(reinterpret_cast<LPCREATESTRUCT>(c.lParam)))
#define ON_WM_DESTROY() AFX_WM(WM_DESTROY, self->OnDestroy())
#define ON_WM_NCDESTROY() AFX_WM(WM_NCDESTROY, self->OnNcDestroy())
#define ON_WM_CLOSE() AFX_WM(WM_CLOSE, self->OnClose())
#define ON_WM_PAINT() AFX_WM(WM_PAINT, self->OnPaint())
#define ON_WM_TIMER() AFX_WM(WM_TIMER, self->OnTimer(static_cast<UINT_PTR>(c.wParam)))
#define ON_WM_SIZE() \
  AFX_WM(WM_SIZE, self->OnSize(static_cast<UINT>(c.wParam), LOWORD(c.lParam), HIWORD(c.lParam)))
#define ON_WM_SIZING() \
  AFX_WM(WM_SIZING, self->OnSizing(static_cast<UINT>(c.wParam), reinterpret_cast<LPRECT>(c.lParam)); *c.result = TRUE)
#define ON_WM_CHAR() \
  AFX_WM(WM_CHAR, self->OnChar(static_cast<UINT>(c.wParam), LOWORD(c.lParam), HIWORD(c.lParam)))
#define ON_WM_KEYDOWN() \
  AFX_WM(WM_KEYDOWN, self->OnKeyDown(static_cast<UINT>(c.wParam), LOWORD(c.lParam), HIWORD(c.lParam)))
#define ON_WM_LBUTTONDOWN() \
  AFX_WM(WM_LBUTTONDOWN, self->OnLButtonDown(static_cast<UINT>(c.wParam), CPoint(c.lParam)))
#define ON_WM_LBUTTONUP() AFX_WM(WM_LBUTTONUP, self->OnLButtonUp(static_cast<UINT>(c.wParam), CPoint(c.lParam)))
#define ON_WM_LBUTTONDBLCLK() \
  AFX_WM(WM_LBUTTONDBLCLK, self->OnLButtonDblClk(static_cast<UINT>(c.wParam), CPoint(c.lParam)))
#define ON_WM_MOUSEMOVE() AFX_WM(WM_MOUSEMOVE, self->OnMouseMove(static_cast<UINT>(c.wParam), CPoint(c.lParam)))
#define ON_WM_MOUSELEAVE() AFX_WM(WM_MOUSELEAVE, self->OnMouseLeave())
#define ON_WM_CONTEXTMENU() \
  AFX_WM(WM_CONTEXTMENU, self->OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam)), CPoint(c.lParam)))
#define ON_WM_HELPINFO() AFX_WM(WM_HELP, *c.result = self->OnHelpInfo(reinterpret_cast<LPHELPINFO>(c.lParam)))
#define ON_WM_ACTIVATE()                                                                              \
  AFX_WM(WM_ACTIVATE, self->OnActivate(LOWORD(c.wParam), CWnd::FromHandle(reinterpret_cast<HWND>(c.lParam)), \
                                       HIWORD(c.wParam)))
#define ON_WM_SYSCOMMAND() AFX_WM(WM_SYSCOMMAND, self->OnSysCommand(static_cast<UINT>(c.wParam), c.lParam))
#define ON_WM_SETFOCUS() AFX_WM(WM_SETFOCUS, self->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam))))
#define ON_WM_KILLFOCUS() \
  AFX_WM(WM_KILLFOCUS, self->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam))))
#define ON_WM_SHOWWINDOW() \
  AFX_WM(WM_SHOWWINDOW, self->OnShowWindow(static_cast<BOOL>(c.wParam), static_cast<UINT>(c.lParam)))
#define ON_WM_DRAWITEM() \
  AFX_WM(WM_DRAWITEM, self->OnDrawItem(static_cast<int>(c.wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(c.lParam)); *c.result = TRUE)

// ---- Any message ----
#define ON_MESSAGE(message, memberFxn) AFX_WM(message, *c.result = self->memberFxn(c.wParam, c.lParam))
#define ON_REGISTERED_MESSAGE(messageVariable, memberFxn) \
  AFX_MAP_ENTRY(kAfxRegisteredMessageEntry, 0, 0, 0, &messageVariable, *c.result = self->memberFxn(c.wParam, c.lParam))

// ---- Commands and control notifications (WM_COMMAND) ----
#define ON_COMMAND(id, memberFxn) AFX_MAP_ENTRY(WM_COMMAND, CN_COMMAND, id, id, nullptr, self->memberFxn())
#define ON_COMMAND_RANGE(first, last, memberFxn) \
  AFX_MAP_ENTRY(WM_COMMAND, CN_COMMAND, first, last, nullptr, self->memberFxn(c.id))
#define ON_UPDATE_COMMAND_UI(id, memberFxn) \
  AFX_MAP_ENTRY(WM_COMMAND, CN_UPDATE_COMMAND_UI, id, id, nullptr, self->memberFxn(reinterpret_cast<CCmdUI *>(c.lParam)))
#define ON_CONTROL(code, id, memberFxn) AFX_MAP_ENTRY(WM_COMMAND, code, id, id, nullptr, self->memberFxn())
#define ON_CONTROL_RANGE(code, first, last, memberFxn) \
  AFX_MAP_ENTRY(WM_COMMAND, code, first, last, nullptr, self->memberFxn(c.id))
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(STN_CLICKED, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_EDITUPDATE(id, memberFxn) ON_CONTROL(CBN_EDITUPDATE, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)

// ---- WM_NOTIFY ----
#define ON_NOTIFY(code, id, memberFxn) \
  AFX_MAP_ENTRY(WM_NOTIFY, code, id, id, nullptr, self->memberFxn(reinterpret_cast<NMHDR *>(c.lParam), c.result))
#define ON_NOTIFY_RANGE(code, first, last, memberFxn)       \
  AFX_MAP_ENTRY(WM_NOTIFY, code, first, last, nullptr,      \
                self->memberFxn(c.id, reinterpret_cast<NMHDR *>(c.lParam), c.result))

// ---- Reflected to the control that sent them ----
#define ON_NOTIFY_REFLECT(code, memberFxn)                                    \
  AFX_MAP_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, code, 0, 0, nullptr,              \
                self->memberFxn(reinterpret_cast<NMHDR *>(c.lParam), c.result))
#define ON_CONTROL_REFLECT(code, memberFxn) \
  AFX_MAP_ENTRY(WM_REFLECT_BASE + WM_COMMAND, code, 0, 0, nullptr, self->memberFxn())
