// Message numbers, notification codes, control styles and the structures that
// messages carry, as the window layer and the program's windows use them.
// Both halves of the layer add to this file; only values some caller uses are
// defined.
#pragma once

#include <cstdint>

#include "platform/msg/msg_types.h"
#include "platform/res/res.h"
#include "platform/res/res_styles.h"
#include "platform/ui/ui_types.h"

// ---- Window messages ----
constexpr UINT WM_MOVE = 0x0003;
// wParam is one of the SIZE_ values; lParam packs the client width in its low word and the height
// in its high word.
constexpr UINT WM_SIZE = 0x0005;
// The low word of wParam is a WA_ value, the high word tells whether the window is minimized, and
// lParam is the other window, which may be null.
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETREDRAW = 0x000B;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_NEXTDLGCTL = 0x0028;
constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
// lParam points to an NMHDR. The handler's answer goes back through the result pointer, not
// through a return value.
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_HELP = 0x0053;
// lParam holds screen coordinates, not client ones as in the mouse button messages; both are -1
// when the keyboard asked for the menu.
constexpr UINT WM_CONTEXTMENU = 0x007B;
constexpr UINT WM_GETICON = 0x007F;
constexpr UINT WM_SETICON = 0x0080;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_INITDIALOG = 0x0110;
// The low word of wParam is the command or control id and the high word the notification code, so
// ids that differ only above 16 bits look the same here.
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_INITMENUPOPUP = 0x0117;
constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
// lParam points to the proposed window rectangle, which the handler may change in place.
// ON_WM_SIZING answers TRUE for it.
constexpr UINT WM_SIZING = 0x0214;
constexpr UINT WM_MOUSELEAVE = 0x02A3;
constexpr UINT WM_CUT = 0x0300;
constexpr UINT WM_COPY = 0x0301;
constexpr UINT WM_PASTE = 0x0302;
constexpr UINT WM_CLEAR = 0x0303;
// A notification reflected back to the control that sent it: the original
// number plus this base (ON_NOTIFY_REFLECT, ON_CONTROL_REFLECT).
constexpr UINT WM_REFLECT_BASE = 0xBC00;

// Dialog messages.
constexpr UINT DM_GETDEFID = WM_USER + 0;
// Numbers from WM_USER up have a meaning only for one kind of window: this one equals
// PBM_SETRANGE. Send them only to a window of the right class.
constexpr UINT DM_SETDEFID = WM_USER + 1;
// Stands in the high word of the answer to DM_GETDEFID when there is a default button; the low
// word is then its id.
constexpr UINT DC_HASDEFID = 0x534B;

// ---- Command ids ----
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDCLOSE = 8;
constexpr int IDHELP = 9;
// The framework's Help command (F1 without a handler of WM_HELP).
constexpr UINT ID_HELP = 0xE146;
// Shared by controls that nobody looks up, so it does not identify one. It reads 0xFFFF once cut
// to 16 bits.
constexpr int IDC_STATIC = -1;

// ---- Notification header and common notification codes ----
struct NMHDR {
  // NMHDR is the first member of the larger notification structures, which is why a handler can
  // cast its pointer to the one that belongs to the code.
  HWND hwndFrom;
  UINT_PTR idFrom;  // the full control id
  UINT code;
};
using LPNMHDR = NMHDR *;

// The codes count down from zero in an unsigned type and wrap: NM_CLICK is 0xFFFFFFFE. Message map
// entries keep the code as UINT too, so the two compare equal; a signed test such as code < 0
// would never hold.
constexpr UINT NM_FIRST = 0;
constexpr UINT NM_CLICK = NM_FIRST - 2;
constexpr UINT NM_DBLCLK = NM_FIRST - 3;
constexpr UINT NM_RETURN = NM_FIRST - 4;
constexpr UINT NM_RCLICK = NM_FIRST - 5;
constexpr UINT NM_SETFOCUS = NM_FIRST - 7;
constexpr UINT NM_KILLFOCUS = NM_FIRST - 8;
constexpr UINT NM_CUSTOMDRAW = NM_FIRST - 12;

