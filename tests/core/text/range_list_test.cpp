/*
 * Checks the parsing of number lists such as "7, 1-3" and the comparison of two lists. A parsed
 * list is an array of dictionaries with begin and end, which Ranges turns back into text so that a
 * table row can state the expected result. The later tests pass such texts, and finally a ready
 * array, to the checks for matching and for conflicting ranges.
 */
#include "core/text/range_list.h"

#include <gtest/gtest.h>

#include <string>

#include "core/kv/kv.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_owned.h"
#include "tests/support/kv_compact_xml.h"

namespace {

// "7-7 1-3 " for the parsed list of "7, 1-3".
std::string Ranges(KVTypeRef array) {
  std::string text;
  for (int32_t i = 0; i < KVArrayGetCount(array); ++i) {
    // A list can't contain -1, so a failed extraction also shows in the text.
    int32_t begin = -1, end = -1;
    EXPECT_EQ(KVExtractFormatted(array, &begin, "[*].begin:int", i), kNoErr);
    EXPECT_EQ(KVExtractFormatted(array, &end, "[*].end:int", i), kNoErr);
    text += std::to_string(begin) + "-" + std::to_string(end) + " ";
  }
  return text;
}

TEST(RangeList, Parse) {
  struct Case {
    const char *text;
    int32_t err;
    const char *ranges;
  };
  // Ranges keep the order of the text, and reversed ends are swapped, so "5-2" becomes 2-5. Blanks
  // separate numbers as a comma does. One comma may end the list, but none may start it or follow
  // another. 2147483647 is the largest int32_t, and one more gives kRangeErr.
  const Case cases[] = {
      {"7, 1-3", kNoErr, "7-7 1-3 "},
      {"5-2", kNoErr, "2-5 "},
      {"", kNoErr, ""},
      {" \t\n", kNoErr, ""},
      {"  137-138", kNoErr, "137-138 "},
      {"1 - 3 ,4", kNoErr, "1-3 4-4 "},
      {"1 2\t3", kNoErr, "1-1 2-2 3-3 "},
      {"1,2,", kNoErr, "1-1 2-2 "},
      {"0-2147483647", kNoErr, "0-2147483647 "},
      {"1-", kMalformedErr, ""},
      {"1- ,2", kMalformedErr, ""},
      {"-1", kMalformedErr, ""},
      {"1,,2", kMalformedErr, ""},
      {",1", kMalformedErr, ""},
      {"1;2", kMalformedErr, ""},
      {"1-2-3", kMalformedErr, ""},
      {"a", kMalformedErr, ""},
      {"2147483648", kRangeErr, ""},
      {"1-99999999999", kRangeErr, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // A marker that is never followed as a pointer. If it is still there after an error, the
    // parser left the output alone.
    KVArrayRef array = reinterpret_cast<KVArrayRef>(1);
    ASSERT_EQ(ParseRangeList(c.text, &array), c.err);
    if (c.err != kNoErr) {
      EXPECT_EQ(array, reinterpret_cast<KVArrayRef>(1));
      continue;
    }
    KVOwned owned(array);
    EXPECT_EQ(Ranges(array), c.ranges);
  }
  KVOwned one(nullptr);
  ASSERT_EQ(ParseRangeList("5", reinterpret_cast<KVArrayRef *>(one.out())), kNoErr);
  // A single number is stored with begin and end alike, so code that reads the array needs no
  // special case for it.
  EXPECT_EQ(
      CompactXML(one.get()),
      "<array><dict><key>begin</key><integer>5</integer><key>end</key><integer>5</integer></dict></array>");

  KVArrayRef array = nullptr;
  EXPECT_EQ(ParseRangeList(nullptr, &array), kParamErr);
  EXPECT_EQ(ParseRangeList("1", nullptr), kParamErr);
}

TEST(RangeList, Correspond) {
  struct Case {
    const char *text1;
    const char *text2;
    int32_t err;
  };
  // Two lists correspond when they have equally many ranges and each pair has the same length. 1-5
  // and 11-15 both hold 5 numbers; 1-5 and 2-3 hold 5 and 2, which gives kRangeErr.
  const Case cases[] = {
      {"1-5, 7", "11-15, 9", kNoErr},
      {"", "", kNoErr},
      {"5-1", "2-6", kNoErr},
      {"1-5", "1-5, 7", kCountMismatchErr},
      {"1-5, 7", "1-5", kCountMismatchErr},
      {"1-5", "2-3", kRangeErr},
      {"7, 1-5", "7, 1-4", kRangeErr},
      {"1-", "1", kMalformedErr},
      {"1", "x", kMalformedErr},
      {nullptr, "1", kParamErr},
  };
  for (const Case &c : cases) {
    // Only text1 is guarded, as no row has a null text2; building a std::string from null is
    // undefined.
    SCOPED_TRACE(std::string(c.text1 ? c.text1 : "(null)") + " / " + c.text2);
    EXPECT_EQ(CheckRangeListsCorrespond(c.text1, c.text2), c.err);
  }
}

TEST(RangeList, Conflicts) {
  struct Case {
    const char *text;
    const char *reserved;
    int32_t err;
  };
  // Both ends belong to a range, so 138-200 meets 137-138 at 138, while 136 and 139 lie just
  // outside. 100-140 conflicts although neither of its ends is reserved. With several ranges, a
  // conflict in any pair counts.
  const Case cases[] = {
      {"138-200", "137-138", kInUseErr},
      {"139", "137-138", kNoErr},
      {"100-140", "137-138", kInUseErr},
      {"136", "137-138", kNoErr},
      {"137", "137-138", kInUseErr},
      {"140-139, 1", "137-138", kNoErr},
      {"5351, 5353", "5352, 5354-6000", kNoErr},
      {"5351, 5353", "5352, 5300-5353", kInUseErr},
      {"", "137-138", kNoErr},
      {"1", "", kNoErr},
      {"1-", "137-138", kMalformedErr},
      {"1", "137-", kMalformedErr},
      {nullptr, "1", kParamErr},
      {"1", nullptr, kParamErr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.text ? c.text : "(null)") + " / " + (c.reserved ? c.reserved : "(null)"));
    EXPECT_EQ(CheckRangeListConflicts(c.text, c.reserved), c.err);
  }
}

TEST(RangeList, ConflictsWithAnArray) {
  KVOwned reserved(
      ParseCompactXML("<array><dict><key>begin</key><integer>10</integer><key>end</key>"
                      "<integer>20</integer></dict></array>"));
  // 20 is the last reserved number. The ranges 21-30 and 1-9 on the next line come right up to
  // both ends without a conflict.
  EXPECT_EQ(CheckRangeConflicts("20-30", reserved.get()), kInUseErr);
  EXPECT_EQ(CheckRangeConflicts("21-30, 1-9", reserved.get()), kNoErr);
  EXPECT_EQ(CheckRangeConflicts("1", nullptr), kParamErr);
  EXPECT_EQ(CheckRangeConflicts(nullptr, reserved.get()), kParamErr);
  // The reserved ranges must already be an array here; a string in list form is refused, not
  // parsed.
  EXPECT_EQ(CheckRangeConflicts("1", KVSTR("1-2")), kTypeErr);
  // An entry without end is an error rather than being skipped or read as a single number.
  KVOwned incomplete(ParseCompactXML("<array><dict><key>begin</key><integer>10</integer></dict></array>"));
  EXPECT_EQ(CheckRangeConflicts("1", incomplete.get()), kNotFoundErr);
}

}  // namespace
