/*
 * Checks numbers, booleans and dates at the edges of their value ranges. Numbers go in and out
 * through raw memory whose width depends on a type code, so one table of codes drives both the
 * creating and the reading test. Booleans are told apart by object identity, and dates are plain
 * sets of six fields without calendar rules.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "tests/support/kv_counted.h"

namespace {

// Little-endian bytes whose 8-, 16-, 32- and 64-bit readings all differ.
const uint8_t kPattern[8] = {0xFE, 0x7F, 0x00, 0x80, 0x01, 0x00, 0x00, 0x00};
// The first byte alone, 0xFE, is -2 as a signed 8-bit value.
constexpr int64_t kPattern8 = -2;
constexpr int64_t kPattern16 = 0x7FFE;
// Bit 31 is set, so the cast makes this negative (-2147450882) before it widens to 64 bits.
constexpr int64_t kPattern32 = static_cast<int32_t>(0x80007FFE);
// The fifth byte adds 2^32, which keeps the 64-bit reading positive and apart from the 32-bit one.
constexpr int64_t kPattern64 = 0x180007FFE;

struct NumberTypeCase {
  int32_t type;
  int width;  // 0: not supported
  int64_t read;
};

// Codes are written as plain numbers so that unsupported ones and ones outside the range, such as
// 0, 15 and -1, can stand beside the others.
const NumberTypeCase kNumberTypes[] = {
    {1, 1, kPattern8},   {2, 2, kPattern16}, {3, 4, kPattern32}, {4, 8, kPattern64},  {5, 0, 0},
    {6, 0, 0},           {7, 1, kPattern8},  {8, 2, kPattern16}, {9, 4, kPattern32},  {10, 4, kPattern32},
    {11, 8, kPattern64}, {12, 0, 0},         {13, 0, 0},         {14, 4, kPattern32}, {0, 0, 0},
    {15, 0, 0},          {-1, 0, 0},
};

TEST(KVNumber, CreateReadsTheTypeWidthSignExtended) {
  for (const NumberTypeCase &c : kNumberTypes) {
    SCOPED_TRACE(c.type);
    // The pattern has eight bytes, enough for the widest type, so the same pointer serves every
    // code.
    KVOwned number(KVNumberCreate(nullptr, c.type, kPattern));
    if (c.width == 0) {
      EXPECT_EQ(number.get(), nullptr);
      continue;
    }
    ASSERT_NE(number.get(), nullptr);
    int64_t value = 0;
    ASSERT_TRUE(KVNumberGetValue(number.get(), kKVNumberSInt64Type, &value));
    EXPECT_EQ(value, c.read);
  }
}

TEST(KVNumber, GetValueCutsToTheTypeWidth) {
  KVOwned number(KVNumberCreate(nullptr, kKVNumberSInt64Type, kPattern));
  for (const NumberTypeCase &c : kNumberTypes) {
    SCOPED_TRACE(c.type);
    uint8_t out[8];
    // The filler shows exactly which bytes were written: for a width of 2 the buffer must read FE
    // 7F followed by six times AA, and for an unsupported type all eight stay AA.
    memset(out, 0xAA, sizeof out);
    EXPECT_EQ(KVNumberGetValue(number.get(), c.type, out), c.width != 0);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i], i < c.width ? kPattern[i] : 0xAA) << "byte " << i;
  }
}

TEST(KVNumber, SignExtensionExamples) {
  uint8_t byte = 0xFF;
  KVOwned number(KVNumberCreate(nullptr, kKVNumberSInt8Type, &byte));
  int64_t wide = 0;
  ASSERT_TRUE(KVNumberGetValue(number.get(), kKVNumberSInt64Type, &wide));
  EXPECT_EQ(wide, -1);
  uint16_t half = 0;
  ASSERT_TRUE(KVNumberGetValue(number.get(), kKVNumberSInt16Type, &half));
  // The stored -1 has all bits set, so its low two bytes read as 0xFFFF when unsigned.
  EXPECT_EQ(half, 0xFFFF);
  double real = 1.5;
  EXPECT_EQ(KVNumberCreate(nullptr, kKVNumberFloat64Type, &real), nullptr);
}

TEST(KVNumber, Errors) {
  int32_t value = 5;
  // Its address only serves as an allocator that is not null, which the creators must refuse.
  int allocator = 0;
  EXPECT_EQ(KVNumberCreate(reinterpret_cast<KVAllocatorRef>(&allocator), kKVNumberIntType, &value), nullptr);
  EXPECT_EQ(KVNumberCreate(nullptr, kKVNumberIntType, nullptr), nullptr);
  KVNumberRef number = nullptr;
  EXPECT_EQ(KVLNumberCreate(reinterpret_cast<KVAllocatorRef>(&allocator), 1, &number), kParamErr);
  EXPECT_EQ(KVLNumberCreate(nullptr, 1, nullptr), kParamErr);
  ASSERT_EQ(KVLNumberCreate(nullptr, -9, &number), kNoErr);
  EXPECT_FALSE(KVNumberGetValue(number, kKVNumberIntType, nullptr));
  EXPECT_FALSE(KVNumberGetValue(KVSTR("5"), kKVNumberIntType, &value));
  EXPECT_FALSE(KVNumberGetValue(kKVBooleanTrue, kKVNumberIntType, &value));
  // The three refused reads above must leave the caller's variable as it was.
  EXPECT_EQ(value, 5);
  ASSERT_TRUE(KVNumberGetValue(number, kKVNumberIntType, &value));
  EXPECT_EQ(value, -9);
  KVRelease(number);
}

TEST(KVBoolean, OnlyTheTrueObjectReadsTrue) {
  int32_t one = 1;
  KVOwned number(KVNumberCreate(nullptr, kKVNumberIntType, &one));
  // Same type as the true object but another address, so it must not read as true.
  KVObjectHeader copyOfTrue = {'V', kKVBooleanTypeID, kKVStaticCount};
  EXPECT_TRUE(KVBooleanGetValue(kKVBooleanTrue));
  EXPECT_FALSE(KVBooleanGetValue(kKVBooleanFalse));
  EXPECT_FALSE(KVBooleanGetValue(&copyOfTrue));
  EXPECT_FALSE(KVBooleanGetValue(number.get()));
  EXPECT_FALSE(KVBooleanGetValue(nullptr));
  // A deep copy has to return the very same object, since a copy at another address would read as
  // false.
  EXPECT_EQ(KVCreateDeepCopy(nullptr, kKVBooleanTrue), kKVBooleanTrue);
}

TEST(KVDate, FieldsAreStoredAsGiven) {
  // None of these fields after the first fits a calendar; they must come back neither refused nor
  // normalized.
  KVOwned date(KVDateCreate(nullptr, 2024, 13, 0, 25, -1, 61));
  int32_t f[6] = {};
  ASSERT_TRUE(KVDateGetComponents(date.get(), &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]));
  const int32_t expected[6] = {2024, 13, 0, 25, -1, 61};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(f[i], expected[i]);
  int32_t minute = 0;
  // Each output pointer may be null when the caller does not want that field.
  EXPECT_TRUE(KVDateGetComponents(date.get(), nullptr, nullptr, nullptr, nullptr, &minute, nullptr));
  EXPECT_EQ(minute, -1);
  EXPECT_FALSE(KVDateGetComponents(KVSTR("2024"), &minute, nullptr, nullptr, nullptr, nullptr, nullptr));

  // Each field takes part in equality.
  for (int field = 0; field < 6; ++field) {
    int32_t g[6] = {2024, 13, 0, 25, -1, 61};
    // Only one field differs in each round, so a comparison that skipped that field would be
    // caught and named.
    g[field] += 1;
    KVOwned other(KVDateCreate(nullptr, g[0], g[1], g[2], g[3], g[4], g[5]));
    EXPECT_FALSE(KVEqual(date.get(), other.get())) << "field " << field;
  }
  KVDateRef out = nullptr;
  EXPECT_EQ(KVLDateCreate(nullptr, 1, 1, 1, 1, 1, 1, nullptr), kParamErr);
  int allocator = 0;
  EXPECT_EQ(KVLDateCreate(reinterpret_cast<KVAllocatorRef>(&allocator), 1, 1, 1, 1, 1, 1, &out), kParamErr);
}

TEST(KVDate, HashWrapsAround) {
  // The fields add up to 2147483647 + 2147483647 + 2 = 4294967296, which is 2^32 and so wraps to 0
  // in 32 unsigned bits.
  KVOwned date(KVDateCreate(nullptr, INT32_MAX, INT32_MAX, 2, 0, 0, 0));
  EXPECT_EQ(KVHash(date.get()), 0u);
}

}  // namespace
