/*
 * Feeds small catalogues built as property list text to the merge, the product index and the
 * version order, and checks what comes back. The string helpers make the members, Parse turns them
 * into an object, and the tests read results by key or index. Besides the merged content, the
 * cases pin down what surrounds it: the base keeps its values, and a refused merge or index leaves
 * null in its output.
 */
#include "app/update/update_catalog_merge.h"

#include <gtest/gtest.h>

#include <string>

#include "app/update/update_limits.h"
#include "app/update/update_product_index.h"
#include "app/update/update_version_order.h"
#include "core/kv/kv.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_xml.h"

namespace {

// Wraps the members in a property list dictionary. A parse error is recorded together with the
// text but does not stop the test, so null can be returned. Callers put the result in a KVOwned,
// which holds it for the rest of the test.
KVTypeRef Parse(const std::string &members) {
  std::string text = "<plist version=\"1.0\"><dict>" + members + "</dict></plist>";
  KVTypeRef object = nullptr;
  EXPECT_EQ(0, KVLXMLReadBytes(nullptr, text.data(), text.size(), &object)) << text;
  return object;
}

std::string Utility(const char *name, const char *version) {
  return std::string("<key>") + name + "</key><dict><key>version</key><string>" + version + "</string></dict>";
}

// The shared default location makes two entries of equal product and version wholly identical.
// Passing another location makes an entry that differs in that alone.
std::string Entry(const char *product, const char *version, const char *location = "http://x/f") {
  return std::string("<dict><key>productID</key><string>") + product + "</string><key>version</key><string>" +
         version + "</string><key>location</key><string>" + location + "</string></dict>";
}

std::string Updates(const std::string &entries) {
  return "<key>firmwareUpdates</key><array>" + entries + "</array>";
}

std::string UtilityVersion(KVTypeRef catalogue, const char *name) {
  // The zeroed buffer gives an empty string if the extraction fails, so a caller's comparison
  // still has defined text to look at.
  char text[64] = {};
  EXPECT_EQ(0, KVExtractFormatted(catalogue, text, "%ks.version:*utf8", name, sizeof text));
  return text;
}

TEST(UpdateVersionOrderTest, LowByteZeroRanksAboveItsPrereleases) {
  EXPECT_TRUE(UpdateVersionIsNewer(0x07060000, 0x07050080));
  // As plain integers 0x070600FF is the larger, but a low byte of 0 ranks above every other low
  // byte here, so the order cannot be a simple comparison.
  EXPECT_TRUE(UpdateVersionIsNewer(0x07060000, 0x070600FF));
  EXPECT_TRUE(UpdateVersionIsNewer(0x07060002, 0x07060001));
  EXPECT_FALSE(UpdateVersionIsNewer(0x07060001, 0x07060000));
  EXPECT_FALSE(UpdateVersionIsNewer(0x07060000, 0x07060000));
  EXPECT_TRUE(UpdateVersionIsSame(0x07060000, 0x07060000));
  EXPECT_FALSE(UpdateVersionIsSame(0x07060000, 0x07060001));
}

TEST(MergeUpdateCatalogsTest, UtilityEntriesTakeOnlyNewerVersions) {
  struct Case {
    const char *base;
    const char *extra;
    const char *merged;
  } cases[] = {
      {"5.2", "5.2", "5.2"},          // equal keeps the base's
      {"5.2", "5.1", "5.2"},          // older keeps the base's
      {"5.2", "5.3", "5.3"},          // newer replaces
      {"5.2b3", "5.2", "5.2"},        // a final release above its beta
      {"5.2", "5.2b3", "5.2"},
      {"garbage", "0.1", "0.1"},      // unreadable counts as 0
  };
  for (const Case &c : cases) {
    // The second utility is missing from the extra catalogue, so it must come through the merge
    // with the base's version in each case.
    KVOwned base(Parse(Utility("WendockUtilityWin", c.base) + Utility("WendockUtility", c.base)));
    KVOwned extra(Parse(Utility("WendockUtilityWin", c.extra)));
    KVOwned merged;
    ASSERT_EQ(0, MergeUpdateCatalogs(base.get(), extra.get(), merged.out()));
    // One side is a std::string, so this compares the text and not the pointers.
    EXPECT_EQ(c.merged, UtilityVersion(merged.get(), "WendockUtilityWin")) << c.base << " " << c.extra;
    EXPECT_EQ(c.base, UtilityVersion(merged.get(), "WendockUtility"));
    // A newer extra version goes into the merged object only; the base still reports its own.
    EXPECT_EQ(c.base, UtilityVersion(base.get(), "WendockUtilityWin"));
  }
}

TEST(MergeUpdateCatalogsTest, FirmwareEntriesAppendOnlyWhatIsNew) {
  KVOwned base(Parse(Updates(Entry("120", "7.6.1") + Entry("119", "7.6"))));
  // The first and third entries equal ones in the base. The second and fourth differ from the base
  // by location alone and equal each other, so only one is appended: 2 + 1 = 3.
  KVOwned extra(Parse(Updates(Entry("120", "7.6.1") + Entry("120", "7.6.1", "http://y/f") + Entry("119", "7.6") +
                              Entry("120", "7.6.1", "http://y/f"))));
  KVOwned merged;
  ASSERT_EQ(0, MergeUpdateCatalogs(base.get(), extra.get(), merged.out()));
  KVTypeRef entries = KVDictionaryGetValue(merged.get(), KVSTR("firmwareUpdates"));
  ASSERT_EQ(3, KVArrayGetCount(entries));
  KVTypeRef added = KVArrayGetValueAtIndex(entries, 2);
  // Only the appended entry carries the mark, which tells it apart from the base's entries after
  // the merge.
  EXPECT_EQ(kKVBooleanTrue, KVDictionaryGetValue(added, KVSTR("internal")));
  char location[32] = {};
  ASSERT_EQ(0, KVExtractFormatted(added, location, "location:*utf8", sizeof location));
  EXPECT_STREQ("http://y/f", location);
  EXPECT_EQ(nullptr, KVDictionaryGetValue(KVArrayGetValueAtIndex(entries, 0), KVSTR("internal")));
  // The base is not changed.
  EXPECT_EQ(2, KVArrayGetCount(KVDictionaryGetValue(base.get(), KVSTR("firmwareUpdates"))));
}

TEST(MergeUpdateCatalogsTest, MissingListsAndBadShapes) {
  KVOwned merged;
  KVOwned empty(Parse(""));
  KVOwned someUpdates(Parse(Updates(Entry("120", "7.6"))));
  // A base without a list takes the extra's entries; the reverse, below, yields a plain equal of
  // the base.
  ASSERT_EQ(0, MergeUpdateCatalogs(empty.get(), someUpdates.get(), merged.out()));
  EXPECT_EQ(1, KVArrayGetCount(KVDictionaryGetValue(merged.get(), KVSTR("firmwareUpdates"))));
  merged.reset();
  ASSERT_EQ(0, MergeUpdateCatalogs(someUpdates.get(), empty.get(), merged.out()));
  EXPECT_TRUE(KVEqual(merged.get(), someUpdates.get()));
  merged.reset();

  // A wrong shape on either side refuses the whole merge, whether it is the list itself or one
  // entry in it. The second case shows that the base's list is checked even when there is nothing
  // to add.
  struct Case {
    std::string base;
    std::string extra;
    int32_t err;
  } cases[] = {
      {"", "<key>firmwareUpdates</key><dict/>", kTypeErr},
      {"<key>firmwareUpdates</key><string>x</string>", Updates(""), kTypeErr},
      {"", Updates("<string>x</string>"), kTypeErr},
      {Updates("<integer>1</integer>"), Updates(Entry("1", "1.0")), kTypeErr},
  };
  for (const Case &c : cases) {
    KVOwned base(Parse(c.base));
    KVOwned extra(Parse(c.extra));
    // Starts as something other than null, so the null seen afterwards proves that a failed merge
    // clears its output.
    KVTypeRef out = KVSTR("untouched");
    EXPECT_EQ(c.err, MergeUpdateCatalogs(base.get(), extra.get(), &out)) << c.base << " / " << c.extra;
    EXPECT_EQ(nullptr, out);
  }
  EXPECT_EQ(kParamErr, MergeUpdateCatalogs(nullptr, empty.get(), merged.out()));
  EXPECT_EQ(kTypeErr, MergeUpdateCatalogs(KVSTR("x"), empty.get(), merged.out()));
}

TEST(MergeUpdateCatalogsTest, EntryCountIsBounded) {
  std::string many;
  // Ids count from 1, so the entries all differ and the first equals the one in the catalogue
  // "same".
  for (size_t i = 0; i < kUpdateMaxCatalogEntries; ++i) many += Entry(std::to_string(i + 1).c_str(), "1.0");
  KVOwned base(Parse(Updates(many)));
  KVOwned same(Parse(Updates(Entry("1", "1.0"))));
  KVOwned more(Parse(Updates(Entry("1", "2.0"))));
  KVOwned merged;
  // The limit applies to the result: a duplicate adds nothing to a full base and passes, while
  // version 2.0 of product 1 would be one entry too many.
  EXPECT_EQ(0, MergeUpdateCatalogs(base.get(), same.get(), merged.out()));
  merged.reset();
  EXPECT_EQ(kOverflowErr, MergeUpdateCatalogs(base.get(), more.get(), merged.out()));
  EXPECT_EQ(nullptr, merged.get());
}

TEST(UpdateProductIndexTest, GroupsEntriesByProductInOrderAndStopsAtAnEntryWithoutProduct) {
  KVOwned catalogue(Parse(Updates(Entry("120", "7.6") + Entry("119", "7.5") + Entry("120", "7.7") +
                                  "<dict><key>version</key><string>1.0</string></dict>" + Entry("121", "1.0"))));
  KVOwned index;
  // The fourth entry has no product and ends the indexing without an error. Products 120 and 119
  // are found, but 121, which stands after it, is not.
  ASSERT_EQ(0, BuildUpdateProductIndex(catalogue.get(), index.out()));
  KVTypeRef entries = nullptr;
  ASSERT_EQ(0, UpdateProductIndexGetEntries(index.get(), 120, &entries));
  ASSERT_EQ(2, KVArrayGetCount(entries));
  // Entries of one product keep the catalogue's order: 7.6 is at index 0 and 7.7 at index 1.
  EXPECT_TRUE(UpdateVersionIsNewer(UpdateEntryVersion(KVArrayGetValueAtIndex(entries, 1)),
                                   UpdateEntryVersion(KVArrayGetValueAtIndex(entries, 0))));
  EXPECT_EQ(0, UpdateProductIndexGetEntries(index.get(), 119, &entries));
  EXPECT_EQ(kNotFoundErr, UpdateProductIndexGetEntries(index.get(), 121, &entries));
  EXPECT_EQ(kParamErr, UpdateProductIndexGetEntries(index.get(), 0, &entries));

  KVOwned empty(Parse(""));
  KVOwned emptyIndex;
  // A missing list is valid and gives an empty index; a list of the wrong type is an error and
  // gives none.
  ASSERT_EQ(0, BuildUpdateProductIndex(empty.get(), emptyIndex.out()));
  EXPECT_EQ(0, KVDictionaryGetCount(emptyIndex.get()));
  KVOwned bad(Parse("<key>firmwareUpdates</key><string>x</string>"));
  KVOwned badIndex;
  EXPECT_EQ(kTypeErr, BuildUpdateProductIndex(bad.get(), badIndex.out()));
  EXPECT_EQ(nullptr, badIndex.get());
}

}  // namespace
