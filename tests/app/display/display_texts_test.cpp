// The display texts against the program's own string tables, and the lookup
// rules against small tables of the test's.
#include <gtest/gtest.h>

#include "app/display/owned_names.h"
#include "app/display/product_names.h"
#include "app/display/property_texts.h"
#include "app/display/quantity_texts.h"
#include "app/display/text_forms.h"
#include "core/base/four_char_code.h"
#include "platform/res/res_table_ids.h"
#include "station/files/time_zones.h"
#include "station/session/base_station_config_win.h"
#include "tests/app/strings/fake_string_tables.h"
#include "tests/support/session_test_peer.h"

namespace {

using four_char_codes::C;

// Turns raw values such as rates, sizes, addresses, codes and product numbers into display text
// and compares the results. The out text often starts as "before", which tells a function that
// leaves it alone from one that empties it. The plain tests use the program's own tables, while
// the ValueTexts fixture swaps in small ones through SharedResourceWrangler, whose state is shared
// by the tests.
TEST(DisplayTexts, BitRates) {
  // Rates are in Kbps, and 1024 itself still stays in that unit. Above it the rate is divided by
  // 1024: 1536 gives "1.5 Mbps". An exact multiple has no decimals, so 2048 is "2 Mbps" while 1025
  // is "1.0 Mbps". There is no larger unit, and a rate of 0 empties the text.
  const std::pair<uint32_t, const char *> cases[] = {
      {0, ""},          {1, "1 Kbps"},          {1024, "1024 Kbps"}, {1025, "1.0 Mbps"}, {1536, "1.5 Mbps"},
      {2048, "2 Mbps"}, {1048576, "1024 Mbps"},
  };
  for (const auto &[rate, text] : cases) {
    std::string out = "before";
    BitRateToText(rate, &out);
    EXPECT_EQ(out, text) << rate;
  }
}

TEST(DisplayTexts, ByteSizes) {
  constexpr uint64_t kKB = 1024, kTB = kKB * kKB * kKB * kKB;
  // Plain bytes have no decimals, the larger units have one. 1023 TB still gets a text; at 1024
  // TB, which is 2^50 bytes, the function writes nothing, so a caller has to preset the text it
  // wants to see then.
  const std::pair<uint64_t, const char *> cases[] = {
      {0, "0 bytes"},
      {1023, "1023 bytes"},
      {1536, "1.5 KB"},
      {kKB * kKB, "1.0 MB"},
      {5 * kKB * kKB * kKB, "5.0 GB"},
      {1023 * kTB, "1023.0 TB"},
      {1024 * kTB, "before"},  // too large: left as it was
      {UINT64_MAX, "before"},
  };
  for (const auto &[bytes, text] : cases) {
    CString out(u"before");
    ByteSizeToText(bytes, &out);
    EXPECT_EQ(out.ToUtf8(), text) << bytes;
  }
}

TEST(DisplayTexts, TruncateUTF8) {
  struct Case {
    const char *text;
    size_t limit;
    const char *left;
  };
  // The limit counts bytes, and a cut that falls inside a character moves back to its start. With
  // limit 2 the second byte of the accented letter would be cut off, so only "a" stays; a
  // four-byte character with limit 3 leaves nothing.
  const Case cases[] = {
      {"abc", 0, "abc"},  // no limit
      {"abc", 3, "abc"},
      {"abcd", 3, "abc"},
      {"a\xC3\xA9z", 2, "a"},  // inside the two-byte character
      {"a\xC3\xA9z", 3, "a\xC3\xA9"},
      {"\xC3\xA9z", 1, ""},  // inside the first character
      {"\xF0\x9F\x98\x80!", 3, ""},
  };
  for (const Case &c : cases) {
    std::string text = c.text;
    TruncateUTF8(&text, c.limit);
    EXPECT_EQ(text, c.left) << c.text << " " << c.limit;
  }
}

TEST(DisplayTexts, NormalizeMACAddressText) {
  struct Case {
    const char *text;
    const char *upper;
    const char *lower;
  };
  // Six groups of one or two hexadecimal digits are needed, parted by dashes, colons or blanks. A
  // single digit gets a zero in front, and blanks at the ends are ignored. Text that does not fit
  // this form empties the result instead of leaving it.
  const Case cases[] = {
      {"0-11-22-aa-bb-cc", "00:11:22:AA:BB:CC", "00:11:22:aa:bb:cc"},
      {"00:11:22:AA:BB:CC", "00:11:22:AA:BB:CC", "00:11:22:aa:bb:cc"},
      {" 0 1 2 3 4 f ", "00:01:02:03:04:0F", "00:01:02:03:04:0f"},
      {"00:11:22:33:44", "", ""},        // five bytes
      {"00:11:22:33:44:55:66", "", ""},  // seven
      {"001122334455", "", ""},          // no separators
      {"00:11:22:33:44:5g", "", ""},
      {"", "", ""},
  };
  for (const Case &c : cases) {
    std::string out = "before";
    NormalizeMACAddressText(&out, c.text, true);
    EXPECT_EQ(out, c.upper) << c.text;
    NormalizeMACAddressText(&out, c.text, false);
    EXPECT_EQ(out, c.lower) << c.text;
  }
}

TEST(DisplayTexts, FourCharCodeFromTextOrZero) {
  EXPECT_EQ(FourCharCodeFromTextOrZero(CString(u"raNm")), C("raNm"));
  EXPECT_EQ(FourCharCodeFromTextOrZero(CString(u"6sfw")), C("6sfw"));
  // Too short, too long, or four characters of which one, the euro sign, does not fit in a single
  // byte: each gives 0, which callers can take as "no code".
  for (const char16_t *text : {u"", u"raN", u"raNmx", u"ra\u20acm"}) {
    EXPECT_EQ(FourCharCodeFromTextOrZero(CString(text)), 0u);
  }
}

TEST(DisplayTexts, ProductNames) {
  struct Case {
    int32_t productId;
    bool shortName;
    const char *name;
  };
  // The short form drops the part in parentheses. An unknown product has the same generic name in
  // both forms.
  const Case cases[] = {
      {104, false, "Wendock Summit (802.11n)"},
      {104, true, "Wendock Summit"},
      {9999, false, "Wendock Base Station"},  // unknown: the generic name
      {9999, true, "Wendock Base Station"},
  };
  for (const Case &c : cases) {
    CString name;
    ProductNameForModel(c.productId, &name, c.shortName);
    EXPECT_EQ(name.ToUtf8(), c.name) << c.productId;
  }
  BaseStationConfigWin session;
  SessionTestPeer::SetProductId(session, 104);
  CString name(u"before");
  // Without a session the name stays as it was, so the same string can be used to show that the
  // next call fills it.
  ProductNameForStation(nullptr, &name, true);
  EXPECT_EQ(name.ToUtf8(), "before");
  ProductNameForStation(&session, &name, true);
  EXPECT_EQ(name.ToUtf8(), "Wendock Summit");

  std::string text;
  LocalizedStringWithProductName(&session, kLabelsTable, CString(u"syPW.productName"), &text);
  EXPECT_EQ(text, "Wendock Summit Password");
  LocalizedStringWithModelNameForKey(9999, kLabelsTable, "syPW.productName", &text);
  EXPECT_EQ(text, "Wendock Base Station Password");
  // A key that is not in the table empties the text; it still holds the password label from the
  // call before, so a call that wrote nothing would be noticed.
  LocalizedStringWithModelNameForKey(104, kLabelsTable, "no.such.key", &text);
  EXPECT_EQ(text, "");
}

TEST(DisplayTexts, PropertyDisplayNames) {
  struct Case {
    const char *code;
    int32_t productId;
    int32_t result;
    const char *name;
  };
  // Product 0 asks for the plain name. With a product, the form that includes its name is
  // preferred, and a property without such a form, like raNm, falls back to the plain name. An
  // unknown code returns kStringKeyMissing and empties the text.
  const Case cases[] = {
      {"syNm", 0, 0, "Base Station Name"},
      {"syNm", 104, 0, "Wendock Summit Name"},
      {"syPW", 104, 0, "Wendock Summit Password"},  // the product's form
      {"syPW", 9999, 0, "Wendock Base Station Password"},
      {"raNm", 104, 0, "Wireless Network Name"},  // has no product form
      {"zzzz", 0, kStringKeyMissing, ""},
  };
  for (const Case &c : cases) {
    CString name(u"before");
    // The table holds the codes as pointers, but FourCharCode is given an array of five
    // characters. The cast restores that type, so each code in the table must be exactly four
    // characters and the closing zero.
    EXPECT_EQ(
        PropertyDisplayName(FourCharCode(*reinterpret_cast<const char(*)[5]>(c.code)), &name, c.productId),
        c.result)
        << c.code;
    EXPECT_EQ(name.ToUtf8(), c.name) << c.code;
  }
}

TEST(DisplayTexts, TimeZoneValuesAreNamedByTheirZone) {
  // Starts from a fresh load, whatever an earlier test left behind. The index is then searched by
  // zone name, so the test does not depend on the order of the zones.
  SharedResourceWrangler::ReleaseAll();
  SharedResourceWrangler::EnsureLoaded();
  const int32_t london = FindTimeZoneIndex("Europe/London");
  ASSERT_GE(london, 0);
  SharedResourceWrangler::ReleaseAll();  // loaded again by the lookup
  CString text;
  ASSERT_EQ(LocalizedPropertyValueText(C("bsTZ"), london, &text), 0);
  EXPECT_EQ(text.ToUtf8(), "London, United Kingdom");
  EXPECT_NE(LocalizedPropertyValueText(C("bsTZ"), -1, &text), 0);
  // The count is one past the last index, so it is the smallest value above the valid range.
  EXPECT_NE(LocalizedPropertyValueText(C("bsTZ"), GetTimeZoneCount(), &text), 0);
}

class ValueTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    // Keys are the property code, a dot and the value in decimal. The entry waCV.77 is a trap: it
    // would be found if the value were looked up without dropping the extra bits first.
    tables.replaced[kLabelsTable] = PlistDictionary(
        "<key>waCV.768</key><string>DHCP</string>"
        "<key>waCV.77</key><string>not a method</string>"
        "<key>bsGS.5</key><string>from the labels</string>"
        "<key>bsSP.7.useAlternateArticle</key><string>1</string>"
        "<key>bsSP.8.useAlternateArticle</key><string>0</string>"
        "<key>bsSP.9.useAlternateArticle</key><string>yes</string>");
    tables.replaced[kGuestNetworkTable] = PlistDictionary(
        "<key>bsGS.5</key><string>from the bandwidth texts</string>"
        "<key>bsGS.7</key><string>Seven</string>");
    SharedResourceWrangler::SetResourceFinder(tables.Finder());
  }
  // The finder is static and outlives the fixture, so it has to be taken out again, or later tests
  // would go on using it.
  void TearDown() override { SharedResourceWrangler::SetResourceFinder(nullptr); }
  FakeStringTables tables;
};

