#include "app/controls/menu_items.h"

void EnableMenuCommand(CMenu *popup, UINT id, bool enabled) {
  popup->EnableMenuItem(id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

void RetitleMenuCommand(CMenu *popup, UINT id, const CString &text) {
  const UINT state = popup->GetMenuState(id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED);
  popup->ModifyMenu(id, MF_BYCOMMAND | MF_STRING | state, id, text);
}

CString MenuResourceItemText(UINT menuId, UINT itemId) {
  CMenu menu;
  CString text;
  if (menu.LoadMenu(menuId)) {
    for (int i = 0; i < menu.GetMenuItemCount() && text.IsEmpty(); ++i) {
      if (CMenu *popup = menu.GetSubMenu(i)) popup->GetMenuString(itemId, text, MF_BYCOMMAND);
    }
  }
  return text;
}
