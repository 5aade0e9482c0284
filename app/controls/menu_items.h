// The states and titles of menu items, set by command id as a popup opens.
// GUI thread only.
#pragma once

#include "platform/ui/ui.h"

void EnableMenuCommand(CMenu *popup, UINT id, bool enabled);
// A new title for the item; it stays grayed when it was. A title without a
// mnemonic keeps the item's letter, marked where it first occurs in the new
// title ("&Logs and Statistics" retitled "Log Messages" is "&Log Messages").
void RetitleMenuCommand(CMenu *popup, UINT id, const CString &text);
// The item's title as the menu resource has it; empty when it has none.
CString MenuResourceItemText(UINT menuId, UINT itemId);
