/*
 * Changes menu items by command id and reads titles from menu resources. Retitling fetches the
 * item's old state and title first, because ModifyMenu replaces both.
 */
#include "app/controls/menu_items.h"

#include <cwctype>
#include <string>
#include <string_view>

void EnableMenuCommand(CMenu *popup, UINT id, bool enabled) {
  popup->EnableMenuItem(id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

namespace {

// The character after the title's mnemonic mark ("&&" is a plain '&'); 0 for none.
char16_t MnemonicOf(std::u16string_view title) {
  // Testing i + 1 copes with an empty title and ignores a single '&' at the end.
  for (size_t i = 0; i + 1 < title.size(); ++i) {
    if (title[i] != u'&') continue;
    if (title[i + 1] != u'&') return title[i + 1];
    // Steps over the second '&' of a pair, so "A&&&B" gives 'B'.
    ++i;
  }
  return 0;
}

char16_t Folded(char16_t c) {
  // Only ASCII letters are folded; other characters must match exactly.
  return c < 0x80 ? static_cast<char16_t>(std::towlower(c)) : c;
}

std::u16string WithMnemonic(std::u16string title, char16_t letter) {
  if (letter == 0 || MnemonicOf(title) != 0) return title;
  for (size_t i = 0; i < title.size(); ++i) {
    // The title keeps its own letter case; without a match it is returned unmarked.
    if (Folded(title[i]) == Folded(letter)) return title.insert(i, 1, u'&');
  }
  return title;
}

}  // namespace

void RetitleMenuCommand(CMenu *popup, UINT id, const CString &text) {
  const UINT state = popup->GetMenuState(id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED);
  CString old;
  popup->GetMenuString(id, old, MF_BYCOMMAND);
  const CString title(WithMnemonic(text.Str(), MnemonicOf(old.Str())));
  popup->ModifyMenu(id, MF_BYCOMMAND | MF_STRING | state, id, title);
}

CString MenuResourceItemText(UINT menuId, UINT itemId) {
  CMenu menu;
  CString text;
  if (menu.LoadMenu(menuId)) {
    // The search ends at the first popup that yields a title.
    for (int i = 0; i < menu.GetMenuItemCount() && text.IsEmpty(); ++i) {
      if (CMenu *popup = menu.GetSubMenu(i)) popup->GetMenuString(itemId, text, MF_BYCOMMAND);
    }
  }
  return text;
}
