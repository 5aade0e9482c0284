// CCmdTarget and CWnd: message maps, routing and the window calls.
#include "platform/ui/ui_wnd.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_dialog_units.h"
#include "platform/ui/ui_gdi.h"
#include "platform/ui/ui_host.h"
#include "platform/ui/ui_lifetime.h"

// ---- CCmdTarget ----

const AFX_MSGMAP *CCmdTarget::GetThisMessageMap() {
  // The entry with a null handler ends the search through a map, and the null base ends the walk
  // through the chain. Every map needs such a last entry.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
  static const AFX_MSGMAP map = {nullptr, entries};
  return &map;
}

const AFX_MSGMAP *CCmdTarget::GetMessageMap() const {
  return GetThisMessageMap();
}

namespace {

// The code and id count only for commands and notifications; other messages match on their number
// alone. WM_COMMAND compares low words, so id 0x10005 matches an entry for 5, while WM_NOTIFY
// compares whole ids. Reflected messages skip the id, since the control itself handles them.
bool EntryMatches(const AFX_MSGMAP_ENTRY &entry, UINT message, UINT code, UINT id) {
  // A registered message gets its number at run time, so the entry points at the variable holding
  // it. The test for 0 keeps WM_NULL from matching a variable not filled yet.
  if (entry.nMessage == kAfxRegisteredMessageEntry) return message != 0 && *entry.pRegisteredMessage == message;
  if (entry.nMessage != message) return false;
  switch (message) {
    case WM_COMMAND:
      return entry.nCode == code && LOWORD(id) >= LOWORD(entry.nID) && LOWORD(id) <= LOWORD(entry.nLastID);
    case WM_NOTIFY:
      return entry.nCode == code && id >= entry.nID && id <= entry.nLastID;
    case WM_REFLECT_BASE + WM_COMMAND:
    case WM_REFLECT_BASE + WM_NOTIFY:
      return entry.nCode == code;
  }
  return true;
}

}  // namespace

// Goes from the most derived class's map to its bases and takes the first match, so a derived
// entry hides a base entry for the same message. Within one map the earlier entry wins.
const AFX_MSGMAP_ENTRY *CCmdTarget::FindMessageEntry(UINT message, UINT code, UINT id) const {
  for (const AFX_MSGMAP *map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY *entry = map->lpEntries; entry->handler; ++entry) {
      if (EntryMatches(*entry, message, code, id)) return entry;
    }
  }
  return nullptr;
}

// TRUE means that a handler was found and run, not that it succeeded; its result is dropped. The
// handler gets the whole id separately, because MAKEWPARAM keeps only the low 16 bits.
BOOL CCmdTarget::OnCmdMsg(UINT id, int code, void *extra, void *) {
  const AFX_MSGMAP_ENTRY *entry = FindMessageEntry(WM_COMMAND, static_cast<UINT>(code), id);
  if (!entry) return FALSE;
  LRESULT result = 0;
  entry->handler(this, {WM_COMMAND, MAKEWPARAM(id, static_cast<UINT>(code)), reinterpret_cast<LPARAM>(extra), id,
                        &result});
  return TRUE;
}

// ---- CCmdUI ----

void CCmdUI::Enable(BOOL on) {
  // Recorded even without a control to enable, so the caller can tell that a handler decided the
  // state.
  m_bEnableChanged = TRUE;
  if (m_pOther) m_pOther->EnableWindow(on);
}

void CCmdUI::SetCheck(int check) {
  if (m_pOther) m_pOther->SendMessage(BM_SETCHECK, static_cast<WPARAM>(check));
}

void CCmdUI::SetText(LPCWSTR text) {
  if (m_pOther) m_pOther->SetWindowText(text);
}

// Sends this object through the command route as the extra argument; it reaches the update handler
// as lParam. FALSE means that the target is null or has no update handler for the id.
BOOL CCmdUI::DoUpdate(CCmdTarget *target) {
  return target && target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
}

// ---- CWnd: identity and lifetime ----

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::CWnd() = default;

