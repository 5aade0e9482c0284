/*
 * Sizes a window through SetWindowPos, either in one call or after a run of intermediate sizes.
 * Both public functions read the current window rectangle to turn their arguments into a target
 * size, then hand it to AnimateTo. Its final call sets the exact size and supplies the result.
 */
#include "app/controls/window_sizing.h"

#include <cmath>
#include <numbers>

#include "platform/sync/sync_wait.h"

namespace {

BOOL SetSize(CWnd *window, int width, int height) {
  return window->SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
}

BOOL AnimateTo(CWnd *window, int width, int height, bool animate) {
  RECT rect{};
  window->GetWindowRect(&rect);
  const int w0 = rect.right - rect.left;
  const int h0 = rect.bottom - rect.top;
  if (animate && (width != w0 || height != h0)) {
    for (int step = 0; step < kAnimationSteps; ++step) {
      // share runs from 0 at step 0 to 1 at step 10. Growing from 100 to 200 pixels wide, step 5
      // is sin(45 degrees) = 0.707, which gives 170.
      const double share = std::sin(step * (std::numbers::pi / 2) / (kAnimationSteps - 1));
      SetSize(window, w0 + static_cast<int>(share * (width - w0)), h0 + static_cast<int>(share * (height - h0)));
      Sleep(kAnimationStepMs);
    }
  }
  return SetSize(window, width, height);
}

}  // namespace

BOOL ResizeWindowAnimated(CWnd *window, int width, int height, bool animate) {
  RECT rect{};
  window->GetWindowRect(&rect);
  if (width < 0) width = rect.right - rect.left;
  if (height < 0) height = rect.bottom - rect.top;
  return AnimateTo(window, width, height, animate);
}

BOOL GrowWindowAnimated(CWnd *window, int dWidth, int dHeight, bool animate) {
  RECT rect{};
  window->GetWindowRect(&rect);
  return AnimateTo(window, rect.right - rect.left + dWidth, rect.bottom - rect.top + dHeight,
                   animate && (dWidth != 0 || dHeight != 0));
}
