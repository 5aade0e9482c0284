// Private to platform/ui: the tab control's class and a click on a tab as
// the user makes it.
#pragma once

#include "platform/ui/ui_host.h"

namespace ui {

const WindowClass *TabWindowClass();
// A press on tab index of the tab control (what a user's click does).
bool ClickTab(HWND tabs, int index);

}  // namespace ui
