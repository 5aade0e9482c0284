// The loader over a small resource set of its own (tests/platform/res/fixture/),
// compiled by scripts/res-compile.py into this test in place of the program's:
// what the text forms say must reach the records and the Windows calls intact.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/res/res.h"
#include "platform/res/res_styles.h"
#include "platform/sync/win_base.h"

namespace {

struct LoadStringCase {
  const char *name;
  UINT id;
  // Capacity passed to the call, in UTF-16 units with the terminator included. It must not exceed
  // the 64 units of the test's buffer.
  int32_t size;
  // Units copied, without the terminator: size 5 gives 4 and "Line". A character outside the basic
  // plane counts as two, so the text of id 3 has 4 + 1 + 2 = 7.
  int32_t result;
  std::u16string buffer;
};

class LoadStringCopies : public testing::TestWithParam<LoadStringCase> {};

TEST_P(LoadStringCopies, IntoTheBuffer) {
  const LoadStringCase &c = GetParam();
  WCHAR buffer[64];
  // With the buffer full of #, a terminator that was not written shows up as extra characters in
  // the comparison. This matters most for the absent and empty texts, which must still leave an
  // empty string behind.
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  EXPECT_EQ(LoadStringW(AfxGetResourceHandle(), c.id, buffer, c.size), c.result);
  EXPECT_EQ(std::u16string(buffer), c.buffer);
}

INSTANTIATE_TEST_SUITE_P(
    FixtureStrings, LoadStringCopies,
    testing::Values(LoadStringCase{"Whole", 1, 64, 2, u"OK"},
                    LoadStringCase{"Escapes", 2, 64, 34, u"Line one\nLine two\tand a tab \\ back"},
                    LoadStringCase{"TruncatedToSizeMinusOne", 2, 5, 4, u"Line"},
                    LoadStringCase{"OnlyTheTerminator", 1, 1, 0, u""},
                    LoadStringCase{"OutsideTheBasicPlane", 3, 64, 7, u"Caf\u00E9 \U0001D11E"},
                    LoadStringCase{"EmptyText", 4, 64, 0, u""},
                    LoadStringCase{"HighestId", 65535, 64, 7, u"Last id"},
                    LoadStringCase{"Absent", 5, 64, 0, u""}),
    [](const testing::TestParamInfo<LoadStringCase> &info) { return std::string(info.param.name); });

TEST(FixtureLoadString, SizeZeroHandsOutTheReadOnlyText) {
  const WCHAR *text = nullptr;
  // With size 0 the buffer argument is really the address of a pointer, which receives the stored
  // text itself instead of a copy. The text is then read by the returned length, not up to a
  // terminator.
  ASSERT_EQ(LoadStringW(nullptr, 2, reinterpret_cast<LPWSTR>(&text), 0), 34);
  EXPECT_EQ(std::u16string(text, 34), u"Line one\nLine two\tand a tab \\ back");
  EXPECT_EQ(res::LoadString(3), u"Caf\u00E9 \U0001D11E");
  // An absent id gives an empty string, so this call cannot tell it from an empty text such as id
  // 4.
  EXPECT_EQ(res::LoadString(5), u"");
}

TEST(FixtureDialogTemplate, CarriesEveryFieldOfTheTextForm) {
  const res::DialogTemplate *dialog = res::FindDialogTemplate(7);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->caption, u"Sample \"quoted\"");
  // The last bit has no name here but must reach the record beside the named styles.
  EXPECT_EQ(dialog->style, WS_POPUP | WS_CAPTION | DS_SETFONT | 0x100u);
  EXPECT_EQ(dialog->exStyle, WS_EX_APPWINDOW);
  EXPECT_EQ((std::vector<int32_t>{dialog->x, dialog->y, dialog->cx, dialog->cy}),
            (std::vector<int32_t>{5, 6, 200, 100}));
  EXPECT_EQ(dialog->fontName, u"DejaVu Sans");
  EXPECT_EQ(dialog->pointSize, 9);
  EXPECT_EQ(dialog->menuId, 9u);
  ASSERT_EQ(dialog->controls.size(), 4u);

  const res::DialogControl &prompt = dialog->controls[0];
  EXPECT_EQ(prompt.className, u"STATIC");
  EXPECT_EQ(prompt.id, 0xFFFFu);  // -1 in the text form
  // SS_LEFT is zero, so this really checks that nothing beyond the child and visible bits was set.
  EXPECT_EQ(prompt.style, WS_CHILD | WS_VISIBLE | SS_LEFT);

  const res::DialogControl &edit = dialog->controls[1];
  EXPECT_EQ(edit.style, WS_CHILD | WS_VISIBLE | ES_PASSWORD | WS_TABSTOP);
  EXPECT_EQ(edit.exStyle, WS_EX_CLIENTEDGE);
  EXPECT_EQ((std::vector<int32_t>{edit.x, edit.y, edit.cx, edit.cy}), (std::vector<int32_t>{60, 6, 100, 12}));

  const res::DialogControl &ok = dialog->controls[2];
  EXPECT_EQ(ok.text, u"OK");
  EXPECT_EQ(ok.style, WS_CHILD | BS_DEFPUSHBUTTON);  // "hidden" drops WS_VISIBLE
  // Zero stands for a control without an icon.
  EXPECT_EQ(ok.iconId, 0u);

  const res::DialogControl &icon = dialog->controls[3];
  EXPECT_EQ(icon.style, WS_CHILD | WS_VISIBLE | SS_ICON);
  EXPECT_EQ(icon.iconId, 5u);

  EXPECT_EQ(res::FindDialogTemplate(8), nullptr);
}

