/*
 * Tests the list of problem codes kept as an array of dictionaries, and the text keys made from a
 * problem record. Adding, finding and removing work on the same array by code, and finding gives
 * the position or -1. A code is stored as four-character text or, for small numbers, as an
 * integer, and both forms must be found again.
 */
#include "station/validation/problem_lists.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "station/common/station_errors.h"
#include "tests/support/kv_compact_xml.h"

namespace {

using four_char_codes::C;

TEST(ProblemLists, AddFindRemove) {
  KVOwned problems(KVArrayCreateStandard());
  EXPECT_EQ(Settings_AddProblem(problems.get(), C("pubP")), 0);
  EXPECT_EQ(Settings_AddProblem(problems.get(), C("gErC")), 0);
  // Adding a code that is already present succeeds without a second entry, so the array still
  // holds two.
  EXPECT_EQ(Settings_AddProblem(problems.get(), C("pubP")), 0);
  EXPECT_EQ(CompactXML(problems.get()),
            "<array><dict><key>code</key><string>pubP</string></dict>"
            "<dict><key>code</key><string>gErC</string></dict></array>");
  EXPECT_EQ(Settings_FindProblem(problems.get(), C("gErC")), 1);
  EXPECT_EQ(Settings_FindProblem(problems.get(), C("gErD")), -1);
  // Removal closes the gap, which moves gErC from index 1 to 0. Removing a code that is no longer
  // there is also a success.
  EXPECT_EQ(Settings_RemoveProblem(problems.get(), C("pubP")), 0);
  EXPECT_EQ(Settings_RemoveProblem(problems.get(), C("pubP")), 0);
  EXPECT_EQ(Settings_FindProblem(problems.get(), C("gErC")), 0);

  EXPECT_EQ(Settings_AddProblem(nullptr, C("pubP")), kBadArgumentErr);
  // Code 0 is refused for adding and removing. Finding in a null list reports -1, the same as an
  // absent code.
  EXPECT_EQ(Settings_AddProblem(problems.get(), 0), kBadArgumentErr);
  EXPECT_EQ(Settings_RemoveProblem(problems.get(), 0), kBadArgumentErr);
  EXPECT_EQ(Settings_FindProblem(nullptr, C("gErC")), -1);
}

TEST(ProblemLists, NumericKindsAreKeptAsNumbers) {
  KVOwned problems(KVArrayCreateStandard());
  EXPECT_EQ(Settings_AddProblem(problems.get(), 6), 0);
  EXPECT_EQ(Settings_AddProblem(problems.get(), C("rdNS")), 0);
  // The check for duplicates has to match integers as well as text, or 6 would be listed twice.
  EXPECT_EQ(Settings_AddProblem(problems.get(), 6), 0);
  EXPECT_EQ(CompactXML(problems.get()),
            "<array><dict><key>code</key><integer>6</integer></dict>"
            "<dict><key>code</key><string>rdNS</string></dict></array>");
  EXPECT_EQ(Settings_FindProblem(problems.get(), 6), 0);
  EXPECT_EQ(Settings_FindProblem(problems.get(), C("rdNS")), 1);
  EXPECT_EQ(Settings_RemoveProblem(problems.get(), 6), 0);
  EXPECT_EQ(Settings_FindProblem(problems.get(), C("rdNS")), 0);
}

TEST(ProblemLists, WalkStopsAtAnEntryWithoutCode) {
  // The empty dictionary in the middle ends the search, so bbbb at index 2 counts as absent.
  KVOwned problems(
      ParseCompactXML("<array><dict><key>code</key><string>aaaa</string></dict><dict/>"
                      "<dict><key>code</key><string>bbbb</string></dict></array>"));
  EXPECT_EQ(Settings_FindProblem(problems.get(), C("aaaa")), 0);
  EXPECT_EQ(Settings_FindProblem(problems.get(), C("bbbb")), -1);
}

TEST(ProblemLists, TextKeys) {
  // The key is the setting's code, a dot and the problem. For gErA, gErC and gErH just the last
  // letter is used, so raNm with gErC gives raNm.C; gErI is kept whole, as are other codes such as
  // pubP.
  struct Case {
    ProblemRecord problem;
    const char *key;
  } cases[] = {
      {{C("raNm"), C("gErC")}, "raNm.C"},    {{C("syPW"), C("pubP")}, "syPW.pubP"},
      {{C("syNm"), C("gErA")}, "syNm.A"},    {{C("syNm"), C("gErH")}, "syNm.H"},
      {{C("bsSK"), C("gErI")}, "bsSK.gErI"},
  };
  for (const Case &c : cases) {
    KVOwned key(Catalog_ProblemTextKey(c.problem));
    ASSERT_NE(key.get(), nullptr);
    EXPECT_STREQ(KVStringGetCStringPtr(key.get(), kKVStringEncodingUTF8), c.key);
    // Mutable: callers may extend it.
    EXPECT_EQ(KVStringAppendCString(key.get(), "!", kKVStringEncodingUTF8), 0);
  }
}

}  // namespace