TEST_F(ValueTexts, KeysAndTables) {
  struct Case {
    const char *code;
    int64_t value;
    int32_t result;
    const char *text;
  };
  // 0x334D is 0x3000 + 0x300 + 0x4D; only 0x300, which is 768, takes part in the lookup. 77 is
  // 0x4D alone, so nothing of it is left to find. bsGS is not masked: 0x3007 fails although bsGS.7
  // exists. A failed lookup leaves the text as it was.
  const Case cases[] = {
      {"waCV", 0x334D, 0, "DHCP"},  // the station's own bits beside the method are dropped
      {"waCV", 768, 0, "DHCP"},
      {"waCV", 77, kStringKeyMissing, "before"},  // no method, only bits of the station's own
      {"bsGS", 5, 0, "from the labels"},  // the labels first
      {"bsGS", 7, 0, "Seven"},
      {"bsGS", 0x3007, kStringKeyMissing, "before"},  // only the channel is masked
      {"bsGS", -5, kStringKeyMissing, "before"},
  };
  for (const Case &c : cases) {
    CString text(u"before");
    EXPECT_EQ(
        LocalizedPropertyValueText(FourCharCode(*reinterpret_cast<const char(*)[5]>(c.code)), c.value, &text),
        c.result)
        << c.code << c.value;
    EXPECT_EQ(text.ToUtf8(), c.text) << c.code << c.value;
  }
}

