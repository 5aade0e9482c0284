// Dialog units: templates give sizes in units of a quarter of the average
// character width and an eighth of the character height. The layer uses
// fixed base units, so layouts are the same on every machine.
#pragma once

#include "platform/ui/ui_types.h"

namespace ui {

constexpr int32_t kDialogBaseUnitX = 6;
constexpr int32_t kDialogBaseUnitY = 13;

inline int32_t DialogUnitsToPixelsX(int32_t units) {
  return MulDiv(units, kDialogBaseUnitX, 4);
}
inline int32_t DialogUnitsToPixelsY(int32_t units) {
  return MulDiv(units, kDialogBaseUnitY, 8);
}
inline CRect DialogRectToPixels(const RECT &rect) {
  return CRect(DialogUnitsToPixelsX(rect.left), DialogUnitsToPixelsY(rect.top), DialogUnitsToPixelsX(rect.right),
               DialogUnitsToPixelsY(rect.bottom));
}

}  // namespace ui

// The base units as one value: x in the low word, y in the high word.
LONG GetDialogBaseUnits();