// ---- Buttons ----
constexpr DWORD BS_3STATE = 0x0005;
// A button type is a number in the low four bits, not a flag. Mask the style with 0x000F and
// compare: 0x000B & BS_3STATE is 1, not zero, though the types differ.
constexpr DWORD BS_OWNERDRAW = 0x000B;
constexpr DWORD BS_LEFTTEXT = 0x0020;
constexpr DWORD BS_RIGHT = 0x0200;
// Contains the bit of BS_RIGHT (0x0300 & 0x0200 is 0x0200), so test for centering before testing
// for right alignment.
constexpr DWORD BS_CENTER = 0x0300;
constexpr DWORD BS_NOTIFY = 0x4000;

constexpr int BST_UNCHECKED = 0;
constexpr int BST_CHECKED = 1;
constexpr int BST_INDETERMINATE = 2;

constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_GETSTATE = 0x00F2;
constexpr UINT BM_SETSTATE = 0x00F3;
constexpr UINT BM_SETSTYLE = 0x00F4;
constexpr UINT BM_CLICK = 0x00F5;

// Equal to CN_COMMAND, so a button click and a menu command with the same id match the same
// ON_COMMAND entry. MessageBoxDialog::OnCmdMsg gets its button clicks this way.
constexpr UINT BN_CLICKED = 0;
constexpr UINT BN_DOUBLECLICKED = 5;

// ---- Edit fields ----
constexpr DWORD ES_UPPERCASE = 0x0008;
constexpr DWORD ES_LOWERCASE = 0x0010;
constexpr DWORD ES_AUTOVSCROLL = 0x0040;
constexpr DWORD ES_NOHIDESEL = 0x0100;
constexpr DWORD ES_WANTRETURN = 0x1000;

constexpr UINT EM_GETSEL = 0x00B0;
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_REPLACESEL = 0x00C2;
constexpr UINT EM_LIMITTEXT = 0x00C5;
// The same number as EM_LIMITTEXT; a switch cannot have a case for both.
constexpr UINT EM_SETLIMITTEXT = EM_LIMITTEXT;
constexpr UINT EM_SETPASSWORDCHAR = 0x00CC;
constexpr UINT EM_SETREADONLY = 0x00CF;
constexpr UINT EM_GETLIMITTEXT = 0x00D5;
constexpr UINT EM_SETCUEBANNER = 0x1501;
constexpr UINT EM_GETCUEBANNER = 0x1502;

constexpr UINT EN_SETFOCUS = 0x0100;
constexpr UINT EN_KILLFOCUS = 0x0200;
constexpr UINT EN_CHANGE = 0x0300;
constexpr UINT EN_UPDATE = 0x0400;
constexpr UINT EN_MAXTEXT = 0x0501;

// ---- Statics ----
constexpr DWORD SS_BLACKRECT = 0x0004;
constexpr DWORD SS_GRAYRECT = 0x0005;
constexpr DWORD SS_WHITERECT = 0x0006;
constexpr DWORD SS_BLACKFRAME = 0x0007;
constexpr DWORD SS_SIMPLE = 0x000B;
// Static types are numbers in the low five bits, as SS_ETCHEDVERT (0x0011) needs the fifth.
// Compare the masked value instead of testing single bits.
constexpr DWORD SS_OWNERDRAW = 0x000D;
constexpr DWORD SS_BITMAP = 0x000E;
constexpr DWORD SS_ETCHEDVERT = 0x0011;
constexpr DWORD SS_ENDELLIPSIS = 0x4000;
constexpr DWORD SS_PATHELLIPSIS = 0x8000;
constexpr DWORD SS_WORDELLIPSIS = 0xC000;
// The ellipsis styles are values of a two-bit field. SS_WORDELLIPSIS has the bits of both others,
// so mask with this and compare for equality.
constexpr DWORD SS_ELLIPSISMASK = 0xC000;

constexpr UINT STM_SETICON = 0x0170;
constexpr UINT STM_GETICON = 0x0171;
constexpr UINT STN_CLICKED = 0;
constexpr UINT STN_DBLCLK = 1;

