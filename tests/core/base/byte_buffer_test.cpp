/*
 * Checks the growable byte buffer that starts in storage lent by the caller and moves to the heap
 * once that is too small. The fixture lends 64 bytes and sets a maximum of 300000; FillTo writes a
 * running pattern and HoldsPattern reads it back, so bytes lost in a move are noticed. An overflow
 * error is kept in the buffer and refuses later calls until ByteBuffer_Free, which also brings
 * back the initial storage, so the buffer can be used again without a new init.
 */
#include "core/base/byte_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/kv/kv_errors.h"

namespace {

class ByteBufferTest : public ::testing::Test {
 protected:
  void SetUp() override { ByteBuffer_Init(&buffer_, storage_, sizeof storage_, kMax); }
  void TearDown() override { ByteBuffer_Free(&buffer_); }

  // Appends bytes with a running pattern until the buffer holds length bytes.
  int32_t FillTo(size_t length) {
    // Length must not be below the current length, or the unsigned subtraction wraps to a huge
    // size. The steps of the growth test therefore ascend.
    std::vector<uint8_t> bytes(length - buffer_.length);
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = static_cast<uint8_t>(buffer_.length + i);
    return ByteBuffer_Append(&buffer_, bytes.data(), bytes.size());
  }
  bool HoldsPattern() const {
    for (size_t i = 0; i < buffer_.length; i++) {
      if (buffer_.data[i] != static_cast<uint8_t>(i)) return false;
    }
    return true;
  }

  static constexpr size_t kMax = 300000;
  uint8_t storage_[64];
  ByteBuffer buffer_;
};

TEST_F(ByteBufferTest, GrowsInItsSteps) {
  struct Step {
    size_t length;
    size_t capacity;
  };
  // Above 131072 the capacity goes up in multiples of 131072, so 262145 bytes get 393216. That is
  // more than kMax: the maximum limits the length, not the capacity.
  const Step steps[] = {
      {64, 64},  // still the initial storage
      {100, 256},       {256, 256},       {257, 4096},      {4096, 4096},
      {4097, 16384},    {5000, 16384},    {16385, 32768},   {131071, 131072},
      {131072, 131072}, {131073, 262144}, {200000, 262144}, {262145, 393216},
  };
  for (const Step &step : steps) {
    ASSERT_EQ(FillTo(step.length), 0) << step.length;
    EXPECT_EQ(buffer_.length, step.length);
    EXPECT_EQ(buffer_.capacity, step.capacity) << step.length;
    EXPECT_EQ(buffer_.heap, step.capacity > 64) << step.length;
    EXPECT_TRUE(HoldsPattern()) << step.length;
  }
}

TEST_F(ByteBufferTest, ErrorAboveTheMaximumStaysUntilFree) {
  ASSERT_EQ(FillTo(200000), 0);
  // 100001 bytes on top of 200000 make 300001, one more than the maximum.
  std::vector<uint8_t> tooMuch(kMax - 200000 + 1, 'x');
  EXPECT_EQ(ByteBuffer_Append(&buffer_, tooMuch.data(), tooMuch.size()), kOverflowErr);
  EXPECT_EQ(buffer_.length, 200000u);
  // A single byte would fit, yet it is refused because the earlier error is still kept.
  EXPECT_EQ(ByteBuffer_Append(&buffer_, "a", 1), kOverflowErr);
  uint8_t *pointer = nullptr;
  EXPECT_EQ(ByteBuffer_Grow(&buffer_, 10, &pointer), kOverflowErr);
  EXPECT_EQ(buffer_.length, 200000u);

  ByteBuffer_Free(&buffer_);
  EXPECT_EQ(buffer_.data, storage_);
  EXPECT_EQ(buffer_.capacity, sizeof storage_);
  EXPECT_EQ(buffer_.length, 0u);
  EXPECT_FALSE(buffer_.heap);
  EXPECT_EQ(ByteBuffer_Append(&buffer_, "a", 1), 0);
}

TEST_F(ByteBufferTest, LengthThatWouldWrapAroundIsAnOverflow) {
  ByteBuffer unbounded;
  // With SIZE_MAX as the maximum, the limit itself cannot catch these requests. The first asks for
  // a length of SIZE_MAX - 5, which no capacity step can round up to; the second adds SIZE_MAX - 2
  // to 3, which wraps to 0.
  ByteBuffer_Init(&unbounded, nullptr, 0, SIZE_MAX);
  ASSERT_EQ(ByteBuffer_Append(&unbounded, "abc", 3), 0);
  uint8_t *pointer = nullptr;
  EXPECT_EQ(ByteBuffer_Grow(&unbounded, SIZE_MAX - 5, &pointer), kOverflowErr);
  ByteBuffer_Free(&unbounded);
  // Appending works again because the free before it dropped the kept error.
  ASSERT_EQ(ByteBuffer_Append(&unbounded, "abc", 3), 0);
  EXPECT_EQ(ByteBuffer_Append(&unbounded, "x", SIZE_MAX - 2), kOverflowErr);
  ByteBuffer_Free(&unbounded);
}

TEST_F(ByteBufferTest, GrowGivesTheOldEndAndShrinkTheStart) {
  uint8_t *pointer = nullptr;
  // Grow takes the new total length and not an increment, so 10 followed by 30 adds 20 bytes at
  // offset 10.
  ASSERT_EQ(ByteBuffer_Grow(&buffer_, 10, &pointer), 0);
  EXPECT_EQ(pointer, storage_);
  ASSERT_EQ(ByteBuffer_Grow(&buffer_, 30, &pointer), 0);
  EXPECT_EQ(pointer, storage_ + 10);
  ASSERT_EQ(ByteBuffer_Grow(&buffer_, 5, &pointer), 0);
  EXPECT_EQ(pointer, storage_);
  EXPECT_EQ(buffer_.length, 5u);
  // Five bytes still lie in the initial storage, so the test may write there directly. Growing to
  // 1000 moves them to the heap, which is why the next pointer is compared with buffer_.data.
  memcpy(storage_, "hello", 5);
  ASSERT_EQ(ByteBuffer_Grow(&buffer_, 1000, &pointer), 0);
  EXPECT_EQ(pointer, buffer_.data + 5);
  EXPECT_EQ(memcmp(buffer_.data, "hello", 5), 0);
}

TEST_F(ByteBufferTest, AppendUpToTheNul) {
  ASSERT_EQ(ByteBuffer_Append(&buffer_, "wendock", kByteBufferToNul), 0);
  ASSERT_EQ(ByteBuffer_Append(&buffer_, "", kByteBufferToNul), 0);
  ASSERT_EQ(ByteBuffer_Append(&buffer_, nullptr, 0), 0);
  EXPECT_EQ(buffer_.length, 7u);
  EXPECT_EQ(memcmp(buffer_.data, "wendock", 7), 0);
  EXPECT_EQ(ByteBuffer_Append(&buffer_, nullptr, 1), kParamErr);
  EXPECT_EQ(ByteBuffer_Append(&buffer_, "a", 1), 0);  // a bad argument is not kept
}

}  // namespace
