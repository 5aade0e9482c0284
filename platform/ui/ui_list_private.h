// Private to platform/ui: the window classes of lists, their headers and
// tooltips, and what they tell each other.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/ui/ui_host.h"
#include "platform/ui/ui_list_ctrl.h"

namespace ui {

const WindowClass *ListWindowClass();
const WindowClass *HeaderWindowClass();
const WindowClass *ToolTipWindowClass();

// The header shows these columns (text, width).
void SetHeaderColumns(HWND header, const std::vector<std::pair<std::u16string, int>> &columns);
// The user resized column of list to width in its header.
void ListColumnResized(HWND list, int column, int width);
// Columns of list changed: its header follows.
void SyncHeader(HWND header, HWND list);

// Ends the label edit of list, keeping the typed text when keep (and the
// parent accepts it).
void FinishLabelEdit(HWND list, bool keep);
// The text LVN_GETINFOTIPW gives for item, as hovering asks for it.
std::u16string ListInfoTip(HWND list, int item);

}  // namespace ui