// ---- Combo boxes ----
constexpr DWORD CBS_SIMPLE = 0x0001;

constexpr UINT CB_GETEDITSEL = 0x0140;
constexpr UINT CB_LIMITTEXT = 0x0141;
// Takes start and end packed into lParam, while EM_SETSEL takes them in wParam and lParam.
constexpr UINT CB_SETEDITSEL = 0x0142;
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_DELETESTRING = 0x0144;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
// The message carries no buffer size. Ask CB_GETLBTEXTLEN first and allow one more character for
// the terminating null.
constexpr UINT CB_GETLBTEXT = 0x0148;
constexpr UINT CB_GETLBTEXTLEN = 0x0149;
constexpr UINT CB_INSERTSTRING = 0x014A;
constexpr UINT CB_RESETCONTENT = 0x014B;
// Matches items that begin with the text; CB_FINDSTRINGEXACT wants the whole item to match.
constexpr UINT CB_FINDSTRING = 0x014C;
constexpr UINT CB_SELECTSTRING = 0x014D;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT CB_SHOWDROPDOWN = 0x014F;
constexpr UINT CB_GETITEMDATA = 0x0150;
constexpr UINT CB_SETITEMDATA = 0x0151;
constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
constexpr UINT CB_FINDSTRINGEXACT = 0x0158;
// Also the answer of CB_GETCURSEL when nothing is selected, so check for it before using the
// result as an index.
constexpr int CB_ERR = -1;

constexpr UINT CBN_SELCHANGE = 1;
constexpr UINT CBN_DBLCLK = 2;
constexpr UINT CBN_SETFOCUS = 3;
constexpr UINT CBN_KILLFOCUS = 4;
constexpr UINT CBN_EDITCHANGE = 5;
constexpr UINT CBN_EDITUPDATE = 6;
constexpr UINT CBN_DROPDOWN = 7;
constexpr UINT CBN_CLOSEUP = 8;

// ---- Progress bars ----
constexpr DWORD PBS_VERTICAL = 0x04;
constexpr DWORD PBS_MARQUEE = 0x08;

// Both limits are packed into lParam as 16-bit values; PBM_SETRANGE32 takes full ones in wParam
// and lParam.
constexpr UINT PBM_SETRANGE = WM_USER + 1;
constexpr UINT PBM_SETPOS = WM_USER + 2;
constexpr UINT PBM_DELTAPOS = WM_USER + 3;
constexpr UINT PBM_SETSTEP = WM_USER + 4;
constexpr UINT PBM_STEPIT = WM_USER + 5;
constexpr UINT PBM_SETRANGE32 = WM_USER + 6;
constexpr UINT PBM_GETRANGE = WM_USER + 7;
constexpr UINT PBM_GETPOS = WM_USER + 8;
constexpr UINT PBM_SETMARQUEE = WM_USER + 10;

// ---- Showing, placing and styles ----
constexpr int SW_HIDE = 0;  // SW_SHOWNORMAL: platform/sync/win_base.h
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

// The SWP_NO flags switch parts of the call off, so passing 0 moves, resizes and reorders the
// window. To change only the order, pass SWP_NOMOVE | SWP_NOSIZE.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;

// These four are markers for the insert-after argument, not windows. They are inline const because
// a reinterpret_cast cannot appear in a constexpr initializer.
inline HWND const HWND_TOP = nullptr;
inline HWND const HWND_BOTTOM = reinterpret_cast<HWND>(uintptr_t{1});
inline HWND const HWND_TOPMOST = reinterpret_cast<HWND>(~uintptr_t{0});
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(~uintptr_t{1});

constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
// Extended styles are a separate set of bits, read with GWL_EXSTYLE; the same bit under GWL_STYLE
// means something else.
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;

constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

// Edges are numbers that add up at corners, not flags: bottom right is 6 + 2 = 8, while WMSZ_TOP
// (3) is not left plus right.
constexpr UINT WMSZ_LEFT = 1;
constexpr UINT WMSZ_RIGHT = 2;
constexpr UINT WMSZ_TOP = 3;
constexpr UINT WMSZ_BOTTOM = 6;
constexpr UINT WMSZ_BOTTOMRIGHT = 8;

