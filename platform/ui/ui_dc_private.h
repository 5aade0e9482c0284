// Private to platform/ui: the state of a device context and the Qt forms of
// colours, brushes and pens.
#pragma once

#include <QBrush>
#include <QColor>
#include <QPen>
#include <vector>

#include "platform/ui/ui_dc.h"

namespace ui {

struct DcState {
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  HFONT font = nullptr;  // null: the default GUI font
  HGDIOBJ brush = nullptr;
  HGDIOBJ pen = nullptr;
  CPoint position;
  std::vector<DcState> saved;  // SaveDC
};

// The state of dc, made on first use.
DcState &StateOf(HDC dc);
// The painter behind dc is gone: its state and temporary CDC go too.
void ForgetDc(HDC dc);

QColor QtColor(COLORREF color);
QBrush QtBrush(HBRUSH brush);
QPen QtPen(HGDIOBJ pen);
HGDIOBJ MakeBrush(COLORREF color);
// Frees a brush, pen or region handle; false for other kinds.
bool DeleteDrawingObject(HGDIOBJ object);
int DrawTextOn(HDC dc, std::u16string_view text, RECT *rect, UINT format);

}  // namespace ui
