/*
 * Exercises the KV array calls and judges them by retain counts, finalization counts and, at the
 * end, a std::vector. The fixture gives each test four counted objects whose tags equal their
 * indexes; its teardown releases them and then requires as many finalizations as creations, so a
 * reference leaked in a test body shows up there. The fixture tests mostly build an array, change
 * it, and compare the tags as text along with the items' counts. The final test works without the
 * fixture, on made-up pointer values and null callbacks, because it watches only the contents and
 * the element block.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/kv/kv.h"
#include "core/kv/kv_internal.h"
#include "core/kv/kv_owned.h"
#include "tests/support/kv_counted.h"

namespace {

// The tags of an array of counted objects, as text ("1 2 3").
std::string Tags(KVTypeRef array) {
  // The cast below is unchecked, so the array must hold nothing but CountedObject pointers. An
  // empty array gives the empty text.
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
    // Read before the items are created, so TearDown compares only what this test adds to the
    // count.
    finalizedBefore_ = CountedFinalizations();
    for (int i = 0; i < 4; ++i) item_[i] = Create(i);
  }
  void TearDown() override {
    // The KVOwned locals of the test body are already destroyed here, so these should be the last
    // references and each release should finalize its item. An array that kept one reference too
    // many would leave the total below short.
    for (CountedObject *item : item_) KVRelease(item);
    EXPECT_EQ(CountedFinalizations(), finalizedBefore_ + created_);
  }
  // Every counted object of a test is finalized by its end.
  CountedObject *Create(int32_t tag) {
    // Objects made straight through CreateCounted would be missing from this count and break the
    // check in TearDown. A test that calls Create itself must also give up its own reference
    // before it ends.
    ++created_;
    return CreateCounted(tag);
  }
  CountedObject *item_[4];
  int64_t finalizedBefore_ = 0;
  int64_t created_ = 0;
};

TEST_F(KVArrayTest, CreateRetainsAndFinalizeReleases) {
  // item_[1] is passed twice because the array takes one reference per slot, not per distinct
  // object: its count goes from 1 to 3, that of item_[0] from 1 to 2.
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
  // A count of 1 with no values is refused, as is a negative count. Null values are accepted when
  // the count is 0, as the Equality test relies on.
  EXPECT_EQ(KVArrayCreate(nullptr, nullptr, 1, &kKVTypeArrayCallBacks), nullptr);
  EXPECT_EQ(KVArrayCreate(nullptr, values, -1, &kKVTypeArrayCallBacks), nullptr);
}

TEST_F(KVArrayTest, StandardArrayOwnsItsElements) {
  KVArrayRef array = KVArrayCreateStandard();
  ASSERT_EQ(KVArrayAppendValue(array, item_[0]), kNoErr);
  EXPECT_EQ(RetainCountOf(item_[0]), 2);
  EXPECT_TRUE(KVArrayContainsValue(array, 0, 1, item_[0]));
  KVRelease(array);
  EXPECT_EQ(RetainCountOf(item_[0]), 1);
}

TEST_F(KVArrayTest, InsertAtEveryPlace) {
  KVOwned array(KVArrayCreateMutable(nullptr, 10, &kKVTypeArrayCallBacks));
  // One step of a sequence run on a single array, so each expected text builds on the step before
  // it. Reordering or dropping a step changes what the later ones must expect.
  struct Step {
    int32_t index;
    int item;
    int32_t err;
    const char *tags;
  };
  // An index equal to the count appends, and so does -1; other negatives and indexes past the
  // count are refused and leave the array as it was. On "1 3", inserting item 2 at 1 shifts the 3
  // and gives "1 2 3". The last step fails because 6 is past the 5 elements then held.
  const Step steps[] = {
      {1, 0, kRangeErr, ""},       {-2, 0, kRangeErr, ""},         {0, 1, kNoErr, "1"},
      {-1, 3, kNoErr, "1 3"},      {1, 2, kNoErr, "1 2 3"},        {0, 0, kNoErr, "0 1 2 3"},
      {4, 0, kNoErr, "0 1 2 3 0"}, {6, 0, kRangeErr, "0 1 2 3 0"},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(testing::Message() << "insert at " << s.index);
    EXPECT_EQ(KVArrayInsertValueAtIndex(array.get(), s.index, item_[s.item]), s.err);
    EXPECT_EQ(Tags(array.get()), s.tags);
  }
  // The fixture's reference plus slots 0 and 4 make 3. The three refused inserts also passed
  // item_[0], so a reference taken before the range check would show here.
  EXPECT_EQ(RetainCountOf(item_[0]), 3);
  EXPECT_EQ(KVArrayAppendValue(array.get(), item_[2]), kNoErr);
  EXPECT_EQ(Tags(array.get()), "0 1 2 3 0 2");
}

TEST_F(KVArrayTest, RemoveAndRemoveAll) {
  KVTypeRef values[] = {item_[0], item_[1], item_[2], item_[3]};
  KVOwned array(KVArrayCreate(nullptr, values, 4, &kKVTypeArrayCallBacks));
  // Removal takes only indexes of existing elements: the count itself is out of range, and -1 does
  // not mean the end as it does for insertion.
  EXPECT_EQ(KVArrayRemoveValueAtIndex(array.get(), 4), kRangeErr);
  EXPECT_EQ(KVArrayRemoveValueAtIndex(array.get(), -1), kRangeErr);
  EXPECT_EQ(KVArrayRemoveValueAtIndex(array.get(), 1), kNoErr);
  EXPECT_EQ(Tags(array.get()), "0 2 3");
  EXPECT_EQ(RetainCountOf(item_[1]), 1);
  // Index 2 is now the last element of "0 2 3" and index 0 the first, so together with the removal
  // above the middle, the end and the front are all covered.
  EXPECT_EQ(KVArrayRemoveValueAtIndex(array.get(), 2), kNoErr);
  EXPECT_EQ(KVArrayRemoveValueAtIndex(array.get(), 0), kNoErr);
  EXPECT_EQ(Tags(array.get()), "2");
  // Removing the only element leaves no element block.
  EXPECT_EQ(KVArrayRemoveValueAtIndex(array.get(), 0), kNoErr);
  EXPECT_EQ(KVArrayGetCount(array.get()), 0);
  EXPECT_EQ(static_cast<KVArray *>(array.get())->values, nullptr);

  // Appending after the element block is gone shows that the emptied array can grow again. Two
  // slots with the same item bring its count to 3.
  KVArrayAppendValue(array.get(), item_[3]);
  KVArrayAppendValue(array.get(), item_[3]);
  EXPECT_EQ(RetainCountOf(item_[3]), 3);
  EXPECT_EQ(KVArrayRemoveAllValues(array.get()), kNoErr);
  EXPECT_EQ(KVArrayGetCount(array.get()), 0);
  EXPECT_EQ(RetainCountOf(item_[3]), 1);
  EXPECT_EQ(KVArrayRemoveAllValues(KVSTR("x")), kBadReferenceErr);
}

TEST_F(KVArrayTest, SetValueAtIndex) {
  KVTypeRef values[] = {item_[0], item_[1]};
  KVOwned array(KVArrayCreate(nullptr, values, 2, &kKVTypeArrayCallBacks));
  // Setting replaces an existing element and never appends, so both the count and -1 are refused
  // here although insertion accepts them.
  EXPECT_EQ(KVArraySetValueAtIndex(array.get(), 2, item_[2]), kRangeErr);
  EXPECT_EQ(KVArraySetValueAtIndex(array.get(), -1, item_[2]), kRangeErr);
  EXPECT_EQ(KVArraySetValueAtIndex(array.get(), 1, item_[2]), kNoErr);
  EXPECT_EQ(Tags(array.get()), "0 2");
  EXPECT_EQ(RetainCountOf(item_[1]), 1);
  EXPECT_EQ(RetainCountOf(item_[2]), 2);

  // Setting the element it holds, when the array holds the only reference.
  CountedObject *only = Create(9);
  KVArraySetValueAtIndex(array.get(), 0, only);
  // From here the array's slot holds the only reference, and the pointer stays valid only as long
  // as the slot keeps it.
  KVRelease(only);
  int64_t finalized = CountedFinalizations();
  // The old reference must not be dropped before the new one is held. With a count of 1, releasing
  // first would finalize the object and leave the slot pointing at freed memory.
  EXPECT_EQ(KVArraySetValueAtIndex(array.get(), 0, only), kNoErr);
  EXPECT_EQ(CountedFinalizations(), finalized);
  EXPECT_EQ(RetainCountOf(only), 1);
  EXPECT_EQ(Tags(array.get()), "9 2");
  // Replacing the object drops its last reference, which finalizes it; the pointer must not be
  // used after this.
  KVArraySetValueAtIndex(array.get(), 0, item_[0]);
  EXPECT_EQ(CountedFinalizations(), finalized + 1);
}

TEST_F(KVArrayTest, GetValuesAndIndexes) {
  KVTypeRef values[] = {item_[0], item_[1], item_[2]};
  KVOwned array(KVArrayCreate(nullptr, values, 3, &kKVTypeArrayCallBacks));
  struct Case {
    int32_t location, length, err;
  };
  // An empty range may start at the end (3, 0) but not beyond it (4, 0). With 1 and INT32_MAX a
  // 32-bit sum of location and length would overflow, so the range check has to refuse it without
  // relying on that sum.
  const Case cases[] = {{0, 3, kNoErr},     {1, 2, kNoErr},     {3, 0, kNoErr},    {2, 2, kRangeErr},
                        {-1, 1, kRangeErr}, {0, -1, kRangeErr}, {4, 0, kRangeErr}, {1, INT32_MAX, kRangeErr}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.location << ", " << c.length);
    KVTypeRef out[4] = {};
    EXPECT_EQ(KVArrayGetValues(array.get(), c.location, c.length, out), c.err);
    for (int32_t i = 0; i < 4; ++i) {
      // Slots past the length, and every slot of a refused call, must keep their initial null. For
      // {1, 2} the expected result is item 1, item 2, null, null. The copied pointers bring no
      // references with them: nothing releases them, yet teardown finds the counts right.
      bool copied = c.err == kNoErr && i < c.length;
      EXPECT_EQ(out[i], copied ? values[c.location + i] : nullptr);
    }
  }
  EXPECT_EQ(KVArrayGetValueAtIndex(array.get(), 2), item_[2]);
  EXPECT_EQ(KVArrayGetValueAtIndex(array.get(), 3), nullptr);
  EXPECT_EQ(KVArrayGetValueAtIndex(array.get(), -1), nullptr);
  // Given a string instead of an array, the plain getters answer null or 0, while calls that
  // return an error code report kBadReferenceErr.
  EXPECT_EQ(KVArrayGetValueAtIndex(KVSTR("x"), 0), nullptr);
  EXPECT_EQ(KVArrayGetCount(KVSTR("x")), 0);
  EXPECT_EQ(KVArrayGetValues(KVSTR("x"), 0, 0, nullptr), kBadReferenceErr);
}

TEST_F(KVArrayTest, ContainsValue) {
  CountedObject *likeOne = Create(1);  // equal to item_[1], another object
  KVTypeRef values[] = {item_[0], item_[1], item_[2]};
  KVOwned standard(KVArrayCreate(nullptr, values, 3, &kKVTypeArrayCallBacks));
  KVOwned plain(KVArrayCreate(nullptr, values, 3, nullptr));
  struct Case {
    const char *what;
    KVTypeRef array;
    int32_t location, length;
    KVTypeRef value;
    bool contains;
  };
  // A range that does not fit is refused whole, not clipped: 1 plus 3 passes the 3 elements, so
  // the answer is false although item_[1] sits at index 1. With null callbacks only the pointer
  // itself counts.
  const Case cases[] = {
      {"same pointer", standard.get(), 0, 3, item_[1], true},
      {"equal by callback", standard.get(), 0, 3, likeOne, true},
      {"outside the range", standard.get(), 2, 1, item_[1], false},
      {"range passes the end", standard.get(), 1, 3, item_[1], false},
      {"negative location", standard.get(), -1, 2, item_[0], false},
      {"not there", standard.get(), 0, 3, item_[3], false},
      {"no callbacks: pointer", plain.get(), 0, 3, item_[1], true},
      {"no callbacks: equal is not enough", plain.get(), 0, 3, likeOne, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(KVArrayContainsValue(c.array, c.location, c.length, c.value), c.contains);
  }
  // Neither array ever held this object, so this release finalizes it, as TearDown expects.
  KVRelease(likeOne);
}

TEST_F(KVArrayTest, NullCallbacksNeitherRetainNorRelease) {
  KVOwned array(KVArrayCreateMutable(nullptr, 0, nullptr));
  KVArrayAppendValue(array.get(), item_[0]);
  // The value 12 is no object's address. Retaining it on the way in, or releasing it when the
  // array is destroyed, would touch invalid memory.
  KVArrayAppendValue(array.get(), reinterpret_cast<KVTypeRef>(uintptr_t{12}));
  EXPECT_EQ(RetainCountOf(item_[0]), 1);
  EXPECT_EQ(KVArrayRemoveValueAtIndex(array.get(), 0), kNoErr);
  EXPECT_EQ(RetainCountOf(item_[0]), 1);
}

TEST_F(KVArrayTest, Equality) {
  CountedObject *likeOne = Create(1);
  KVTypeRef values[] = {item_[0], item_[1]};
  // likeOne carries the same tag as item_[1], so the two lists are equal by callback but differ by
  // pointer in the second slot.
  KVTypeRef equalValues[] = {item_[0], likeOne};
  KVTypeRef reversed[] = {item_[1], item_[0]};
  KVOwned a(KVArrayCreate(nullptr, values, 2, &kKVTypeArrayCallBacks));
  KVOwned b(KVArrayCreate(nullptr, equalValues, 2, &kKVTypeArrayCallBacks));
  KVOwned c(KVArrayCreate(nullptr, reversed, 2, &kKVTypeArrayCallBacks));
  KVOwned d(KVArrayCreate(nullptr, values, 1, &kKVTypeArrayCallBacks));
  KVOwned plain(KVArrayCreate(nullptr, values, 2, nullptr));
  KVOwned plainToo(KVArrayCreate(nullptr, values, 2, nullptr));
  KVOwned plainEqual(KVArrayCreate(nullptr, equalValues, 2, nullptr));
  KVOwned emptyStandard(KVArrayCreate(nullptr, nullptr, 0, &kKVTypeArrayCallBacks));
  KVOwned emptyPlain(KVArrayCreate(nullptr, nullptr, 0, nullptr));
  EXPECT_TRUE(KVEqual(a.get(), b.get()));
  EXPECT_FALSE(KVEqual(a.get(), c.get()));
  EXPECT_FALSE(KVEqual(a.get(), d.get()));
  // Different callbacks make arrays unequal even when they hold the same pointers, and, as the
  // next line shows, even when both are empty.
  EXPECT_FALSE(KVEqual(a.get(), plain.get()));
  EXPECT_FALSE(KVEqual(emptyStandard.get(), emptyPlain.get()));
  EXPECT_TRUE(KVEqual(plain.get(), plainToo.get()));
  EXPECT_FALSE(KVEqual(plain.get(), plainEqual.get()));
  KVRelease(likeOne);
}

}  // namespace

// Inserts and removals at random places agree with a vector, and the element
// block moves a few times as the array grows to thousands and back, not at
// every change (which made building a long array take the square of its
// length).
TEST(KVArray, ChangesMoveTheElementBlockRarely) {
  // Made-up distinct values that are never null: 0 gives 16, 1 gives 32. They are only stored and
  // compared, which the null callbacks allow.
  auto element = [](size_t n) { return reinterpret_cast<KVTypeRef>(n * 16 + 16); };
  KVOwned array(KVArrayCreateMutable(nullptr, 0, nullptr));
  auto *layout = static_cast<KVArray *>(array.get());
  std::vector<KVTypeRef> model;
  // A fixed seed, so each run makes the same changes.
  std::mt19937 random(5);
  int moves = 0;
  // Applies one change to both the array and the model, so they stay in step. An insertion may
  // land at the end, hence the + 1; a removal needs a model that is not empty, since the position
  // is taken modulo its size.
  auto change = [&](bool insert) {
    KVTypeRef *before = layout->values;
    if (insert) {
      size_t at = random() % (model.size() + 1);
      KVTypeRef added = element(model.size());
      ASSERT_EQ(KVArrayInsertValueAtIndex(array.get(), static_cast<int32_t>(at), added), kNoErr);
      model.insert(model.begin() + static_cast<ptrdiff_t>(at), added);
    } else {
      size_t at = random() % model.size();
      ASSERT_EQ(KVArrayRemoveValueAtIndex(array.get(), static_cast<int32_t>(at)), kNoErr);
      model.erase(model.begin() + static_cast<ptrdiff_t>(at));
    }
    if (layout->values != before) ++moves;
  };
  // Doubling from 1 slot to 4096 goes through 13 block sizes, so 30 leaves room for a gentler
  // growth rate but not for a move at every change.
  for (int i = 0; i < 4096; ++i) change(true);
  EXPECT_LE(moves, 30);
  std::vector<KVTypeRef> values(model.size());
  ASSERT_EQ(KVArrayGetValues(array.get(), 0, static_cast<int32_t>(values.size()), values.data()), kNoErr);
  EXPECT_EQ(values, model);
  moves = 0;
  while (model.size() > 1) change(false);
  // Shrinking stops at one element so that the survivor can still be compared with the model; the
  // removal that frees the block is checked on its own below.
  EXPECT_LE(moves, 30);
  EXPECT_EQ(KVArrayGetValueAtIndex(array.get(), 0), model[0]);
  change(false);
  EXPECT_EQ(layout->values, nullptr);
}
