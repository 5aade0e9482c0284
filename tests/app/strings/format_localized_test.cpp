/*
 * Checks the text FormatLocalized makes from printf formats and from formats with numbered
 * inserts, whose order a translation may change. Inserts that cannot be filled must leave a
 * readable error in the text. The last test takes its formats from the string tables through
 * GetLocalizedString, which loads shared tables that it then releases.
 */
#include "app/strings/format_localized.h"

#include <gtest/gtest.h>

#include "app/strings/shared_resource_wrangler.h"
#include "platform/res/res_table_ids.h"

namespace {

std::string Utf8(const CString &text) {
  return text.ToUtf8();
}

TEST(FormatLocalized, PrintfFormats) {
  EXPECT_EQ(Utf8(FormatLocalized(u"%s and %s", u"one", u"two")), "one and two");
  // %s takes UTF-16 text and %S takes UTF-8 bytes.
  EXPECT_EQ(Utf8(FormatLocalized(u"%d%% of %S", 42, "caf\xC3\xA9")), "42% of caf\xC3\xA9");
  EXPECT_EQ(Utf8(FormatLocalized(nullptr)), "");
}

TEST(FormatLocalized, PositionalInsertsMayBeReordered) {
  struct Case {
    const char16_t *format;
    const char *expected;
  };
  // A bare %2 works like %2!s!, and %% gives one percent sign in this style too.
  const Case cases[] = {
      {u"%2!s! before %1!s!", "second before first"},
      {u"%1!s! then %2!s! then %1!s!", "first then second then first"},
      {u"%1!s! at 100%%", "first at 100%"},
      {u"%1!s!/%2", "first/second"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Utf8(FormatLocalized(c.format, u"first", u"second")), c.expected);
  }
  // The numbers refer to the arguments after the format, whatever the order in the text: insert 1
  // is -7 and insert 3 is 255, which 04x pads to 00ff. 2.25 lies exactly between 2.2 and 2.3 and
  // comes out as 2.2.
  EXPECT_EQ(Utf8(FormatLocalized(u"%2!S! has %1!d! (%3!04x!, %4!.1f!)", -7, "caf\xC3\xA9", 255, 2.25)),
            "caf\xC3\xA9 has -7 (00ff, 2.2)");
  EXPECT_EQ(Utf8(FormatLocalized(u"%1!s!: %2!lld!", u"big", 1LL << 40)), "big: 1099511627776");
}

TEST(FormatLocalized, InsertsThatCannotBeFilledShowAnError) {
  // The format never mentions insert 2, so the type of that argument is unknown and the variable
  // arguments cannot be stepped over to reach insert 3.
  EXPECT_EQ(Utf8(FormatLocalized(u"%1!s! %3!s!", u"one", u"two", u"three")),
            "one <<ERROR: insert 3 follows a missing one>>");
  EXPECT_EQ(
      Utf8(FormatLocalized(u"%1!s! %2!*d! %3!s!", u"one", 4, 5)),
      "one <<ERROR: insert 2 has a form that is not understood>> <<ERROR: insert 3 follows a missing one>>");
  EXPECT_EQ(Utf8(FormatLocalized(u"%1!q!", u"one")), "<<ERROR: insert 1 has a form that is not understood>>");
}

TEST(FormatLocalized, TableTextsOfBothStyles) {
  CString format;
  ASSERT_EQ(GetLocalizedString(kGeneralTextsTable, "SUOneUpdatePrompt", &format), 0);
  EXPECT_EQ(Utf8(FormatLocalized(format, u"7.6.1", u"Office")),
            "New firmware (7.6.1) is available for the Wendock wireless device \"Office\".");
  ASSERT_EQ(GetLocalizedString(kGeneralTextsTable, "TooBusyToClose", &format), 0);
  EXPECT_EQ(Utf8(FormatLocalized(format, u"Reading")),
            "Wendock Utility is busy with \"Reading\" and cannot be interrupted.");
  // The tables are shared by the whole process, so they are released here and not carried into
  // other tests.
  SharedResourceWrangler::ReleaseAll();
}

}  // namespace
