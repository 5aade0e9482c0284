/*
 * Checks how SharedResourceWrangler loads string tables on demand, looks up a key in one table,
 * searches through several, and copes with tables that are broken or absent. Most tests that care
 * about loading install the finder of the fixture's FakeStringTables, whose request count shows
 * when a table is really fetched and whose replacements stand in for damaged resources. The
 * wrangler's state is static, so a finder has to be removed after each test. The time-zone table
 * is loaded along with the string tables and released with them.
 */
#include "app/strings/shared_resource_wrangler.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/kv/kv.h"
#include "platform/res/res.h"
#include "platform/res/res_table_ids.h"
#include "station/files/time_zones.h"
#include "tests/app/strings/fake_string_tables.h"

namespace {

class Wrangler : public ::testing::Test {
 protected:
  // The installed finder points at resources, a member of this fixture, so it must be removed
  // before the fixture is destroyed.
  void TearDown() override { SharedResourceWrangler::SetResourceFinder(nullptr); }
  FakeStringTables resources;
};

TEST_F(Wrangler, EachTableLoadsOnceAtItsFirstUseAndAgainAfterRelease) {
  SharedResourceWrangler::SetResourceFinder(resources.Finder());
  EXPECT_EQ(GetTimeZoneTable(), nullptr);
  std::string text;
  // Three lookups in one table cost a single load of it.
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(SharedResourceWrangler::LookupUTF8String(kGeneralTextsTable, "OK", &text), 0);
  EXPECT_EQ(resources.requests, 2);  // the general texts and the time zones
  EXPECT_TRUE(KVIsDictionary(GetTimeZoneTable()));
  EXPECT_GT(GetTimeZoneCount(), 100);
  ASSERT_EQ(SharedResourceWrangler::LookupUTF8String(kGuestNetworkTable, "FormattedKilobitsPerSecond", &text), 0);
  EXPECT_EQ(resources.requests, 3);
  SharedResourceWrangler::EnsureLoaded();
  // Six more requests, from 3 to 9: the tables already loaded are not fetched again, and the
  // second EnsureLoaded adds nothing.
  EXPECT_EQ(resources.requests, 9);
  SharedResourceWrangler::EnsureLoaded();
  EXPECT_EQ(resources.requests, 9);

  SharedResourceWrangler::ReleaseAll();
  EXPECT_EQ(GetTimeZoneTable(), nullptr);
  // The search loads the tables it passes through, up to the general texts.
  EXPECT_EQ(SharedResourceWrangler::FindUTF8String("OK", &text), 0);
  // Four more requests, from 9 to 13, and not another nine, because the search stops at the table
  // that holds the key.
  EXPECT_EQ(resources.requests, 13);
  EXPECT_NE(GetTimeZoneTable(), nullptr);
}

TEST_F(Wrangler, LookupResults) {
  struct Case {
    uint16_t table;
    const char *key;
    int32_t result;
    const char *text;  // what out holds afterwards, starting from "before"
  };
  // A key that is missing from a good table leaves the output alone, while a lookup that fails
  // outright empties it. An unknown table number such as 123 counts as a failure, not as a missing
  // key.
  const Case cases[] = {
      {kGeneralTextsTable, "Cancel", kStringFound, "Cancel"},
      {kGuestNetworkTable, "FormattedKilobitsPerSecond", kStringFound, "%s Kbps"},
      {kGeneralTextsTable, "no.such.key", kStringKeyMissing, "before"},
      {kTimeZoneTable, "zones", kStringLookupFailed, ""},
      {123, "Cancel", kStringLookupFailed, ""},
  };
  for (const Case &c : cases) {
    CString out(u"before");
    EXPECT_EQ(SharedResourceWrangler::LookupString(c.table, c.key, &out), c.result)
        << c.table << " " << c.key;
    EXPECT_EQ(out.ToUtf8(), c.text) << c.table << " " << c.key;
    std::string utf8 = "before";
    EXPECT_EQ(GetLocalizedStringUTF8(c.table, c.key, utf8), c.result);
    // Unlike LookupString, GetLocalizedStringUTF8 keeps the caller's text on every result but
    // kStringFound.
    EXPECT_EQ(utf8, c.result == kStringFound ? c.text : "before");
  }
  // A null output is a failure even for a key that exists.
  EXPECT_EQ(SharedResourceWrangler::LookupUTF8String(kGeneralTextsTable, "OK", nullptr), kStringLookupFailed);
  EXPECT_EQ(SharedResourceWrangler::LookupUTF8String(kGeneralTextsTable, nullptr, nullptr),
            kStringLookupFailed);
}

TEST_F(Wrangler, FindSearchesEveryTableAndFallsBackToTheKey) {
  struct Case {
    const char *key;
    int32_t result;
    const char *text;
  };
  const Case cases[] = {
      {"GuestNetworkDescription", kStringFound,
       "A guest network allows wireless clients to connect to the Internet without accessing your private "
       "network."},
      {"LabelColon", kStringFound, ":"},
      {"BaseStation", kStringFound, "Wendock Base Station"},
      {"Europe/London", kStringKeyMissing, "Europe/London"},  // the time-zone names are not searched
      {"no.such.key", kStringKeyMissing, "no.such.key"},
  };
  for (const Case &c : cases) {
    CString out;
    // A search that finds nothing still fills the output with the key, so the caller has something
    // to show while the result tells of the miss.
    EXPECT_EQ(SharedResourceWrangler::FindString(c.key, &out), c.result) << c.key;
    EXPECT_EQ(out.ToUtf8(), c.text);
  }
}

TEST_F(Wrangler, BrokenTablesArePassedOver) {
  resources.replaced[kLabelsTable] = "<plist><dict><key>x</key>";  // cut short
  // A well-formed table whose value is a number and not a string. A direct lookup reports a
  // failure, and the search treats the key as missing.
  resources.replaced[kProblemsTable] = PlistDictionary("<key>GenericWCPError</key><integer>7</integer>");
  resources.replaced[kGeneralTextsTable] = "";  // size 0: no table
  // The finder hands out pointers into the replaced strings, so they are set up before it is
  // installed and not changed afterwards.
  SharedResourceWrangler::SetResourceFinder(resources.Finder());

  CString out(u"before");
  EXPECT_EQ(SharedResourceWrangler::LookupString(kLabelsTable, "LabelColon", &out), kStringLookupFailed);
  EXPECT_TRUE(out.IsEmpty());
  EXPECT_EQ(SharedResourceWrangler::LookupString(kProblemsTable, "GenericWCPError", &out),
            kStringLookupFailed);
  std::string text;
  // The key is still found, although the damaged tables are among those that the wrangler knows.
  EXPECT_EQ(SharedResourceWrangler::FindUTF8String("GuestNetworkDescription", &text), kStringFound);
  EXPECT_EQ(SharedResourceWrangler::FindUTF8String("GenericWCPError", &text), kStringKeyMissing);
  EXPECT_EQ(text, "GenericWCPError");
  // The general texts are what held this key, and they are now empty, so the key itself comes
  // back.
  EXPECT_EQ(SharedResourceWrangler::FindUTF8String("Cancel", &text), kStringKeyMissing);
  EXPECT_EQ(text, "Cancel");

  // A missing table is looked for again at the next access, alone.
  const int requests = resources.requests;
  SharedResourceWrangler::Table(kGeneralTextsTable);
  EXPECT_EQ(resources.requests, requests + 1);
  // A table that is already loaded costs no request, even while another one is still missing.
  SharedResourceWrangler::Table(kGuestNetworkTable);
  EXPECT_EQ(resources.requests, requests + 1);
}

TEST_F(Wrangler, WithoutAnyTableEveryKeyShowsItself) {
  // Refuses every request, so no table can load. A search then falls back to the key, while a
  // lookup in a given table fails and empties its output.
  SharedResourceWrangler::SetResourceFinder(
      [](const char16_t *, uint16_t, const void **, size_t *) { return false; });
  CString out;
  EXPECT_EQ(SharedResourceWrangler::FindString("Cancel", &out), kStringKeyMissing);
  EXPECT_EQ(out.ToUtf8(), "Cancel");
  EXPECT_EQ(GetLocalizedString(kGeneralTextsTable, "Cancel", &out), kStringLookupFailed);
  EXPECT_TRUE(out.IsEmpty());
  EXPECT_EQ(GetTimeZoneTable(), nullptr);
}

}  // namespace
