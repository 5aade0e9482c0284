// Every menu of every template (the bar and each popup): no two items share
// a mnemonic, so Alt and a letter always reach the item it shows.
#include <gtest/gtest.h>

#include <cwctype>
#include <map>
#include <string>
#include <vector>

#include "platform/res/res_linked.h"
#include "tests/support/mnemonic_mark.h"

namespace {

// Menu texts are ASCII: enough for the messages of this test.
std::string Narrow(const std::u16string &text) {
  return std::string(text.begin(), text.end());
}

// The key after '&' ("&&" is a plain '&'), upper-cased; 0 for none.
char16_t MnemonicOf(const std::u16string &text) {
  return static_cast<char16_t>(towupper(MarkedMnemonic(text)));
}

// Each clash as "<menu path>: <key> in <item>|<item>".
void CollectClashes(const std::vector<res::MenuItem> &items, const std::string &path, std::vector<std::string> &out) {
  std::map<char16_t, std::vector<std::u16string>> byKey;
  for (const res::MenuItem &item : items) {
    if (item.separator) continue;
    if (char16_t key = MnemonicOf(item.text)) byKey[key].push_back(item.text);
    if (!item.children.empty()) CollectClashes(item.children, path + " > " + Narrow(item.text), out);
  }
  for (const auto &[key, texts] : byKey) {
    if (texts.size() < 2) continue;
    std::string clash = path + ": " + Narrow(std::u16string(1, key)) + " in ";
    for (const std::u16string &text : texts) clash += Narrow(text) + "|";
    out.push_back(clash);
  }
}

TEST(MenuMnemonicsTest, NoTwoItemsOfOneMenuShareAMnemonic) {
  const std::vector<res::MenuTemplate> &menus = res::LinkedResources().menus;
  ASSERT_FALSE(menus.empty());
  std::vector<std::string> clashes;
  for (const res::MenuTemplate &menu : menus) CollectClashes(menu.items, "menu " + std::to_string(menu.id), clashes);
  EXPECT_EQ(clashes, std::vector<std::string>{});
}

}  // namespace
