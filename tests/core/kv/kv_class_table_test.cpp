/*
 * Registers one class description again and again until the table is full, checking that ids rise
 * by one up to 255, that the last id makes working objects and that 256 makes none.
 */
#include <gtest/gtest.h>

#include "core/kv/kv.h"

namespace {

void Finalize(KVTypeRef) {}

// Class ids are 8 bits: the table holds ids 1 to 255.
TEST(KVClassTable, RegistrationStopsAtTheLastEightBitID) {
  static const KVRuntimeClass description = {0,       "Filler", nullptr, nullptr, Finalize,
                                             nullptr, nullptr,  nullptr, nullptr};
  KVTypeID last = kKVInvalidTypeID;
  for (;;) {
    KVTypeID id = KVRuntimeRegisterClass(&description);
    if (id == kKVInvalidTypeID) break;
    // The first id depends on how many classes are already registered, so only later ones must be
    // consecutive.
    ASSERT_TRUE(last == kKVInvalidTypeID || id == last + 1);
    last = id;
  }
  EXPECT_EQ(last, 255u);

  KVTypeRef object = KVRuntimeCreateInstance(nullptr, last, 0);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(KVGetTypeID(object), 255u);
  KVRelease(object);
  EXPECT_EQ(KVRuntimeCreateInstance(nullptr, 256, 0), nullptr);
}

}  // namespace
