#include "station/validation/problem_lists.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "station/common/station_errors.h"
#include "tests/support/kv_compact_xml.h"
#include "tests/support/kv_owned.h"

namespace {

using four_char_codes::C;

TEST(ProblemLists, AddFindRemove) {
  Owned problems(KVArrayCreateMutable(nullptr, 0, &kKVTypeArrayCallBacks));
  EXPECT_EQ(Settings_AddProblem(problems.object, C("pubP")), 0);
  EXPECT_EQ(Settings_AddProblem(problems.object, C("gErC")), 0);
  EXPECT_EQ(Settings_AddProblem(problems.object, C("pubP")), 0);
  EXPECT_EQ(CompactXML(problems.object),
            "<array><dict><key>code</key><string>pubP</string></dict>"
            "<dict><key>code</key><string>gErC</string></dict></array>");
  EXPECT_EQ(Settings_FindProblem(problems.object, C("gErC")), 1);
  EXPECT_EQ(Settings_FindProblem(problems.object, C("gErD")), -1);
  EXPECT_EQ(Settings_RemoveProblem(problems.object, C("pubP")), 0);
  EXPECT_EQ(Settings_RemoveProblem(problems.object, C("pubP")), 0);
  EXPECT_EQ(Settings_FindProblem(problems.object, C("gErC")), 0);

  EXPECT_EQ(Settings_AddProblem(nullptr, C("pubP")), kBadArgumentErr);
  EXPECT_EQ(Settings_AddProblem(problems.object, 0), kBadArgumentErr);
  EXPECT_EQ(Settings_RemoveProblem(problems.object, 0), kBadArgumentErr);
  EXPECT_EQ(Settings_FindProblem(nullptr, C("gErC")), -1);
}

TEST(ProblemLists, WalkStopsAtAnEntryWithoutCode) {
  Owned problems(
      ParseCompactXML("<array><dict><key>code</key><string>aaaa</string></dict><dict/>"
                      "<dict><key>code</key><string>bbbb</string></dict></array>"));
  EXPECT_EQ(Settings_FindProblem(problems.object, C("aaaa")), 0);
  EXPECT_EQ(Settings_FindProblem(problems.object, C("bbbb")), -1);
}

TEST(ProblemLists, TextKeys) {
  struct Case {
    ProblemRecord problem;
    const char *key;
  } cases[] = {
      {{C("raNm"), C("gErC")}, "raNm.C"},    {{C("syPW"), C("pubP")}, "syPW.pubP"},
      {{C("syNm"), C("gErA")}, "syNm.A"},    {{C("syNm"), C("gErH")}, "syNm.H"},
      {{C("bsSK"), C("gErI")}, "bsSK.gErI"},
  };
  for (const Case &c : cases) {
    Owned key(Catalog_ProblemTextKey(c.problem));
    ASSERT_NE(key.object, nullptr);
    EXPECT_STREQ(KVStringGetCStringPtr(key.object, kKVStringEncodingUTF8), c.key);
    // Mutable: callers may extend it.
    EXPECT_EQ(KVStringAppendCString(key.object, "!", kKVStringEncodingUTF8), 0);
  }
}

}  // namespace
