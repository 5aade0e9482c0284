/*
 * Checks helpers built on top of the KV objects: borrowing or copying the text of a string,
 * setting a value deep inside a tree by a path, merging dictionaries, and walking a dictionary
 * with an iterator. Trees are written and compared as compact XML, so each case shows the whole
 * state before and after a call. Buffers and iterators from these helpers are released with
 * free(), while KV objects are held in KVOwned.
 */
#include "core/kv/kv_utilities.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "tests/support/kv_compact_xml.h"

namespace {

// Gives the caller a new reference to release, or null if creation fails.
KVTypeRef Number(int64_t value) {
  KVNumberRef number = nullptr;
  KVLNumberCreate(nullptr, value, &number);
  return number;
}

TEST(KVUtilities, TextOfStrings) {
  KVOwned dynamic(KVStringCreateWithCString(nullptr, "h\xC3\xA9", kKVStringEncodingUTF8));
  for (KVTypeRef string : {dynamic.get(), static_cast<KVTypeRef>(KVSTR("static"))}) {
    const char *text = nullptr;
    // A non-null marker that must never be freed; it proves the call itself sets the pointer to
    // null.
    char *toFree = reinterpret_cast<char *>(1);
    ASSERT_EQ(KVStringGetUTF8Text(string, &text, &toFree), kNoErr);
    // For a real string the text is borrowed, not copied, so it is good only as long as the string
    // lives unchanged and there is nothing to free.
    EXPECT_EQ(text, KVStringGetCStringPtr(string, kKVStringEncodingUTF8));
    EXPECT_EQ(toFree, nullptr);

    char *copy = nullptr;
    ASSERT_EQ(KVStringCopyUTF8(string, &copy), kNoErr);
    EXPECT_STREQ(copy, text);
    // The copying call must give memory of its own, which the caller frees even while the string
    // stays in use.
    EXPECT_NE(copy, text);
    free(copy);
  }

  KVOwned number(Number(5));
  for (KVTypeRef other : {number.get(), static_cast<KVTypeRef>(nullptr)}) {
    const char *text = nullptr;
    char *toFree = nullptr;
    ASSERT_EQ(KVStringGetUTF8Text(other, &text, &toFree), kNoErr);
    EXPECT_STREQ(text, "");
    // For a number or null the call still succeeds, with an allocated empty text that is also
    // returned as the pointer to free. Callers can therefore free that pointer in either case, as
    // free() accepts null.
    EXPECT_EQ(text, toFree);
    free(toFree);

    char *copy = nullptr;
    ASSERT_EQ(KVStringCopyUTF8(other, &copy), kNoErr);
    EXPECT_STREQ(copy, "");
    free(copy);
  }
  const char *text = nullptr;
  EXPECT_EQ(KVStringGetUTF8Text(dynamic.get(), &text, nullptr), kParamErr);
  EXPECT_EQ(KVStringCopyUTF8(dynamic.get(), nullptr), kParamErr);
}

TEST(KVUtilities, SetValueAtKeyPath) {
  struct Case {
    const char *root;
    const char *path;
    bool remove;
    int32_t err;
    const char *after;
  };
  // Dots separate the steps of a path: a plain step is a dictionary key, [n] is an index into an
  // array, and an empty last step appends to an array. Missing dictionaries are made on the way,
  // so "a.b.c" on an empty root builds two of them. A failure does not undo this: "x." on an empty
  // root reports a format error but leaves the new empty dictionary under x.
  const Case cases[] = {
      {"<dict/>", "x.y", false, kNoErr,
       "<dict><key>x</key><dict><key>y</key><integer>1</integer></dict></dict>"},
      {"<dict/>", "a.b.c", false, kNoErr,
       "<dict><key>a</key><dict><key>b</key><dict><key>c</key><integer>1</integer></dict></dict></dict>"},
      {"<dict><key>x</key><integer>0</integer></dict>", "x", false, kNoErr,
       "<dict><key>x</key><integer>1</integer></dict>"},
      {"<dict><key>x</key><integer>0</integer><key>y</key><true/></dict>", "x", true, kNoErr,
       "<dict><key>y</key><true/></dict>"},
      {"<dict/>", "missing", true, kNoErr, "<dict/>"},
      {"<dict/>", "x.", false, kFormatErr, "<dict><key>x</key><dict/></dict>"},
      {"<dict/>", "[0].x", false, kTypeErr, "<dict/>"},
      {"<dict><key>s</key><string>t</string></dict>", "s.x.y", false, kTypeErr,
       "<dict><key>s</key><string>t</string></dict>"},
      {"<dict><key>s</key><string>t</string></dict>", "s.x", false, kTypeErr,
       "<dict><key>s</key><string>t</string></dict>"},
      {"<dict><key>list</key><array><dict/><dict/><dict/></array></dict>", "list.[2].name", false, kNoErr,
       "<dict><key>list</key><array><dict/><dict/><dict><key>name</key><integer>1</integer></dict></array></"
       "dict>"},
      {"<dict><key>list</key><array><true/></array></dict>", "list.", false, kNoErr,
       "<dict><key>list</key><array><true/><integer>1</integer></array></dict>"},
      {"<dict><key>list</key><array><true/></array></dict>", "list.", true, kFormatErr,
       "<dict><key>list</key><array><true/></array></dict>"},
      {"<dict><key>list</key><array><true/></array></dict>", "list.[0]", false, kFormatErr,
       "<dict><key>list</key><array><true/></array></dict>"},
      {"<array><dict/></array>", "[1].x", false, kRangeErr, "<array><dict/></array>"},
      {"<array><dict/></array>", "[-1].x", false, kRangeErr, "<array><dict/></array>"},
      {"<array><dict/></array>", "[99999999999].x", false, kRangeErr, "<array><dict/></array>"},
      {"<array><dict/></array>", "[0].x", false, kNoErr,
       "<array><dict><key>x</key><integer>1</integer></dict></array>"},
      {"<array><dict/></array>", "[x].y", false, kFormatErr, "<array><dict/></array>"},
      {"<array><dict/></array>", "[0.y", false, kFormatErr, "<array><dict/></array>"},
      {"<array><dict/></array>", "[].y", false, kFormatErr, "<array><dict/></array>"},
      {"<array><dict/></array>", "[0]x.y", false, kFormatErr, "<array><dict/></array>"},
      {"<array/>", "", false, kNoErr, "<array><integer>1</integer></array>"},
      {"<dict/>", "", false, kFormatErr, "<dict/>"},
      {"<string>s</string>", "x", false, kTypeErr, "<string>s</string>"},
      {"<integer>3</integer>", "", false, kTypeErr, "<integer>3</integer>"},
  };
  KVOwned one(Number(1));
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.root) + " " + c.path);
    KVOwned root(ParseCompactXML(c.root));
    // A null value asks for removal, and removing a key that is absent counts as success.
    EXPECT_EQ(KVSetValueAtKeyPath(root.get(), c.path, c.remove ? nullptr : one.get()), c.err);
    // The tree is compared after failed calls too, which fixes what an error may leave behind.
    EXPECT_EQ(CompactXML(root.get()), c.after);
  }
  EXPECT_EQ(KVSetValueAtKeyPath(one.get(), nullptr, one.get()), kParamErr);
}

