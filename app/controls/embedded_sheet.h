// Property sheets embedded as child windows of another window.
#pragma once

#include <cstdint>

#include "platform/ui/ui.h"

// Creates the sheet as a child of parent (tab stop, control parent, plus
// style and exStyle); visible when asked. 0, or kSheetCreateErr.
constexpr int32_t kSheetCreateErr = -6729;
int32_t CreateEmbeddedSheet(CWnd *parent, CPropertySheet *sheet, bool visible, DWORD style, DWORD exStyle);
// Moves and sizes the sheet and its tab control to the rectangle (the
// parent's client coordinates) and activates each page once, ending on the one active
// before. kParamErr without a sheet window.
int32_t FitSheetToRect(CWnd *parent, CPropertySheet *sheet, int left, int top, int right, int bottom);