// The derived parts are already gone here, so messages sent while the window is destroyed reach
// CWnd's own virtual functions. A class that needs its overrides called must destroy the window
// earlier.
CWnd::~CWnd() {
  // The object may still be waiting for its PostNcDestroy from an earlier destruction.
  ui::ForgetPostNcDestroy(this);
  if (m_hWnd && ::IsWindow(m_hWnd)) {
    ::DestroyWindow(m_hWnd);
    // Destroying the window went through Detach, which queues this object once more; a call left
    // in the queue would reach a deleted object.
    ui::ForgetPostNcDestroy(this);
  }
}

// No temporary objects are made: a handle without a record, null included, gives null.
CWnd *CWnd::FromHandle(HWND hwnd) {
  return FromHandlePermanent(hwnd);
}

CWnd *CWnd::FromHandlePermanent(HWND hwnd) {
  ui::WindowRecord *record = ui::RecordOf(hwnd);
  return record ? record->wnd : nullptr;
}

BOOL CWnd::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT &rect, CWnd *parent, UINT id,
                  void *context) {
  return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id, context);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT &rect,
                    CWnd *parent, UINT id, void *param) {
  // One object holds one window at a time; a second creation is refused and the first window
  // stays.
  if (m_hWnd) return FALSE;
  return ui::CreateLayerWindow(this, exStyle, className, windowName, style, rect, parent ? parent->m_hWnd : nullptr,
                               id, param);
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  BOOL done = ::DestroyWindow(m_hWnd);
  // PostNcDestroy may delete this object, so nothing after this line touches a member; the answer
  // was saved in a local.
  ui::RunDuePostNcDestroy();
  return done;
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
  return ui::MoveWindowToObject(hwnd, this);
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd *parent) {
  CWnd *control = parent ? parent->GetDlgItem(id) : nullptr;
  // The handle is passed by value, which matters because the move may delete the control object it
  // was read from.
  return control ? SubclassWindow(control->m_hWnd) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
  return ui::GiveWindowToLayer(this);
}

void CWnd::PreSubclassWindow() {}

void CWnd::PostNcDestroy() {}

// ---- Family ----

UINT CWnd::GetDlgCtrlID() const {
  ui::WindowRecord *record = ui::RecordOf(m_hWnd);
  return record ? record->id : 0;
}

UINT CWnd::SetDlgCtrlID(UINT id) {
  ui::WindowRecord *record = ui::RecordOf(m_hWnd);
  if (!record) return 0;
  UINT old = record->id;
  record->id = id;
  return old;
}

// Searches direct children only, and skips owned windows, which share the list but lack WS_CHILD.
// When ids repeat, the first in the list wins.
CWnd *CWnd::GetDlgItem(UINT id) const {
  ui::WindowRecord *record = ui::RecordOf(m_hWnd);
  if (!record) return nullptr;
  for (HWND child : record->children) {
    ui::WindowRecord *childRecord = ui::RecordOf(child);
    if (childRecord && (childRecord->style & WS_CHILD) && childRecord->id == id) return childRecord->wnd;
  }
  return nullptr;
}

void CWnd::GetDlgItem(UINT id, HWND *child) const {
  CWnd *control = GetDlgItem(id);
  *child = control ? control->m_hWnd : nullptr;
}

// The record keeps a child's parent and an owned window's owner in the same field, so this returns
// either, and GetOwner can rely on it.
CWnd *CWnd::GetParent() const {
  ui::WindowRecord *record = ui::RecordOf(m_hWnd);
  return record ? FromHandle(record->parent) : nullptr;
}

CWnd *CWnd::GetOwner() const {
  return GetParent();
}

CWnd *CWnd::GetTopLevelParent() const {
  ui::WindowRecord *record = ui::RecordOf(m_hWnd);
  // Climbs only through WS_CHILD windows, so an owned dialog is its own top level and its owner is
  // not reached. A child whose parent has no record ends the climb as well.
  while (record && (record->style & WS_CHILD)) {
    ui::WindowRecord *parent = ui::RecordOf(record->parent);
    if (!parent) break;
    record = parent;
  }
  return record ? record->wnd : nullptr;
}

