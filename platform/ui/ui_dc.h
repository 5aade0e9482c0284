// Drawing: CDC over the painter of a WM_PAINT, a WM_DRAWITEM or a custom-draw
// notification; CPaintDC for WM_PAINT; brushes, pens and regions as handles;
// system colours and metrics; DrawText measured through the layer's text
// metrics (ui_text_metrics.h), so that DT_CALCRECT gives exact sizes under
// the fake metrics of tests.
//
// A device context's text colour, background colour and mode and its
// selected font live with the HDC: every CDC over the same HDC sees them.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/ui/ui_gdi.h"
#include "platform/ui/ui_string.h"
#include "platform/ui/ui_text_metrics.h"
#include "platform/ui/ui_types.h"
#include "platform/ui/ui_wnd.h"

struct HRGN__;
using HRGN = HRGN__ *;
using COLORREF = DWORD;
constexpr COLORREF RGB(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr uint8_t GetRValue(COLORREF c) {
  return static_cast<uint8_t>(c & 0xFF);
}
constexpr uint8_t GetGValue(COLORREF c) {
  return static_cast<uint8_t>((c >> 8) & 0xFF);
}
constexpr uint8_t GetBValue(COLORREF c) {
  return static_cast<uint8_t>((c >> 16) & 0xFF);
}
constexpr COLORREF CLR_NONE = 0xFFFFFFFF;
constexpr COLORREF CLR_DEFAULT = 0xFF000000;

// ---- System colours and metrics ----
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_INFOTEXT = 23;
constexpr int COLOR_INFOBK = 24;
constexpr int COLOR_3DFACE = COLOR_BTNFACE;
// From the Fusion palette the layer uses.
COLORREF GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;
// Fixed values, the same on every machine (the screen's size excepted).
int GetSystemMetrics(int index);

// ---- DrawText ----
constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_EXPANDTABS = 0x0040;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;
constexpr UINT DT_INTERNAL = 0x1000;
constexpr UINT DT_EDITCONTROL = 0x2000;
constexpr UINT DT_END_ELLIPSIS = 0x8000;

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Pens.
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_NULL = 5;

// Region combination and results.
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_DIFF = 4;
constexpr int ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;

// DrawIconEx.
constexpr UINT DI_NORMAL = 0x0003;

namespace ui {
// The lines DrawText draws for text in font: broken at '\n' and, with
// width >= 0, at blanks so that each fits width (a longer word stands alone).
std::vector<std::u16string_view> BreakTextLines(const FontSpec &font, std::u16string_view text,
                                                int32_t width);
// The text with '&' mnemonic markers removed ("&&" stands for '&').
std::u16string StripMnemonics(std::u16string_view text);
// The text with every '&' doubled, so that a menu item or a button whose
// title it is shows it as it is, with no mnemonic.
std::u16string EscapeMnemonics(std::u16string_view text);
}  // namespace ui

class CBrush : public CGdiObject {
 public:
  CBrush() = default;
  explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
  operator HBRUSH() const { return reinterpret_cast<HBRUSH>(m_hObject); }
  BOOL CreateSolidBrush(COLORREF color);
  BOOL CreateSysColorBrush(int index);
  static CBrush *FromHandle(HBRUSH brush);
};

class CPen : public CGdiObject {
 public:
  CPen() = default;
  CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
  BOOL CreatePen(int style, int width, COLORREF color);
};

// Regions: rectangles, round rectangles, ellipses and polygons, combined.
class CRgn : public CGdiObject {
 public:
  operator HRGN() const { return reinterpret_cast<HRGN>(m_hObject); }
  BOOL CreateRectRgn(int left, int top, int right, int bottom);
  BOOL CreateRectRgnIndirect(LPCRECT rect);
  BOOL CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
  BOOL CreateEllipticRgn(int left, int top, int right, int bottom);
  BOOL CreatePolygonRgn(const POINT *points, int count, int fillMode);
  // This = a combined with b; the region kind, ERROR on failure.
  int CombineRgn(const CRgn *a, const CRgn *b, int mode);
  BOOL PtInRegion(POINT point) const;
  int GetRgnBox(LPRECT rect) const;
};

class CDC {
 public:
  CDC() = default;
  virtual ~CDC() = default;
  CDC(const CDC &) = delete;
  CDC &operator=(const CDC &) = delete;

  HDC m_hDC = nullptr;
  operator HDC() const { return m_hDC; }
  HDC GetSafeHdc() const { return m_hDC; }
  // A temporary object for a handle; valid while the handle draws.
  static CDC *FromHandle(HDC dc);
  BOOL Attach(HDC dc);
  HDC Detach();

  // ---- State ----
  COLORREF SetTextColor(COLORREF color);  // the previous colour
  COLORREF GetTextColor() const;
  COLORREF SetBkColor(COLORREF color);
  COLORREF GetBkColor() const;
  int SetBkMode(int mode);
  int GetBkMode() const;
  // The previously selected object of that kind.
  CFont *SelectObject(CFont *font);
  CBrush *SelectObject(CBrush *brush);
  CPen *SelectObject(CPen *pen);
  HGDIOBJ SelectObject(HGDIOBJ object);
  int SaveDC();
  BOOL RestoreDC(int saved);

  // ---- Text ----
  // Height of the text drawn; with DT_CALCRECT only measures, setting the
  // rectangle's right and bottom edges.
  int DrawText(const CString &text, LPRECT rect, UINT format);
  int DrawText(LPCWSTR text, int count, LPRECT rect, UINT format);
  BOOL TextOut(int x, int y, const CString &text);
  CSize GetTextExtent(const CString &text) const;
  CSize GetTextExtent(LPCWSTR text, int count) const;

  // ---- Filling and shapes (the selected pen outlines, the brush fills) ----
  void FillSolidRect(LPCRECT rect, COLORREF color);
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
  void FillRect(LPCRECT rect, CBrush *brush);
  void FrameRect(LPCRECT rect, CBrush *brush);
  BOOL Rectangle(int left, int top, int right, int bottom);
  BOOL Rectangle(LPCRECT rect);
  BOOL RoundRect(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
  BOOL Ellipse(int left, int top, int right, int bottom);
  BOOL Ellipse(LPCRECT rect);
  BOOL Polygon(const POINT *points, int count);
  CPoint MoveTo(int x, int y);
  BOOL LineTo(int x, int y);
  BOOL FillRgn(CRgn *region, CBrush *brush);
  BOOL FrameRgn(CRgn *region, CBrush *brush, int width, int height);
  // Clipping to a region (null: none).
  int SelectClipRgn(CRgn *region);
  BOOL DrawIcon(int x, int y, HICON icon);
  BOOL DrawIconEx(int x, int y, HICON icon, int cx, int cy);

 private:
  bool temporary_ = false;
};

// WM_PAINT: BeginPaint in the constructor, EndPaint in the destructor.
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd *window);
  ~CPaintDC() override;
  PAINTSTRUCT m_ps{};

 private:
  HWND hwnd_;
};

// A DC for measuring outside painting (GetDC): draws nowhere, measures with
// the window's font selected.
class CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd *window);
  ~CClientDC() override;
};

int DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format);
BOOL FillRect(HDC dc, LPCRECT rect, HBRUSH brush);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
COLORREF SetTextColor(HDC dc, COLORREF color);
int SetBkMode(HDC dc, int mode);
