/*
 * Pins down who owns a reference around KVOwned: it takes over the one it is given without
 * retaining, and gives it back at the end of scope or on reset. Retain counts and finalizations
 * make each hand-over visible.
 */
#include "core/kv/kv_owned.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "core/kv/kv.h"
#include "tests/support/kv_counted.h"

namespace {

TEST(KVOwned, ReleasesWhatItHoldsOnceAtTheEndOfItsScope) {
  int64_t before = CountedFinalizations();
  CountedObject *kept = CreateCounted(1);
  {
    // The extra retain supplies the reference that the holder takes over, so the count is 1 + 1 =
    // 2 inside the block and 1 after it.
    KVOwned owned(KVRetain(kept));
    EXPECT_EQ(owned.get(), kept);
    EXPECT_EQ(RetainCountOf(kept), 2);
  }
  EXPECT_EQ(RetainCountOf(kept), 1);
  { KVOwned empty; }
  KVRelease(kept);
  EXPECT_EQ(CountedFinalizations(), before + 1);
}

TEST(KVOwned, ReleaseHandsTheReferenceOn) {
  CountedObject *object = CreateCounted(2);
  KVTypeRef handed = nullptr;
  {
    KVOwned owned(object);
    handed = owned.release();
    EXPECT_EQ(owned.get(), nullptr);
  }
  EXPECT_EQ(handed, object);
  // The count is still 1 after the block, so the emptied holder released nothing; the caller now
  // has to do it.
  EXPECT_EQ(RetainCountOf(object), 1);
  KVRelease(object);
}

TEST(KVOwned, ResetReleasesTheOldObjectAndHoldsTheNewOne) {
  int64_t before = CountedFinalizations();
  KVOwned owned(CreateCounted(3));
  CountedObject *next = CreateCounted(4);
  owned.reset(next);
  EXPECT_EQ(CountedFinalizations(), before + 1);
  EXPECT_EQ(owned.get(), next);
  owned.reset();
  EXPECT_EQ(owned.get(), nullptr);
  EXPECT_EQ(CountedFinalizations(), before + 2);
}

TEST(KVOwned, OutTakesTheResultOfACreator) {
  KVOwned copy;
  ASSERT_EQ(KVLCreateDeepCopy(KVSTR("text"), copy.out()), kNoErr);
  EXPECT_TRUE(KVEqual(copy.get(), KVSTR("text")));
}

}  // namespace
