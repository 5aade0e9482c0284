#include <gtest/gtest.h>

#include <string>

#include "core/kv/kv.h"
#include "core/kv/kv_internal.h"
#include "tests/support/kv_counted.h"
#include "tests/support/kv_owned.h"

namespace {

// The tags of an array of counted objects, as text ("1 2 3").
std::string Tags(KVTypeRef array) {
  std::string tags;
  for (int32_t i = 0; i < KVArrayGetCount(array); ++i) {
    if (!tags.empty()) tags += ' ';
    tags += std::to_string(static_cast<CountedObject *>(KVArrayGetValueAtIndex(array, i))->tag);
  }
  return tags;
}

class KVArrayTest : public testing::Test {
 protected:
  void SetUp() override {
    finalizedBefore_ = CountedFinalizations();
    for (int i = 0; i < 4; ++i) item_[i] = Create(i);
  }
  void TearDown() override {
    for (CountedObject *item : item_) KVRelease(item);
    EXPECT_EQ(CountedFinalizations(), finalizedBefore_ + created_);
  }
  // Every counted object of a test is finalized by its end.
  CountedObject *Create(int32_t tag) {
    ++created_;
    return CreateCounted(tag);
  }
  CountedObject *item_[4];
  int64_t finalizedBefore_ = 0;
  int64_t created_ = 0;
};

TEST_F(KVArrayTest, CreateRetainsAndFinalizeReleases) {
  KVTypeRef values[] = {item_[0], item_[1], item_[1]};
  KVArrayRef array = KVArrayCreate(nullptr, values, 3, &kKVTypeArrayCallBacks);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(KVArrayGetCount(array), 3);
  EXPECT_EQ(Tags(array), "0 1 1");
  EXPECT_EQ(RetainCountOf(item_[0]), 2);
  EXPECT_EQ(RetainCountOf(item_[1]), 3);
  KVRelease(array);
  EXPECT_EQ(RetainCountOf(item_[0]), 1);
  EXPECT_EQ(RetainCountOf(item_[1]), 1);
  EXPECT_EQ(KVArrayCreate(nullptr, nullptr, 1, &kKVTypeArrayCallBacks), nullptr);
  EXPECT_EQ(KVArrayCreate(nullptr, values, -1, &kKVTypeArrayCallBacks), nullptr);
}

TEST_F(KVArrayTest, InsertAtEveryPlace) {
  Owned array(KVArrayCreateMutable(nullptr, 10, &kKVTypeArrayCallBacks));
  struct Step {
    int32_t index;
    int item;
    int32_t err;
    const char *tags;
  };
  const Step steps[] = {
      {1, 0, kRangeErr, ""},       {-2, 0, kRangeErr, ""},         {0, 1, kNoErr, "1"},
      {-1, 3, kNoErr, "1 3"},      {1, 2, kNoErr, "1 2 3"},        {0, 0, kNoErr, "0 1 2 3"},
      {4, 0, kNoErr, "0 1 2 3 0"}, {6, 0, kRangeErr, "0 1 2 3 0"},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(testing::Message() << "insert at " << s.index);
    EXPECT_EQ(KVArrayInsertValueAtIndex(array.object, s.index, item_[s.item]), s.err);
    EXPECT_EQ(Tags(array.object), s.tags);
  }
  EXPECT_EQ(RetainCountOf(item_[0]), 3);
  EXPECT_EQ(KVArrayAppendValue(array.object, item_[2]), kNoErr);
  EXPECT_EQ(Tags(array.object), "0 1 2 3 0 2");
}

TEST_F(KVArrayTest, RemoveAndRemoveAll) {
  KVTypeRef values[] = {item_[0], item_[1], item_[2], item_[3]};
  Owned array(KVArrayCreate(nullptr, values, 4, &kKVTypeArrayCallBacks));
  EXPECT_EQ(KVArrayRemoveValueAtIndex(array.object, 4), kRangeErr);
  EXPECT_EQ(KVArrayRemoveValueAtIndex(array.object, -1), kRangeErr);
  EXPECT_EQ(KVArrayRemoveValueAtIndex(array.object, 1), kNoErr);
  EXPECT_EQ(Tags(array.object), "0 2 3");
  EXPECT_EQ(RetainCountOf(item_[1]), 1);
  EXPECT_EQ(KVArrayRemoveValueAtIndex(array.object, 2), kNoErr);
  EXPECT_EQ(KVArrayRemoveValueAtIndex(array.object, 0), kNoErr);
  EXPECT_EQ(Tags(array.object), "2");
  // Removing the only element leaves no element block.
  EXPECT_EQ(KVArrayRemoveValueAtIndex(array.object, 0), kNoErr);
  EXPECT_EQ(KVArrayGetCount(array.object), 0);
  EXPECT_EQ(static_cast<KVArray *>(array.object)->values, nullptr);

  KVArrayAppendValue(array.object, item_[3]);
  KVArrayAppendValue(array.object, item_[3]);
  EXPECT_EQ(RetainCountOf(item_[3]), 3);
  EXPECT_EQ(KVArrayRemoveAllValues(array.object), kNoErr);
  EXPECT_EQ(KVArrayGetCount(array.object), 0);
  EXPECT_EQ(RetainCountOf(item_[3]), 1);
  EXPECT_EQ(KVArrayRemoveAllValues(KVSTR("x")), kBadReferenceErr);
}

TEST_F(KVArrayTest, SetValueAtIndex) {
  KVTypeRef values[] = {item_[0], item_[1]};
  Owned array(KVArrayCreate(nullptr, values, 2, &kKVTypeArrayCallBacks));
  EXPECT_EQ(KVArraySetValueAtIndex(array.object, 2, item_[2]), kRangeErr);
  EXPECT_EQ(KVArraySetValueAtIndex(array.object, -1, item_[2]), kRangeErr);
  EXPECT_EQ(KVArraySetValueAtIndex(array.object, 1, item_[2]), kNoErr);
  EXPECT_EQ(Tags(array.object), "0 2");
  EXPECT_EQ(RetainCountOf(item_[1]), 1);
  EXPECT_EQ(RetainCountOf(item_[2]), 2);

  // Setting the element it holds, when the array holds the only reference.
  CountedObject *only = Create(9);
  KVArraySetValueAtIndex(array.object, 0, only);
  KVRelease(only);
  int64_t finalized = CountedFinalizations();
  EXPECT_EQ(KVArraySetValueAtIndex(array.object, 0, only), kNoErr);
  EXPECT_EQ(CountedFinalizations(), finalized);
  EXPECT_EQ(RetainCountOf(only), 1);
  EXPECT_EQ(Tags(array.object), "9 2");
  KVArraySetValueAtIndex(array.object, 0, item_[0]);
  EXPECT_EQ(CountedFinalizations(), finalized + 1);
}

TEST_F(KVArrayTest, GetValuesAndIndexes) {
  KVTypeRef values[] = {item_[0], item_[1], item_[2]};
  Owned array(KVArrayCreate(nullptr, values, 3, &kKVTypeArrayCallBacks));
  struct Case {
    int32_t location, length, err;
  };
  const Case cases[] = {{0, 3, kNoErr},     {1, 2, kNoErr},     {3, 0, kNoErr},    {2, 2, kRangeErr},
                        {-1, 1, kRangeErr}, {0, -1, kRangeErr}, {4, 0, kRangeErr}, {1, INT32_MAX, kRangeErr}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.location << ", " << c.length);
    KVTypeRef out[4] = {};
    EXPECT_EQ(KVArrayGetValues(array.object, c.location, c.length, out), c.err);
    for (int32_t i = 0; i < 4; ++i) {
      bool copied = c.err == kNoErr && i < c.length;
      EXPECT_EQ(out[i], copied ? values[c.location + i] : nullptr);
    }
  }
  EXPECT_EQ(KVArrayGetValueAtIndex(array.object, 2), item_[2]);
  EXPECT_EQ(KVArrayGetValueAtIndex(array.object, 3), nullptr);
  EXPECT_EQ(KVArrayGetValueAtIndex(array.object, -1), nullptr);
  EXPECT_EQ(KVArrayGetValueAtIndex(KVSTR("x"), 0), nullptr);
  EXPECT_EQ(KVArrayGetCount(KVSTR("x")), 0);
  EXPECT_EQ(KVArrayGetValues(KVSTR("x"), 0, 0, nullptr), kBadReferenceErr);
}