constexpr UINT WA_INACTIVE = 0;
constexpr UINT WA_ACTIVE = 1;
constexpr UINT WA_CLICKACTIVE = 2;

constexpr WPARAM ICON_SMALL = 0;
constexpr WPARAM ICON_BIG = 1;

// The system uses the low four bits of the WM_SYSCOMMAND wParam itself, and ON_WM_SYSCOMMAND
// passes them on. Compare (id & 0xFFF0) with this.
constexpr UINT SC_CLOSE = 0xF060;

// ---- Keys and mouse ----
constexpr UINT VK_LBUTTON = 0x01;
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_MENU = 0x12;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_INSERT = 0x2D;
// Key numbers are not characters: 0x2E is Delete in WM_KEYDOWN but a full stop in WM_CHAR.
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_F1 = 0x70;
constexpr UINT VK_F12 = 0x7B;
// The punctuation keys of a US keyboard, named by what they type unshifted.
constexpr UINT VK_OEM_1 = 0xBA;  // ; and :
constexpr UINT VK_OEM_PLUS = 0xBB;
constexpr UINT VK_OEM_COMMA = 0xBC;
constexpr UINT VK_OEM_MINUS = 0xBD;
constexpr UINT VK_OEM_PERIOD = 0xBE;
constexpr UINT VK_OEM_2 = 0xBF;  // / and ?
constexpr UINT VK_OEM_3 = 0xC0;  // ` and ~
constexpr UINT VK_OEM_4 = 0xDB;  // [ and {
constexpr UINT VK_OEM_5 = 0xDC;  // backslash and |
constexpr UINT VK_OEM_6 = 0xDD;  // ] and }
constexpr UINT VK_OEM_7 = 0xDE;  // ' and "

// Bits that may be combined in the wParam of a mouse message: a drag with Shift held gives 0x0005,
// so test with & and not ==.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;

// TrackMouseEvent: WM_MOUSELEAVE once the pointer leaves the window.
constexpr DWORD TME_LEAVE = 0x00000002;
// Given together with the flag of the request to withdraw, as in TME_CANCEL | TME_LEAVE.
constexpr DWORD TME_CANCEL = 0x80000000;
struct TRACKMOUSEEVENT {
  // The caller sets this to sizeof(TRACKMOUSEEVENT) before the call.
  DWORD cbSize;
  DWORD dwFlags;
  HWND hwndTrack;
  DWORD dwHoverTime;
};
using LPTRACKMOUSEEVENT = TRACKMOUSEEVENT *;
// A request is used up by the WM_MOUSELEAVE it brings, so a window asks again when the pointer
// comes back, usually from its WM_MOUSEMOVE handler.
BOOL TrackMouseEvent(LPTRACKMOUSEEVENT track);

// ---- WM_HELP ----
constexpr int HELPINFO_WINDOW = 0x0001;
struct HELPINFO {
  UINT cbSize;
  int iContextType;
  int iCtrlId;
  HANDLE hItemHandle;
  DWORD_PTR dwContextId;
  // In screen coordinates.
  POINT MousePos;
};
using LPHELPINFO = HELPINFO *;

// ---- Owner drawing ----
constexpr UINT ODT_BUTTON = 4;
constexpr UINT ODT_STATIC = 5;
constexpr UINT ODA_DRAWENTIRE = 0x0001;
constexpr UINT ODS_DISABLED = 0x0004;
constexpr UINT ODS_FOCUS = 0x0010;
// lParam of WM_DRAWITEM. hDC is valid only during the message.
struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  // A combination of ODS_ bits; a control can be disabled and focused at once.
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  DWORD_PTR itemData;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT *;

using LPCREATESTRUCT = CREATESTRUCTW *;

// BeginPaint/EndPaint inside WM_PAINT: hdc draws on the window.
struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
};
// Pair each call with EndPaint on the same window and structure. The hdc is not to be used after
// EndPaint.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT *paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT *paint);
