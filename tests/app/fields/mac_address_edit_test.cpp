// MACAddressEdit: key sequences as the user types them, with the text and
// the caret after each.
#include "app/fields/mac_address_edit.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/app/fields/field_host.h"

namespace {

using MACAddressEditTest = FieldTest<MACAddressEdit>;

TEST_F(MACAddressEditTest, TypedSequencesKeepPairsJoinedByTheLastSeparatorTyped) {
  struct Case {
    std::u16string keys;
    std::u16string shown;
    int caret;
  };
  const Case cases[] = {
      {u"0a1b2c3d4e5f", u"0a:1b:2c:3d:4e:5f", 17},
      {u"0a1b2c3d4e5f-", u"0a-1b-2c-3d-4e-5f", 17},  // the key itself does not fit
      {u"0a1b2c3d4e5f7", u"0a:1b:2c:3d:4e:5f", 17},  // over the length
      {u"a:", u"0a:", 3},
      {u"a:\b", u"", 0},
      {u"0a1b\b", u"0a:1", 4},
      {u"0a1", u"0a:1", 4},
      {u"0a1\b", u"0a:", 3},
      {u"0a:", u"0a:", 3},
      {u"0a::", u"0a:00:", 6},
      {u"0a-", u"0a-", 3},
      {u"0a:-", u"0a-", 3},  // another separator right after one: only switches
      {u"a-b", u"0a-b", 4},
      {u"0ag", u"0a", 2},  // a letter outside hexadecimal is refused
      {u"0a 1", u"0a 1", 4},
  };
  for (const Case &c : cases) {
    Clear();
    ui::test::Type(&field, u":");  // back to the first separator
    Clear();
    ui::test::Type(&field, c.keys);
    EXPECT_EQ(Text(), CString(c.shown)) << std::string(c.keys.begin(), c.keys.end());
    int start = 0, end = 0;
    field.GetSel(start, end);
    EXPECT_EQ(start, c.caret) << std::string(c.keys.begin(), c.keys.end());
  }
}

TEST_F(MACAddressEditTest, PastedAndSetTextsAreRegrouped) {
  Clear();
  ui::test::Paste(&field, u"001B2C3D4E5F");
  EXPECT_EQ(Text(), CString(u"00:1B:2C:3D:4E:5F"));
  field.SetWindowText(u"00-1b-2c-3d-4e-5f");
  EXPECT_EQ(Text(), CString(u"00:1b:2c:3d:4e:5f"));
}

// The usual ways of entering an address: with either separator, with
// spaces, as twelve bare digits; typed, pasted or set. Each gives the same
// six groups.
TEST_F(MACAddressEditTest, AnAddressTypedPastedOrSetInAnyFormKeepsItsGroups) {
  const std::u16string forms[] = {u"00:16:cb:aa:bb:cc", u"00-16-cb-aa-bb-cc", u"00 16 cb aa bb cc", u"0016cbaabbcc"};
  const CString address(u"00:16:cb:aa:bb:cc");
  auto groups = [this] {
    CString text = Text();
    text.Replace(u'-', u':');
    text.Replace(u' ', u':');
    return text;
  };
  for (const std::u16string &form : forms) {
    const std::string entered(form.begin(), form.end());
    Clear();
    ui::test::Type(&field, form);
    EXPECT_EQ(groups(), address) << "typed " << entered;
    Clear();
    ui::test::Paste(&field, form);
    EXPECT_EQ(groups(), address) << "pasted " << entered;
    field.SetWindowText(form.c_str());
    EXPECT_EQ(groups(), address) << "set " << entered;
  }
}

}  // namespace
