/*
 * Scales integers with rounding, combines rectangles and packs the dialog base units; the
 * functions share no state.
 */
#include "platform/ui/ui_types.h"

#include <algorithm>

#include "platform/ui/ui_dialog_units.h"

int32_t MulDiv(int32_t number, int32_t numerator, int32_t denominator) {
  if (denominator == 0) return -1;
  int64_t product = static_cast<int64_t>(number) * numerator;
  int64_t half = (denominator < 0 ? -denominator : denominator) / 2;
  bool negative = (product < 0) != (denominator < 0);
  // Adding half the divisor to the magnitude rounds before the division: 7 * 1 / 2 becomes (7 + 1)
  // / 2 = 4, and -7 gives -4.
  int64_t magnitude = (product < 0 ? -product : product) + half;
  int64_t quotient = magnitude / (denominator < 0 ? -denominator : denominator);
  return static_cast<int32_t>(negative ? -quotient : quotient);
}

bool CRect::IntersectRect(LPCRECT a, LPCRECT b) {
  // Built apart from *this, so a or b may point to this rectangle.
  CRect result(std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
               std::min(a->bottom, b->bottom));
  if (result.IsRectEmpty()) {
    SetRectEmpty();
    return false;
  }
  *this = result;
  return true;
}

bool CRect::UnionRect(LPCRECT a, LPCRECT b) {
  CRect first(*a), second(*b);
  if (first.IsRectEmpty()) {
    *this = second;
  } else if (second.IsRectEmpty()) {
    *this = first;
  } else {
    *this = CRect(std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                  std::max(a->bottom, b->bottom));
  }
  return !IsRectEmpty();
}

LONG GetDialogBaseUnits() {
  // Vertical unit in the high 16 bits, horizontal in the low.
  return (ui::kDialogBaseUnitY << 16) | ui::kDialogBaseUnitX;
}
