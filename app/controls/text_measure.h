// Measuring text in a window's font, through the layer's text metrics (so
// tests can measure with fixed widths). GUI thread only.
#pragma once

#include <cstdint>

#include "platform/ui/ui_dc.h"
#include "platform/ui/ui_string.h"
#include "platform/ui/ui_wnd.h"

// Width in pixels of the widest line of text (lines end at '\n' unless
// flags hold DT_SINGLELINE; the other DrawText flags change no width here).
int32_t GetTextPixelWidth(const CWnd *window, const CString &text, UINT flags);
// Height in pixels of text broken into lines that fit width.
int32_t MeasureTextHeight(const CWnd *window, const CString &text, int32_t width);
