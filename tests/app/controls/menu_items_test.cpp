// Menu items retitled as a popup opens: the new title keeps the item's
// mnemonic letter where it has none of its own, and the item's state.
#include <gtest/gtest.h>

#include "app/controls/menu_items.h"
#include "platform/ui/ui.h"
#include "tests/platform/ui/ui_fixture.h"

namespace {

constexpr UINT kItem = 32849;

class MenuItemsTest : public UiTest {};

TEST_F(MenuItemsTest, ARetitledItemKeepsItsLetterWhereTheNewTitleHasIt) {
  struct Case {
    const char16_t *before;
    const char16_t *title;
    const char16_t *shown;
  } cases[] = {
      {u"&Logs and Statistics", u"Log Messages", u"&Log Messages"},
      {u"&Logs and Statistics", u"Logs and Statistics", u"&Logs and Statistics"},
      {u"Ad&vanced", u"Advanced Settings", u"Ad&vanced Settings"},
      {u"&Printers", u"USB Sharing", u"USB Sharing"},  // no P in it: no letter
      {u"&Logs", u"&Messages", u"&Messages"},  // a letter of its own stays
      {u"Salt && &Pepper", u"Paprika", u"&Paprika"},  // "&&" marks no letter
      {u"Plain", u"Log Messages", u"Log Messages"},  // none before, none after
  };
  for (const Case &c : cases) {
    CMenu popup;
    ASSERT_TRUE(popup.CreatePopupMenu());
    ASSERT_TRUE(popup.AppendMenu(MF_STRING | MF_GRAYED, kItem, c.before));
    RetitleMenuCommand(&popup, kItem, c.title);
    CString shown;
    popup.GetMenuString(kItem, shown, MF_BYCOMMAND);
    EXPECT_EQ(shown, CString(c.shown)) << CString(c.before).ToUtf8();
    EXPECT_TRUE(popup.GetMenuState(kItem, MF_BYCOMMAND) & MF_GRAYED) << "still grayed";
    popup.DestroyMenu();
  }
}

}  // namespace
