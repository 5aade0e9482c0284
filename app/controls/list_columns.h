// Widths of a report list's columns. GUI thread only.
#pragma once

#include "platform/ui/ui_list_ctrl.h"

// The last column takes the rest of the list's client width beyond the
// others, so that the header reaches the list's right edge (a vertical
// scroll bar lies over the rows below it). Nothing changes when the columns
// already fill the list, or when it has none.
void StretchLastColumn(CListCtrl *list);
