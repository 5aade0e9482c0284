// Resizing windows at once or with a short animation: eleven steps along a
// quarter sine, kAnimationStepMs apart on the process clock (platform/sync),
// then the exact size. The top-left corner and the Z order stay. GUI thread
// only; the animation blocks the caller for its steps.
#pragma once

#include "platform/ui/ui_wnd.h"

constexpr int kAnimationSteps = 11;  // angles 0, 9, ..., 90 degrees
constexpr DWORD kAnimationStepMs = 10;

// A negative width or height keeps that dimension. The last SetWindowPos
// result.
BOOL ResizeWindowAnimated(CWnd *window, int width, int height, bool animate);
// Changes the size by (dWidth, dHeight); animates only when asked and
// something changes.
BOOL GrowWindowAnimated(CWnd *window, int dWidth, int dHeight, bool animate);