TEST(KVUtilities, MergeFrom) {
  KVOwned destination(
      ParseCompactXML("<dict><key>a</key><integer>0</integer><key>c</key><integer>3</integer></dict>"));
  KVOwned source(
      ParseCompactXML("<dict><key>a</key><integer>1</integer><key>b</key><integer>2</integer></dict>"));
  // Key a is in both and takes the source's value 1, b is added, and c, which only the destination
  // has, stays at 3.
  EXPECT_EQ(KVDictionaryMergeFrom(destination.get(), source.get()), kNoErr);
  EXPECT_EQ(
      CompactXML(destination.get()),
      "<dict><key>a</key><integer>1</integer><key>b</key><integer>2</integer><key>c</key><integer>3</integer>"
      "</dict>");
  EXPECT_EQ(CompactXML(source.get()),
            "<dict><key>a</key><integer>1</integer><key>b</key><integer>2</integer></dict>");

  KVOwned array(ParseCompactXML("<array/>"));
  // A source that is not a dictionary has nothing to merge and is no error.
  EXPECT_EQ(KVDictionaryMergeFrom(destination.get(), array.get()), kNoErr);
  EXPECT_EQ(KVDictionaryMergeFrom(array.get(), source.get()), kBadReferenceErr);
  KVOwned empty(ParseCompactXML("<dict/>"));
  // A wrong destination is reported only when there is an entry to set: the same array fails with
  // two entries above but passes with an empty source.
  EXPECT_EQ(KVDictionaryMergeFrom(array.get(), empty.get()), kNoErr);
}

TEST(KVUtilities, IteratorWalksASnapshotInEnumerationOrder) {
  KVOwned empty(ParseCompactXML("<dict/>"));
  KVDictionaryIterator *iterator = nullptr;
  ASSERT_EQ(KVDictionaryIteratorCreate(empty.get(), &iterator), kNoErr);
  // With no entries, the first step already reports the end.
  EXPECT_FALSE(KVDictionaryIteratorNext(iterator, nullptr, nullptr));
  free(iterator);

  KVOwned dictionary(ParseCompactXML(
      "<dict><key>a</key><integer>1</integer><key>b</key><integer>2</integer><key>c</key><true/>"
      "<key>list</key><array/></dict>"));
  int32_t count = KVDictionaryGetCount(dictionary.get());
  std::vector<KVTypeRef> keys(static_cast<size_t>(count)), values(static_cast<size_t>(count));
  // The expected order is taken from the dictionary itself, so the test does not rely on the order
  // in which the XML lists the keys.
  KVDictionaryGetKeysAndValues(dictionary.get(), keys.data(), values.data());
  ASSERT_EQ(KVDictionaryIteratorCreate(dictionary.get(), &iterator), kNoErr);
  for (size_t i = 0; i < keys.size(); ++i) {
    KVTypeRef key = nullptr;
    KVTypeRef value = nullptr;
    // Odd rounds pass null for the key, showing that a caller may ask for the value alone and that
    // the iterator still moves on by one entry.
    ASSERT_TRUE(KVDictionaryIteratorNext(iterator, i % 2 ? nullptr : &key, &value));
    if (i % 2 == 0) {
      EXPECT_EQ(key, keys[i]);
    }
    EXPECT_EQ(value, values[i]);
  }
  EXPECT_FALSE(KVDictionaryIteratorNext(iterator, nullptr, nullptr));
  free(iterator);

  KVOwned array(ParseCompactXML("<array/>"));
  EXPECT_EQ(KVDictionaryIteratorCreate(array.get(), &iterator), kTypeErr);
  EXPECT_EQ(KVDictionaryIteratorCreate(dictionary.get(), nullptr), kParamErr);
  // A null iterator behaves like one that has reached its end.
  EXPECT_FALSE(KVDictionaryIteratorNext(nullptr, nullptr, nullptr));
}

}  // namespace
