// Private to platform/ui: the classes of toolbars, trees and date pickers.
#pragma once

#include "platform/ui/ui_host.h"

namespace ui {

const WindowClass *ToolbarWindowClass();
const WindowClass *TreeWindowClass();
const WindowClass *DateTimeWindowClass();

}  // namespace ui