// Siblings follow the order of the parent's children list, to which Attach appends. SetWindowPos
// restacks widgets without changing that list. Relations other than the three tested here give
// null.
CWnd *CWnd::GetWindow(UINT relation) const {
  ui::WindowRecord *record = ui::RecordOf(m_hWnd);
  if (!record) return nullptr;
  if (relation == GW_CHILD) return record->children.empty() ? nullptr : FromHandle(record->children.front());
  ui::WindowRecord *parent = ui::RecordOf(record->parent);
  if (!parent) return nullptr;
  auto &siblings = parent->children;
  auto at = std::find(siblings.begin(), siblings.end(), m_hWnd);
  if (relation == GW_HWNDNEXT && at + 1 < siblings.end()) return FromHandle(*(at + 1));
  if (relation == GW_HWNDPREV && at != siblings.begin()) return FromHandle(*(at - 1));
  return nullptr;
}

// True at any depth, not just for direct children. A window is not its own child, and the climb
// stops at the first window without WS_CHILD.
BOOL CWnd::IsChild(const CWnd *window) const {
  ui::WindowRecord *record = window ? ui::RecordOf(window->m_hWnd) : nullptr;
  while (record && (record->style & WS_CHILD)) {
    if (record->parent == m_hWnd) return TRUE;
    record = ui::RecordOf(record->parent);
  }
  return FALSE;
}

// ---- Styles ----

DWORD CWnd::GetStyle() const {
  ui::WindowRecord *record = ui::RecordOf(m_hWnd);
  if (!record) return 0;
  // The stored visible and disabled bits can be out of date, so both are taken from the live
  // state. isHidden looks at the widget's own flag: a child that is merely inside a hidden parent
  // still reports WS_VISIBLE.
  DWORD style = record->style & ~(WS_VISIBLE | WS_DISABLED);
  if (record->widget && !record->widget->isHidden()) style |= WS_VISIBLE;
  if (!IsWindowEnabled()) style |= WS_DISABLED;
  return style;
}

DWORD CWnd::GetExStyle() const {
  ui::WindowRecord *record = ui::RecordOf(m_hWnd);
  return record ? record->exStyle : 0;
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT) {
  ui::WindowRecord *record = ui::RecordOf(m_hWnd);
  if (!record) return FALSE;
  // Removal comes first, so a bit in both masks ends up set. With low bits 0x3, removing 0xF and
  // adding 0x4 leaves 0x4.
  DWORD style = (GetStyle() & ~remove) | add;
  if (style == GetStyle()) return FALSE;
  record->style = style;
  // The widget is shown, hidden, enabled or disabled only if the caller named that bit; other
  // style changes leave its state alone. SW_SHOWNA shows it without activating it.
  if ((remove | add) & WS_VISIBLE) ShowWindow(style & WS_VISIBLE ? SW_SHOWNA : SW_HIDE);
  if ((remove | add) & WS_DISABLED) EnableWindow(!(style & WS_DISABLED));
  // The class sees the new style (BM_SETSTYLE refreshes a button's kind).
  if (record->windowClass->defaultProc) {
    LRESULT ignored;
    record->windowClass->defaultProc(*record, BM_SETSTYLE, record->style, TRUE, &ignored);
  }
  return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT) {
  ui::WindowRecord *record = ui::RecordOf(m_hWnd);
  if (!record) return FALSE;
  DWORD exStyle = (record->exStyle & ~remove) | add;
  if (exStyle == record->exStyle) return FALSE;
  // The bits are kept in the record, where GetExStyle and IsOwnedDialog read them.
  record->exStyle = exStyle;
  return TRUE;
}

// ---- Text ----

void CWnd::SetWindowText(LPCWSTR text) {
  // Null text is sent as an empty string, so it clears the text.
  SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u""));
}

