/*
 * Checks the property table that maps each four-byte code to its value type. One test counts the
 * rows per type and demands distinct codes, another pins the first, last and end rows, and the
 * rest drive WCP_FindPropertyType, which hands back a pointer to the row or an error with a null
 * row. Adding, removing or retyping a row means changing the counts here.
 */
#include "station/wcp/wcp_property_types.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "core/base/four_char_code.h"

namespace {

using four_char_codes::C;

TEST(WCPPropertyTypes, CountsPerValueType) {
  const std::map<WCPValueType, int> expected = {
      {WCPValueType::Data, 14},         {WCPValueType::String, 95},    {WCPValueType::UInt8, 12},
      {WCPValueType::UInt16, 16},       {WCPValueType::UInt32, 140},   {WCPValueType::Boolean, 72},
      {WCPValueType::IPv4Address, 39},  {WCPValueType::MACAddress, 6}, {WCPValueType::Table, 10},
      {WCPValueType::Command, 31},      {WCPValueType::CodeList, 2},   {WCPValueType::IPv6Address, 15},
      {WCPValueType::PropertyList, 36},
  };
  std::map<WCPValueType, int> counted;
  std::set<uint32_t> codes;
  for (size_t i = 0; i < kWCPPropertyTypeCount; ++i) {
    const WCPPropertyType &row = kWCPPropertyTypes[i];
    // Code 0 belongs to the end row, so a real row must not carry it.
    ASSERT_NE(row.code, 0u) << "row " << i;
    EXPECT_TRUE(codes.insert(row.code).second) << "duplicate code in row " << i;
    ++counted[row.type];
  }
  // Comparing whole maps also fails on a type that is not listed; the counts add up to 488 rows.
  EXPECT_EQ(counted, expected);
}

TEST(WCPPropertyTypes, FixedEnds) {
  EXPECT_EQ(kWCPPropertyTypes[0].code, C("buil"));
  EXPECT_EQ(kWCPPropertyTypes[0].type, WCPValueType::String);
  EXPECT_EQ(kWCPPropertyTypes[kWCPPropertyTypeCount - 1].code, C("sjcf"));
  EXPECT_EQ(kWCPPropertyTypes[kWCPPropertyTypeCount - 1].type, WCPValueType::PropertyList);
  EXPECT_EQ(kWCPPropertyTypes[kWCPPropertyTypeCount].code, 0u);
}

TEST(WCPPropertyTypes, FindsCodesIncludingUnusualBytes) {
  // SJCF and sjcf are separate rows with different types, so case matters; a space, ? or ! counts
  // like any other byte.
  const struct {
    uint32_t code;
    WCPValueType type;
  } cases[] = {
      {C("raNm"), WCPValueType::String},
      {C("raCr"), WCPValueType::Data},
      {0x006D6F4Du, WCPValueType::UInt32},
      {C("WAU "), WCPValueType::Boolean},
      {C("gn6?"), WCPValueType::Boolean},
      {C("!mta"), WCPValueType::Boolean},
      {C("MaSt"), WCPValueType::PropertyList},
      {C("feat"), WCPValueType::CodeList},
      {C("acRB"), WCPValueType::Command},
      {C("SJCF"), WCPValueType::UInt32},
      {C("sjcf"), WCPValueType::PropertyList},
      {C("6Wte"), WCPValueType::IPv4Address},
  };
  for (const auto &c : cases) {
    const WCPPropertyType *row = nullptr;
    ASSERT_EQ(WCP_FindPropertyType(c.code, &row), 0) << std::hex << c.code;
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->code, c.code);
    EXPECT_EQ(row->type, c.type) << std::hex << c.code;
  }
  // Every row is found as itself.
  for (size_t i = 0; i < kWCPPropertyTypeCount; ++i) {
    const WCPPropertyType *row = nullptr;
    ASSERT_EQ(WCP_FindPropertyType(kWCPPropertyTypes[i].code, &row), 0) << "row " << i;
    EXPECT_EQ(row, &kWCPPropertyTypes[i]) << "row " << i;
  }
}

TEST(WCPPropertyTypes, AbsentCodesAndTheEndRow) {
  // A settings-only code, a near miss, the end row's code, and the odd code without its zero byte.
  for (uint32_t code : {C("bsSK"), C("raCj"), 0u, 0x6D6F4D00u, C("WAU_")}) {
    // Starting from a real row shows that a failed lookup overwrites the pointer with null.
    const WCPPropertyType *row = &kWCPPropertyTypes[0];
    EXPECT_EQ(WCP_FindPropertyType(code, &row), -5) << std::hex << code;
    EXPECT_EQ(row, nullptr);
  }
  // raNm is in the table, so the error here comes from the null output pointer alone.
  EXPECT_EQ(WCP_FindPropertyType(C("raNm"), nullptr), -4);
}

}  // namespace
