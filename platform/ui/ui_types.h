// Geometry types of the window layer: RECT, SIZE and POINT with the helper
// classes CRect, CSize and CPoint. Rectangles are left-top inclusive,
// right-bottom exclusive, as the window calls use them.
#pragma once

#include <cstdint>

#include "platform/msg/msg_types.h"

using DWORD_PTR = uintptr_t;
using INT_PTR = intptr_t;

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
using LPRECT = RECT *;
using LPCRECT = const RECT *;

struct SIZE {
  LONG cx;
  LONG cy;
};

using LPPOINT = POINT *;

constexpr WPARAM MAKEWPARAM(uint32_t low, uint32_t high) {
  return static_cast<WPARAM>((low & 0xFFFF) | ((high & 0xFFFF) << 16));
}
constexpr LPARAM MAKELPARAM(uint32_t low, uint32_t high) {
  return static_cast<LPARAM>(static_cast<int32_t>((low & 0xFFFF) | ((high & 0xFFFF) << 16)));
}
constexpr int32_t GET_X_LPARAM(LPARAM value) {
  return static_cast<int16_t>(value & 0xFFFF);
}
constexpr int32_t GET_Y_LPARAM(LPARAM value) {
  return static_cast<int16_t>((value >> 16) & 0xFFFF);
}

// number * numerator / denominator in 64 bits, rounded half away from zero;
// -1 when denominator is 0.
int32_t MulDiv(int32_t number, int32_t numerator, int32_t denominator);

class CSize : public SIZE {
 public:
  constexpr CSize() : SIZE{0, 0} {}
  constexpr CSize(LONG x, LONG y) : SIZE{x, y} {}
  constexpr CSize(const SIZE &size) : SIZE(size) {}
  bool operator==(const CSize &other) const { return cx == other.cx && cy == other.cy; }
};

class CPoint : public POINT {
 public:
  constexpr CPoint() : POINT{0, 0} {}
  constexpr CPoint(LONG px, LONG py) : POINT{px, py} {}
  constexpr CPoint(const POINT &point) : POINT(point) {}
  // The x in the low and the y in the high signed 16 bits.
  explicit CPoint(LPARAM packed) : POINT{GET_X_LPARAM(packed), GET_Y_LPARAM(packed)} {}
  void Offset(LONG dx, LONG dy) {
    x += dx;
    y += dy;
  }
  bool operator==(const CPoint &other) const { return x == other.x && y == other.y; }
  CPoint operator+(const CSize &size) const { return CPoint(x + size.cx, y + size.cy); }
  CPoint operator-(const CSize &size) const { return CPoint(x - size.cx, y - size.cy); }
};

class CRect : public RECT {
 public:
  constexpr CRect() : RECT{0, 0, 0, 0} {}
  constexpr CRect(LONG l, LONG t, LONG r, LONG b) : RECT{l, t, r, b} {}
  constexpr CRect(const RECT &rect) : RECT(rect) {}
  CRect(POINT topLeft, SIZE size) : RECT{topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy} {}

  LONG Width() const { return right - left; }
  LONG Height() const { return bottom - top; }
  CSize Size() const { return CSize(Width(), Height()); }
  CPoint TopLeft() const { return CPoint(left, top); }
  CPoint BottomRight() const { return CPoint(right, bottom); }
  CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
  bool IsRectEmpty() const { return right <= left || bottom <= top; }
  bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  bool PtInRect(POINT point) const {
    return point.x >= left && point.x < right && point.y >= top && point.y < bottom;
  }
  void SetRect(LONG l, LONG t, LONG r, LONG b) { *this = CRect(l, t, r, b); }
  void SetRectEmpty() { *this = CRect(); }
  void OffsetRect(LONG dx, LONG dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
  }
  void OffsetRect(POINT delta) { OffsetRect(delta.x, delta.y); }
  void MoveToX(LONG x) {
    right = x + Width();
    left = x;
  }
  void MoveToY(LONG y) {
    bottom = y + Height();
    top = y;
  }
  void MoveToXY(LONG x, LONG y) {
    MoveToX(x);
    MoveToY(y);
  }
  void InflateRect(LONG dx, LONG dy) {
    left -= dx;
    right += dx;
    top -= dy;
    bottom += dy;
  }
  void DeflateRect(LONG dx, LONG dy) { InflateRect(-dx, -dy); }
  // Empty (all zero) when they do not overlap; false then.
  bool IntersectRect(LPCRECT a, LPCRECT b);
  // The smallest rectangle holding both; an empty one counts as absent.
  bool UnionRect(LPCRECT a, LPCRECT b);

  bool operator==(const CRect &other) const {
    return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
  }
  operator LPRECT() { return this; }
  operator LPCRECT() const { return this; }
};

// Drawing and resource handles. Each is an opaque number of the window layer;
// the layer that hands one out says what it stands for.
struct HDC__;
using HDC = HDC__ *;
struct HFONT__;
using HFONT = HFONT__ *;
struct HICON__;
using HICON = HICON__ *;
struct HMENU__;
using HMENU = HMENU__ *;
struct HBRUSH__;
using HBRUSH = HBRUSH__ *;
struct HBITMAP__;
using HBITMAP = HBITMAP__ *;
struct HGDIOBJ__;
using HGDIOBJ = HGDIOBJ__ *;
using HACCEL = void *;
