/*
 * Checks the growable byte object behind the KVData calls: which capacity a length gets, how
 * appends grow the block, which ranges can be read, and which error or null result a bad argument
 * gives. The tests hold objects in KVOwned, go through the public calls, and cast to the internal
 * KVData struct where they need the capacity. Creating, appending and adopting are held to the
 * same capacity steps, so a change to those steps has to be carried into three tables here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/kv/kv.h"
#include "core/kv/kv_internal.h"
#include "core/kv/kv_owned.h"

namespace {

uint32_t CapacityOf(KVTypeRef data) {
  // The cast is unchecked, so the argument has to be a data object.
  return static_cast<KVData *>(data)->capacity;
}

TEST(KVData, CapacityFollowsTheGrowthSteps) {
  struct Case {
    int32_t length;
    uint32_t capacity;
  };
  // At 256 and 4096 the length must stay below the capacity, so 256 already moves up to 4096. At
  // 32768 an exact fit is accepted, and 32769 takes 65536.
  const Case cases[] = {{0, 256},      {1, 256},      {255, 256},     {256, 4096},    {4095, 4096},
                        {4096, 32768}, {5000, 32768}, {32768, 32768}, {32769, 65536}, {100000, 131072}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.length);
    KVOwned data(KVDataCreate(nullptr, nullptr, c.length));
    ASSERT_NE(data.get(), nullptr);
    EXPECT_EQ(KVDataGetLength(data.get()), c.length);
    EXPECT_EQ(CapacityOf(data.get()), c.capacity);
    const uint8_t *bytes = KVDataGetBytePtr(data.get());
    // Created without source bytes, the data must read as zeros over its whole length.
    for (int32_t i = 0; i < c.length; ++i) ASSERT_EQ(bytes[i], 0) << i;
  }
}

TEST(KVData, AppendReallocatesWhenTheLengthReachesTheCapacity) {
  struct Case {
    int32_t start, append;
    uint32_t capacity;
  };
  // The final length picks the step, as at creation: 200 + 55 = 255 stays in 256, while 200 + 56 =
  // 256 moves to 4096. 32000 + 768 fits 32768 exactly. The last case appends nothing and must
  // still succeed.
  const Case cases[] = {{200, 55, 256},    {200, 56, 4096},     {0, 256, 4096},      {4000, 95, 4096},
                        {4000, 96, 32768}, {32000, 768, 32768}, {32000, 769, 65536}, {10, 0, 256}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " + " << c.append);
    std::vector<uint8_t> start(static_cast<size_t>(c.start));
    std::vector<uint8_t> tail(static_cast<size_t>(c.append));
    // The two fill patterns differ, so bytes copied to the wrong place or from the wrong source
    // show up.
    for (size_t i = 0; i < start.size(); ++i) start[i] = static_cast<uint8_t>(i * 7);
    for (size_t i = 0; i < tail.size(); ++i) tail[i] = static_cast<uint8_t>(i * 3 + 1);
    KVOwned data(KVDataCreate(nullptr, start.data(), c.start));
    ASSERT_EQ(KVDataAppendBytes(data.get(), tail.data(), c.append), kNoErr);
    EXPECT_EQ(KVDataGetLength(data.get()), c.start + c.append);
    EXPECT_EQ(CapacityOf(data.get()), c.capacity);
    const uint8_t *bytes = KVDataGetBytePtr(data.get());
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + c.start), start);
    EXPECT_EQ(std::vector<uint8_t>(bytes + c.start, bytes + c.start + c.append), tail);
  }
}

TEST(KVData, AppendForms) {
  KVOwned data(KVDataCreateMutable(nullptr, 1000));
  EXPECT_EQ(KVDataGetLength(data.get()), 0);
  // Length -1 means a C string: it is measured up to its null, so 3 bytes are added and "def" is
  // not.
  EXPECT_EQ(KVDataAppendBytes(data.get(), "abc\0def", -1), kNoErr);
  EXPECT_EQ(KVDataGetLength(data.get()), 3);
  // Null bytes lengthen the data for the caller to fill.
  EXPECT_EQ(KVDataAppendBytes(data.get(), nullptr, 2), kNoErr);
  KVDataGetBytePtr(data.get())[3] = 'x';
  KVDataGetBytePtr(data.get())[4] = 'y';
  EXPECT_EQ(memcmp(KVDataGetBytePtr(data.get()), "abcxy", 5), 0);
  // With no bytes there is no string to measure, so -1 is an error here. Other negative lengths
  // are errors even with bytes.
  EXPECT_EQ(KVDataAppendBytes(data.get(), nullptr, -1), kParamErr);
  EXPECT_EQ(KVDataAppendBytes(data.get(), "a", -2), kParamErr);
  EXPECT_EQ(KVDataAppendBytes(KVSTR("text"), "a", 1), kBadReferenceErr);
  // The three failed appends left the length at 3 + 2.
  EXPECT_EQ(KVDataGetLength(data.get()), 5);
}

TEST(KVData, AppendingItsOwnBytesAcrossAReallocation) {
  std::vector<uint8_t> start(250);
  for (size_t i = 0; i < start.size(); ++i) start[i] = static_cast<uint8_t>(i);
  KVOwned data(KVDataCreate(nullptr, start.data(), 250));
  // The source lies inside the block that must grow, as 250 + 250 = 500 passes the capacity of
  // 256. The old bytes have to stay readable until the tail is copied, or the second half would
  // come from a stale block.
  ASSERT_EQ(KVDataAppendBytes(data.get(), KVDataGetBytePtr(data.get()), 250), kNoErr);
  ASSERT_EQ(KVDataGetLength(data.get()), 500);
  const uint8_t *bytes = KVDataGetBytePtr(data.get());
  EXPECT_EQ(memcmp(bytes, start.data(), 250), 0);
  EXPECT_EQ(memcmp(bytes + 250, start.data(), 250), 0);
}

TEST(KVData, AdoptedBlockGetsTheCapacityOfItsLength) {
  struct Case {
    int32_t length;
    uint32_t capacity;
  };
  for (const Case &c : {Case{0, 256}, Case{255, 256}, Case{4095, 4096}, Case{4097, 32768}, Case{40000, 65536}}) {
    SCOPED_TRACE(c.length);
    // Blocks smaller and larger than the capacity.
    size_t blockSize = c.length % 2 ? static_cast<size_t>(c.length) + 1 : 70000;
    auto *block = static_cast<uint8_t *>(malloc(blockSize));
    memset(block, 0xA5, blockSize);
    KVDataRef adopted = nullptr;
    // On success the data owns the malloc block, so the test does not free it.
    ASSERT_EQ(KVLDataCreateAdopting(block, blockSize, c.length, &adopted), kNoErr);
    KVOwned data(adopted);
    EXPECT_EQ(KVDataGetLength(data.get()), c.length);
    EXPECT_EQ(CapacityOf(data.get()), c.capacity);
    const uint8_t *bytes = KVDataGetBytePtr(data.get());
    // The block was filled with 0xA5 throughout, so this also requires the bytes from the length
    // up to the capacity to have been cleared.
    std::vector<uint8_t> expected(c.capacity, 0);
    std::fill_n(expected.begin(), c.length, 0xA5);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + c.capacity), expected);
    // Grows like any other data.
    ASSERT_EQ(KVDataAppendBytes(data.get(), nullptr, static_cast<int32_t>(c.capacity)), kNoErr);
    EXPECT_EQ(KVDataGetLength(data.get()), c.length + static_cast<int32_t>(c.capacity));
  }
}

TEST(KVData, LengthLimitIsCheckedBeforeAnyAllocation) {
  KVOwned data(KVDataCreate(nullptr, "x", 1));
  // 1 + INT32_MAX does not fit an int32_t. The source holds only "y", so the call must fail before
  // it copies.
  EXPECT_EQ(KVDataAppendBytes(data.get(), "y", INT32_MAX), kOverflowErr);
  EXPECT_EQ(KVDataGetLength(data.get()), 1);
}

TEST(KVData, GetBytesCopiesOnlyWholeRangesInside) {
  KVOwned data(KVDataCreate(nullptr, "0123456789", 10));
  struct Case {
    int32_t location, length;
    const char *expected;  // null: nothing copied
  };
  // An empty range at the end, {10, 0}, is valid, but {11, 0} starts outside. The INT32_MAX rows
  // would wrap around if location and length were simply added in 32 bits.
  const Case cases[] = {{0, 10, "0123456789"},
                        {3, 4, "3456"},
                        {10, 0, ""},
                        {9, 1, "9"},
                        {9, 2, nullptr},
                        {-1, 2, nullptr},
                        {2, -1, nullptr},
                        {11, 0, nullptr},
                        {INT32_MAX, INT32_MAX, nullptr},
                        {1, INT32_MAX, nullptr}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.location << ", " << c.length);
    char buffer[16];
    memset(buffer, '#', sizeof buffer);
    KVDataGetBytes(data.get(), c.location, c.length, buffer);
    if (c.expected == nullptr) {
      EXPECT_EQ(buffer[0], '#');
    } else {
      EXPECT_EQ(memcmp(buffer, c.expected, strlen(c.expected)), 0);
      // The byte after the copied range keeps its filler, so nothing extra was written.
      EXPECT_EQ(buffer[strlen(c.expected)], '#');
    }
  }
}

TEST(KVData, CopiesAreIndependentAndEqual) {
  KVOwned data(KVDataCreate(nullptr, "abc", 3));
  KVOwned copy(KVDataCreateMutableCopy(nullptr, 0, data.get()));
  KVOwned deep(KVCreateDeepCopy(nullptr, data.get()));
  EXPECT_TRUE(KVEqual(data.get(), copy.get()));
  EXPECT_TRUE(KVEqual(data.get(), deep.get()));
  EXPECT_NE(KVDataGetBytePtr(copy.get()), KVDataGetBytePtr(data.get()));
  // One copy changes in length and the other in content, so equality must notice both, and the
  // source must keep "abc".
  KVDataAppendBytes(copy.get(), "d", 1);
  KVDataGetBytePtr(deep.get())[0] = 'x';
  EXPECT_FALSE(KVEqual(data.get(), copy.get()));
  EXPECT_FALSE(KVEqual(data.get(), deep.get()));
  EXPECT_EQ(memcmp(KVDataGetBytePtr(data.get()), "abc", 3), 0);
  EXPECT_EQ(KVDataCreateMutableCopy(nullptr, 0, KVSTR("abc")), nullptr);
}

TEST(KVData, AccessorsOnOtherObjects) {
  uint8_t *bytes = reinterpret_cast<uint8_t *>(1);
  int32_t length = 7;
  EXPECT_EQ(KVDataGetLength(KVSTR("abc")), 0);
  EXPECT_EQ(KVDataGetBytePtr(KVSTR("abc")), nullptr);
  EXPECT_EQ(KVLDataGetBytesAndLength(KVSTR("abc"), &bytes, &length), kBadReferenceErr);
  // A failed call leaves the caller's length as it was.
  EXPECT_EQ(length, 7);

  KVOwned data(KVDataCreate(nullptr, "ab", 2));
  EXPECT_EQ(KVLDataGetBytesAndLength(data.get(), &bytes, &length), kNoErr);
  EXPECT_EQ(bytes, KVDataGetBytePtr(data.get()));
  EXPECT_EQ(length, 2);
  EXPECT_EQ(KVLDataGetBytesAndLength(data.get(), nullptr, nullptr), kNoErr);

  // The address of a local int serves as a non-null allocator argument, which creation must
  // refuse.
  int allocator = 0;
  KVDataRef out = nullptr;
  EXPECT_EQ(KVLDataCreate(reinterpret_cast<KVAllocatorRef>(&allocator), "a", 1, &out), kParamErr);
  EXPECT_EQ(KVLDataCreate(nullptr, "a", -1, &out), kParamErr);
  EXPECT_EQ(KVLDataCreate(nullptr, "a", 1, nullptr), kParamErr);
  EXPECT_EQ(KVDataCreate(nullptr, "a", -1), nullptr);
}

}  // namespace