TEST_F(KVArrayTest, ContainsValue) {
  CountedObject *likeOne = Create(1);  // equal to item_[1], another object
  KVTypeRef values[] = {item_[0], item_[1], item_[2]};
  Owned standard(KVArrayCreate(nullptr, values, 3, &kKVTypeArrayCallBacks));
  Owned plain(KVArrayCreate(nullptr, values, 3, nullptr));
  struct Case {
    const char *what;
    KVTypeRef array;
    int32_t location, length;
    KVTypeRef value;
    bool contains;
  };
  const Case cases[] = {
      {"same pointer", standard.object, 0, 3, item_[1], true},
      {"equal by callback", standard.object, 0, 3, likeOne, true},
      {"outside the range", standard.object, 2, 1, item_[1], false},
      {"range passes the end", standard.object, 1, 3, item_[1], false},
      {"negative location", standard.object, -1, 2, item_[0], false},
      {"not there", standard.object, 0, 3, item_[3], false},
      {"no callbacks: pointer", plain.object, 0, 3, item_[1], true},
      {"no callbacks: equal is not enough", plain.object, 0, 3, likeOne, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(KVArrayContainsValue(c.array, c.location, c.length, c.value), c.contains);
  }
  KVRelease(likeOne);
}

TEST_F(KVArrayTest, NullCallbacksNeitherRetainNorRelease) {
  Owned array(KVArrayCreateMutable(nullptr, 0, nullptr));
  KVArrayAppendValue(array.object, item_[0]);
  KVArrayAppendValue(array.object, reinterpret_cast<KVTypeRef>(uintptr_t{12}));
  EXPECT_EQ(RetainCountOf(item_[0]), 1);
  EXPECT_EQ(KVArrayRemoveValueAtIndex(array.object, 0), kNoErr);
  EXPECT_EQ(RetainCountOf(item_[0]), 1);
}

TEST_F(KVArrayTest, Equality) {
  CountedObject *likeOne = Create(1);
  KVTypeRef values[] = {item_[0], item_[1]};
  KVTypeRef equalValues[] = {item_[0], likeOne};
  KVTypeRef reversed[] = {item_[1], item_[0]};
  Owned a(KVArrayCreate(nullptr, values, 2, &kKVTypeArrayCallBacks));
  Owned b(KVArrayCreate(nullptr, equalValues, 2, &kKVTypeArrayCallBacks));
  Owned c(KVArrayCreate(nullptr, reversed, 2, &kKVTypeArrayCallBacks));
  Owned d(KVArrayCreate(nullptr, values, 1, &kKVTypeArrayCallBacks));
  Owned plain(KVArrayCreate(nullptr, values, 2, nullptr));
  Owned plainToo(KVArrayCreate(nullptr, values, 2, nullptr));
  Owned plainEqual(KVArrayCreate(nullptr, equalValues, 2, nullptr));
  Owned emptyStandard(KVArrayCreate(nullptr, nullptr, 0, &kKVTypeArrayCallBacks));
  Owned emptyPlain(KVArrayCreate(nullptr, nullptr, 0, nullptr));
  EXPECT_TRUE(KVEqual(a.object, b.object));
  EXPECT_FALSE(KVEqual(a.object, c.object));
  EXPECT_FALSE(KVEqual(a.object, d.object));
  EXPECT_FALSE(KVEqual(a.object, plain.object));
  EXPECT_FALSE(KVEqual(emptyStandard.object, emptyPlain.object));
  EXPECT_TRUE(KVEqual(plain.object, plainToo.object));
  EXPECT_FALSE(KVEqual(plain.object, plainEqual.object));
  KVRelease(likeOne);
}

}  // namespace