TEST(FixtureMenuTemplate, NestsPopupsAndKeepsItemFlags) {
  const res::MenuTemplate *menu = res::FindMenuTemplate(9);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->items.size(), 2u);
  const res::MenuItem &file = menu->items[0];
  EXPECT_EQ(file.text, u"&File");
  // A popup carries id 0, which cannot clash with a command because the compiler refuses command
  // id 0.
  EXPECT_EQ(file.id, 0u);
  ASSERT_EQ(file.children.size(), 3u);
  EXPECT_EQ(file.children[0].id, 100u);
  EXPECT_EQ(file.children[0].text, u"&Open\tCtrl+O");
  // A separator takes a place of its own among the children, which puts the nested popup at index
  // 2.
  EXPECT_TRUE(file.children[1].separator);
  const res::MenuItem &recent = file.children[2];
  ASSERT_EQ(recent.children.size(), 2u);
  EXPECT_TRUE(recent.children[0].checked);
  // The first entry is checked but not grayed and the second is both, so the two flags must be
  // kept apart.
  EXPECT_FALSE(recent.children[0].grayed);
  EXPECT_TRUE(recent.children[1].checked);
  EXPECT_TRUE(recent.children[1].grayed);
  EXPECT_EQ(menu->items[1].id, 103u);
  EXPECT_TRUE(menu->items[1].children.empty());
  // 7 is the id of the dialog above. Ids are looked up per kind of resource, so it must not be
  // found as a menu.
  EXPECT_EQ(res::FindMenuTemplate(7), nullptr);
}

TEST(FixtureAcceleratorTable, VirtualKeysWithTheirModifiers) {
  const std::vector<res::Accelerator> *table = res::FindAcceleratorTable(11);
  ASSERT_NE(table, nullptr);
  struct Key {
    uint8_t flags;
    uint16_t key;
    uint16_t command;
  };
  // Entries are compared by position, so the table must keep this order. The virtual key code of a
  // letter is its capital in ASCII, hence 'O'.
  const Key expected[] = {
      {FVIRTKEY | FCONTROL | FSHIFT, 'O', 100}, {FVIRTKEY | FALT, 0x73, 101}, {FVIRTKEY, 0x2E, 102}};
  // A different size stops the test here, before the loop could index past the end of expected.
  ASSERT_EQ(table->size(), std::size(expected));
  for (size_t i = 0; i < table->size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ((*table)[i].flags, expected[i].flags);
    EXPECT_EQ((*table)[i].key, expected[i].key);
    EXPECT_EQ((*table)[i].command, expected[i].command);
  }
  EXPECT_EQ(res::FindAcceleratorTable(9), nullptr);
}

// Goes through the find, load, lock and size calls in the order a Windows program uses, and
// returns the bytes as a string. A failed find gives the error code in the text instead, so one
// comparison covers both outcomes.
std::string ResourceText(LPCWSTR name, LPCWSTR type) {
  HRSRC found = FindResourceW(nullptr, name, type);
  if (!found) return "<absent " + std::to_string(GetLastError()) + ">";
  const void *bytes = LockResource(LoadResource(nullptr, found));
  // The length comes from SizeofResource, because resource data need not end in a zero.
  return std::string(static_cast<const char *>(bytes), SizeofResource(nullptr, found));
}

TEST(FixtureFindResource, ByIntegerIdOrByNameIgnoringCase) {
  EXPECT_EQ(ResourceText(u"TinyPNG", u"PNGImage"), "tiny picture");
  EXPECT_EQ(ResourceText(u"tinypng", u"pngimage"), "tiny picture");
  EXPECT_EQ(ResourceText(MAKEINTRESOURCEW(3), u"STRINGS_PLIST").substr(0, 5), "<?xml");
  // A missing name within a known type gives 1814; an unknown type gives 1813, even though the id
  // 3 exists under another type.
  EXPECT_EQ(ResourceText(u"Missing", u"PNGImage"), "<absent 1814>");
  EXPECT_EQ(ResourceText(MAKEINTRESOURCEW(4), u"STRINGS_PLIST"), "<absent 1814>");
  EXPECT_EQ(ResourceText(MAKEINTRESOURCEW(3), u"NOSUCHTYPE"), "<absent 1813>");
  // An integer id never matches a name, nor a name an integer id.
  EXPECT_EQ(ResourceText(u"3", u"STRINGS_PLIST"), "<absent 1814>");
  // A null handle, as a failed find returns it, must give null and zero here instead of a crash.
  EXPECT_EQ(LoadResource(nullptr, nullptr), nullptr);
  EXPECT_EQ(SizeofResource(nullptr, nullptr), 0u);
}

TEST(FixtureIcon, NearestDrawnSize) {
  // The bytes come back undecoded, so they can be compared as plain text.
  auto text = [](int32_t size) {
    std::vector<uint8_t> bytes = res::LoadIconPng(5, size);
    return std::string(bytes.begin(), bytes.end());
  };
  EXPECT_EQ(text(16), "sixteen");
  // 20 is 4 away from 16 but 12 away from 32, so the smaller drawing is chosen; 30 goes to 32 by
  // the same rule.
  EXPECT_EQ(text(20), "sixteen");
  EXPECT_EQ(text(30), "thirty-two");
  // A size above the largest drawing gets that drawing rather than nothing.
  EXPECT_EQ(text(48), "thirty-two");
  // An icon id that does not exist gives an empty result.
  EXPECT_TRUE(res::LoadIconPng(6, 16).empty());
}

TEST(FixtureVersionInfo, FromTheRecordAndTheBuild) {
  const res::VersionInfo &version = res::ProgramVersionInfo();
  EXPECT_EQ(version.productName, u"Sample Program");
  EXPECT_EQ(version.productVersion, u"9.8.7");
  EXPECT_EQ(version.legalCopyright, u"Sample notice");
}

}  // namespace