int CWnd::GetWindowText(LPWSTR buffer, int size) const {
  return static_cast<int>(SendMessage(WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

void CWnd::GetWindowText(CString &text) const {
  int length = GetWindowTextLength();
  // The length leaves out the terminator, the buffer size counts it: "abc" has length 3 and is
  // fetched with size 4. ReleaseBuffer then sets the string's length from the terminator, in case
  // less text was copied.
  GetWindowText(text.GetBufferSetLength(length), length + 1);
  text.ReleaseBuffer();
}

int CWnd::GetWindowTextLength() const {
  return static_cast<int>(SendMessage(WM_GETTEXTLENGTH));
}

void CWnd::SetDlgItemText(UINT id, LPCWSTR text) {
  if (CWnd *control = GetDlgItem(id)) control->SetWindowText(text);
}

int CWnd::GetDlgItemText(UINT id, CString &text) const {
  CWnd *control = GetDlgItem(id);
  if (!control) {
    // A missing control empties the string, so the caller does not go on with its old contents.
    text.Empty();
    return 0;
  }
  control->GetWindowText(text);
  return text.GetLength();
}

void CWnd::SetDlgItemInt(UINT id, UINT value, BOOL isSigned) {
  CString text;
  // The same bits read two ways: 4294967295 is written as -1 when signed and as 4294967295
  // otherwise.
  if (isSigned) {
    text.Format(u"%d", static_cast<int>(value));
  } else {
    text.Format(u"%u", value);
  }
  SetDlgItemText(id, text);
}

// The whole text, less surrounding spaces, must be a number: " 42 " gives 42, "12a" fails. Failure
// returns 0, so only translated tells it from a real 0. A signed -5 comes back as 4294967291 and
// has to be cast to int.
UINT CWnd::GetDlgItemInt(UINT id, BOOL *translated, BOOL isSigned) const {
  CString text;
  GetDlgItemText(id, text);
  std::string utf8 = text.Trim().ToUtf8();
  char *end = nullptr;
  long long value = utf8.empty() ? 0 : strtoll(utf8.c_str(), &end, 10);
  // The range is checked in 64 bits before the cast. A number too long for strtoll comes back as
  // its limit, which lies outside both ranges and so fails too.
  bool ok = !utf8.empty() && end && !*end && (isSigned ? value >= INT32_MIN && value <= INT32_MAX : value >= 0 && value <= UINT32_MAX);
  if (translated) *translated = ok ? TRUE : FALSE;
  return ok ? static_cast<UINT>(value) : 0;
}

void CWnd::CheckDlgButton(UINT id, UINT check) {
  SendDlgItemMessage(id, BM_SETCHECK, check);
}

// A missing control gives 0, the same as BST_UNCHECKED.
UINT CWnd::IsDlgButtonChecked(UINT id) const {
  return static_cast<UINT>(SendDlgItemMessage(id, BM_GETCHECK));
}

void CWnd::CheckRadioButton(UINT firstId, UINT lastId, UINT checkId) {
  // Sets every id in the range, both ends included: with 10 to 12 and 11 chosen, 10 and 12 are
  // cleared. Ids without a control are passed over, and a choice outside the range clears them
  // all.
  for (UINT id = firstId; id <= lastId; ++id) SendDlgItemMessage(id, BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED);
}

LRESULT CWnd::SendDlgItemMessage(UINT id, UINT message, WPARAM wParam, LPARAM lParam) const {
  CWnd *control = GetDlgItem(id);
  return control ? control->SendMessage(message, wParam, lParam) : 0;
}

// ---- State ----

BOOL CWnd::EnableWindow(BOOL enable) {
  return ::EnableWindow(m_hWnd, enable);
}

BOOL CWnd::IsWindowEnabled() const {
  return ::IsWindowEnabled(m_hWnd);
}

BOOL CWnd::ShowWindow(int command) {
  return ::ShowWindow(m_hWnd, command);
}

BOOL CWnd::IsWindowVisible() const {
  return ::IsWindowVisible(m_hWnd);
}

// ---- Geometry ----

void CWnd::GetClientRect(LPRECT rect) const {
  ::GetClientRect(m_hWnd, rect);
}

void CWnd::GetWindowRect(LPRECT rect) const {
  ::GetWindowRect(m_hWnd, rect);
}

void CWnd::GetWindowRectIn(const CWnd *other, LPRECT rect) const {
  QWidget *frame = ui::FrameWidgetOf(m_hWnd);
  QWidget *client = other ? ui::WidgetOf(other->m_hWnd) : nullptr;
  // A child of the other window is placed by its parents' offsets alone,
  // without the round trip through the screen.
  if (frame && client && !frame->isWindow() && client->isAncestorOf(frame)) {
    // A 100 by 30 control at (5, 7) in a group at (10, 20) of the other window gives left 15, top
    // 27, right 115, bottom 57.
    const QPoint topLeft = frame->mapTo(client, QPoint(0, 0));
    *rect = RECT{topLeft.x(), topLeft.y(), topLeft.x() + frame->width(), topLeft.y() + frame->height()};
    return;
  }
  GetWindowRect(rect);
  // With no other window the rectangle stays in screen coordinates.
  if (other) other->ScreenToClient(rect);
}

void CWnd::ScreenToClient(LPPOINT point) const {
  QWidget *widget = ui::WidgetOf(m_hWnd);
  // Without a widget the point is left as it was, not zeroed.
  if (!widget) return;
  QPoint local = widget->mapFromGlobal(QPoint(point->x, point->y));
  *point = POINT{local.x(), local.y()};
}

void CWnd::ScreenToClient(LPRECT rect) const {
  // A RECT is four values in the order left, top, right, bottom, so each pair can be read as a
  // POINT. The two corners are converted one after the other.
  ScreenToClient(reinterpret_cast<LPPOINT>(&rect->left));
  ScreenToClient(reinterpret_cast<LPPOINT>(&rect->right));
}

void CWnd::ClientToScreen(LPPOINT point) const {
  QWidget *widget = ui::WidgetOf(m_hWnd);
  if (!widget) return;
  QPoint global = widget->mapToGlobal(QPoint(point->x, point->y));
  *point = POINT{global.x(), global.y()};
}

void CWnd::ClientToScreen(LPRECT rect) const {
  ClientToScreen(reinterpret_cast<LPPOINT>(&rect->left));
  ClientToScreen(reinterpret_cast<LPPOINT>(&rect->right));
}

BOOL CWnd::SetWindowPos(const CWnd *insertAfter, int x, int y, int cx, int cy, UINT flags) {
  QWidget *widget = ui::FrameWidgetOf(m_hWnd);
  if (!widget) return FALSE;
  // For a top-level window the size compared includes its frame; a child has none.
  QRect geometry = widget->isWindow() ? widget->frameGeometry() : widget->geometry();
  QPoint position(x, y);
  QSize size(cx, cy);
  // Decided before the move, against the size at entry, so a call that repeats the present size
  // does not resize.
  bool resizes = !(flags & SWP_NOSIZE) && size != geometry.size();
  if (!(flags & SWP_NOMOVE)) ui::SetWindowGeometry(m_hWnd, &position, nullptr);
  if (resizes) ui::SetWindowGeometry(m_hWnd, nullptr, &size);
  if (!(flags & SWP_NOZORDER)) {
    // HWND_TOP is the null handle, so a null pointer and an object without a window both mean the
    // top.
    if (insertAfter == nullptr || insertAfter->m_hWnd == HWND_TOP) {
      BringWindowToTop();
    } else if (insertAfter->m_hWnd == HWND_BOTTOM) {
      widget->lower();
    } else if (QWidget *after = ui::WidgetOf(insertAfter->m_hWnd)) {
      widget->stackUnder(after);
    }
  }
  if (flags & SWP_SHOWWINDOW) ShowWindow(SW_SHOWNA);
  // Comes after the show, so a call with both flags leaves the window hidden.
  if (flags & SWP_HIDEWINDOW) ShowWindow(SW_HIDE);
  return TRUE;
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
  ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}

void CWnd::MoveWindow(LPCRECT rect, BOOL repaint) {
  // The other overload takes a size, not a corner: {10, 20, 110, 70} becomes position 10, 20 and
  // size 100 by 50.
  MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}

// Centres over the given owner, else over the parent, else on the free area of the screen, with
// 1024 by 768 when no screen is known.
void CWnd::CenterWindow(CWnd *alternateOwner) {
  QWidget *widget = ui::FrameWidgetOf(m_hWnd);
  if (!widget) return;
  CWnd *owner = alternateOwner ? alternateOwner : GetParent();
  QWidget *ownerWidget = owner ? ui::FrameWidgetOf(owner->m_hWnd) : nullptr;
  QRect area = ownerWidget ? ownerWidget->frameGeometry()
                           : (widget->screen() ? widget->screen()->availableGeometry() : QRect(0, 0, 1024, 768));
  // A child is positioned in its parent's coordinates, so the area must start at the client's
  // origin and not at the owner's place on the screen.
  if (ownerWidget && !widget->isWindow()) area = ui::WidgetOf(owner->m_hWnd)->rect();  // its client area
  QRect frame = widget->isWindow() ? widget->frameGeometry() : widget->geometry();
  // QRect's centre lies half a pixel low for even sizes, which the + 1 makes up for. In a 1024 by
  // 768 area the centre is (511, 383), so a 200 by 100 window goes to 412, 334, with equal
  // margins.
  widget->move(area.center().x() - frame.width() / 2 + 1, area.center().y() - frame.height() / 2 + 1);
}

void CWnd::MapDialogRect(LPRECT rect) const {
  *rect = ui::DialogRectToPixels(*rect);
}

// ---- Fonts and icons ----

void CWnd::SetFont(CFont *font, BOOL redraw) {
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? static_cast<HFONT>(*font) : nullptr), redraw);
}

CFont *CWnd::GetFont() const {
  HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
  // A window that reports no font is treated as using the default one, so FromHandle is not asked
  // about a null handle.
  return CFont::FromHandle(font ? font : DefaultGuiFont());
}

HICON CWnd::SetIcon(HICON icon, BOOL big) {
  return reinterpret_cast<HICON>(SendMessage(WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}

HICON CWnd::GetIcon(BOOL big) const {
  return reinterpret_cast<HICON>(SendMessage(WM_GETICON, big ? ICON_BIG : ICON_SMALL));
}

// ---- Focus and activation ----

CWnd *CWnd::SetFocus() {
  // The previous focus window is returned as an object, or null if it has no record here.
  return FromHandle(::SetFocus(m_hWnd));
}

CWnd *CWnd::GetFocus() {
  return FromHandle(::GetFocus());
}

BOOL CWnd::SetForegroundWindow() {
  return ::SetForegroundWindow(m_hWnd);
}

void CWnd::BringWindowToTop() {
  QWidget *widget = ui::WidgetOf(m_hWnd);
  // A child is raised within its parent on any platform; a top-level window is left alone on Qt's
  // offscreen platform.
  if (widget && (!widget->isWindow() || QGuiApplication::platformName() != QLatin1String("offscreen"))) widget->raise();
}

CWnd *CWnd::GetForegroundWindow() {
  return FromHandle(::GetForegroundWindow());
}

CWnd *CWnd::GetActiveWindow() {
  return GetForegroundWindow();
}

CWnd *CWnd::SetActiveWindow() {
  // Read before the switch; afterwards the foreground window may already be this one.
  CWnd *previous = GetForegroundWindow();
  SetForegroundWindow();
  return previous;
}

// ---- Painting ----

void CWnd::Invalidate(BOOL erase) {
  // A null rectangle stands for the whole client area.
  InvalidateRect(nullptr, erase);
}

void CWnd::InvalidateRect(LPCRECT rect, BOOL erase) {
  ::InvalidateRect(m_hWnd, rect, erase);
}

void CWnd::UpdateWindow() {
  // repaint paints before it returns, whereas Qt's update would wait for the event loop.
  if (QWidget *widget = ui::WidgetOf(m_hWnd)) widget->repaint();
}

void CWnd::SetRedraw(BOOL redraw) {
  SendMessage(WM_SETREDRAW, redraw);
}

// ---- Timers ----

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
  return ::SetTimer(m_hWnd, id, elapseMs, proc);
}

BOOL CWnd::KillTimer(UINT_PTR id) {
  return ::KillTimer(m_hWnd, id);
}

// ---- Messages ----

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return SendMessageW(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return PostMessageW(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PreTranslateMessage(MSG *) {
  // FALSE lets the message go on to normal dispatch; an override returns TRUE when it has used the
  // message up.
  return FALSE;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // Default processing runs here only when nothing handled the message. A handler that wants it as
  // well has to call Default() itself.
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

// Takes the message from the innermost frame for this window, as WindowProcedure received it, so
// changes a handler made to its own arguments are not passed on. Outside message handling it does
// nothing and returns 0.
LRESULT CWnd::Default() {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  if (!ui::CurrentMessage(m_hWnd, &message, &wParam, &lParam)) return 0;
  return DefWindowProc(message, wParam, lParam);
}

const MSG *CWnd::GetCurrentMessage() {
  thread_local MSG current;
  ui::MessageFrame *frame = ui::CurrentFrame();
  if (!frame) return nullptr;
  // A copy per thread that the next call overwrites, so the pointer must not be kept. Time and
  // cursor position are not recorded and stay zero.
  current = MSG{frame->hwnd, frame->message, frame->wParam, frame->lParam, 0, {0, 0}, 0};
  return &current;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result) {
  // Commands and notifications go through their own virtual functions, because their map entries
  // also match on code and id, which the general search below passes as 0.
  if (message == WM_COMMAND) {
    if (!OnCommand(wParam, lParam)) return FALSE;
    *result = 0;
    return TRUE;
  }
  if (message == WM_NOTIFY) {
    LRESULT answer = 0;
    if (!OnNotify(wParam, lParam, &answer)) return FALSE;
    *result = answer;
    return TRUE;
  }
  const AFX_MSGMAP_ENTRY *entry = FindMessageEntry(message, 0, 0);
  if (!entry) return FALSE;
  // A handler without a return value leaves this at 0, which becomes the message's answer.
  LRESULT answer = 0;
  entry->handler(this, {message, wParam, lParam, 0, &answer});
  *result = answer;
  return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT id = LOWORD(wParam);
  UINT code = HIWORD(wParam);
  HWND control = reinterpret_cast<HWND>(lParam);
  if (control) {
    // The control that sent the command gets it first; if it handles it, this window's own map is
    // not consulted.
    if (ReflectChildNotify(control, WM_COMMAND, wParam, lParam, nullptr)) return TRUE;
    // wParam holds only the low 16 bits of the sender's id: handlers get it whole.
    if (CWnd *sender = FromHandlePermanent(control); sender && LOWORD(sender->GetDlgCtrlID()) == id) {
      // For a control with id 0x12345, wParam carries 0x2345. The low words agree, so the whole id
      // is restored.
      id = static_cast<UINT>(sender->GetDlgCtrlID());
    }
  } else if (code == 1) {
    code = CN_COMMAND;  // from an accelerator
  }
  return OnCmdMsg(id, static_cast<int>(code), nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT *result) {
  auto *header = reinterpret_cast<NMHDR *>(lParam);
  if (!header) return FALSE;
  // The reflected call passes idFrom in place of the wParam received. As with commands, the
  // sender's own handler comes first and ends the routing.
  if (header->hwndFrom && ReflectChildNotify(header->hwndFrom, WM_NOTIFY, header->idFrom, lParam, result)) return TRUE;
  const AFX_MSGMAP_ENTRY *entry = FindMessageEntry(WM_NOTIFY, header->code, static_cast<UINT>(header->idFrom));
  if (!entry) return FALSE;
  entry->handler(this, {WM_NOTIFY, header->idFrom, lParam, static_cast<UINT>(header->idFrom), result});
  return TRUE;
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result) {
  UINT code;
  if (message == WM_COMMAND) {
    code = HIWORD(wParam);
  } else if (message == WM_NOTIFY) {
    code = reinterpret_cast<NMHDR *>(lParam)->code;
  } else {
    return FALSE;
  }
  // The offset keeps a control's handlers for its own notifications apart from those for its
  // children's. The id is 0 because EntryMatches ignores it for these messages.
  const AFX_MSGMAP_ENTRY *entry = FindMessageEntry(WM_REFLECT_BASE + message, code, 0);
  if (!entry) return FALSE;
  entry->handler(this, {WM_REFLECT_BASE + message, wParam, lParam, GetDlgCtrlID(), result});
  return TRUE;
}

BOOL CWnd::ReflectChildNotify(HWND child, UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result) {
  CWnd *control = FromHandlePermanent(child);
  if (!control) return FALSE;
  LRESULT ignored = 0;
  // OnCommand passes no place for a result, so a local stands in and handlers can write through
  // the pointer unconditionally.
  return control->OnChildNotify(message, wParam, lParam, result ? result : &ignored);
}

// ---- Data exchange ----

BOOL CWnd::UpdateData(BOOL saveAndValidate) {
  CDataExchange dx(this, saveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (const CDataExchange *) {
    // The thrown pointer only signals that the exchange stopped, so it is not deleted. Values
    // transferred before the failure stay transferred.
    return FALSE;
  }
  return TRUE;
}

void CWnd::DoDataExchange(CDataExchange *) {}

// ---- Default handlers ----

int CWnd::OnCreate(LPCREATESTRUCT) {
  // An override that calls this base version gets the default processing of the message being
  // handled; the arguments it passes are ignored. The same holds for the handlers below.
  return static_cast<int>(Default());
}
void CWnd::OnDestroy() {
  Default();
}
void CWnd::OnNcDestroy() {
  // The handle and record are still valid here: Detach runs after WindowProc has returned from
  // this message.
  Default();
}
void CWnd::OnClose() {
  Default();
}
void CWnd::OnPaint() {
  Default();
}
void CWnd::OnTimer(UINT_PTR) {
  Default();
}
void CWnd::OnSize(UINT, int, int) {
  Default();
}
void CWnd::OnSizing(UINT, LPRECT) {
  Default();
}
void CWnd::OnChar(UINT, UINT, UINT) {
  Default();
}
void CWnd::OnKeyDown(UINT, UINT, UINT) {
  Default();
}
void CWnd::OnLButtonDown(UINT, CPoint) {
  // A point adjusted by an override has no effect on the default processing, which reads the
  // position from the message's own lParam.
  Default();
}
void CWnd::OnLButtonUp(UINT, CPoint) {
  Default();
}
void CWnd::OnLButtonDblClk(UINT, CPoint) {
  Default();
}
void CWnd::OnMouseMove(UINT, CPoint) {
  Default();
}
void CWnd::OnMouseLeave() {
  Default();
}
void CWnd::OnContextMenu(CWnd *, CPoint) {
  Default();
}
BOOL CWnd::OnHelpInfo(LPHELPINFO) {
  // The default's answer is passed back, since the sender of this message looks at the result.
  return static_cast<BOOL>(Default());
}
void CWnd::OnActivate(UINT, CWnd *, BOOL) {
  Default();
}
void CWnd::OnSysCommand(UINT, LPARAM) {
  Default();
}
void CWnd::OnSetFocus(CWnd *) {
  Default();
}
void CWnd::OnKillFocus(CWnd *) {
  Default();
}
void CWnd::OnShowWindow(BOOL, UINT) {
  Default();
}
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT) {
  Default();
}
