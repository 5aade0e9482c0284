// Measuring text in a window's font, through the layer's text metrics (so
// tests can measure with fixed widths). GUI thread only.
#pragma once

#include <cstdint>

#include "platform/ui/ui_string.h"
#include "platform/ui/ui_wnd.h"

// DrawText's single-line flag: line breaks in the text do not break it.
constexpr UINT kTextSingleLine = 0x0020;

// Width in pixels of the widest line of text (lines end at '\n' unless
// flags hold kTextSingleLine).
int32_t GetTextPixelWidth(const CWnd *window, const CString &text, UINT flags);
// Height in pixels of text broken into lines that fit width.
int32_t MeasureTextHeight(const CWnd *window, const CString &text, int32_t width);