TEST_F(ValueTexts, AlternateArticle) {
  // Only the text "1" means yes. "0", "yes", an absent entry and a null key all mean no.
  EXPECT_TRUE(PropertyValueUsesAlternateArticle(C("bsSP"), 7));
  EXPECT_FALSE(PropertyValueUsesAlternateArticle(C("bsSP"), 8));
  EXPECT_FALSE(PropertyValueUsesAlternateArticle(C("bsSP"), 9));
  EXPECT_FALSE(PropertyValueUsesAlternateArticle(C("bsSP"), 10));
  EXPECT_FALSE(UsesAlternateArticle(nullptr));
}

TEST(DisplayTexts, OwnedNamesFitTheLimit) {
  struct Case {
    const char16_t *user;
    const char16_t *thing;
    size_t limit;
    const char16_t *owned;
  };
  // The ending "'s Network" takes 10 bytes, and the user name gets what the limit leaves: 13
  // leaves 3, hence "ali". If no byte is left for the name, the result is empty rather than a name
  // without an owner. Limit 0 means no limit.
  const Case cases[] = {
      {u"alice", u"Network", 0, u"alice's Network"},
      {u"alice", u"Network", 15, u"alice's Network"},
      {u"alice", u"Network", 13, u"ali's Network"},    // the user name gives way
      {u"al\u00e9", u"Network", 12, u"al's Network"},  // never half a character
      {u"alice", u"Network", 10, u""},                 // not even one letter of the name fits
      {u"alice", u"Network", 6, u""},                  // the thing alone is too long
  };
  for (const Case &c : cases) {
    CString owned(u"before");
    MakeOwnedName(CString(c.user), CString(c.thing), &owned, c.limit);
    EXPECT_EQ(owned.Str(), c.owned) << c.limit;
  }
  CString owned;
  MakeUserOwnedName(CString(u"Network"), &owned, 0);
  EXPECT_TRUE(owned.Str().ends_with(u"'s Network")) << owned.ToUtf8();
  // The user's name depends on the machine, so only the ending is compared. That ending is 10
  // characters long; anything longer proves that a name stands before it.
  EXPECT_GT(owned.GetLength(), 10);
  MakeUserOwnedName(CString(u"Network"), &owned, 3);
  EXPECT_TRUE(owned.IsEmpty());
}

}  // namespace
