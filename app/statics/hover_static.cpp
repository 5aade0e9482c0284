/*
 * Paints a label whose bubble and arrow depend on its style and on whether the mouse is over it.
 * The first mouse move sets hovering_ and asks for a leave message, which clears it again; both
 * repaint through DrawItem. A click counts only while hovering_ is set and goes to the virtual
 * OnClicked, where SettingHoverStatic posts its code to the top-level window.
 */
#include "app/statics/hover_static.h"

namespace {

constexpr COLORREF kAttentionBubble = RGB(255, 216, 0);
constexpr COLORREF kAlertBubble = RGB(221, 0, 0);
constexpr COLORREF kPlainBubble = RGB(221, 221, 221);

COLORREF BubbleColor(int32_t style) {
  switch (style) {
    case kHoverStyleAttention: return kAttentionBubble;
    case kHoverStyleAlert: return kAlertBubble;
    default: return kPlainBubble;
  }
}

// A rounded left end under the arrow and a square body up to 10 pixels
// short of the right edge.
void DrawBubble(CDC *dc, const CRect &r, COLORREF color) {
  CRgn end;
  CRgn body;
  CRgn bubble;
  end.CreateRoundRectRgn(r.left, r.top, r.left + 50, r.bottom + 1, 10, 10);
  // The body starts 20 pixels in and so covers the rounded right end of the 50-pixel piece. In a
  // label 200 wide, the pieces span 0 to 50 and 20 to 190.
  body.CreateRectRgn(r.left + 20, r.top, r.right - 10, r.bottom);
  // CombineRgn needs an existing region as its target, so an empty one is made first.
  bubble.CreateRectRgn(0, 0, 0, 0);
  bubble.CombineRgn(&end, &body, RGN_OR);
  CBrush fill(color);
  dc->FillRgn(&bubble, &fill);
}

// A circle at the left end with a triangle pointing right inside it.
void DrawArrow(CDC *dc, const CRect &r) {
  CRect circle(r.left + 3, r.top + 3, r.left + r.Height() - 2, r.bottom - 2);
  CBrush circleFill(GetSysColor(COLOR_APPWORKSPACE));
  CBrush *oldBrush = dc->SelectObject(&circleFill);
  dc->Ellipse(&circle);
  CBrush arrowFill(GetSysColor(COLOR_WINDOW));
  CPen noOutline(PS_NULL, 0, 0);
  dc->SelectObject(&arrowFill);
  CPen *oldPen = dc->SelectObject(&noOutline);
  POINT arrow[] = {
      {r.left + 6, r.top + 5}, {r.left + 6, r.bottom - 6}, {circle.right - 3, circle.CenterPoint().y}};
  dc->Polygon(arrow, 3);
  // The old pen and brush go back before the local ones are destroyed, since a GDI object must not
  // be deleted while selected.
  dc->SelectObject(oldPen);
  dc->SelectObject(oldBrush);
}

}  // namespace

BEGIN_MESSAGE_MAP(HoverStatic, CStatic)
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

BOOL HoverStatic::Create(LPCWSTR text, DWORD style, const RECT &rect, CWnd *parent, UINT id) {
  // The type bits are a number, not flags, so the old type is cleared first: SS_RIGHT (2) combined
  // with SS_OWNERDRAW (13) would give 15, another type.
  return CStatic::Create(text, (style & ~SS_TYPEMASK) | SS_OWNERDRAW | SS_NOTIFY, rect, parent, id);
}

void HoverStatic::SetHoverStyle(int32_t style) {
  style_ = style;
  if (m_hWnd) Invalidate();
}

void HoverStatic::DrawItem(LPDRAWITEMSTRUCT draw) {
  CDC *dc = CDC::FromHandle(draw->hDC);
  CRect r(draw->rcItem);
  CString text;
  GetWindowText(text);
  if (style_ != kHoverStylePlain || hovering_) {
    DrawBubble(dc, r, BubbleColor(style_));
    DrawArrow(dc, r);
  }
  int oldMode = dc->SetBkMode(TRANSPARENT);
  dc->DrawText(text, &r, DT_RIGHT);
  dc->SetBkMode(oldMode);
}

void HoverStatic::OnClicked(UINT, int, int) {}

void HoverStatic::OnMouseMove(UINT, CPoint) {
  if (hovering_) return;
  hovering_ = true;
  Invalidate();
  // A leave request is used up by one WM_MOUSELEAVE, so each new entry asks again.
  TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
  TrackMouseEvent(&track);
}

void HoverStatic::OnMouseLeave() {
  hovering_ = false;
  if (CWnd *parent = GetParent()) {
    CRect area;
    GetWindowRect(&area);
    parent->ScreenToClient(&area);
    // DrawItem paints no background of its own, so the parent is asked to repaint the area where
    // the bubble was.
    parent->InvalidateRect(&area);
  }
  Invalidate();
}

void HoverStatic::OnLButtonDown(UINT flags, CPoint point) {
  if (hovering_) OnClicked(flags, point.x, point.y);
}

void SettingHoverStatic::OnClicked(UINT, int, int) {
  if (code_ == 0) return;
  if (CWnd *top = GetTopLevelParent()) top->PostMessage(WM_WD_FOCUS_SETTING, code_, 0);
}
